/*
 * Checks the small JSON settings file that is kept beside the main one, from reading through
 * changing to saving. Typed settings are read with get, changed with set and reach the disk with
 * save; a value that is absent or unusable reads as its default. Tests build a second
 * ExtraSettings on the same path to see what was really stored. PopupRecorder shows that bad files
 * and values raise no popup.
 */
#include "settings/ExtraSettings.h"

#include "fakes/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace wisp {
namespace {

namespace fs = std::filesystem;

class ExtraSettingsTest : public ::testing::Test {
protected:
    fs::path file() const { return dir.path() / "wispextra.json"; }
    test::TempDir dir;
    test::PopupRecorder popups;
};

TEST_F(ExtraSettingsTest, LivesBesideTheSettingsFile) {
    EXPECT_EQ(ExtraSettings::besideSettings(dir.path() / "wispcfg.json"), dir.path() / "wispextra.json");
    EXPECT_EQ(ExtraSettings::besideSettings("wispcfg.json"), fs::path("wispextra.json"));
}

TEST_F(ExtraSettingsTest, WithoutAFileTheDefaultsHoldAndNothingIsWritten) {
    ExtraSettings extra(file());
    EXPECT_EQ(extra.get(networkPortSetting), 21300);
    EXPECT_EQ(extra.get(lastJoinAddressSetting), "");
    extra.save();
    EXPECT_FALSE(fs::exists(file()));
}

// The file starts with two keys that these settings do not ask for. They must survive the save, so
// saving cannot simply write out the known values.
TEST_F(ExtraSettingsTest, ChangesAreWrittenAndReadBackWithUnknownKeysKept) {
    test::writeText(file(), R"({"playbackMode": "loop", "future": {"a": [1, 2]}, "networkPort": 4000})");
    {
        ExtraSettings extra(file());
        EXPECT_EQ(extra.get(networkPortSetting), 4000);
        extra.set(networkPortSetting, 25000);
        extra.set(lastJoinAddressSetting, "10.0.0.2:25000");
        extra.save();
    }
    ExtraSettings again(file());
    EXPECT_EQ(again.get(networkPortSetting), 25000);
    EXPECT_EQ(again.get(lastJoinAddressSetting), "10.0.0.2:25000");
    std::string text = test::readText(file());
    EXPECT_NE(text.find(R"("playbackMode": "loop")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("future")"), std::string::npos) << text;
    EXPECT_TRUE(popups.popups.empty());
}

TEST_F(ExtraSettingsTest, AValueBackAtItsDefaultLeavesTheFile) {
    ExtraSettings extra(file());
    extra.set(networkPortSetting, 4000);
    extra.save();
    extra.set(networkPortSetting, 21300);
    extra.save();
    // 21300 is the port's default, so the entry is removed and not stored as a number; an empty
    // object remains.
    EXPECT_EQ(test::readText(file()), "{}\n");
}

TEST_F(ExtraSettingsTest, ValuesOfTheWrongKindOrOutOfRangeReadAsDefaults) {
    // A port must be a whole number from 1 to 65535: 0 and 65536 fall just outside and 1 is kept.
    // 18446744073709551615 is the largest unsigned 64-bit value, which would become -1 if it were
    // narrowed unchecked.
    struct Case {
        const char* text;
        int32_t port;
        std::string address;
    } cases[] = {
        {R"({"networkPort": "4000", "lastJoinAddress": 5})", 21300, ""},
        {R"({"networkPort": 0})", 21300, ""},
        {R"({"networkPort": 65536})", 21300, ""},
        {R"({"networkPort": -4})", 21300, ""},
        {R"({"networkPort": 4000.5})", 21300, ""},
        {R"({"networkPort": 18446744073709551615})", 21300, ""},
        {R"({"networkPort": 1, "lastJoinAddress": "host"})", 1, "host"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        test::writeText(file(), c.text);
        ExtraSettings extra(file());
        EXPECT_EQ(extra.get(networkPortSetting), c.port);
        EXPECT_EQ(extra.get(lastJoinAddressSetting), c.address);
    }
    EXPECT_TRUE(popups.popups.empty());
}

TEST_F(ExtraSettingsTest, ABrokenFileIsSetAsideAndTheDefaultsUsed) {
    // "[1, 2]" and "\"text\"" are valid JSON but not objects, so they count as broken like the
    // cut-off and empty files.
    for (const char* broken : {"{\"networkPort\": 4000", "[1, 2]", "not json", "\"text\"", ""}) {
        SCOPED_TRACE(broken);
        // Clears the previous round's .bak and settings file, so the backup found below comes from
        // this round.
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        test::writeText(file(), broken);
        ExtraSettings extra(file());
        EXPECT_EQ(extra.get(networkPortSetting), 21300);
        EXPECT_FALSE(fs::exists(file()));
        ASSERT_TRUE(fs::exists(dir.path() / "wispextra.json.bak"));
        EXPECT_EQ(test::readText(dir.path() / "wispextra.json.bak"), broken);
        extra.set(networkPortSetting, 4000);
        extra.save();
        EXPECT_EQ(ExtraSettings(file()).get(networkPortSetting), 4000);
    }
    EXPECT_TRUE(popups.popups.empty());
}

} // namespace
} // namespace wisp
