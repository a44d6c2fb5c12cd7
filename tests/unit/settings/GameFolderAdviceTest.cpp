/*
 * Checks the advice given when the chosen folder does not hold the game, both directly and through
 * WispConf's error check. A small tree of folders is built once, and paths into it are tried in
 * turn. The search goes one level down: from Games the game is found, from the folder above Games
 * it is not.
 */
#include "settings/GameFolderAdvice.h"
#include "settings/WispConf.h"

#include "fakes/TestSupport.h"
#include "platform/PathText.h"

#include <gtest/gtest.h>

namespace wisp {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::writeText;
using Lines = std::vector<std::string>;

// A game folder chosen one level too high is named in the advice and offered by the folder
// dialog; a folder without the game anywhere near gets the plain reason.
TEST(GameFolderAdviceTest, SaysWhyAFolderIsNotTheGamesAndWhereTheGameIs) {
    TempDir dir;
    const fs::path games = dir.path() / "Games";
    // The literal is split because a hex escape takes as many hex digits as follow, and the "e"
    // would be read as part of \x9F. The bytes are UTF-8 for "ö" and "ß".
    const fs::path game = games / pathFromUtf8("OMF2097 Gr\xC3\xB6\xC3\x9F"
                                               "e");
    fs::create_directories(games / "Another");
    fs::create_directories(game);
    writeText(game / "file0001.exe", "MZ");
    writeText(games / "readme.txt", "");
    fs::create_directories(dir.path() / "Empty");
    writeText(dir.path() / "a file", "");
    const std::string below = "No FILE0001.EXE in that folder, but in its folder \"OMF2097 Gr\xC3\xB6\xC3\x9F"
                              "e\":";
    struct Case {
        const char* name;
        fs::path folder;
        Lines advice;
    } cases[] = {
        {"the game's folder (any case)", game, {}},
        {"one level above it", games, {below, "choose OMF location again, it opens there."}},
        {"no game near",
         dir.path() / "Empty",
         {"No FILE0001.EXE in that folder: choose the folder that holds the game."}},
        {"two levels above: not searched",
         dir.path(),
         {"No FILE0001.EXE in that folder: choose the folder that holds the game."}},
        {"a file, not a folder", dir.path() / "a file", {}},
        {"missing", dir.path() / "nowhere", {}},
        {"not set", fs::path(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An unset location is passed on as an empty string.
        const std::string path = c.folder.empty() ? std::string() : utf8FromPath(c.folder);
        EXPECT_EQ(gameFolderAdvice(path), c.advice);

        // The settings check keeps its line and gives the advice with it.
        WispConf conf(dir.path() / "wispcfg.json");
        // The path has to be set before checkErrors, which works out the errors and the advice.
        conf.setOmfPath(path);
        conf.checkErrors();
        EXPECT_EQ(conf.folderAdvice(), c.advice);
        // The error is looked for just where there is advice; front() on an empty list would be
        // undefined.
        if (!c.advice.empty()) {
            EXPECT_EQ(conf.errors().front(), "OMF location not configured!");
        }
    }
    EXPECT_EQ(gameFolderBelow(games), game);
    EXPECT_EQ(gameFolderBelow(games / "Another"), std::nullopt);
}

} // namespace
} // namespace wisp
