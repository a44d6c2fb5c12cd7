// The whole Windows program, wisp.exe, as a player uses it: its window opens, keys typed into
// it walk the menus and start the game twice through a stand-in DOSBox (the child program),
// whose start and end the program sees; a setting changed with the keyboard is saved when
// the window is closed.

#include "ProgramDriver.h"
#include "Win32TestSupport.h"
#include "fakes/TestSupport.h"
#include "gamedata/OMFConf.h"
#include "platform/Log.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/WinHandle.h"
#include "settings/WispConf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace wisp {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::childProgram;
using test::ProcessGuard;
using test::programPath;
using test::ProgramRun;
using test::ScopedVariable;
using test::windowClass;
using test::windowsOf;
using test::windowText;

class Win32ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            WISP_SKIP_UNLESS_CI("no X display for Wine's windows");
        }
        ASSERT_TRUE(fs::is_regular_file(programPath())) << programPath().string();
        fs::create_directories(work);
        fs::create_directories(game);
        // The game folder as the program needs it to allow a start: the game's options
        // (all zero, so that the start's own values show), a sound card that is no Gravis.
        test::writeText(game / "FILE0001.EXE", "MZ");
        test::writeText(game / "SETUP.EXE", "MZ");
        test::writeBytes(game / "SETUP.CFG", std::vector<uint8_t>(OMFConf::fileSize, 0));
        test::writeText(game / "SOUNDCRD.INF", std::string(8, '\0') + "MASISB16    ");
        WispConf conf(work / "wispcfg.json");
        conf.setDosboxPath(toUtf8(childProgram().wstring()));
        conf.setOmfPath(toUtf8(game.wstring()));
        conf.save();
    }

    std::string log() const { return test::readText(temp / "log.txt"); }
    std::string record() const { return test::readText(temp / "dosbox.txt"); }
    static size_t count(const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
            ++n;
        }
        return n;
    }

    // A message box or other dialog of the program: the test never leaves one open, and
    // says what it showed.
    bool dialogOpen(DWORD pid) {
        for (HWND window : windowsOf(pid)) {
            if (windowClass(window) == L"#32770") {
                std::wstring text = windowText(window);
                EnumChildWindows(
                    window,
                    [](HWND child, LPARAM data) -> BOOL {
                        *reinterpret_cast<std::wstring*>(data) += L" | " + windowText(child);
                        return TRUE;
                    },
                    reinterpret_cast<LPARAM>(&text));
                dialog = toUtf8(text);
                return true;
            }
        }
        return false;
    }

    // Waits until `done`, at most `limit`; false on time-out or when a dialog opened (which the
    // end of the test closes with the program).
    bool waitFor(DWORD pid, const std::function<bool()>& done, std::chrono::milliseconds limit) {
        auto until = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until || dialogOpen(pid)) {
                return false;
            }
            Sleep(20);
        }
        return true;
    }

    // One key press and release typed into `window`, which is brought to the front first;
    // true once the menus received it (they log every press they get).
    bool press(ProgramRun& run, HWND window, uint16_t virtualKey) {
        if (GetForegroundWindow() != window) {
            SetForegroundWindow(window);
            if (!waitFor(
                    run.pid(), [&] { return GetForegroundWindow() == window; }, 2s)) {
                return false;
            }
        }
        size_t before = count(log(), "ButtonMap(type=KEY");
        if (!sendVirtualKey(virtualKey, false) || !sendVirtualKey(virtualKey, true)) {
            return false;
        }
        bool repeated = virtualKey == lastKey_;
        lastKey_ = virtualKey;
        // The log writes a line repeated in a row only once until another line comes, so the
        // second of two equal presses shows no line of its own.
        if (!debug || repeated) {
            Sleep(200);
            return true;
        }
        return waitFor(
            run.pid(), [&] { return count(log(), "ButtonMap(type=KEY") > before; }, 5s);
    }
    uint16_t lastKey_ = 0;

    bool pressAll(ProgramRun& run, HWND window, std::initializer_list<uint16_t> keys) {
        for (uint16_t key : keys) {
            if (!press(run, window, key)) {
                return false;
            }
        }
        return true;
    }

    test::TempDir temp;
    fs::path work = temp / "work";
    // A blank in the name, as in a folder copied from the CD.
    fs::path game = temp / "OMF 2097";
    std::string dialog;
};

