/*
 * Checks how chooseProgramFolders picks the settings and log folders from the start folder and the
 * environment. Each case in the table runs as one test: it makes a temporary start folder, puts a
 * settings file there if the case asks for one, and compares both folders, the portable flag and
 * the two file paths. The environment is passed in as a function over the case's own map, so the
 * variables of the machine running the tests have no influence.
 */
#include "app/ProgramFolders.h"

#include "fakes/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

#include <map>
#include <string>

namespace wisp {
namespace {

namespace fs = std::filesystem;

struct FolderCase {
    // Becomes the end of the test's name, so it has to be unique in the table and hold only
    // characters googletest allows there: letters and digits.
    const char* name;
    bool settingsInStartFolder;
    std::map<std::string, std::string> env;
    // Expected folders; "START" stands for the start folder.
    std::string settings;
    std::string log;
    // In the table this is true exactly where settings and log share one folder.
    bool portable;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// FolderCase; a failing case is then reported by its name.
void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgramFoldersTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ProgramFoldersTest, ChoosesWhereTheFilesGo) {
    const FolderCase& c = GetParam();
    test::TempDir dir;
    const fs::path start = dir.path() / "start";
    fs::create_directories(start);
    if (c.settingsInStartFolder) {
        test::writeText(start / "wispcfg.json", "{}\n");
    }
    // An unset variable gives nullopt and a variable set to nothing gives an empty string, so the
    // cases with empty values differ from those where the variable is missing.
    auto env = [&](const char* name) -> std::optional<std::string> {
        auto it = c.env.find(name);
        if (it == c.env.end()) {
            return std::nullopt;
        }
        return it->second;
    };
    // Cuts the five letters of "START" and appends the rest to the start folder: "START/w" becomes
    // "<start>/w". Paths compare by their elements without being resolved, so "work/../w" must
    // come back already normalised to match.
    auto expand = [&](const std::string& text) {
        return text.starts_with("START") ? fs::path(start.string() + text.substr(5)) : fs::path(text);
    };
    ProgramFolders folders = chooseProgramFolders(start, env);
    EXPECT_EQ(folders.settings, expand(c.settings));
    EXPECT_EQ(folders.log, expand(c.log));
    EXPECT_EQ(folders.portable, c.portable);
    EXPECT_EQ(folders.settingsFile(), expand(c.settings) / "wispcfg.json");
    EXPECT_EQ(folders.logFile(), expand(c.log) / "logfile.txt");
}

// Together the cases fix an order: WISP_WORKDIR first, then a settings file in the start folder,
// then absolute XDG folders, then the defaults under HOME, and last the start folder itself.
const FolderCase kCases[] = {
    {"FreshStartUsesTheHomeFolders",
     false,
     {{"HOME", "/home/ann"}},
     "/home/ann/.config/wisp",
     "/home/ann/.local/state/wisp",
     false},
    {"XdgFoldersWin",
     false,
     {{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_STATE_HOME", "/state"}},
     "/cfg/wisp",
     "/state/wisp",
     false},
    {"EmptyXdgValuesAreUnset",
     false,
     {{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", ""}, {"XDG_STATE_HOME", ""}},
     "/home/ann/.config/wisp",
     "/home/ann/.local/state/wisp",
     false},
    {"RelativeXdgValuesAreIgnored",
     false,
     {{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "cfg"}, {"XDG_STATE_HOME", "./state"}},
     "/home/ann/.config/wisp",
     "/home/ann/.local/state/wisp",
     false},
    {"SettingsInTheStartFolderKeepEverythingThere",
     true,
     {{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "/cfg"}},
     "START",
     "START",
     true},
    {"WorkdirWinsOverEverything",
     true,
     {{"HOME", "/home/ann"}, {"WISP_WORKDIR", "/games/wisp"}},
     "/games/wisp",
     "/games/wisp",
     true},
    {"RelativeWorkdirIsTakenFromTheStartFolder",
     false,
     {{"HOME", "/home/ann"}, {"WISP_WORKDIR", "work/../w"}},
     "START/w",
     "START/w",
     true},
    {"EmptyWorkdirIsUnset",
     false,
     {{"HOME", "/home/ann"}, {"WISP_WORKDIR", ""}},
     "/home/ann/.config/wisp",
     "/home/ann/.local/state/wisp",
     false},
    {"NoHomeStaysInTheStartFolder", false, {}, "START", "START", true},
    {"NoHomeButXdgFolders",
     false,
     {{"XDG_CONFIG_HOME", "/cfg"}, {"XDG_STATE_HOME", "/state"}},
     "/cfg/wisp",
     "/state/wisp",
     false},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProgramFoldersTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace wisp
