#include "ui/win32/Win32Container.h"

#include "Win32TestSupport.h"
#include "fakes/ManualClock.h"
#include "fakes/QuietWait.h"
#include "fakes/TestSupport.h"
#include "gamelink/LiveGameLink.h"
#include "platform/win32/Win32KeyInput.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32ProcessMemory.h"
#include "session/LiveDosBoxSession.h"
#include "session/SystemParts.h"

#include <SDL2/SDL_syswm.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

namespace wisp {
namespace {

using test::childProgram;
using test::ProcessGuard;
using test::ScopedVariable;

// What the window and the session report to the application about the DOSBox started.
class RecordingTarget : public EventTarget, public SessionListener {
public:
    void handleInput(const InputBinding&, bool) override {}
    void quit() override {}
    void dosBoxFinished() override { ++finished; }
    void dosBoxFailed(const DosBoxEndReport& report) override { failures.push_back(report); }
    void dosBoxRunning(ProcessMemory& memory) override {
        ++running;
        runningAfterEnd = runningAfterEnd || finished > 0;
        regionsSeen = regionsSeen || !memory.regions().empty();
    }
    void desktopKeyPressed(int32_t sdlKey) override { keys.push_back(sdlKey); }

    int running = 0;
    int finished = 0;
    bool runningAfterEnd = false;
    bool regionsSeen = false;
    std::vector<int32_t> keys;
    std::vector<DosBoxEndReport> failures;
};

class Win32ContainerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window.init());
        session.openSystemKeys();
        window.setWakeSource(session.wakeSource());
    }
    void TearDown() override {
        session.close();
        window.destroy();
    }

    // One pass of the loop: the window's events, then the session's news.
    void pass(RecordingTarget& target) {
        window.processEvents(target);
        session.poll(target);
    }

    // Passes of the loop until DOSBox has been reported finished (at most 20 s), and a few more.
    void runUntilFinished(RecordingTarget& target) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (target.finished == 0 && std::chrono::steady_clock::now() < until) {
            pass(target);
            Sleep(10);
        }
        for (int i = 0; i < 5; ++i) {
            pass(target);
        }
    }

    void passes(RecordingTarget& target, int count) {
        for (int i = 0; i < count; ++i) {
            pass(target);
            Sleep(20);
        }
    }

    static void tap(uint16_t virtualKey) {
        sendVirtualKey(virtualKey, false);
        sendVirtualKey(virtualKey, true);
    }

    ScopedVariable video{"SDL_VIDEODRIVER", "dummy"};
    Win32Container window;
    LiveDosBoxSession session;
};

TEST_F(Win32ContainerTest, WatchReportsMemoryWhileDosBoxRunsAndItsEndOnce) {
    ScopedVariable mode("WISP_CHILD_MODE", "sleep");
    ScopedVariable millis("WISP_CHILD_MILLIS", "700");
    std::string program = childProgram().string();
    session.start(program, "\"" + program + "\" -noconsole");
    ProcessGuard guard(session.pid());
    EXPECT_TRUE(session.running());
    // One DOSBox at a time.
    EXPECT_THROW(session.start(program, "\"" + program + "\""), std::runtime_error);
    RecordingTarget target;
    runUntilFinished(target);
    EXPECT_GE(target.running, 1);
    EXPECT_TRUE(target.regionsSeen);
    EXPECT_EQ(target.finished, 1);
    EXPECT_FALSE(target.runningAfterEnd);
    EXPECT_FALSE(session.running());
}

TEST_F(Win32ContainerTest, DosBoxExitingWithStatus259IsSeenToEnd) {
    ScopedVariable mode("WISP_CHILD_MODE", "exit");
    ScopedVariable status("WISP_CHILD_STATUS", "259");
    std::string program = childProgram().string();
    session.start(program, "dosbox");
    ProcessGuard guard(session.pid());
    RecordingTarget target;
    runUntilFinished(target);
    EXPECT_EQ(target.finished, 1);
    // A new DOSBox can start once the last one was seen to end.
    session.start(program, "dosbox");
    ProcessGuard second(session.pid());
    RecordingTarget next;
    runUntilFinished(next);
    EXPECT_EQ(next.finished, 1);
}

