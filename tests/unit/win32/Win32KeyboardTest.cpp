#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32KeyInput.h"

#include "Win32TestSupport.h"
#include "dosbox/KeyTables.h"
#include "fakes/TestSupport.h"
#include "platform/win32/Win32Process.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <sstream>

namespace wisp {
namespace {

using test::childProgram;
using test::ProcessGuard;
using test::ScopedVariable;
using test::waitForEnd;

TEST(Win32KeyboardTest, RecordIsTheFortyByteKeyboardRecordWithScanCodeAndExtendedFlag) {
    EXPECT_EQ(sizeof(INPUT), 40u);
    EXPECT_EQ(offsetof(INPUT, ki.wVk), 8u);
    EXPECT_EQ(offsetof(INPUT, ki.wScan), 10u);
    EXPECT_EQ(offsetof(INPUT, ki.dwFlags), 12u);
    struct Case {
        uint16_t vk;
        bool up;
        DWORD flags;
    } cases[] = {
        {'B', false, 0},
        {'B', true, KEYEVENTF_KEYUP},
        {VK_F5, false, 0},
        {VK_LEFT, false, KEYEVENTF_EXTENDEDKEY},
        {VK_HOME, true, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP},
        {VK_RCONTROL, false, KEYEVENTF_EXTENDEDKEY},
        {VK_NUMPAD4, false, 0},
    };
    for (const Case& c : cases) {
        INPUT input = keyboardInput(c.vk, c.up);
        EXPECT_EQ(input.type, static_cast<DWORD>(INPUT_KEYBOARD));
        EXPECT_EQ(input.ki.wVk, c.vk);
        EXPECT_EQ(input.ki.dwFlags, c.flags) << c.vk;
        EXPECT_EQ(input.ki.wScan, scanCodeOf(c.vk)) << c.vk;
        // SDL2 programs drop a key without it. (Wine's layout has none for the number pad's
        // digits while Num Lock is off.)
        if (c.vk == 'B' || c.vk == VK_F5 || c.vk == VK_LEFT || c.vk == VK_HOME || c.vk == VK_NUMPAD4) {
            EXPECT_NE(input.ki.wScan, 0) << c.vk;
        }
        EXPECT_EQ(input.ki.time, 0u);
        EXPECT_EQ(input.ki.dwExtraInfo, 0u);
    }
}

class Win32KeyboardDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            WISP_SKIP_UNLESS_CI("no X display for Wine's windows");
        }
    }
};

// Takes messages for `millis` milliseconds, which is when the hook runs.
void pump(int millis) {
    for (int waited = 0; waited < millis; waited += 10) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(10);
    }
}

TEST_F(Win32KeyboardDesktopTest, HookNotesEveryPressOnceAndOnlyWhileInstalled) {
    Win32KeyboardHook hook;
    ASSERT_TRUE(hook.install());
    Win32KeyboardHook second;
    EXPECT_FALSE(second.install());
    for (uint16_t vk : {uint16_t('B'), uint16_t(VK_F5), uint16_t(VK_LEFT)}) {
        EXPECT_TRUE(sendVirtualKey(vk, false));
        EXPECT_TRUE(sendVirtualKey(vk, true));
    }
    pump(300);
    EXPECT_EQ(hook.takePresses(), (std::vector<uint16_t>{'B', VK_F5, VK_LEFT}));
    EXPECT_TRUE(hook.takePresses().empty());
    hook.uninstall();
    sendVirtualKey('C', false);
    sendVirtualKey('C', true);
    pump(200);
    EXPECT_TRUE(hook.takePresses().empty());
}

// Waits (at most 10 s) for the window titled `title` of a child program and brings it to
// the front; false when it never came or would not come forward.
bool bringToFront(const wchar_t* title) {
    HWND window = nullptr;
    for (int i = 0; i < 1000 && window == nullptr; ++i) {
        window = FindWindowW(nullptr, title);
        Sleep(10);
    }
    for (int i = 0; window != nullptr && i < 200 && GetForegroundWindow() != window; ++i) {
        SetForegroundWindow(window);
        Sleep(10);
    }
    return window != nullptr && GetForegroundWindow() == window;
}

// Presses and releases every key of the injection table, then Escape (which ends the child
// programs); the table's keys in the order sent, or fewer when SendInput refused one.
std::vector<uint16_t> sendEveryTableKeyThenEscape() {
    std::vector<uint16_t> sent;
    for (const SdlKeyToVirtKey& key : sdlKeyMapping) {
        if (!sendVirtualKey(key.virtKey, false) || !sendVirtualKey(key.virtKey, true)) {
            ADD_FAILURE() << "SendInput refused virtual key " << key.virtKey;
            break;
        }
        sent.push_back(key.virtKey);
    }
    sendVirtualKey(VK_ESCAPE, false);
    sendVirtualKey(VK_ESCAPE, true);
    return sent;
}

