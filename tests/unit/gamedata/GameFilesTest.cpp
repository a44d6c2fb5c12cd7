/*
 * Exercises the lookup of game files by name without regard to case, then a sound card check that
 * must reach its file through a lower-case name. A table gives the entries to create and the name
 * expected back, and a new temporary folder per case keeps entries from leaking into the next one.
 * When nothing matches, even when the folder itself is missing, the lookup still returns a path:
 * the folder joined with the upper-case name.
 */
#include "gamedata/GameFiles.h"

#include "fakes/TestSupport.h"
#include "gamedata/SoundCard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace wisp {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(GameFilesTest, GameFileNamesAreFoundWhateverTheirCase) {
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        std::string expected;
    } cases[] = {
        {"upper case", {"SETUP.CFG", "SETUP.EXE"}, "SETUP.CFG"},
        {"lower case", {"setup.cfg", "setup.exe"}, "setup.cfg"},
        {"mixed case", {"Setup.Cfg"}, "Setup.Cfg"},
        {"exact name wins over another case", {"setup.cfg", "SETUP.CFG"}, "SETUP.CFG"},
        {"first in name order among other cases", {"setup.cfg", "Setup.cfg"}, "Setup.cfg"},
        {"a longer name is not the file", {"setup.cfg.bak", "xsetup.cfg"}, "SETUP.CFG"},
        {"absent", {"FILE0001.EXE"}, "SETUP.CFG"},
        {"a folder of that name also counts", {"setup.cfg/"}, "setup.cfg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const auto& entry : c.entries) {
            // A trailing slash marks an entry to create as a folder; it is cut off before the path
            // is joined.
            if (entry.ends_with('/')) {
                fs::create_directories(dir / entry.substr(0, entry.size() - 1));
            } else {
                test::writeText(dir / entry, "x");
            }
        }
        const fs::path found = resolveGameFile(dir.path(), setupCfgName);
#ifdef _WIN32
        // Windows finds a file whatever the case of the name asked for, so the exact name
        // already is the file.
        EXPECT_EQ(found, dir / "SETUP.CFG");
        // equivalent() fails when neither path exists, so cases without a match stop at the
        // comparison above.
        if (fs::exists(dir / c.expected)) {
            EXPECT_TRUE(fs::equivalent(found, dir / c.expected));
        }
#else
        EXPECT_EQ(found, dir / c.expected);
#endif
    }
    EXPECT_EQ(resolveGameFile("/nowhere/at/all", soundCardName), fs::path("/nowhere/at/all/SOUNDCRD.INF"));
}

TEST(GameFilesTest, LowerCaseSoundCardFileChoosesTheCard) {
    // Eight filler bytes put the card text at offset 8.
    const std::string prefix(8, '\x01');
    struct Case {
        const char* name;
        std::string card;
        bool gravis;
    } cases[] = {
        {"another card", "MASISB16    ", false},
        {"gravis", "MASIULTRASND", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        test::writeText(dir / "soundcrd.inf", prefix + c.card);
        EXPECT_EQ(SoundCard::isGravisEnabled(dir.path()), c.gravis);
    }
}

} // namespace
} // namespace wisp
