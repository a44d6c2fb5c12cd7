/*
 * Checks how parseCommandLine turns an argument list into a request and which lists it turns down.
 * A table pairs each list with the request expected or with nothing, and one loop runs both kinds.
 * A refusal has to arrive as a CommandLineError whose text points to the help option. The help
 * text itself is searched for the options at the end.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace wisp {
namespace {

TEST(CommandLineTest, OptionsAndTheirChecks) {
    using Kind = CommandLineRequest::Kind;
    struct Case {
        std::vector<std::string> args;
        std::optional<CommandLineRequest> expected; // nothing: refused
    } cases[] = {
        {{}, CommandLineRequest{}},
        {{"--help"}, CommandLineRequest{Kind::HELP, {}, {}}},
        {{"-h"}, CommandLineRequest{Kind::HELP, {}, {}}},
        {{"--host"}, CommandLineRequest{Kind::HOST, {}, {}}},
        {{"--host", "4000"}, CommandLineRequest{Kind::HOST, 4000, {}}},
        {{"--join", "192.168.1.20"}, CommandLineRequest{Kind::JOIN, {}, "192.168.1.20"}},
        {{"--join", "omf.lan:4000"}, CommandLineRequest{Kind::JOIN, {}, "omf.lan:4000"}},
        {{"--host", "0"}, std::nullopt},
        {{"--host", "70000"}, std::nullopt},
        {{"--host", "4000", "5000"}, std::nullopt},
        {{"--host", "4000 & del"}, std::nullopt},
        {{"--join"}, std::nullopt},
        {{"--join", "1.2.3.4 & del"}, std::nullopt},
        {{"--join", "1.2.3.4\nexit"}, std::nullopt},
        {{"--join", "1.2.3.4:99999"}, std::nullopt},
        {{"--join", "a", "b"}, std::nullopt},
        {{"--help", "x"}, std::nullopt},
        {{"--hots"}, std::nullopt},
        {{"game.rec"}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Brackets show where one argument ends: "--host" with "4000 & del" reads [--host][4000 &
        // del] in a failure message.
        std::string shown;
        for (const auto& a : c.args) {
            shown += "[" + a + "]";
        }
        SCOPED_TRACE(shown);
        if (c.expected) {
            EXPECT_EQ(parseCommandLine(c.args), *c.expected);
        } else {
            try {
                parseCommandLine(c.args);
                // Reached when nothing was thrown. ADD_FAILURE records the failure without leaving
                // the test, so the later cases still run.
                ADD_FAILURE() << "accepted";
            } catch (const CommandLineError& e) {
                EXPECT_NE(std::string(e.what()).find("wisp --help"), std::string::npos) << e.what();
            }
        }
    }
    for (const char* option : {"--host [PORT]", "--join ADDRESS[:PORT]", "--help"}) {
        EXPECT_NE(commandLineHelp().find(option), std::string::npos) << option;
    }
}

} // namespace
} // namespace wisp