// The stand-in emulator's clock stands still: ten seconds on the link's clock later DOSBox is
// not responding; once it ticks again it is responding; ended on request, its end is no failure.
TEST_F(Win32ContainerTest, ADosBoxWhoseClockStandsStillIsNotRespondingAndCanBeEnded) {
    ScopedVariable mode("WISP_CHILD_MODE", "emulator");
    test::TempDir dir;
    WispConf settings{dir / "wispcfg.json"};
    test::ManualClock clock;
    LiveGameLink link{settings, clock};
    // The session's news go to the link as the program's loop hands them on.
    class LinkTarget : public RecordingTarget {
    public:
        explicit LinkTarget(LiveGameLink& link) : link_(link) {}
        void dosBoxRunning(ProcessMemory& memory) override {
            RecordingTarget::dosBoxRunning(memory);
            link_.locate(memory);
            memory_ = &memory;
        }
        LiveGameLink& link_;
        ProcessMemory* memory_ = nullptr;
    } target(link);
    std::string program = childProgram().string();
    link.processStarted(false);
    session.start(program, "dosbox");
    ProcessGuard guard(session.pid());
    // The link's clock runs twice as fast as the real one; the stand-in's clock ticks every
    // 50 ms or so of real time.
    auto step = [&](int times) {
        for (int i = 0; i < times; ++i) {
            clock.advance(LiveGameLink::recheckMillis);
            pass(target);
            Sleep(50);
        }
    };
    for (int i = 0; i < 500 && !link.located(); ++i) {
        step(1);
    }
    ASSERT_TRUE(link.located());
    auto stillClock = [&](uint8_t still) {
        const std::array<uint8_t, 1> byte{still};
        ASSERT_EQ(target.memory_->write(link.memory().entryPointer() + 0x102, byte), 0);
    };
    step(20);
    EXPECT_FALSE(link.notResponding());

    // Not responding ten seconds after the clock's last move, which came at most a few of the
    // stand-in's ticks before it stood still.
    stillClock(1);
    Sleep(100);
    step(90);
    EXPECT_FALSE(link.notResponding());
    step(12);
    EXPECT_TRUE(link.notResponding());
    EXPECT_EQ(link.status().link, LinkState::NOT_RESPONDING);

    stillClock(0);
    for (int i = 0; i < 50 && link.notResponding(); ++i) {
        step(1);
    }
    EXPECT_FALSE(link.notResponding());

    session.endDosBox();
    runUntilFinished(target);
    EXPECT_EQ(target.finished, 1);
    EXPECT_TRUE(target.failures.empty());
}

