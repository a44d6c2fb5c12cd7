// The settings learn which emulator the DOSBox program is by asking it (the stand-in emulator
// answering "--version" as each real one does, and real programs that are no DOSBox), and keep
// a choice the player made by hand.

#include "MenuTestSupport.h"

#include "settings/ExtraSettings.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <tuple>
#include <utility>

namespace wisp::menutest {
namespace {

const char* const kStagingAnswer = "dosbox-staging, version 0.82.2 ()\n\nCopyright (C) 2020-2024  The DOSBox "
                                   "Staging Team\n";
const char* const kClassicAnswer = "\nDOSBox version 0.74-3, copyright 2002-2019 DOSBox Team.\n\n";
const std::string kStagingNotice = "DOSBox Staging found: Is DOSBox Staging? set to Yes";
const std::string kClassicNotice = "Classic DOSBox found: Is DOSBox Staging? set to No";

class DosBoxRecognitionTest : public MenuTest {
protected:
    void TearDown() override {
        test::unsetEnvironment("FAKE_DOSBOX_VERSION");
        test::unsetEnvironment("FAKE_DOSBOX_VERSION_DELAY_MS");
        MenuTest::TearDown();
    }

    // A copy of the stand-in emulator of its own, answering "--version" with `answer`.
    fs::path emulator(const std::string& name, const char* answer) {
        test::setEnvironment("FAKE_DOSBOX_VERSION", answer);
        fs::path copy = dir / name;
        if (!fs::exists(copy)) {
            fs::copy_file(fs::path(WISP_BINARY_DIR) / "standins" / "fake_dosbox", copy);
        }
        return copy;
    }
    // Opens the program's settings, where the DOSBox location is the first row.
    void openProgramSettings() {
        press(kLeft);
        press(kEnter);
        ASSERT_EQ(menu().currentState(), MainMenu::State::WISP_CONFIG);
        ASSERT_EQ(project->mainMenu().configMenu().currentState(), ConfigMenu::State::WISPCONF);
        ASSERT_EQ(project->mainMenu().configMenu().selectedIndex(), 0);
    }
    // Picks `program` as the DOSBox location, as a player does in the program's settings, and
    // runs the loop until its answer was taken.
    void choose(const fs::path& program) {
        choosePending(program);
        finishRecognition(*project);
    }
    void choosePending(const fs::path& program) {
        window.fileAnswers.push_back(program.string());
        press(kEnter);
        EXPECT_EQ(project->wispConf().dosboxPath(), program.string());
    }
    // Passes of `program`'s loop until no question to DOSBox runs (at most 20 s) and one more.
    void finishRecognition(WispProject& program) {
        for (int i = 0; i < 2000 && program.dosBoxRecognition().busy(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            clock.advance(10);
            program.runPass();
        }
        EXPECT_FALSE(program.dosBoxRecognition().busy());
        program.runPass();
    }
    // Turns "Is DOSBox Staging?" over by hand in the DOSBox settings, and comes back.
    void toggleByHand() {
        ConfigMenu& config = project->mainMenu().configMenu();
        press(kEscape);
        press(kDown, 2);
        press(kEnter);
        ASSERT_EQ(config.currentState(), ConfigMenu::State::DOSBOXCONF);
        ASSERT_EQ(config.selectedIndex(), 0);
        press(kEnter);
        // Back to the categories (at the one just left), up to the first one again.
        press(kEscape);
        press(kUp, 2);
        press(kEnter);
        ASSERT_EQ(config.currentState(), ConfigMenu::State::WISPCONF);
        ASSERT_EQ(config.selectedIndex(), 0);
    }
    const std::vector<std::string>& notices() { return project->backdrop().notices(); }
    bool noticeShown(const std::string& notice) {
        return std::find(notices().begin(), notices().end(), notice) != notices().end();
    }
    // The program the player's own choice is kept for, as the file beside the settings has it.
    std::string chosenFor() {
        project->extraSettings().save();
        return ExtraSettings(ExtraSettings::besideSettings(dir / "wispcfg.json"))
            .get(stagingChosenForSetting);
    }
};

TEST_F(DosBoxRecognitionTest, ChoosingAProgramSetsTheSwitchAndSaysSo) {
    start();
    openProgramSettings();
    const fs::path staging = emulator("dosbox-staging", kStagingAnswer);
    choose(staging);
    EXPECT_TRUE(project->wispConf().stagingCompat());
    EXPECT_EQ(notices(), std::vector<std::string>{kStagingNotice});

    const fs::path classic = emulator("dosbox", kClassicAnswer);
    choose(classic);
    EXPECT_FALSE(project->wispConf().stagingCompat());
    EXPECT_EQ(notices(), std::vector<std::string>{kClassicNotice});
}

// A DOSBox that takes seconds to answer (Staging for Windows takes 3.5 s under Wine; here two,
// within this system's limit of three): the window goes on meanwhile, and its answer still sets
// the switch. A program chosen again before the answer came is the one whose answer counts.
TEST_F(DosBoxRecognitionTest, ASlowAnswerIsWaitedForOffTheLoop) {
    start();
    openProgramSettings();
    test::setEnvironment("FAKE_DOSBOX_VERSION_DELAY_MS", "2000");
    const fs::path staging = emulator("dosbox-staging", kStagingAnswer);
    choosePending(staging);
    EXPECT_TRUE(project->dosBoxRecognition().busy());
    EXPECT_TRUE(notices().empty());
    // The loop runs on: the menus take keys while the question runs.
    press(kDown);
    EXPECT_EQ(project->mainMenu().configMenu().selectedIndex(), 1);
    press(kUp);
    finishRecognition(*project);
    EXPECT_TRUE(project->wispConf().stagingCompat());
    EXPECT_EQ(notices(), std::vector<std::string>{kStagingNotice});

    // Chosen, then another chosen before the first answered: only the second one's answer counts.
    project->wispConf().setStagingCompat(false);
    choosePending(staging);
    // Its program has started (with the environment as it is now) before the next one's.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    test::unsetEnvironment("FAKE_DOSBOX_VERSION_DELAY_MS");
    const fs::path classic = emulator("dosbox", kClassicAnswer);
    choose(classic);
    for (int i = 0; i < 500; ++i) { // the first answer comes and is dropped
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        project->runPass();
    }
    EXPECT_FALSE(project->wispConf().stagingCompat());
    EXPECT_EQ(notices(), std::vector<std::string>{kClassicNotice});
}

// Whatever else is chosen is kept, and the switch stays as it was; the player hears of it only
// when the program answers like no DOSBox at all.
TEST_F(DosBoxRecognitionTest, OtherProgramsLeaveTheSwitchAndWarnOnlyWhenNoDosBoxAnswers) {
    test::TempDir programs;
    const fs::path launcher = programs.path() / "run-dosbox";
    test::writeText(launcher, "#!/bin/sh\nexec /usr/bin/dosbox \"$@\"\n");
    fs::permissions(launcher, fs::perms::owner_all);
    const fs::path windowsDosBox = programs.path() / "DOSBox.exe";
    test::writeText(windowsDosBox, "MZ");
    const fs::path notRunnable = programs.path() / "dosbox-unrunnable";
    fs::copy_file(fs::path(WISP_BINARY_DIR) / "standins" / "fake_dosbox", notRunnable);
    fs::permissions(notRunnable, fs::perms::owner_read | fs::perms::owner_write);
    struct Case {
        const char* name;
        fs::path program;
        const char* answer; // of the stand-in
        std::string notice; // empty: none
    };
    const std::vector<Case> cases = {
        {"another DOSBox", "dosbox-x", "DOSBox-X version 2024.12.04 SDL2, 64-bit\n", ""},
        {"a launcher script", launcher, nullptr, ""},
        {"a Windows DOSBox", windowsDosBox, nullptr, ""},
        {"a real program that is no DOSBox", "/usr/bin/hostname", nullptr,
         "hostname does not answer like DOSBox: is it DOSBox?"},
        {"a program that fails", "/usr/bin/false", nullptr,
         "false does not answer like DOSBox: is it DOSBox?"},
        {"an answer naming no DOSBox", "dosbox-wrong", "Error: Invalid option\n",
         "dosbox-wrong does not answer like DOSBox: is it DOSBox?"},
        {"a file that cannot be run", notRunnable, nullptr,
         "dosbox-unrunnable could not be run: is it DOSBox?"},
    };
    start();
    openProgramSettings();
    for (bool staging : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (staging ? ", switch on" : ", switch off"));
            project->wispConf().setStagingCompat(staging);
            const fs::path program = c.answer ? emulator(c.program.string(), c.answer) : c.program;
            choose(program);
            EXPECT_EQ(project->wispConf().stagingCompat(), staging);
            EXPECT_EQ(notices(),
                      c.notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.notice});
        }
    }
}

