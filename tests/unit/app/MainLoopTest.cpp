#include "app/WispProject.h"
#include "fakes/ManualClock.h"
#include "fakes/RecordingSession.h"
#include "fakes/RecordingWindow.h"
#include "fakes/TestSupport.h"
#include "gamedata/OmfFont.h"
#include "platform/Bytes.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>

namespace wisp {
namespace {

using test::ManualClock;
using test::RecordingSession;
using test::RecordingWindow;

// A game link whose probes and playback the test scripts, and which logs every hook call.
class ScriptedLink : public GameLink {
public:
    bool match = false, vs = false, select = false;
    std::vector<std::string> calls;
    std::vector<RecordedInput> queue;
    std::map<uint32_t, uint8_t> memory;

    bool isMatchStarted() override { return match; }
    bool isVsScreen() override { return vs; }
    bool isHarSelect() override { return select; }
    void vsScreenStarted() override { calls.push_back("vsScreenStarted"); }
    void matchStarted() override { calls.push_back("matchStarted"); }
    void duringMatch() override { calls.push_back("duringMatch"); }
    void duringVs() override { calls.push_back("duringVs"); }
    void duringSelect() override { calls.push_back("duringSelect"); }
    std::optional<RecordedInput> doDummyPlayback(int64_t now) override {
        if (queue.empty() || queue.front().delay > now) {
            return std::nullopt;
        }
        RecordedInput in = queue.front();
        queue.erase(queue.begin());
        return in;
    }
    std::optional<int64_t> nextDummyInputDue() const override {
        return queue.empty() ? std::nullopt : std::optional<int64_t>(queue.front().delay);
    }
    std::optional<uint8_t> readByte(uint32_t address) override {
        auto it = memory.find(address);
        return it == memory.end() ? std::nullopt : std::optional<uint8_t>(it->second);
    }
    void writeByte(uint32_t address, uint8_t value) override { memory[address] = value; }

    // The memory "found" by the next locate, once.
    std::optional<uint64_t> entry;
    bool found = false;
    std::vector<TrainingAction> actions;
    bool dummy = false;
    std::vector<RecordedInput> recorded;
    std::optional<uint64_t> locate(ProcessMemory& /*memory*/) override {
        if (!entry || found) {
            return std::nullopt;
        }
        found = true;
        return entry;
    }
    bool located() const override { return found; }
    int started = 0;
    void processStarted(bool /*throughLauncher*/) override { ++started; }
    void trainingAction(TrainingAction action) override { actions.push_back(action); }
    bool dummyActive() const override { return dummy; }
    bool recordingActive() const override { return dummy; }
    void recordInput(const InputBinding& input, bool up) override { recorded.push_back({input, up, 0}); }
};

// A process whose memory is never touched: the scripted link answers for it.
class NoMemory : public ProcessMemory {
public:
    std::vector<MemoryRegion> regions() override { return {}; }
    int read(uint64_t, std::span<uint8_t>) override { return 14; }
    int write(uint64_t, std::span<const uint8_t>) override { return 14; }
};

class MainLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        setPopupPresenter(
            [this](const std::string& t, const std::string& m) { popups.push_back(t + "|" + m); });
        auto owned = std::make_unique<ScriptedLink>();
        link = owned.get();
        project = std::make_unique<WispProject>(dir / "wispcfg.json", &clock, std::move(owned));
        project->setProgramDirectory(WISP_BINARY_DIR);
        // No DOSBox installed here unless a test puts one on the search path.
        project->setDosBoxSearchPath("");
        project->onStart(window, session);
        clock.set(5000);
        project->startLoopClock();
    }
    void TearDown() override { setPopupPresenter(nullptr); }
    size_t frames() const { return window.frames.size(); }

    test::TempDir dir;
    ManualClock clock;
    RecordingWindow window;
    RecordingSession session;
    ScriptedLink* link = nullptr;
    std::unique_ptr<WispProject> project;
    std::vector<std::string> popups;
};

TEST_F(MainLoopTest, FrameIsDueOnlyWhenTheClockIsLaterThanItsMillisecond) {
    // Frame 0 is due at 5000: a reading of exactly 5000 draws nothing.
    EXPECT_FALSE(project->runPass());
    EXPECT_EQ(frames(), 0u);
    clock.set(5001);
    EXPECT_TRUE(project->runPass());
    EXPECT_EQ(frames(), 1u);
    // Frame 1 is due at 5000 + trunc(16.67) = 5016; frame 2 at 5033; frame 3 at 5050.
    struct Step {
        int64_t now;
        size_t framesAfter;
    } steps[] = {{5016, 1}, {5017, 2}, {5017, 2}, {5033, 2}, {5034, 3}, {5050, 3}, {5051, 4}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.now);
        clock.set(s.now);
        project->runPass();
        EXPECT_EQ(frames(), s.framesAfter);
    }
}

