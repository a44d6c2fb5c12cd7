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

using test::argumentsOfStart;
using test::pidOfStart;
using Win32ProgramTest = test::ProgramTest;

TEST_F(Win32ProgramTest, KeyboardStartsTheGameTwiceAndTheChangedSettingIsSaved) {
    ScopedVariable mode("WISP_CHILD_MODE", "dosbox");
    ScopedVariable out("WISP_CHILD_OUT", toUtf8((temp / "dosbox.txt").wstring()));
    ScopedVariable millis("WISP_CHILD_MILLIS", "1000");
    ProgramRun run(programPath(), work, temp / "log.txt");
    ASSERT_TRUE(run.started()) << GetLastError();
    const DWORD pid = run.pid();

    // The window opens, and the program has read its settings and finds nothing missing.
    HWND window = openWindow(run);
    ASSERT_NE(window, nullptr);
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

    // The selection stayed on "Normal Start": down past Host and Join to "Enhancement" and one
    // step up; then back up to "Two Player Versus", and start.
    ASSERT_TRUE(pressAll(
        run, window, {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN, VK_UP, VK_UP, VK_UP, VK_UP, VK_UP, VK_RETURN}))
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
    HWND window = openWindow(run);
    ASSERT_NE(window, nullptr);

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