TEST_F(DosBoxRecognitionTest, AChoiceByHandIsKeptForItsProgramOnly) {
    start();
    openProgramSettings();
    const fs::path staging = emulator("dosbox-staging", kStagingAnswer);
    choose(staging);
    ASSERT_TRUE(project->wispConf().stagingCompat());
    // The player knows better: this Staging build numbers keys the classic way.
    toggleByHand();
    EXPECT_FALSE(project->wispConf().stagingCompat());
    EXPECT_EQ(chosenFor(), staging.string());
    choose(staging);
    EXPECT_FALSE(project->wispConf().stagingCompat());
    EXPECT_FALSE(noticeShown(kStagingNotice));

    // Another program is asked again, and the choice for the first one is forgotten.
    const fs::path classic = emulator("dosbox", kClassicAnswer);
    project->wispConf().setStagingCompat(true);
    choose(classic);
    EXPECT_FALSE(project->wispConf().stagingCompat());
    EXPECT_EQ(chosenFor(), "");
}

TEST_F(DosBoxRecognitionTest, TheProgramFoundAtTheFirstStartIsAsked) {
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "work");
    emulator("bin/dosbox", kStagingAnswer);
    {
        WispConf conf(dir / "work" / "wispcfg.json");
        conf.setOmfPath(game.string());
        conf.save();
    }
    test::RecordingWindow screen;
    test::RecordingSession firstSession;
    WispProject first(dir / "work" / "wispcfg.json", &clock);
    first.setProgramDirectory(WISP_BINARY_DIR);
    first.setDosBoxSearchPath((dir / "bin").string());
    first.onStart(screen, firstSession);
    finishRecognition(first);
    EXPECT_EQ(first.wispConf().dosboxPath(), (dir / "bin" / "dosbox").string());
    EXPECT_TRUE(first.wispConf().stagingCompat());
    EXPECT_EQ(first.backdrop().notices(),
              (std::vector<std::string>{"Using DOSBox found at " + (dir / "bin" / "dosbox").string(),
                                        kStagingNotice}));
}