TEST_F(MainLoopTest, AfterAStallFramesCatchUpOnePerPass) {
    clock.set(6000); // a one-second stall
    for (int pass = 1; pass <= 60; ++pass) {
        EXPECT_TRUE(project->runPass());
        EXPECT_EQ(frames(), static_cast<size_t>(pass));
    }
    // Frame 60 is due at exactly 6000: caught up, nothing more until the clock moves.
    EXPECT_FALSE(project->runPass());
    EXPECT_EQ(frames(), 60u);
    EXPECT_EQ(project->idleWaitMillis(), 1);
    clock.set(6001);
    EXPECT_TRUE(project->runPass());
    EXPECT_EQ(project->idleWaitMillis(), 16); // frame 61 due at 6016, drawn from 6017
}

TEST_F(MainLoopTest, IdleLoopBlocksUntilTheNextDeadlineInsteadOfSpinning) {
    // Let the loop run on its own: every wait moves the clock by the time asked for.
    window.onWait = [this](int millis) { clock.advance(millis); };
    int passes = 0;
    window.onProcessEvents = [&](EventTarget& target) {
        if (++passes == 200) {
            target.quit();
        }
    };
    link->queue.push_back({InputBinding{ControlType::KEY, -1, 97, "A"}, false, 5100});
    project->runLoop(window, session);
    // 200 passes took about 100 frames and one recorded input: most passes waited.
    EXPECT_GE(window.waits.size(), 95u);
    for (int w : window.waits) {
        EXPECT_GE(w, 1);
        EXPECT_LE(w, 17);
    }
    ASSERT_EQ(session.sentKeys.size(), 1u);
    EXPECT_TRUE(session.sentKeys[0].recorded);
    EXPECT_FALSE(session.sentKeys[0].useDummy);
}

TEST_F(MainLoopTest, IdleWaitEndsWhenARecordedInputFallsDue) {
    link->queue.push_back({InputBinding{ControlType::KEY, -1, 97, "A"}, true, 5007});
    EXPECT_EQ(project->idleWaitMillis(), 1); // frame 0 falls due first
    clock.set(5001);
    project->runPass();
    EXPECT_EQ(project->idleWaitMillis(), 6);
    // The recorded input is sent on a pass that draws no frame.
    clock.set(5007);
    EXPECT_TRUE(project->runPass());
    EXPECT_EQ(frames(), 1u);
    ASSERT_EQ(session.sentKeys.size(), 1u);
    EXPECT_TRUE(session.sentKeys[0].up);
}

TEST_F(MainLoopTest, EventErrorsArePoppedUpAndTheLoopGoesOn) {
    struct Case {
        std::function<void()> raise;
        std::string popup;
    } cases[] = {
        {[] { throw std::runtime_error("bad thing"); }, "Runtime Error|bad thing"},
        {[] { throw std::runtime_error(""); }, "Runtime Error|Unknown Error"},
        {[] { throw 42; }, "Runtime Error|Unknown Error"},
    };
    for (auto& c : cases) {
        popups.clear();
        window.onProcessEvents = [&](EventTarget&) { c.raise(); };
        clock.advance(20);
        EXPECT_TRUE(project->runPass());
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(popups[0], c.popup);
    }
}

TEST_F(MainLoopTest, FrameDrawsBackgroundBandAndSettingsProblems) {
    clock.set(5001);
    project->runPass();
    ASSERT_EQ(frames(), 1u);
    const auto& frame = window.frames[0];
    ASSERT_GE(frame.size(), 4u);
    EXPECT_EQ(frame[0].kind, RecordingWindow::Draw::Kind::IMAGE);
    EXPECT_EQ(frame[1].kind, RecordingWindow::Draw::Kind::IMAGE);
    // The band is 320 by 144, black at half opacity.
    const auto& band = window.textures.at(static_cast<size_t>(frame[1].id));
    EXPECT_EQ(band.width, 320);
    EXPECT_EQ(band.height, 144);
    EXPECT_EQ(band.pixels[3], 128);
    EXPECT_EQ(band.pixels[0], 0);
    // Fresh settings: two problems drawn last, over the menu, the first at y 376 and the
    // next 18 pixels higher.
    const auto& first = frame[frame.size() - 2];
    const auto& second = frame[frame.size() - 1];
    EXPECT_EQ(first.text, "OMF location not configured!");
    EXPECT_EQ(first.y, 376);
    EXPECT_EQ(second.text, "DOSBox location not configured!");
    EXPECT_EQ(second.y, 358);
    EXPECT_EQ(first.x, 20);
    EXPECT_EQ(first.id, project->menuFonts().bigFontRed);
    EXPECT_EQ(first.align, TextAlignment::LEFT);
}

