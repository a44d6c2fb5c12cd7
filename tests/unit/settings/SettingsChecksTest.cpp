#include "settings/WispConf.h"

#include "fakes/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

namespace wisp {
namespace {

using test::PopupRecorder;
using test::TempDir;
using test::writeText;
using Errors = std::vector<std::string>;

// Leaves the type and the other fields at their defaults, so the result equals an entry of the
// built-in tables when scancode and label match.
InputBinding keyMap(int32_t sdlKey, std::string name) {
    InputBinding map;
    map.sdlKey = sdlKey;
    map.name = std::move(name);
    return map;
}

// The button number goes into axisId and into the label. Two calls with the same number therefore
// give equal bindings, which the duplicate check picks up, and different numbers give different
// ones.
InputBinding padButton(int32_t button) {
    InputBinding map;
    map.type = ControlType::BUTTON;
    map.controlId = 0;
    map.axisId = button;
    map.direction = 1;
    map.name = "Joy 0 Button " + std::to_string(button);
    return map;
}

// The DOSBox stand-in: Windows runs a program by its name's ending, other systems by the
// file's execute permission.
#ifdef _WIN32
const std::string dosboxName = "dosbox-0.74.exe";
#else
const std::string dosboxName = "dosbox";
#endif

// The order counts: validateOmfSetup() returns the missing names in this order and the tests
// compare the lists directly.
const std::vector<std::string> allGameFiles = {"FILE0001.EXE", "SETUP.EXE", "SETUP.CFG", "SOUNDCRD.INF"};

// Settings in a temp folder, with a real DOSBox stand-in file and game folder at hand.
class SettingsChecksTest : public ::testing::Test {
protected:
    SettingsChecksTest() : conf(dir / "wispcfg.json") {
        writeText(dir / dosboxName, "#!/bin/sh\n");
        // A file newly written through a stream has no execute permission on POSIX systems, so it
        // is granted here. The second file goes without it on purpose, for the case of a program
        // that may not be run.
        std::filesystem::permissions(dir / dosboxName, std::filesystem::perms::owner_all);
        writeText(dir / "dosbox-not-executable", "#!/bin/sh\n");
        std::filesystem::create_directories(dir / "omf");
    }

    // A working setup: every later check starts from no errors.
    void configureAll() {
        for (const auto& name : allGameFiles) {
            writeText(dir / "omf" / name, "x");
        }
        conf.setOmfPath((dir / "omf").string());
        conf.setDosboxPath((dir / dosboxName).string());
    }

    // Runs the checks anew and returns the list by value, so a result that a test holds is not
    // changed by the next check.
    Errors check() {
        conf.checkErrors();
        return conf.errors();
    }

