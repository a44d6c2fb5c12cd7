/*
 * Exercises the settings store through real files in a temporary folder. Constructing a WispConf
 * already loads the file and saves it again, so many tests write an input, construct, then compare
 * the file's exact text, the getters and the recorded popups. A second instance on the same path
 * plays the next program start and shows what survived. Values equal to their defaults are
 * expected to stay out of the file, and a rejected file must be kept before the defaults replace
 * it. The last two tests convert colours and touch no files.
 */
#include "settings/WispConf.h"

#include "fakes/TestSupport.h"

#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

namespace wisp {
namespace {

using test::PopupRecorder;
using test::readText;
using test::TempDir;
using test::writeText;
using Json = nlohmann::ordered_json;

// Sets just the key and the name. Comparing the result with a binding loaded as "KEY" therefore
// relies on the defaults of the remaining InputBinding fields.
InputBinding keyMap(int32_t sdlKey, std::string name) {
    InputBinding map;
    map.sdlKey = sdlKey;
    map.name = std::move(name);
    return map;
}

// Keeps the map's iteration order, so a comparison of the result checks the order of the bindings
// as well as their presence.
std::vector<std::string> keysOf(const BindingMap& map) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : map) {
        keys.push_back(key);
    }
    return keys;
}

// Json is ordered_json, which yields keys in the order of the text. The plain nlohmann::json would
// sort them, and the checks on written key order would prove nothing.
std::vector<std::string> keysOf(const Json& json) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) {
        keys.push_back(key);
    }
    return keys;
}

// GoogleTest builds a new fixture for each test, so the folder and the popup list start fresh.
// Rounds of a loop inside one test share both and have to reset what matters to them.
class WispConfTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return dir / "wispcfg.json"; }
    // The usual name for a file moved aside. When it is taken, the tests expect
    // "wispcfg.json.2.bak" and then "wispcfg.json.3.bak".
    std::filesystem::path backup() const { return dir / "wispcfg.json.bak"; }

    TempDir dir;
    // Has to exist before a WispConf is constructed, because load and save problems are already
    // reported from the constructor.
    PopupRecorder recorder;
};

TEST_F(WispConfTest, FreshStartWritesAnEmptyObjectAndUsesDefaults) {
    // A fresh run of the log: a line equal to one an earlier test wrote is not folded away.
    flushRepeatedLine();
    ::testing::internal::CaptureStdout();
    // No file exists yet, which counts as a normal first start and not as a load error. The
    // capture has to surround this line, since the constructor itself does the save that is
    // logged.
    WispConf conf(file());
    std::string log = ::testing::internal::GetCapturedStdout();

    // Nothing differs from the defaults, so the object written has no keys.
    EXPECT_EQ(readText(file()), "{}\n");
    EXPECT_NE(log.find("Wisp configuration saved\n"), std::string::npos) << log;
    EXPECT_TRUE(recorder.popups.empty());
    EXPECT_FALSE(std::filesystem::exists(backup()));
    EXPECT_TRUE(conf.errors().empty());

    EXPECT_EQ(conf.dosboxPath(), "");
    EXPECT_EQ(conf.omfPath(), "");
    EXPECT_EQ(conf.confPath(), "");
    EXPECT_TRUE(conf.joyEnabled());
    EXPECT_FALSE(conf.saveReplays());
    EXPECT_FALSE(conf.userConf());
    EXPECT_FALSE(conf.stagingCompat());
    EXPECT_FALSE(conf.attract());
    EXPECT_EQ(conf.enhancement(), 0);
    EXPECT_EQ(conf.p1Name(), "Player 1");
    EXPECT_EQ(conf.p2Name(), "Player 2");
    EXPECT_EQ(conf.p1Colors(), (std::vector<std::string>{"000000", "000000", "000000"}));
    EXPECT_EQ(conf.p2Colors(), (std::vector<std::string>{"000000", "000000", "000000"}));
    EXPECT_EQ(conf.p1Config().map(), getDefaultP1Config());
    EXPECT_EQ(conf.p2Config().map(), getDefaultP2Config());
    EXPECT_EQ(conf.trainingConfig().map(), getDefaultTrainingConfig());
}

