// wisp.exe's window as a Windows player meets it: F11 and Alt+Enter switch it between full
// screen and a window, the mouse picks a menu line and starts the game, and the window's size,
// place and full screen come back at the next start.

#include "ProgramDriver.h"
#include "Win32TestSupport.h"
#include "settings/ExtraSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace wisp {
namespace {

using namespace std::chrono_literals;
using test::argumentsOfStart;
using test::pidOfStart;
using test::ProcessGuard;
using test::programPath;
using test::ProgramRun;
using test::ScopedVariable;

// The client area of `window` on the screen.
RECT clientOnScreen(HWND window) {
    RECT area{};
    GetClientRect(window, &area);
    POINT corner{0, 0};
    ClientToScreen(window, &corner);
    OffsetRect(&area, corner.x, corner.y);
    return area;
}

RECT monitorOf(HWND window) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcMonitor;
}

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string describe(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) +
           "x" + std::to_string(r.bottom - r.top);
}

// The pointer moved to a point of the primary screen, as a mouse moves it.
bool mouseTo(POINT p) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    const int w = GetSystemMetrics(SM_CXSCREEN);
    const int h = GetSystemMetrics(SM_CYSCREEN);
    input.mi.dx = static_cast<LONG>((p.x * 65535 + w / 2) / (w - 1));
    input.mi.dy = static_cast<LONG>((p.y * 65535 + h / 2) / (h - 1));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    return SendInput(1, &input, sizeof(INPUT)) == 1;
}

bool mouseButton(DWORD downFlag, DWORD upFlag) {
    INPUT inputs[2]{};
    inputs[0].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = downFlag;
    inputs[1].type = INPUT_MOUSE;
    inputs[1].mi.dwFlags = upFlag;
    return SendInput(2, inputs, sizeof(INPUT)) == 2;
}

class Win32WindowTest : public test::ProgramTest {
protected:
    // Brings `window` to the front and types `keys` as one chord: pressed in order, released in
    // reverse.
    bool chord(DWORD pid, HWND window, std::initializer_list<uint16_t> keys) {
        SetForegroundWindow(window);
        if (!waitFor(
                pid, [&] { return GetForegroundWindow() == window; }, 2s)) {
            return false;
        }
        bool sent = true;
        for (uint16_t key : keys) {
            sent = sendVirtualKey(key, false) && sent;
        }
        for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) {
            sent = sendVirtualKey(*it, true) && sent;
        }
        return sent;
    }

    bool clientIs(HWND window, const RECT& want, std::chrono::milliseconds limit, DWORD pid) {
        return waitFor(
            pid, [&] { return sameRect(clientOnScreen(window), want); }, limit);
    }

    bool fullScreenIn(HWND window, DWORD pid) { return clientIs(window, monitorOf(window), 5s, pid); }

    // Closes the program's window as a player does; true when the program ended by itself.
    bool close(ProgramRun& run, HWND window) {
        PostMessageW(window, WM_CLOSE, 0, 0);
        return waitFor(
            run.pid(), [&] { return run.waitExit(0ms).has_value(); }, 20s);
    }
};

TEST_F(Win32WindowTest, FullScreenKeysTheMouseAndTheWindowsPlaceKept) {
    ScopedVariable mode("WISP_CHILD_MODE", "dosbox");
    ScopedVariable out("WISP_CHILD_OUT", toUtf8((temp / "dosbox.txt").wstring()));
    ScopedVariable millis("WISP_CHILD_MILLIS", "500");
    RECT windowed{};
    RECT moved{};
    {
        ProgramRun run(programPath(), work, temp / "log.txt");
        ASSERT_TRUE(run.started()) << GetLastError();
        HWND window = openWindow(run);
        ASSERT_NE(window, nullptr);
        windowed = clientOnScreen(window);
        ASSERT_EQ(windowed.right - windowed.left, 640) << describe(windowed);

        // F11: the whole monitor; Alt+Enter: the window as it was, and no Enter for the menus.
        ASSERT_TRUE(chord(run.pid(), window, {VK_F11}));
        EXPECT_TRUE(fullScreenIn(window, run.pid()))
            << describe(clientOnScreen(window)) << " on " << describe(monitorOf(window)) << "\n"
            << log();
        ASSERT_TRUE(chord(run.pid(), window, {VK_MENU, VK_RETURN}));
        EXPECT_TRUE(clientIs(window, windowed, 5s, run.pid())) << describe(clientOnScreen(window));
        Sleep(500);
        EXPECT_EQ(count(record(), "start "), 0u) << "Alt+Enter also pressed Enter:\n" << record();

        // The pointer moves onto "Normal Start" (drawn at 36,92 of the 640 by 400 picture) and
        // a left click starts the game, as Enter on that line would.
        const RECT client = clientOnScreen(window);
        const int scale = (client.right - client.left) / 640;
        ASSERT_GE(scale, 1);
        const POINT line{client.left + 80 * scale, client.top + 100 * scale};
        ASSERT_TRUE(mouseTo(POINT{line.x - 2, line.y}));
        Sleep(150);
        ASSERT_TRUE(mouseTo(line));
        Sleep(300);
        ASSERT_TRUE(mouseButton(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP));
        ASSERT_TRUE(waitFor(
            run.pid(), [&] { return pidOfStart(record(), 1) != 0; }, 10s))
            << dialog << "\n"
            << log();
        ProcessGuard started(pidOfStart(record(), 1));
        std::vector<std::string> args = argumentsOfStart(record(), 1);
        ASSERT_EQ(args.size(), 13u) << record();
        EXPECT_EQ(args[10], "file0001 advanced");
        ASSERT_TRUE(waitFor(
            run.pid(), [&] { return count(log(), "DOSBox has terminated") == 1; }, 15s))
            << dialog << "\n"
            << log();

        // Moved and made larger by the player, then closed.
        SetWindowPos(window, nullptr, 120, 90, 900, 600, SWP_NOZORDER | SWP_NOACTIVATE);
        Sleep(500);
        moved = clientOnScreen(window);
        ASSERT_FALSE(sameRect(moved, windowed)) << describe(moved);
        ASSERT_TRUE(close(run, window)) << log();
    }
    ExtraSettings saved(ExtraSettings::besideSettings(work / "wispcfg.json"));
    EXPECT_EQ(saved.get(fullScreenSetting), 0);

    {
        // The next start: the same size and place; F11 there is kept for the start after.
        ProgramRun run(programPath(), work, temp / "log.txt");
        ASSERT_TRUE(run.started()) << GetLastError();
        HWND window = openWindow(run);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(clientIs(window, moved, 2s, run.pid()))
            << describe(clientOnScreen(window)) << " instead of " << describe(moved);
        ASSERT_TRUE(chord(run.pid(), window, {VK_F11}));
        ASSERT_TRUE(fullScreenIn(window, run.pid())) << describe(clientOnScreen(window));
        ASSERT_TRUE(close(run, window)) << log();
    }
    {
        ProgramRun run(programPath(), work, temp / "log.txt");
        ASSERT_TRUE(run.started()) << GetLastError();
        HWND window = openWindow(run);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(fullScreenIn(window, run.pid())) << describe(clientOnScreen(window));
        // Leaving full screen gives back the window the player had.
        ASSERT_TRUE(chord(run.pid(), window, {VK_F11}));
        EXPECT_TRUE(clientIs(window, moved, 5s, run.pid()))
            << describe(clientOnScreen(window)) << " instead of " << describe(moved);
        ASSERT_TRUE(close(run, window)) << log();
    }
    EXPECT_EQ(dialog, "");
}

} // namespace
} // namespace wisp