// Why pads cannot reach the game follows the settings problems, one line further up each,
// but only for players who have a pad binding.
TEST_F(MainLoopTest, FrameShowsInputProblemsWhenAPadIsBound) {
    session.problems = {"No X display: pads cannot play", "P1 punch: no free key for the pad"};
    auto texts = [&] {
        std::vector<std::pair<std::string, int>> shown;
        for (const auto& draw : window.frames.back()) {
            if (draw.kind == RecordingWindow::Draw::Kind::TEXT &&
                draw.id == project->menuFonts().bigFontRed && draw.x == 20) {
                shown.emplace_back(draw.text, draw.y);
            }
        }
        return shown;
    };
    clock.set(5001);
    project->runPass();
    const std::vector<std::pair<std::string, int>> keyboardOnly = {{"OMF location not configured!", 376},
                                                                   {"DOSBox location not configured!", 358}};
    EXPECT_EQ(texts(), keyboardOnly) << "all on the keyboard: nothing to say";

    project->wispConf().p1Config().setPunch(InputBinding{ControlType::BUTTON, 0, 0, "Joy 0 Button 0", 0, 0});
    clock.set(5101);
    project->runPass();
    std::vector<std::pair<std::string, int>> withPad = keyboardOnly;
    withPad.emplace_back("No X display: pads cannot play", 340);
    withPad.emplace_back("P1 punch: no free key for the pad", 322);
    EXPECT_EQ(texts(), withPad);
}

TEST_F(MainLoopTest, GameStateHooksFollowTheProbesOnDrawnFrames) {
    project->games().setRunningForTest(true);
    struct Frame {
        bool match, vs, select;
        std::vector<std::string> calls;
        bool harSelect;
    } script[] = {
        {false, false, true, {"duringSelect"}, true},
        {false, true, false, {"vsScreenStarted"}, false},
        {false, true, false, {"duringVs"}, false},
        // The match starts while the versus screen is still on: matchStarted comes first.
        {true, true, false, {"matchStarted", "duringVs"}, false},
        {true, false, false, {"duringMatch"}, false},
        {false, false, false, {"duringSelect"}, false},
    };
    int64_t now = 5001;
    for (const Frame& f : script) {
        link->match = f.match;
        link->vs = f.vs;
        link->select = f.select;
        link->calls.clear();
        clock.set(now);
        now += 17;
        ASSERT_TRUE(project->runPass());
        EXPECT_EQ(link->calls, f.calls);
        EXPECT_EQ(project->gameState().harSelect(), f.harSelect);
    }
    // Passes that draw nothing read no probe.
    link->calls.clear();
    project->runPass();
    EXPECT_TRUE(link->calls.empty());
}

TEST_F(MainLoopTest, InputGoesToTheMenusOrTheGame) {
    InputBinding down = project->wispConf().p1Config().down();
    InputBinding padDown{ControlType::BUTTON, 0, 0, "Joy 0 Button 11", 11, 4};
    project->wispConf().p1Config().setDown(padDown);

    // No game: nothing is sent to DOSBox, releases are dropped.
    project->handleInput(padDown, false);
    project->handleInput(padDown, true);
    EXPECT_TRUE(session.sentKeys.empty());

    project->games().setRunningForTest(true);
    link->memory[0x1F77C6] = 5;
    // A keyboard key with the same binding does not nudge the cursor.
    InputBinding keyDown = down;
    project->wispConf().p2Config().setDown(keyDown);
    project->handleInput(keyDown, false);
    EXPECT_EQ(link->memory[0x1F4CDE], 0);
    project->handleInput(padDown, false);
    EXPECT_EQ(link->memory[0x1F77C6], 10);
    project->handleInput(padDown, true);
    ASSERT_EQ(session.sentKeys.size(), 3u);
    EXPECT_FALSE(session.sentKeys[1].up);
    EXPECT_TRUE(session.sentKeys[2].up);
    EXPECT_FALSE(session.sentKeys[2].recorded);
}