TEST_F(WispConfTest, SaveLeavesNoTemporaryFileBehind) {
    WispConf conf(file());
    conf.setOmfPath("/games/omf");
    conf.save();
    std::vector<std::string> names;
    // Listing the whole folder finds a leftover whatever its name is, and also shows that
    // replacing a good file makes no backup.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"wispcfg.json"});
}

// A loaded file and what the start-up save writes back.
struct LoadCase {
    const char* label;
    const char* input;
    // The exact text of the file, with its four-space indent and final line break, not merely
    // equivalent JSON.
    const char* written;
};

TEST_F(WispConfTest, LoadAndWriteBack) {
    // Values are normalised first and compared with the defaults afterwards. ["ff8000"] becomes
    // FF8000, 000000, 000000 and is written, while [] is filled up to three blacks, equals the
    // default and disappears.
    const LoadCase cases[] = {
        {"only omfPath keeps its one key", R"({"omfPath": "C:\\GAMES\\OMF2097"})",
         "{\n    \"omfPath\": \"C:\\\\GAMES\\\\OMF2097\"\n}\n"},
        {"default values given explicitly are left out",
         R"({"dosBoxPath": "", "joyEnabled": true, "enhancement": 0, "p1name": "Player 1",
             "p2Colors": ["000000", "000000", "000000"]})",
         "{}\n"},
        {"a null name reads as absent and is left out", R"({"p1name": null})", "{}\n"},
        {"default bindings in another order are left out",
         R"({"p2Config": {"esc": {"type": "KEY", "scancode": 27, "name": "Escape"},
                          "kick": {"type": "KEY", "scancode": 306, "name": "Left Ctrl"},
                          "punch": {"type": "KEY", "scancode": 304, "name": "Left Shift"},
                          "right": {"type": "KEY", "scancode": 100, "name": "D"},
                          "left": {"type": "KEY", "scancode": 97, "name": "A"},
                          "down": {"type": "KEY", "scancode": 115, "name": "S"},
                          "up": {"type": "KEY", "scancode": 119, "name": "W"}}})",
         "{}\n"},
        {"controllers off is written", R"({"joyEnabled": false})", "{\n    \"joyEnabled\": false\n}\n"},
        {"a short colour list is filled up", R"({"p1Colors": ["ff8000"]})",
         "{\n    \"p1Colors\": [\n        \"FF8000\",\n        \"000000\",\n        \"000000\"\n    ]\n}\n"},
        {"an empty colour list becomes the default", R"({"p2Colors": []})", "{}\n"},
        {"colour texts that are not colours become black", R"({"p2Colors": ["12345", "zz00zz", "0000FF"]})",
         "{\n    \"p2Colors\": [\n        \"000000\",\n        \"000000\",\n        \"0000FF\"\n    ]\n}\n"},
    };
    // Every round overwrites the same file. The popup list is not cleared in between, so a popup
    // in one case makes the later cases fail too; look at the first failing label.
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.label);
        writeText(file(), c.input);
        // No call to save() is needed: the start-up save inside the constructor has rewritten the
        // file by the next line.
        WispConf conf(file());
        EXPECT_EQ(readText(file()), c.written);
        EXPECT_TRUE(recorder.popups.empty());
        EXPECT_FALSE(std::filesystem::exists(backup()));
    }
}

TEST_F(WispConfTest, LoadedValuesReachTheProperties) {
    writeText(file(), R"({"omfPath": "/games/omf", "p1name": null, "p2name": "Shirro", "enhancement": 3,
                         "p1Colors": ["00ff00", "", "ABCDEF", "123456"]})");
    WispConf conf(file());
    EXPECT_EQ(conf.omfPath(), "/games/omf");
    // An explicit null is kept in memory as "no name", unlike a missing key, which gives "Player
    // 1".
    EXPECT_EQ(conf.p1Name(), std::nullopt);
    EXPECT_EQ(conf.p2Name(), "Shirro");
    EXPECT_EQ(conf.enhancement(), 3);
    // Extra entries stay; only the first three are pilot colours.
    EXPECT_EQ(conf.p1Colors(), (std::vector<std::string>{"00FF00", "000000", "ABCDEF", "123456"}));
    // A binding map that the file does not mention at all is the complete default map.
    EXPECT_EQ(conf.p1Config().map(), getDefaultP1Config());

    // The absent name is not written, so the next start reads the default again.
    WispConf again(file());
    EXPECT_EQ(again.p1Name(), "Player 1");
}