// A DOSBox that cannot open its window writes why into stdout.txt beside itself and ends at
// once: the report carries its status and those words, but never an older run's file.
TEST_F(Win32ContainerTest, DosBoxThatEndsAtOnceIsReportedWithTheWordsBesideIt) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "wisp-dosbox-ends-at-once";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path program = folder / "dosbox.exe";
    std::filesystem::copy_file(childProgram(), program);
    ScopedVariable status("WISP_CHILD_STATUS", "1");
    struct Case {
        const char* name;
        const char* mode;
        std::vector<std::string> lastWords;
    };
    const Case cases[] = {
        {"its own words",
         "noconsole",
         {"DOSBox version 0.74-3", "Exit to error: Can't init SDL No available video device"}},
        // The file of the run before, dated an hour back: not this run's words.
        {"an older file", "exit", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedVariable mode("WISP_CHILD_MODE", c.mode);
        ScopedVariable say(
            "WISP_CHILD_SAY",
            "DOSBox version 0.74-3\r\nExit to error: Can't init SDL No available video device\r\n");
        if (c.lastWords.empty()) {
            FILETIME now{};
            GetSystemTimeAsFileTime(&now);
            ULARGE_INTEGER old{};
            old.LowPart = now.dwLowDateTime;
            old.HighPart = now.dwHighDateTime;
            old.QuadPart -= 3600ull * 10'000'000;
            FILETIME before{old.LowPart, old.HighPart};
            HANDLE file = CreateFileW((folder / "stdout.txt").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            SetFileTime(file, nullptr, nullptr, &before);
            CloseHandle(file);
        }
        session.start(program.string(), "\"" + program.string() + "\" -noconsole");
        ProcessGuard guard(session.pid());
        RecordingTarget target;
        runUntilFinished(target);
        EXPECT_EQ(target.finished, 1);
        ASSERT_EQ(target.failures.size(), 1u);
        EXPECT_EQ(target.failures[0].headline.rfind("DOSBox ended after ", 0), 0u)
            << target.failures[0].headline;
        EXPECT_NE(target.failures[0].headline.find(" seconds with status 1"), std::string::npos);
        EXPECT_EQ(target.failures[0].lastWords, c.lastWords);
    }
    std::filesystem::remove_all(folder);
}

TEST_F(Win32ContainerTest, ProgramThatCannotStartThrowsAndWatchesNothing) {
    EXPECT_THROW(session.start("C:\\no\\such\\dosbox.exe", "dosbox"), std::runtime_error);
    EXPECT_FALSE(session.running());
}

TEST_F(Win32ContainerTest, DesktopKeyPressesReachTheApplicationOnlyWhileDosBoxRuns) {
    ASSERT_TRUE(session.keyWatch() != nullptr && session.keyWatch()->problems().empty());
    RecordingTarget target;
    tap('C');
    passes(target, 10);
    EXPECT_TRUE(target.keys.empty());

    ScopedVariable mode("WISP_CHILD_MODE", "sleep");
    ScopedVariable millis("WISP_CHILD_MILLIS", "10000");
    std::string program = childProgram().string();
    session.start(program, "dosbox");
    ProcessGuard guard(session.pid());
    // SDL 1.2 key numbers: b, left arrow, F5.
    for (uint16_t vk : {uint16_t('B'), uint16_t(VK_LEFT), uint16_t(VK_F5)}) {
        tap(vk);
    }
    passes(target, 15);
    EXPECT_EQ(target.keys, (std::vector<int32_t>{98, 276, 286}));
}

// Without pads the loop sleeps on the thread's message queue: a key pressed anywhere on the
// desktop (the keyboard hook's call) ends the wait, and nothing else cuts it short.
TEST_F(Win32ContainerTest, WaitEndsForADesktopKeyAndOtherwiseLastsItsTime) {
    RecordingTarget target;
    auto onePass = [&] { pass(target); };
    test::expectQuietWaitsLastTheirTime(window, onePass);

    onePass();
    std::thread typist([] {
        Sleep(200);
        tap('B');
    });
    auto start = std::chrono::steady_clock::now();
    window.waitForEvents(5000);
    auto waited = std::chrono::steady_clock::now() - start;
    typist.join();
    EXPECT_LT(waited, std::chrono::seconds(3)) << "the wait did not wake for the key";
    EXPECT_GE(waited, std::chrono::milliseconds(150)) << "the wait did not wait";
}

// Windows ends the process as soon as the window has answered WM_ENDSESSION: the window's
// own procedure lets go of the injected keys first (the action the program gives it), and SDL
// still gets every message.
TEST(Win32ContainerSessionTest, SessionEndReleasesTheInjectedKeys) {
    if (std::getenv("DISPLAY") == nullptr) {
        WISP_SKIP_UNLESS_CI("no X display for Wine's windows");
    }
    Win32Container::setSessionEndAction(&releaseEveryInjectedKey);
    Win32Container window;
    ASSERT_TRUE(window.init());
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_EQ(SDL_GetWindowWMInfo(window.sdlWindow(), &info), SDL_TRUE);
    HWND hwnd = info.info.win.window;
    // Wine sets its key states from the X server's keyboard when one of its windows takes the
    // focus, which lets go of a key only sent to Wine: the new window has the focus first.
    for (int i = 0; i < 100 && GetForegroundWindow() != hwnd; ++i) {
        SetForegroundWindow(hwnd);
        SDL_PumpEvents();
        Sleep(20);
    }
    for (int i = 0; i < 15; ++i) {
        SDL_PumpEvents();
        Sleep(20);
    }
    Win32KeySender sender([](int32_t key) { return std::optional<uint16_t>(static_cast<uint16_t>(key)); });
    const uint16_t vk = 'L';
    // Wine's server takes its time on a busy machine: the key's state is waited for.
    auto held = [vk](bool want) {
        for (int i = 0; i < 100 && ((GetAsyncKeyState(vk) & 0x8000) != 0) != want; ++i) {
            Sleep(20);
        }
        return (GetAsyncKeyState(vk) & 0x8000) != 0;
    };
    ASSERT_TRUE(sender.sendKey(vk, false));
    ASSERT_TRUE(held(true));
    // Not the end of the session: nothing happens.
    SendMessageW(hwnd, WM_ENDSESSION, FALSE, 0);
    Sleep(100);
    EXPECT_TRUE(held(true));
    SendMessageW(hwnd, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_FALSE(held(false));
    // SDL's procedure still runs behind ours: a close request reaches the application.
    class QuitTarget : public RecordingTarget {
    public:
        void quit() override { quitAsked = true; }
        bool quitAsked = false;
    } target;
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    window.processEvents(target);
    EXPECT_TRUE(target.quitAsked);
    window.destroy();
    sendVirtualKey(vk, true);
}

} // namespace
} // namespace wisp