// Pads need only the spare keys: the pad mappings come with the start, not with the found
// memory, so that pads reach a game whose memory is never found.
TEST_F(MainLoopTest, AStartSetsUpPadMappingsBeforeTheMemoryIsFound) {
    test::ScopedWorkingDirectory workingDir{dir.path()};
    InputBinding padDown{ControlType::BUTTON, 0, 0, "Joy 0 Button 11", 11, 4};
    project->wispConf().p2Config().setDown(padDown);
    project->wispConf().setDosboxPath("/usr/bin/dosbox");
    project->wispConf().setOmfPath(dir.path().string());
    project->games().startVs();
    EXPECT_EQ(link->started, 1);
    EXPECT_EQ(session.joyToKeyMappingsBuilt, 1);

    NoMemory memory;
    project->dosBoxRunning(memory);
    link->entry = 123456789;
    // A fresh run of the log: a line equal to one an earlier test wrote is not folded away.
    flushRepeatedLine();
    ::testing::internal::CaptureStdout();
    project->dosBoxRunning(memory);
    project->dosBoxRunning(memory);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Entry pointer at 123456789\n");
    EXPECT_EQ(session.joyToKeyMappingsBuilt, 1);
}

// A pad in the window and a key typed anywhere take one route: to the hidden robot's rule and
// to training, each by the action it is bound to.
TEST_F(MainLoopTest, PadsAndDesktopKeysTakeTheSameRouteToTrainingAndTheHiddenRobot) {
    InputBinding f2 = project->wispConf().trainingConfig().get(TrainingAction::RESET_CENTER);
    InputBinding padRecord{ControlType::BUTTON, 0, 0, "Joy 0 Button 3", 3, 1};
    InputBinding padDown{ControlType::BUTTON, 0, 0, "Joy 0 Button 11", 11, 4};
    project->wispConf().trainingConfig().set(TrainingAction::RECORD, padRecord);
    project->wispConf().p2Config().setDown(padDown);
    const int32_t p1DownKey = project->wispConf().p1Config().down().sdlKey;
    auto pad = [&](const InputBinding& b) { return [&, b] { project->handleInput(b, false); }; };
    auto key = [&](int32_t k) { return [&, k] { project->desktopKeyPressed(k); }; };

    struct Case {
        const char* name;
        bool running;
        bool training;
        std::function<void()> press;
        std::vector<TrainingAction> actions;
        // The selection cursor (player 1's, player 2's) nudged from 5 to 10.
        bool p1Nudged;
        bool p2Nudged;
    };
    const std::vector<Case> cases = {
        {"no game: a desktop key", false, true, key(f2.sdlKey), {}, false, false},
        {"no game: a pad", false, true, pad(padRecord), {}, false, false},
        {"a game, not training: a desktop key", true, false, key(f2.sdlKey), {}, false, false},
        {"a game, not training: a pad", true, false, pad(padRecord), {}, false, false},
        {"training: a desktop key", true, true, key(f2.sdlKey), {TrainingAction::RESET_CENTER}, false, false},
        {"training: a pad", true, true, pad(padRecord), {TrainingAction::RECORD}, false, false},
        {"training: a pad's release",
         true,
         true,
         [&] { project->handleInput(padRecord, true); },
         {},
         false,
         false},
        {"training: a key bound to nothing", true, true, key(97), {}, false, false},
        {"training: the key typed into the window (the desktop watch routes it)",
         true,
         true,
         pad(f2),
         {},
         false,
         false},
        {"a game: player 1's down key", true, false, key(p1DownKey), {}, true, false},
        {"a game: player 2's down pad", true, false, pad(padDown), {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        project->games().setRunningForTest(c.running);
        project->games().setTrainingModeForTest(c.training);
        link->actions.clear();
        link->memory[0x1F77C6] = 5;
        link->memory[0x1F4CDE] = 5;
        c.press();
        EXPECT_EQ(link->actions, c.actions);
        EXPECT_EQ(link->memory[0x1F77C6], c.p1Nudged ? 10 : 5);
        EXPECT_EQ(link->memory[0x1F4CDE], c.p2Nudged ? 10 : 5);
    }
}

// An input bound to two training actions asks for the first of the table only; a key matches
// by its number, whatever its name.
TEST_F(MainLoopTest, AnInputBoundToTwoTrainingActionsAsksForTheFirst) {
    const InputBinding f1 = project->wispConf().trainingConfig().get(TrainingAction::RESET_LEFT);
    project->wispConf().trainingConfig().set(TrainingAction::RECORD, f1);
    EXPECT_EQ(project->input().trainingActionOf(f1), TrainingAction::RESET_LEFT);
    EXPECT_EQ(
        project->input().trainingActionOf(InputBinding{ControlType::KEY, -1, f1.sdlKey, std::nullopt, -1, 0}),
        TrainingAction::RESET_LEFT);
    const InputBinding padF1{ControlType::BUTTON, 0, 0, "Joy 0 Button 3", 3, 1};
    EXPECT_EQ(project->input().trainingActionOf(padF1), std::nullopt);
}

// While the dummy records, player 1's pad goes to the game as the dummy's input, and what it
// became is noted in the recording once, by the router.
TEST_F(MainLoopTest, ThePadInputSentAsTheDummysIsRecorded) {
    InputBinding padPunch{ControlType::BUTTON, 0, 0, "Joy 0 Button 1", 1, 1};
    InputBinding dummyPunch = project->wispConf().p2Config().punch();
    project->wispConf().p1Config().setPunch(padPunch);
    project->games().setRunningForTest(true);
    session.asDummy = dummyPunch;

    project->handleInput(padPunch, false);
    EXPECT_TRUE(link->recorded.empty()) << "no dummy";
    link->dummy = true;
    project->handleInput(padPunch, false);
    project->handleInput(padPunch, true);
    ASSERT_EQ(session.sentKeys.size(), 3u);
    EXPECT_TRUE(session.sentKeys[2].useDummy);
    EXPECT_EQ(link->recorded, (std::vector<RecordedInput>{{dummyPunch, false, 0}, {dummyPunch, true, 0}}));
}

TEST_F(MainLoopTest, FrameCounterWrapsToZero) {
    project->setFrameCountForTest(std::numeric_limits<int32_t>::max());
    clock.set(int64_t{std::numeric_limits<int32_t>::max()} * 17 + 10000);
    EXPECT_TRUE(project->runPass());
    EXPECT_EQ(project->frameCount(), 0);
}

TEST_F(MainLoopTest, EndSavesSettingsAfterClosingTheWindow) {
    project->wispConf().setJoyEnabled(false);
    project->onEnd();
    EXPECT_EQ(window.destroyCalls, 1);
    std::string saved = readTextFile(dir / "wispcfg.json", 1 << 20);
    EXPECT_NE(saved.find("\"joyEnabled\": false"), std::string::npos);
}

} // namespace
} // namespace wisp