// The arguments of the `n`th start of the stand-in DOSBox, in order.
std::vector<std::string> argumentsOfStart(const std::string& record, int n) {
    std::vector<std::string> args;
    std::istringstream lines(record);
    int starts = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("start ")) {
            ++starts;
        } else if (starts == n && line.starts_with("arg ")) {
            args.push_back(line.substr(4));
        }
    }
    return args;
}

// The process id of the `n`th start of the stand-in DOSBox, 0 before it started.
int pidOfStart(const std::string& record, int n) {
    std::istringstream lines(record);
    int starts = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("start ") && ++starts == n) {
            return std::atoi(line.c_str() + 6);
        }
    }
    return 0;
}

TEST_F(Win32ProgramTest, KeyboardStartsTheGameTwiceAndTheChangedSettingIsSaved) {
    ScopedVariable mode("WISP_CHILD_MODE", "dosbox");
    ScopedVariable out("WISP_CHILD_OUT", toUtf8((temp / "dosbox.txt").wstring()));
    ScopedVariable millis("WISP_CHILD_MILLIS", "1000");
    ProgramRun run(programPath(), work, temp / "log.txt");
    ASSERT_TRUE(run.started()) << GetLastError();
    const DWORD pid = run.pid();

    // The window opens, and the program has read its settings and finds nothing missing.
    HWND window = nullptr;
    auto windowOpen = [&] {
        for (HWND w : windowsOf(pid)) {
            if (windowText(w) == L"Wisp Project" && windowClass(w) != L"#32770") {
                window = w;
            }
        }
        return window != nullptr;
    };
    // A program that ends before its window opens fails at once, not after the time limit.
    ASSERT_TRUE(waitFor(
        pid, [&] { return windowOpen() || !run.running(); }, 30s))
        << dialog << "\n"
        << log();
    ASSERT_NE(window, nullptr) << "wisp.exe ended with " << run.waitExit(0ms).value_or(0) << "\n" << log();
    ASSERT_TRUE(waitFor(
        pid, [&] { return log().find("Settings problems: none\r\n") != std::string::npos; }, 20s))
        << dialog << "\n"
        << log();
    RECT area{};
    ASSERT_TRUE(GetClientRect(window, &area));
    EXPECT_EQ(area.right - area.left, 640);
    EXPECT_EQ(area.bottom - area.top, 400);

    // Play tab: down twice to "Normal Start", and start.
    ASSERT_TRUE(pressAll(run, window, {VK_DOWN, VK_DOWN, VK_RETURN})) << dialog << "\n" << log();
    ASSERT_TRUE(waitFor(
        pid, [&] { return pidOfStart(record(), 1) != 0; }, 10s))
        << dialog << "\n"
        << log();
    ProcessGuard firstGuard(pidOfStart(record(), 1));
    std::vector<std::string> args = argumentsOfStart(record(), 1);
    ASSERT_EQ(args.size(), 13u) << record();
    EXPECT_EQ(args[0], "wisp_win32_child.exe");
    EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.begin() + 4),
              (std::vector<std::string>{"-noconsole", "-noautoexec", "-conf"}));
    // The configuration written for DOSBox, in the program's working folder.
    EXPECT_TRUE(fs::equivalent(fs::path(toWide(args[4])), work / "omf.conf")) << args[4];
    EXPECT_TRUE(fs::is_regular_file(work / "omfMap.map"));
    EXPECT_EQ(std::vector<std::string>(args.begin() + 5, args.end()),
              (std::vector<std::string>{"-c", "mount c \"" + toUtf8(game.wstring()) + "\"", "-c", "c:", "-c",
                                        "file0001 advanced", "-c", "exit"}));
    // The game's options were written for one player before the start.
    EXPECT_EQ(test::readText(game / "SETUP.CFG").at(216), 7);

    // The stand-in ends by itself; the program sees it and is back in its menu.
    ASSERT_TRUE(waitFor(
        pid, [&] { return count(log(), "DOSBox has terminated") == 1; }, 15s))
        << dialog << "\n"
        << log();
    EXPECT_EQ(count(record(), "\nend\n"), 1u) << record();

    // Down past Host and Join to "Enhancement" and one step up; then back up to "Two Player
    // Versus", and start.
    ASSERT_TRUE(pressAll(run, window,
                         {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN, VK_UP, VK_UP, VK_UP, VK_UP,
                          VK_UP, VK_RETURN}))
        << dialog << "\n"
        << log();
    ASSERT_TRUE(waitFor(
        pid, [&] { return pidOfStart(record(), 2) != 0; }, 10s))
        << dialog << "\n"
        << log();
    ProcessGuard secondGuard(pidOfStart(record(), 2));
    args = argumentsOfStart(record(), 2);
    ASSERT_EQ(args.size(), 13u) << record();
    EXPECT_EQ(args[10], "file0001 two_player");
    EXPECT_EQ(test::readText(game / "SETUP.CFG").at(216), 8);
    ASSERT_TRUE(waitFor(
        pid, [&] { return count(log(), "DOSBox has terminated") == 2; }, 15s))
        << dialog << "\n"
        << log();
    EXPECT_EQ(count(record(), "\nend\n"), 2u) << record();
    EXPECT_EQ(count(record(), "start "), 2u) << record();

    // Closing the window ends the program, which saves its settings and the game's options.
    ASSERT_TRUE(run.running());
    const size_t savesBefore = count(log(), "Wisp configuration saved");
    PostMessageW(window, WM_CLOSE, 0, 0);
    std::optional<DWORD> status;
    ASSERT_TRUE(waitFor(
        pid, [&] { return (status = run.waitExit(0ms)).has_value(); }, 20s))
        << dialog << "\n"
        << log();
    EXPECT_EQ(*status, 0u) << log();
    std::string settings = test::readText(work / "wispcfg.json");
    EXPECT_NE(settings.find("\"enhancement\": 1"), std::string::npos) << settings;
    EXPECT_EQ(count(log(), "Wisp configuration saved"), savesBefore + 1) << log();
    EXPECT_EQ(test::readText(game / "SETUP.CFG").at(216), 7);
    EXPECT_EQ(dialog, "");
}