// What the player types into a Wine window (DOSBox's, when it runs under Wine) comes from
// the X server, not from SendInput: the hook sees those presses too.
TEST_F(Win32KeyboardDesktopTest, HookSeesKeysTypedIntoAWineWindow) {
    test::TempDir temp;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"WispTypedKeysWindow";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Typed keys", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                  100, nullptr, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    for (int i = 0; i < 200 && GetForegroundWindow() != window; ++i) {
        SetForegroundWindow(window);
        pump(10);
    }
    ASSERT_EQ(GetForegroundWindow(), window);
    pump(200);

    Win32KeyboardHook hook;
    ASSERT_TRUE(hook.install());
    if (!test::runHostScript("xdotool key b F5 Left", temp.path())) {
        WISP_SKIP_UNLESS_CI("cannot type with the host's xdotool (needs Wine and xdotool)");
    }
    pump(300);
    // Wine brings its lock keys in line with the X server's first with presses of its own.
    std::vector<uint16_t> typed;
    for (uint16_t vk : hook.takePresses()) {
        if (vk != VK_CAPITAL && vk != VK_NUMLOCK && vk != VK_SCROLL) {
            typed.push_back(vk);
        }
    }
    EXPECT_EQ(typed, (std::vector<uint16_t>{'B', VK_F5, VK_LEFT}));
    hook.uninstall();
    DestroyWindow(window);
}

// Every key of the injection table, sent to a window of another process, arrives there with
// its virtual-key code, its scan code and the extended flag where the key has one.
TEST_F(Win32KeyboardDesktopTest, EveryInjectedKeyReachesAWindowOfAnotherProcess) {
    test::TempDir temp;
    std::string out = temp.file("keys.txt");
    ScopedVariable mode("WISP_CHILD_MODE", "window");
    ScopedVariable file("WISP_CHILD_OUT", out);
    ScopedVariable millis("WISP_CHILD_MILLIS", "30000");
    Win32ProcessLauncher launcher;
    auto child = launcher.start({}, childProgram().string());
    ProcessGuard guard(child->pid());
    ASSERT_TRUE(bringToFront(L"Wisp child window"));
    std::vector<uint16_t> sent = sendEveryTableKeyThenEscape();
    ASSERT_EQ(waitForEnd(*child), 0);

    struct Received {
        unsigned vk, scan, extended;
    };
    std::vector<Received> received;
    std::istringstream lines(test::readText(std::filesystem::path(toWide(out))));
    for (Received r{}; lines >> r.vk >> r.scan >> r.extended && r.vk != VK_ESCAPE;) {
        received.push_back(r);
    }
    ASSERT_EQ(received.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        // A window hears of the left or right Shift, Ctrl or Alt as the key alone.
        unsigned vk = sent[i];
        unsigned generic = vk >= VK_LSHIFT && vk <= VK_RMENU ? VK_SHIFT + (vk - VK_LSHIFT) / 2 : vk;
        EXPECT_EQ(received[i].vk, generic) << vk;
        EXPECT_EQ(received[i].scan, scanCodeOf(static_cast<uint16_t>(vk)) & 0xFFu) << vk;
        EXPECT_NE(received[i].scan, 0u) << vk;
        EXPECT_EQ(received[i].extended != 0, isExtendedKey(sent[i])) << vk;
    }
}

// SDL2 programs (DOSBox Staging is one) drop a key that comes without its scan code: every
// key of the injection table reaches an SDL2 window of another process as a press SDL knows.
TEST_F(Win32KeyboardDesktopTest, EveryInjectedKeyReachesAnSdl2WindowOfAnotherProcess) {
    test::TempDir temp;
    std::string out = temp.file("sdl-keys.txt");
    ScopedVariable file("WISP_CHILD_OUT", out);
    ScopedVariable millis("WISP_CHILD_MILLIS", "30000");
    Win32ProcessLauncher launcher;
    auto child = launcher.start({}, (childProgram().parent_path() / "wisp_sdl_key_child.exe").string());
    ProcessGuard guard(child->pid());
    ASSERT_TRUE(bringToFront(L"Wisp SDL child"));
    Sleep(200); // SDL takes the focus in its own time
    std::vector<uint16_t> sent = sendEveryTableKeyThenEscape();
    ASSERT_EQ(waitForEnd(*child), 0);

    std::vector<int> scancodes;
    std::istringstream lines(test::readText(std::filesystem::path(toWide(out))));
    for (int scancode = 0, keycode = 0; lines >> scancode >> keycode && keycode != SDLK_ESCAPE;) {
        scancodes.push_back(scancode);
    }
    ASSERT_EQ(scancodes.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_NE(scancodes[i], SDL_SCANCODE_UNKNOWN) << "virtual key " << sent[i];
    }
}

} // namespace
} // namespace wisp

namespace wisp {
namespace {

TEST_F(Win32KeyboardDesktopTest, SenderAndWatchSpeakTheProgramsKeyNumbers) {
    Win32KeyWatch watch(sdlKeyForVirtKey);
    ASSERT_TRUE(watch.problems().empty());
    EXPECT_EQ(watch.fileDescriptor(), -1);
    Win32KeySender sender(virtKeyForSdlKey);
    EXPECT_TRUE(sender.problems().empty());
    // b, left arrow, F5; Escape has no virtual key in the injection table.
    EXPECT_FALSE(sender.canSend(27));
    EXPECT_FALSE(sender.sendKey(27, false));
    EXPECT_FALSE(sender.canSend(-5));
    for (int32_t key : {98, 276, 286}) {
        EXPECT_TRUE(sender.canSend(key));
        EXPECT_TRUE(sender.sendKey(key, false));
        EXPECT_TRUE(sender.sendKey(key, true));
    }
    pump(300);
    EXPECT_TRUE(watch.pending());
    EXPECT_EQ(watch.takePresses(), (std::vector<int32_t>{98, 276, 286}));
    EXPECT_FALSE(watch.pending());
}

} // namespace
} // namespace wisp