TEST_F(WispConfTest, MissingBindingsAreAddedAfterTheFileKeysInDefaultOrder) {
    writeText(file(), R"({"p1Config": {"up": {"type": "KEY", "scancode": 119, "name": "W"}},
                         "trainingConfig": {"record": {"type": "BUTTON", "controlId": 0, "axisId": 2},
                                            "taunt": {"type": "KEY", "scancode": 116, "name": "T"}}})");
    WispConf conf(file());
    // Stops here on a popup, since a rejected file would leave the defaults loaded and make the
    // order checks below misleading.
    ASSERT_TRUE(recorder.popups.empty());

    EXPECT_EQ(keysOf(conf.p1Config().map()),
              (std::vector<std::string>{"up", "down", "left", "right", "punch", "kick", "esc"}));
    // The file's own binding wins over the default for "up"; "down" was missing and comes from the
    // defaults.
    EXPECT_EQ(conf.p1Config().up(), keyMap(119, "W"));
    EXPECT_EQ(conf.p1Config().down(), keyMap(274, "Down"));
    // The file's two, then the other training actions in their own order.
    std::vector<std::string> trainingKeys = {"record", "taunt"};
    // The expected order is taken from the action table, so a new action needs no change here.
    // "record" is skipped because the file already put it first. "taunt" is no row of the table,
    // yet it stays: unknown names inside a binding map are kept, whereas an unknown top-level key
    // rejects the file.
    for (const TrainingActionRow& row : trainingActions) {
        if (row.name != "record") {
            trainingKeys.emplace_back(row.name);
        }
    }
    EXPECT_EQ(keysOf(conf.trainingConfig().map()), trainingKeys);
    EXPECT_EQ(conf.trainingConfig().get(TrainingAction::RECORD).type, ControlType::BUTTON);
    EXPECT_EQ(conf.p2Config().map(), getDefaultP2Config());

    Json written = Json::parse(readText(file()));
    // p2Config equals its defaults and is left out. The other two maps differ, and a map that
    // differs is written whole, with the added bindings.
    EXPECT_EQ(keysOf(written), (std::vector<std::string>{"p1Config", "trainingConfig"}));
    EXPECT_EQ(keysOf(written["p1Config"]),
              (std::vector<std::string>{"up", "down", "left", "right", "punch", "kick", "esc"}));
    EXPECT_EQ(keysOf(written["trainingConfig"]), trainingKeys);
    // dump() shows the key order and also that fields the file did not give, such as the name, are
    // not invented on writing.
    EXPECT_EQ(written["trainingConfig"]["record"].dump(), R"({"type":"BUTTON","controlId":0,"axisId":2})");
}

TEST_F(WispConfTest, AFileWrittenBeforeTheSlotKeysExistedLoadsAndGainsThem) {
    // All five training keys of an older version, one of them changed.
    writeText(file(), R"({"trainingConfig": {"resetLeft": {"type": "KEY", "scancode": 282, "name": "F1"},
                                             "resetCenter": {"type": "KEY", "scancode": 283, "name": "F2"},
                                             "resetRight": {"type": "KEY", "scancode": 284, "name": "F3"},
                                             "record": {"type": "KEY", "scancode": 114, "name": "R"},
                                             "playback": {"type": "KEY", "scancode": 286, "name": "F5"}}})");
    WispConf conf(file());
    EXPECT_TRUE(recorder.popups.empty());
    EXPECT_FALSE(std::filesystem::exists(file().string() + ".bak"));
    EXPECT_EQ(conf.trainingConfig().get(TrainingAction::RECORD), keyMap(114, "R"));
    // The three actions missing from the file get their default keys, while the changed "record"
    // above keeps the R from the file.
    EXPECT_EQ(conf.trainingConfig().get(TrainingAction::NEXT_SLOT), keyMap(287, "F6"));
    EXPECT_EQ(conf.trainingConfig().get(TrainingAction::PLAYBACK_MODE), keyMap(288, "F7"));
    EXPECT_EQ(conf.trainingConfig().get(TrainingAction::KEEP_HEALTH), keyMap(289, "F8"));

    // What this version writes, it reads back.
    conf.save();
    WispConf again(file());
    EXPECT_TRUE(recorder.popups.empty());
    // Compares whole maps, so a binding lost or altered on the way through the file would show.
    EXPECT_EQ(again.trainingConfig().map(), conf.trainingConfig().map());
}

