/*
 * Checks how the Gravis setting is derived from a SOUNDCRD.INF in a given directory, with one
 * table of file contents and one case where the entry cannot be read as a file.
 */
#include "gamedata/SoundCard.h"

#include "fakes/TestSupport.h"
#include "platform/Bytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace wisp {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

struct Case {
    const char* name;
    std::optional<std::string> content; // none: no SOUNDCRD.INF at all
    bool gravis;
};

TEST(SoundCardTest, GravisIsEnabledWhenTheFileNamesItOrCannotNameAnything) {
    // Eight filler bytes put the name at offset 8, so the twelve letters of MASIULTRASND end
    // exactly at byte 20, the shortest content that can name a card.
    const std::string prefix("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    const Case cases[]{
        {"no file", std::nullopt, true},
        {"gravis, exactly 20 bytes", prefix + "MASIULTRASND", true},
        {"gravis with more after it", prefix + "MASIULTRASND" + std::string(40, '\0'), true},
        {"lower case", prefix + "masiultrasnd", false},
        {"another card", prefix + "MASISB16    " + std::string(8, '\0'), false},
        {"gravis name one place late", prefix + " MASIULTRASN", false},
        {"zeros", std::string(20, '\0'), false},
        // Too short to name a card: keep the emulated Gravis, as for a missing file.
        {"19 bytes", prefix + "MASIULTRAS", true},
        {"empty", std::string(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Nothing is written for the case without content, which keeps a missing file apart from
        // an empty one.
        if (c.content) {
            writeFileAtomic(dir.path() / "SOUNDCRD.INF", std::string_view(*c.content));
        }
        EXPECT_EQ(SoundCard::isGravisEnabled(dir.path()), c.gravis);
    }
}

TEST(SoundCardTest, AnUnreadableEntryCountsAsNoCardChosen) {
    TempDir dir;
    fs::create_directory(dir.path() / "SOUNDCRD.INF");
    EXPECT_TRUE(SoundCard::isGravisEnabled(dir.path()));
}

} // namespace
} // namespace wisp