    // The order of these members matters. The path given to conf is made from dir, so dir has to
    // be constructed first, and both dir and recorder outlive conf.
    TempDir dir;
    PopupRecorder recorder;
    WispConf conf;
};

// The list is empty before the first check although both locations are missing, so an empty list
// on new settings says nothing about them yet.
TEST_F(SettingsChecksTest, FreshSettingsNeedBothLocations) {
    EXPECT_TRUE(conf.errors().empty());
    EXPECT_EQ(check(), (Errors{"OMF location not configured!", "DOSBox location not configured!"}));
}

// Checks the same object twice. If checkErrors() added to the old list, the two messages from the
// first call would still be there after the setup was completed.
TEST_F(SettingsChecksTest, WorkingSetupHasNoErrorsAndTheListIsReplaced) {
    EXPECT_EQ(check().size(), 2u);
    configureAll();
    EXPECT_EQ(check(), Errors{});
}

TEST_F(SettingsChecksTest, GameFolderMessages) {
    struct Case {
        const char* label;
        std::vector<std::string> files;
        Errors expected;
        std::vector<std::string> missing;
    };
    // The message depends on which files are missing. Without SOUNDCRD.INF it asks for the setup
    // program, even if SETUP.CFG is missing too; SETUP.CFG alone asks for one run of the game. A
    // missing program gives the general message, and a folder with none of the four counts as not
    // configured. Letter case is ignored and a name may be part of a longer one, so OLD-SETUP.EXE
    // passes for SETUP.EXE.
    const Case cases[] = {
        {"all four", {"FILE0001.EXE", "SETUP.EXE", "SETUP.CFG", "SOUNDCRD.INF"}, {}, {}},
        {"lower-case names", {"file0001.exe", "setup.exe", "setup.cfg", "soundcrd.inf"}, {}, {}},
        {"names within longer names",
         {"File0001.Exe", "OLD-SETUP.EXE", "SETUP.CFG.BAK", "soundcrd.inf~"},
         {},
         {}},
        {"empty folder", {}, {"OMF location not configured!"}, allGameFiles},
        {"no sound card file nor setup file",
         {"FILE0001.EXE", "SETUP.EXE"},
         {"Please run OMF setup!"},
         {"SETUP.CFG", "SOUNDCRD.INF"}},
        {"no sound card file",
         {"FILE0001.EXE", "SETUP.EXE", "SETUP.CFG"},
         {"Please run OMF setup!"},
         {"SOUNDCRD.INF"}},
        {"no setup file",
         {"FILE0001.EXE", "SETUP.EXE", "SOUNDCRD.INF"},
         {"OMF settings not found, run the game once."},
         {"SETUP.CFG"}},
        {"no game program",
         {"SETUP.EXE", "SETUP.CFG", "SOUNDCRD.INF"},
         {"Missing files in OMF location!"},
         {"FILE0001.EXE"}},
        {"only set-up done",
         {"SETUP.CFG", "SOUNDCRD.INF"},
         {"Missing files in OMF location!"},
         {"FILE0001.EXE", "SETUP.EXE"}},
    };
    // With DOSBox in order, the messages compared below come from the game folder alone.
    conf.setDosboxPath((dir / dosboxName).string());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets its own folder, game0, game1 and so on, so files from one case cannot
        // count for the next.
        auto folder = dir / ("game" + std::to_string(n++));
        std::filesystem::create_directories(folder);
        for (const auto& name : c.files) {
            writeText(folder / name, "x");
        }
        conf.setOmfPath(folder.string());
        EXPECT_EQ(conf.validateOmfSetup(), c.missing);
        EXPECT_EQ(check(), c.expected);
    }
}

// A location that cannot be listed as a folder must not make validateOmfSetup() throw; it reports
// all four files as missing.
TEST_F(SettingsChecksTest, GameLocationThatIsNotAUsableFolder) {
    struct Case {
        const char* label;
        std::string omfPath;
        const char* message;
    };
    // This regular file carries the name of a game file, so the check has to look at what the path
    // is and not at how it is called.
    writeText(dir / "FILE0001.EXE", "x");
    const Case cases[] = {
        {"empty", "", "OMF location not configured!"},
        {"blank", "  \t ", "OMF location not configured!"},
        {"missing folder", (dir / "nowhere").string(), "OMF location not configured!"},
        {"a regular file", (dir / "FILE0001.EXE").string(), "OMF location is not a folder!"},
    };
    conf.setDosboxPath((dir / dosboxName).string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        conf.setOmfPath(c.omfPath);
        // Declared outside the macro because EXPECT_NO_THROW puts its statement in a block of its
        // own, and the result is needed afterwards.
        std::vector<std::string> missing;
        EXPECT_NO_THROW(missing = conf.validateOmfSetup());
        EXPECT_EQ(missing, allGameFiles);
        EXPECT_EQ(check(), Errors{c.message});
    }
}

TEST_F(SettingsChecksTest, DosboxLocation) {
    struct Case {
        const char* label;
        std::string path;
        std::optional<std::string> problem;
    };
    // The path must exist, then be a file, then be executable. The folder row needs the second
    // step, because folders usually carry execute permission on POSIX systems and would pass the
    // third.
    const Case cases[] = {
        {"empty", "", "DOSBox location not configured!"},
        {"blank", "   ", "DOSBox location not configured!"},
        {"missing", (dir / "dosbox.exe").string(), "DOSBox location not configured!"},
        {"a folder", (dir / "omf").string(), "DOSBox location is not a file!"},
        {"a file we may not run", (dir / "dosbox-not-executable").string(),
         "DOSBox location is not executable!"},
        {"a file", (dir / dosboxName).string(), std::nullopt},
    };
    configureAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        conf.setDosboxPath(c.path);
        EXPECT_EQ(conf.validateDosbox(), c.problem);
        // An empty optional stands for an empty list. Otherwise the same text has to come out of
        // validateDosbox() and be the sole entry in the list.
        EXPECT_EQ(check(), c.problem ? Errors{*c.problem} : Errors{});
    }
}