// Files that cannot be read: each is moved aside, reported, and replaced by the defaults.
struct BadFileCase {
    const char* label;
    // A std::string, because the two oversized cases are put together at run time.
    std::string input;
    // A fragment to look for in the popup; the full message also holds the backup's path.
    const char* messagePart;
};

TEST_F(WispConfTest, UnreadableFileIsKeptAsBackupReportedAndReplaced) {
    // The nested case has 100000 opening and 100000 closing brackets, roughly 200 KB, which is
    // below the 1024 KiB limit, so the depth check has to catch it. In the last case the name
    // alone has maxFileSize characters, and the braces and key around it push the file over the
    // limit.
    const BadFileCase cases[] = {
        {"not JSON", "omfPath=C:\\OMF", "parse error"},
        {"empty file", "", "parse error"},
        {"trailing comma", R"({"omfPath": "x",})", "parse error"},
        {"comment", "// settings\n{}", "parse error"},
        {"not an object", "[]", "must be a JSON object"},
        {"null document", "null", "must be a JSON object"},
        {"misspelt top-level key", R"({"omfpath": "/games/omf"})", "Unknown setting \"omfpath\""},
        {"text for a Boolean", R"({"joyEnabled": "yes"})", "\"joyEnabled\""},
        {"fraction for the enhancement", R"({"enhancement": 1.5})", "\"enhancement\""},
        {"null path", R"({"omfPath": null})", "\"omfPath\""},
        {"number as a name", R"({"p2name": 7})", "\"p2name\""},
        {"list for a binding map", R"({"p1Config": []})", "p1Config"},
        {"binding without type", R"({"p2Config": {"up": {"scancode": 119}}})", "has no \"type\""},
        {"unknown control type", R"({"p1Config": {"up": {"type": "JOYSTICK"}}})", "Unknown input type"},
        {"unknown key in a binding", R"({"p1Config": {"up": {"type": "KEY", "keycode": 1}}})",
         "Unknown key \"keycode\""},
        {"numbers as colours", R"({"p1Colors": [255, 0, 0]})", "p1Colors"},
        {"text as a colour list", R"({"p1Colors": "FF0000"})", "p1Colors"},
        {"deeply nested lists", "{\"p1Colors\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
         "nested more than"},
        {"far too large", "{\"p1name\": \"" + std::string(WispConf::maxFileSize, 'x') + "\"}",
         "larger than 1024 KiB"},
    };
    for (const BadFileCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Without this the count of one popup below would include those of earlier rounds.
        recorder.popups.clear();
        // The previous round left its backup here. If it stayed, this round's file would be moved
        // to the next free number instead.
        std::filesystem::remove(dir / "wispcfg.json.2.bak");
        // Occupies the usual backup name, so each case also shows that an existing backup is not
        // overwritten.
        writeText(backup(), "an older backup");
        writeText(file(), c.input);

        WispConf conf(file());

        // An ASSERT, because the next lines read popups[0], which must not happen on an empty
        // list.
        ASSERT_EQ(recorder.popups.size(), 1u);
        EXPECT_EQ(recorder.popups[0].title, "Failed to load Settings");
        const std::string& message = recorder.popups[0].message;
        EXPECT_NE(message.find(c.messagePart), std::string::npos) << message.substr(0, 300);
        // The older backup keeps its name; this one gets a name of its own.
        EXPECT_NE(message.find("Your old settings were kept in " + (dir / "wispcfg.json.2.bak").string()),
                  std::string::npos)
            << message.substr(0, 300);
        EXPECT_EQ(readText(backup()), "an older backup");
        // The backup has to hold the input unchanged, including the empty file and the very large
        // ones.
        EXPECT_EQ(readText(dir / "wispcfg.json.2.bak"), c.input);
        EXPECT_EQ(readText(file()), "{}\n");
        // Rejection is all or nothing: the settings fall back to the defaults and no part of the
        // bad file is taken over.
        EXPECT_EQ(conf.omfPath(), "");
        EXPECT_TRUE(conf.joyEnabled());
        EXPECT_EQ(conf.p1Config().map(), getDefaultP1Config());
    }
}