// A start that is refused (a game folder whose name DOSBox's shell would act on) is told in
// an error box that belongs to Wisp's window and comes up in front of it.
TEST_F(Win32ProgramTest, ErrorPopupBelongsToTheProgramsWindowAndComesToTheFront) {
    const fs::path refused = temp / "OMF 100%";
    fs::copy(game, refused);
    WispConf conf(work / "wispcfg.json");
    conf.setOmfPath(toUtf8(refused.wstring()));
    conf.save();
    ProgramRun run(programPath(), work, temp / "log.txt");
    ASSERT_TRUE(run.started()) << GetLastError();
    const DWORD pid = run.pid();
    HWND window = nullptr;
    ASSERT_TRUE(waitFor(
        pid,
        [&] {
            for (HWND w : windowsOf(pid)) {
                if (windowText(w) == L"Wisp Project" && windowClass(w) != L"#32770") {
                    window = w;
                }
            }
            return window != nullptr || !run.running();
        },
        30s))
        << dialog << "\n"
        << log();
    ASSERT_NE(window, nullptr) << log();
    ASSERT_TRUE(waitFor(
        pid, [&] { return log().find("Settings problems: none\r\n") != std::string::npos; }, 20s))
        << dialog << "\n"
        << log();

    // "Two Player Versus".
    for (int i = 0; i < 200 && GetForegroundWindow() != window; ++i) {
        SetForegroundWindow(window);
        Sleep(10);
    }
    ASSERT_TRUE(sendVirtualKey(VK_RETURN, false) && sendVirtualKey(VK_RETURN, true));
    HWND box = nullptr;
    for (int i = 0; i < 1000 && box == nullptr; ++i) {
        for (HWND w : windowsOf(pid)) {
            if (windowClass(w) == L"#32770") {
                box = w;
            }
        }
        Sleep(20);
    }
    ASSERT_NE(box, nullptr) << log();
    EXPECT_EQ(GetWindow(box, GW_OWNER), window);
    for (int i = 0; i < 100 && GetForegroundWindow() != box; ++i) {
        Sleep(20);
    }
    EXPECT_EQ(GetForegroundWindow(), box);
    EXPECT_NE(log().find("cannot be passed to DOSBox"), std::string::npos) << log();

    PostMessageW(box, WM_COMMAND, IDOK, 0);
    for (int i = 0; i < 250 && IsWindow(box); ++i) {
        Sleep(20);
    }
    EXPECT_FALSE(IsWindow(box));
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(run.waitExit(20s).has_value()) << log();
}

} // namespace
} // namespace wisp
