/*
 * Feeds missingDesktop a table of made-up environments through a lookup callback, and checks both
 * whether it reports a problem and what the message says.
 */
#include "app/DesktopCheck.h"

#include <gtest/gtest.h>

#include <map>

namespace wisp {
namespace {

TEST(DesktopCheckTest, AnXOrWaylandDisplayIsNeeded) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        bool missing;
    };
    const Case cases[] = {
        {"X11", {{"DISPLAY", ":0"}}, false},
        {"Wayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, false},
        {"over ssh, no forwarding", {{"SSH_CONNECTION", "10.0.0.1 5 10.0.0.2 22"}}, true},
        {"set but empty", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An absent name gives nullopt, a name set to nothing gives an empty string: in the last
        // case both variables are found, yet the desktop must still count as missing.
        auto problem = missingDesktop([&](const char* name) -> std::optional<std::string> {
            auto at = c.env.find(name);
            return at == c.env.end() ? std::nullopt : std::optional<std::string>(at->second);
        });
        EXPECT_EQ(problem.has_value(), c.missing);
        if (problem) {
            EXPECT_NE(problem->find("needs a graphical desktop"), std::string::npos);
        }
    }
}

} // namespace
} // namespace wisp