namespace wisp {
namespace {

// Start-up with a broken font description in the working folder.
class FontFallbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        setPopupPresenter([this](const std::string& t, const std::string&) { popups.push_back(t); });
    }
    void TearDown() override { setPopupPresenter(nullptr); }
    test::TempDir dir;
    test::ScopedWorkingDirectory workingDir{dir.path()};
    std::vector<std::string> popups;
    test::RecordingWindow window;
    test::RecordingSession session;
};

TEST_F(FontFallbackTest, UnreadableDescriptionFallsBackToTheProgramsOwnFonts) {
    // A row count that is not a number.
    test::writeText("NETFONT1.txt", "8:x:2:1\n");
    WispProject project(dir / "wispcfg.json");
    project.setProgramDirectory(WISP_BINARY_DIR);
    // No DOSBox installed here unless a test puts one on the search path.
    project.setDosBoxSearchPath("");
    project.onStart(window, session);
    EXPECT_EQ(popups, std::vector<std::string>{"Error Loading Fonts"});
    ASSERT_NE(project.menuFonts().bigFont(), nullptr);
    EXPECT_GT(project.menuFonts().bigFont()->glyphMap().size(), 90u);
    EXPECT_EQ(window.fonts.size(), 10u);
}

TEST_F(FontFallbackTest, WithoutAnyReadableFontStartUpFails) {
    test::writeText("NETFONT1.txt", "8:x:2:1\n");
    WispProject project(dir / "wispcfg.json");
    project.setProgramDirectory(dir / "nowhere");
    EXPECT_THROW(project.onStart(window, session), std::runtime_error);
}

} // namespace
} // namespace wisp