TEST_F(SettingsChecksTest, CustomConfigurationFile) {
    struct Case {
        const char* label;
        std::string path;
        bool userConf;
        bool reported;
    };
    writeText(dir / "my.conf", "[sdl]\n");
    // A blank path counts as no custom file. A path to a missing file is reported even while
    // userConf is off.
    const Case cases[] = {
        {"none", "", true, false},
        {"only spaces", "    ", true, false},
        {"present", (dir / "my.conf").string(), true, false},
        {"missing, in use", (dir / "gone.conf").string(), true, true},
        {"missing, not in use", (dir / "gone.conf").string(), false, true},
    };
    configureAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        conf.setConfPath(c.path);
        conf.setUserConf(c.userConf);
        EXPECT_EQ(check(), c.reported ? Errors{"Custom configuration file is missing and will be ignored!"}
                                      : Errors{});
    }
}

TEST_F(SettingsChecksTest, ControllerBindingsWhileControllersAreOff) {
    struct Case {
        const char* label;
        bool joyEnabled;
        int controllerBindings;
        bool controllerEscs;
        bool reported;
    };
    // With controllers off, one controller binding is accepted and two are reported. Escape
    // bindings are not counted, not even when both players have one on a controller.
    const Case cases[] = {
        {"off, none", false, 0, false, false}, {"off, one", false, 1, false, false},
        {"off, two", false, 2, false, true},   {"off, only the escape keys", false, 0, true, false},
        {"on, two", true, 2, false, false},
    };
    configureAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new WispConf for each case keeps bindings of an earlier row from adding to the count.
        // It takes over the two working locations, so no other message can appear.
        WispConf local(dir / "local.json");
        local.setOmfPath(conf.omfPath());
        local.setDosboxPath(conf.dosboxPath());
        local.setJoyEnabled(c.joyEnabled);
        if (c.controllerBindings >= 1) {
            local.p1Config().setKick(padButton(1));
        }
        // The second binding goes to the other player, so the limit is reached only if both
        // players are counted together.
        if (c.controllerBindings >= 2) {
            local.p2Config().setUp(padButton(2));
        }
        if (c.controllerEscs) {
            local.p1Config().setEsc(padButton(3));
            local.p2Config().setEsc(padButton(4));
        }
        local.checkErrors();
        EXPECT_EQ(local.errors(), c.reported ? Errors{"Joysticks disabled, please remap buttons"} : Errors{});
    }
}

TEST_F(SettingsChecksTest, DuplicateBindings) {
    configureAll();
    // Both players' Escape defaults are the same key and are not compared.
    EXPECT_EQ(check(), Errors{});

    conf.p1Config().setPunch(keyMap(32, "Space"));
    conf.p2Config().setKick(keyMap(32, "Space bar"));
    EXPECT_EQ(check(), Errors{}) << "a different label makes a different binding";

    // Now scancode and label both match player 1's punch, so the two bindings are equal as whole
    // values.
    conf.p2Config().setKick(keyMap(32, "Space"));
    EXPECT_EQ(check(), Errors{"Duplicate inputs detected"});

    // Several duplicates still give one message.
    conf.p1Config().setUp(keyMap(97, "A"));
    // Scancode 97 with label "A" is player 2's default for left, so this is a second clashing pair
    // beside the one on Space.
    EXPECT_EQ(check(), Errors{"Duplicate inputs detected"});
}