TEST_F(WispConfTest, UnreadableSettingsOutliveEverySave) {
    // The usual backup name is taken by a folder: the file is kept under another name
    // before the defaults are written, at start and at exit.
    std::filesystem::create_directories(backup() / "in-the-way");
    writeText(file(), "{broken");
    {
        WispConf conf(file());
        ASSERT_EQ(recorder.popups.size(), 1u);
        EXPECT_EQ(conf.omfPath(), "");
        // Plays the save at exit. By then the start-up save has already put a valid file in place,
        // and the backup must survive this one as well.
        conf.save();
    }
    EXPECT_EQ(readText(dir / "wispcfg.json.2.bak"), "{broken");
    EXPECT_EQ(readText(file()), "{}\n");

    // A second unreadable file never replaces the first one's backup.
    writeText(file(), "{also broken");
    // The first name is still a folder and number 2 is in use, so this file has to end up as
    // number 3.
    WispConf again(file());
    again.save();
    EXPECT_EQ(readText(dir / "wispcfg.json.2.bak"), "{broken");
    EXPECT_EQ(readText(dir / "wispcfg.json.3.bak"), "{also broken");
}

TEST_F(WispConfTest, UnreadableSettingsThatCannotBeMovedAreNeverWrittenOver) {
    // A file in a folder that refuses renames: the process's own status file.
    const std::filesystem::path status = "/proc/self/status";
    // Compares just the first five characters, because later fields of this file, such as memory
    // use, change while the process runs. Its text is not JSON, so loading fails.
    const std::string before = readText(status).substr(0, 5);
    WispConf conf(status);
    ASSERT_EQ(recorder.popups.size(), 1u);
    EXPECT_NE(recorder.popups[0].message.find("does not save its settings"), std::string::npos)
        << recorder.popups[0].message;
    // A try block instead of EXPECT_THROW, so that the message can be checked too. If save()
    // returns normally, ADD_FAILURE records it.
    try {
        conf.save();
        ADD_FAILURE() << "saved over unreadable settings";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Settings not saved"), std::string::npos) << e.what();
    }
    // Neither the start-up save nor the explicit one may have changed the file.
    EXPECT_EQ(readText(status).substr(0, 5), before);
}

TEST_F(WispConfTest, SettingsBehindALinkAreSavedToTheLinksTarget) {
    std::filesystem::create_directories(dir / "dotfiles");
    writeText(dir / "dotfiles" / "wisp.json", R"({"omfPath": "/games/omf"})");
#ifdef _WIN32
    // Windows lets only some users make symbolic links (and Wine none).
    std::error_code linkError;
    std::filesystem::create_symlink("dotfiles/wisp.json", file(), linkError);
    if (linkError) {
        GTEST_SKIP() << "this user may not create symbolic links here: " << linkError.message();
    }
#else
    // The relative target is resolved from the link's own folder, not from the working directory.
    std::filesystem::create_symlink("dotfiles/wisp.json", file());
#endif

    WispConf conf(file());
    conf.setAttract(true);
    conf.save();

    // A save that renames a new file over the given path would turn the link into an ordinary
    // file. The link has to be followed first, so that its target is what gets replaced.
    EXPECT_TRUE(std::filesystem::is_symlink(file()));
    EXPECT_EQ(Json::parse(readText(dir / "dotfiles" / "wisp.json")),
              Json::parse(R"({"omfPath": "/games/omf", "attract": true})"));
}