// A settings file that names a DOSBox never asked (written by hand or by an earlier version)
// gets it asked at the start; the same program is not asked again until it changes (an update
// replaces it at the same path); a choice made by hand for it stays.
TEST_F(DosBoxRecognitionTest, AProgramNeverAskedOrChangedSinceIsAskedAtTheStart) {
    fs::create_directories(dir / "work");
    const fs::path program = emulator("dosbox-staging", kStagingAnswer);
    auto startWith = [&](const char* answer, const std::string& chosenFor) {
        test::setEnvironment("FAKE_DOSBOX_VERSION", answer);
        if (!chosenFor.empty()) {
            ExtraSettings extra(ExtraSettings::besideSettings(dir / "work" / "wispcfg.json"));
            extra.set(stagingChosenForSetting, chosenFor);
            extra.save();
        }
        test::RecordingWindow screen;
        test::RecordingSession session;
        WispProject run(dir / "work" / "wispcfg.json", &clock);
        run.setProgramDirectory(WISP_BINARY_DIR);
        run.setDosBoxSearchPath("");
        run.onStart(screen, session);
        finishRecognition(run);
        run.extraSettings().save();
        run.wispConf().save();
        return std::pair{run.wispConf().stagingCompat(), run.backdrop().notices()};
    };
    // Written without the switch, as an earlier version did.
    test::writeText(dir / "work" / "wispcfg.json", "{\"dosBoxPath\": \"" + program.string() +
                                                       "\", \"omfPath\": \"" + game.string() + "\"}\n");
    auto [staging, said] = startWith(kStagingAnswer, "");
    EXPECT_TRUE(staging);
    EXPECT_EQ(said, std::vector<std::string>{kStagingNotice});

    // Not asked again: an answer that would say otherwise is never heard.
    std::tie(staging, said) = startWith(kClassicAnswer, "");
    EXPECT_TRUE(staging);
    EXPECT_TRUE(said.empty());

    // Replaced at the same path: asked again.
    {
        std::ofstream grown(program, std::ios::app | std::ios::binary);
        grown << "update";
    }
    std::tie(staging, said) = startWith(kClassicAnswer, "");
    EXPECT_FALSE(staging);
    EXPECT_EQ(said, std::vector<std::string>{kClassicNotice});

    // Replaced by the same kind of program: asked, and nothing to say.
    {
        std::ofstream grown(program, std::ios::app | std::ios::binary);
        grown << "same";
    }
    std::tie(staging, said) = startWith(kClassicAnswer, "");
    EXPECT_FALSE(staging);
    EXPECT_TRUE(said.empty());

    // Replaced again, but the player set the switch by hand for this program: it stays.
    {
        std::ofstream grown(program, std::ios::app | std::ios::binary);
        grown << "again";
    }
    std::tie(staging, said) = startWith(kStagingAnswer, program.string());
    EXPECT_FALSE(staging);
    EXPECT_TRUE(said.empty());
}

} // namespace
} // namespace wisp::menutest