struct TrainingClashCase {
    const char* label;
    const char* trainingKey;
    bool p2; // the player whose binding it takes
    const char* playerKey;
};

void PrintTo(const TrainingClashCase& c, std::ostream* os) {
    *os << c.label;
}

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from the fixture.
class TrainingClashTest : public SettingsChecksTest,
                          public ::testing::WithParamInterface<TrainingClashCase> {};

TEST_P(TrainingClashTest, ATrainingKeyThatIsAlsoAPlayersKeyIsAProblem) {
    configureAll();
    const TrainingClashCase& c = GetParam();
    ControlMapping player = c.p2 ? conf.p2Config() : conf.p1Config();
    // Copies the player's binding whole, label included, so the training key and the player's key
    // are equal by value.
    conf.trainingConfig().set(c.trainingKey, player.get(c.playerKey));
    EXPECT_EQ(check(), Errors{"A training key is also a player's key"});
    // Putting the default back has to clear the message, so the check must go by the bindings as
    // they are now.
    conf.trainingConfig().set(c.trainingKey, getDefaultTrainingConfig().get(c.trainingKey));
    EXPECT_EQ(check(), Errors{});
}

// KeepHealthOnEscape shows that Escape counts here, although the comparison between the two
// players leaves it out.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrainingClashTest,
    ::testing::Values(TrainingClashCase{"RecordOnPlayer1Punch", "record", false, "punch"},
                      TrainingClashCase{"NextSlotOnPlayer2Up", "nextSlot", true, "up"},
                      TrainingClashCase{"KeepHealthOnEscape", "keepHealth", true, "esc"},
                      TrainingClashCase{"PlaybackModeOnPlayer1Kick", "playbackMode", false, "kick"}),
    [](const auto& info) { return std::string(info.param.label); });

// The omf folder serves twice: as a game folder that lacks two of its four files, and as a DOSBox
// location that is not a file.
TEST_F(SettingsChecksTest, AllMessagesInOrder) {
    writeText(dir / "omf" / "FILE0001.EXE", "x");
    writeText(dir / "omf" / "SETUP.EXE", "x");
    conf.setOmfPath((dir / "omf").string());
    conf.setDosboxPath((dir / "omf").string());
    conf.setConfPath((dir / "gone.conf").string());
    conf.setJoyEnabled(false);
    // This one pair of equal buttons causes two messages: two controller bindings while
    // controllers are off, and a duplicate.
    conf.p1Config().setUp(padButton(1));
    conf.p2Config().setUp(padButton(1));
    EXPECT_EQ(check(), (Errors{"Joysticks disabled, please remap buttons", "Duplicate inputs detected",
                               "Please run OMF setup!", "DOSBox location is not a file!",
                               "Custom configuration file is missing and will be ignored!"}));
}

TEST_F(SettingsChecksTest, BoundInputsInFixedOrder) {
    // Builds the expected list from the default tables: six controls for each player, player 1
    // first and Escape left out. The changed Escape below must therefore not show in the plain
    // call.
    auto expected12 = [] {
        std::vector<InputBinding> list;
        for (const BindingMap& map : {getDefaultP1Config(), getDefaultP2Config()}) {
            for (const char* key : {"up", "down", "left", "right", "punch", "kick"}) {
                list.push_back(map.get(key));
            }
        }
        return list;
    }();
    conf.p1Config().setEsc(keyMap(8, "Backspace"));
    EXPECT_EQ(conf.getBoundInputs(), expected12);

    // With true, the Escape bindings of player 1 and player 2 come first and the same twelve
    // follow, 14 in all.
    auto withEsc = conf.getBoundInputs(true);
    ASSERT_EQ(withEsc.size(), 14u);
    EXPECT_EQ(withEsc[0], keyMap(8, "Backspace"));
    EXPECT_EQ(withEsc[1], keyMap(27, "Escape"));
    EXPECT_EQ(std::vector<InputBinding>(withEsc.begin() + 2, withEsc.end()), expected12);
}

} // namespace
} // namespace wisp