TEST_F(WispConfTest, NumbersOutOfRangeAreBroughtIntoRange) {
    // The range has to be applied before narrowing. Cut to 32 bits, 3000000000 would turn into
    // -1294967296 and end up as 0 instead of 3; 18446744073709551615 read as a signed 64-bit
    // number would be -1, with the same wrong result.
    struct Case {
        const char* value;
        int32_t loaded;
    } cases[] = {
        {"2147483647", 3}, {"3000000000", 3},           {"18446744073709551615", 3},
        {"-1", 0},         {"-9223372036854775808", 0}, {"2", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The number is pasted in as text, since no standard 64-bit type holds both the largest
        // and the smallest value of the table.
        writeText(file(), std::string(R"({"enhancement": )") + c.value + "}");
        WispConf conf(file());
        EXPECT_TRUE(recorder.popups.empty());
        EXPECT_EQ(conf.enhancement(), c.loaded);
    }
    WispConf conf(file());
    // The setter applies the same range as loading, so memory does not hold a value that the next
    // start would change.
    conf.setEnhancement(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(conf.enhancement(), WispConf::maxEnhancement);
    conf.setEnhancement(std::numeric_limits<int32_t>::min());
    EXPECT_EQ(conf.enhancement(), 0);
}

TEST_F(WispConfTest, SaveFailureAtStartIsReportedAndSaveItselfThrows) {
    // The parent folder does not exist. A missing file is no load error, so the single popup
    // expected below comes from the start-up save.
    const auto location = dir / "no-such-folder" / "wispcfg.json";
    WispConf conf(location);
    ASSERT_EQ(recorder.popups.size(), 1u);
    EXPECT_EQ(recorder.popups[0].title, "Failed to save Settings");
    // The constructor turns a failed save into a popup, but a direct call passes the exception on,
    // and its caller has to handle it.
    EXPECT_THROW(conf.save(), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(location));
}

TEST_F(WispConfTest, PropertyWritesStayInMemoryUntilSaveThenRoundTrip) {
    // A controller binding with every field that the "HAT" form writes. The key code stays unset
    // and must not appear in the file.
    const InputBinding pad = [] {
        InputBinding m;
        m.type = ControlType::HAT;
        m.controlId = 1;
        m.name = "Joy 1 Hat 0 Up";
        m.axisId = 0;
        m.direction = 1;
        return m;
    }();
    {
        WispConf conf(file());
        conf.setDosboxPath("/usr/bin/dosbox");
        conf.setOmfPath("/games/omf");
        conf.setConfPath("/home/me/dosbox.conf");
        conf.setJoyEnabled(false);
        conf.setSaveReplays(true);
        conf.setUserConf(true);
        conf.setStagingCompat(true);
        conf.setAttract(true);
        conf.setEnhancement(2);
        conf.setP1Name("Crystal");
        // "No name" has no form in the file: p2name is missing from the keys below, and the reread
        // instance reports "Player 2" again.
        conf.setP2Name(std::nullopt);
        // The getter gives access to the stored list itself, so assigning an element changes the
        // settings. The default list has three entries, which makes indexes 1 and 2 valid.
        conf.p1Colors()[1] = "FF8000";
        conf.p2Colors()[2] = "00FF00";
        conf.p1Config().setUp(pad);
        conf.p2Config().setEsc(keyMap(8, "Backspace"));
        // F6 is also the default for NEXT_SLOT. Two actions may share a key; loading does not
        // object.
        conf.trainingConfig().set(TrainingAction::PLAYBACK, keyMap(287, "F6"));

        EXPECT_EQ(conf.p1Config().up(), pad);
        // Still the text of the start-up save: setters do not touch the disk.
        EXPECT_EQ(readText(file()), "{}\n");
        conf.save();
    }
    Json written = Json::parse(readText(file()));
    // The order of the keys is fixed and does not follow the setter calls. p1Config is set after
    // the names and colours but is written fourth.
    EXPECT_EQ(keysOf(written), (std::vector<std::string>{
                                   "dosBoxPath", "omfPath", "confPath", "p1Config", "p2Config",
                                   "trainingConfig", "joyEnabled", "saveReplays", "userConf", "stagingCompat",
                                   "attract", "enhancement", "p1name", "p1Colors", "p2Colors"}));
    EXPECT_EQ(written["p1Config"]["up"].dump(),
              R"({"type":"HAT","controlId":1,"name":"Joy 1 Hat 0 Up","axisId":0,"direction":1})");
    // Searches the raw text, because parsing would hide the indent and the line breaks.
    EXPECT_NE(readText(file()).find("\n    \"dosBoxPath\": \"/usr/bin/dosbox\",\n"), std::string::npos);

    WispConf reread(file());
    EXPECT_TRUE(recorder.popups.empty());
    EXPECT_EQ(reread.dosboxPath(), "/usr/bin/dosbox");
    EXPECT_EQ(reread.omfPath(), "/games/omf");
    EXPECT_EQ(reread.confPath(), "/home/me/dosbox.conf");
    EXPECT_FALSE(reread.joyEnabled());
    EXPECT_TRUE(reread.saveReplays());
    EXPECT_TRUE(reread.userConf());
    EXPECT_TRUE(reread.stagingCompat());
    EXPECT_TRUE(reread.attract());
    EXPECT_EQ(reread.enhancement(), 2);
    EXPECT_EQ(reread.p1Name(), "Crystal");
    EXPECT_EQ(reread.p2Name(), "Player 2");
    EXPECT_EQ(reread.p1Colors(), (std::vector<std::string>{"000000", "FF8000", "000000"}));
    EXPECT_EQ(reread.p2Colors(), (std::vector<std::string>{"000000", "000000", "00FF00"}));
    EXPECT_EQ(reread.p1Config().up(), pad);
    EXPECT_EQ(reread.p2Config().esc(), keyMap(8, "Backspace"));
    EXPECT_EQ(reread.trainingConfig().get(TrainingAction::PLAYBACK), keyMap(287, "F6"));

    // Back to the defaults: the keys disappear again.
    reread.setJoyEnabled(true);
    reread.setDosboxPath("");
    reread.save();
    Json after = Json::parse(readText(file()));
    EXPECT_FALSE(after.contains("joyEnabled"));
    EXPECT_FALSE(after.contains("dosBoxPath"));
}

TEST_F(WispConfTest, MappingViewsShareTheRecordsMap) {
    WispConf conf(file());
    // Two separate view objects on one map. A change through either must show in the other and in
    // views taken later, while player 1's map stays as it was.
    ControlMapping first = conf.p2Config();
    ControlMapping second = conf.p2Config();
    first.setPunch(keyMap(32, "Space"));
    EXPECT_EQ(second.punch(), keyMap(32, "Space"));
    EXPECT_EQ(conf.p2Config().punch(), keyMap(32, "Space"));
    EXPECT_EQ(conf.p1Config().punch(), keyMap(13, "Return"));
}

TEST_F(WispConfTest, InvalidUtf8InANameDoesNotStopTheSave) {
    WispConf conf(file());
    // The byte 0xFF cannot occur in valid UTF-8, and nlohmann's dump() throws on such text unless
    // told otherwise. The save has to replace the byte with U+FFFD, which reads back as EF BF BD.
    conf.setP1Name(std::string("Bad\xff name"));
    EXPECT_NO_THROW(conf.save());
    WispConf reread(file());
    EXPECT_TRUE(recorder.popups.empty());
    EXPECT_EQ(reread.p1Name(), "Bad\xEF\xBF\xBD name");
}

TEST(ColorTextTest, BytesToText) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* text;
    };
    // Two upper-case digits per byte with a leading zero, so 15 gives 0F and 16 gives 10. The
    // length is not tied to three bytes.
    const Case cases[] = {
        {{0, 15, 16}, "000F10"},    {{255, 128, 0}, "FF8000"}, {{0xAB, 0xCD, 0xEF}, "ABCDEF"}, {{}, ""},
        {{1, 2, 3, 4}, "01020304"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(colorToString(c.bytes), c.text);
    }
}

TEST(ColorTextTest, TextToBytes) {
    struct Case {
        const char* text;
        std::array<uint8_t, 3> color;
    };
    // The first six characters decide and must all be hex digits; what follows is ignored. The
    // cases with a space or plus signs matter because number parsers such as strtol accept both,
    // and "+F" would pass as 15.
    const Case cases[] = {
        {"000F10", {0, 15, 16}},
        {"FF8000", {255, 128, 0}},
        {"ff8000", {255, 128, 0}},
        {"aBcDeF", {0xAB, 0xCD, 0xEF}},
        {"FF8000 and more", {255, 128, 0}},
        // Not colours: black, never an error.
        {"", {0, 0, 0}},
        {"FF800", {0, 0, 0}},
        {"GG8000", {0, 0, 0}},
        {"FF80G0", {0, 0, 0}},
        {" FF8000", {0, 0, 0}},
        {"#FF8000", {0, 0, 0}},
        {"+F+F+F", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(stringToColor(c.text), c.color);
    }
}

} // namespace
} // namespace wisp
