#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32KeyInput.h"

#include "Win32TestSupport.h"
#include "dosbox/KeyTables.h"
#include "fakes/TestSupport.h"
#include "platform/win32/Win32Process.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <utility>

namespace wisp {

// Test names and failure messages say which way of seeing keys a case used.
void PrintTo(KeySources sources, std::ostream* out) {
    *out << (sources == KeySources::HOOK        ? "Hook"
             : sources == KeySources::RAW_INPUT ? "RawInput"
                                                : "HookAndRawInput");
}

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

// Takes messages for `millis` milliseconds.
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

std::string sourceName(const ::testing::TestParamInfo<KeySources>& info) {
    return ::testing::PrintToString(info.param);
}

// The same keys seen by the hook alone, Raw Input alone, and both together (each event once).
class Win32KeyboardSourcesTest : public Win32KeyboardDesktopTest,
                                 public ::testing::WithParamInterface<KeySources> {};

INSTANTIATE_TEST_SUITE_P(Sources, Win32KeyboardSourcesTest,
                         ::testing::Values(KeySources::HOOK, KeySources::RAW_INPUT, KeySources::BOTH),
                         sourceName);

// Keys sent while this thread takes no messages for two seconds (as when the loop stalls)
// are seen on the watch's own thread, which signals their arrival at once. A held key is one
// press (the repeats the keyboard sends are dropped); Alt combinations and F10, which
// Windows sends as system keys, count like any other key.
TEST_P(Win32KeyboardSourcesTest, WatchThreadSeesKeysOnceWhileThisThreadIsBusy) {
    Win32KeyboardHook hook(GetParam());
    ASSERT_TRUE(hook.install()) << hook.installError();
    ASSERT_EQ(hook.hookInstalled(), GetParam() != KeySources::RAW_INPUT);
    ASSERT_EQ(hook.rawInputRegistered(), GetParam() != KeySources::HOOK);
    const std::pair<uint16_t, bool> sent[] = {
        {'B', false},     {'B', false},      {'B', false},    {'B', true},          {VK_F10, false},
        {VK_F10, true},   {VK_LMENU, false}, {'X', false},    {'X', false},         {'X', true},
        {VK_LMENU, true}, {VK_LEFT, false},  {VK_LEFT, true}, {VK_RCONTROL, false}, {VK_RCONTROL, true},
    };
    for (auto [vk, up] : sent) {
        ASSERT_TRUE(sendVirtualKey(vk, up));
    }
    bool signalled = false;
    auto busyUntil = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < busyUntil) {
        signalled = signalled || WaitForSingleObject(hook.wakeEvent(), 0) == WAIT_OBJECT_0;
    }
    EXPECT_TRUE(signalled);
    EXPECT_TRUE(hook.hasKeys());
    EXPECT_EQ(hook.takeKeys(), (std::vector<DesktopKey>{{'B', false},
                                                        {'B', true},
                                                        {VK_F10, false},
                                                        {VK_F10, true},
                                                        {VK_LMENU, false},
                                                        {'X', false},
                                                        {'X', true},
                                                        {VK_LMENU, true},
                                                        {VK_LEFT, false},
                                                        {VK_LEFT, true},
                                                        {VK_RCONTROL, false},
                                                        {VK_RCONTROL, true}}));
    EXPECT_FALSE(hook.hasKeys());
    EXPECT_EQ(WaitForSingleObject(hook.wakeEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // Nothing more once it is gone.
    hook.uninstall();
    sendVirtualKey('C', false);
    sendVirtualKey('C', true);
    pump(200);
    EXPECT_TRUE(hook.takeKeys().empty());
}

// A process's keyboard Raw Input reaches one window: the second watch has the hook alone.
TEST_F(Win32KeyboardDesktopTest, SecondWatchOfAProcessHasTheHookAlone) {
    Win32KeyboardHook first;
    ASSERT_TRUE(first.install());
    Win32KeyboardHook second;
    ASSERT_TRUE(second.install());
    EXPECT_TRUE(first.rawInputRegistered());
    EXPECT_FALSE(second.rawInputRegistered());
    EXPECT_TRUE(second.hookInstalled());
    sendVirtualKey('D', false);
    sendVirtualKey('D', true);
    pump(300);
    const std::vector<DesktopKey> tap = {{'D', false}, {'D', true}};
    EXPECT_EQ(first.takeKeys(), tap);
    EXPECT_EQ(second.takeKeys(), tap);
    // Once the first is gone, the next one gets it.
    first.uninstall();
    Win32KeyboardHook third(KeySources::RAW_INPUT);
    EXPECT_TRUE(third.install());
    EXPECT_TRUE(third.rawInputRegistered());
}

TEST(Win32RawInputTest, RecordsBecomeTheHooksVirtualKeys) {
    struct Case {
        USHORT vkey, makeCode, flags;
        std::optional<uint16_t> expected;
    } cases[] = {
        {'B', 0x30, 0, uint16_t('B')},
        {'B', 0x30, RI_KEY_BREAK, uint16_t('B')},
        {VK_SHIFT, 0x2A, 0, uint16_t(VK_LSHIFT)},
        {VK_SHIFT, 0x36, RI_KEY_BREAK, uint16_t(VK_RSHIFT)},
        {VK_CONTROL, 0x1D, 0, uint16_t(VK_LCONTROL)},
        {VK_CONTROL, 0x1D, RI_KEY_E0, uint16_t(VK_RCONTROL)},
        {VK_MENU, 0x38, 0, uint16_t(VK_LMENU)},
        {VK_MENU, 0x38, RI_KEY_E0 | RI_KEY_BREAK, uint16_t(VK_RMENU)},
        {VK_LEFT, 0x4B, RI_KEY_E0, uint16_t(VK_LEFT)},
        {0xFF, 0x2A, RI_KEY_E0, std::nullopt}, // the fake Shift around an arrow key
        {0, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        RAWKEYBOARD keyboard{};
        keyboard.VKey = c.vkey;
        keyboard.MakeCode = c.makeCode;
        keyboard.Flags = c.flags;
        EXPECT_EQ(rawVirtualKey(keyboard), c.expected) << c.vkey << " " << c.makeCode << " " << c.flags;
    }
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

// Brings `window` of this thread to the front and gives it time to settle.
void bringOwnWindowToFront(HWND window) {
    ShowWindow(window, SW_SHOW);
    for (int i = 0; i < 200 && GetForegroundWindow() != window; ++i) {
        SetForegroundWindow(window);
        pump(10);
    }
    pump(200);
}

// The keys seen, without the lock keys that Wine first brings in line with the X server's.
std::vector<DesktopKey> withoutLockKeys(const std::vector<DesktopKey>& keys) {
    std::vector<DesktopKey> typed;
    for (DesktopKey key : keys) {
        if (key.virtualKey != VK_CAPITAL && key.virtualKey != VK_NUMLOCK && key.virtualKey != VK_SCROLL) {
            typed.push_back(key);
        }
    }
    return typed;
}

const std::vector<DesktopKey> kTypedKeys = {{'B', false},  {'B', true},      {VK_F5, false},
                                            {VK_F5, true}, {VK_LEFT, false}, {VK_LEFT, true}};
constexpr const char* kTypeKeys = "xdotool key b F5 Left";

// What the player types into a Wine window (DOSBox's, when it runs under Wine) comes from
// the X server, not from SendInput: both sources see those keys too.
TEST_P(Win32KeyboardSourcesTest, KeysTypedIntoAWineWindowAreSeenOnce) {
    test::TempDir temp;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"WispTypedKeysWindow";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Typed keys", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                  100, nullptr, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    bringOwnWindowToFront(window);
    ASSERT_EQ(GetForegroundWindow(), window);

    Win32KeyboardHook hook(GetParam());
    ASSERT_TRUE(hook.install());
    if (!test::runHostScript(kTypeKeys, temp.path())) {
        DestroyWindow(window);
        WISP_SKIP_UNLESS_CI("cannot type with the host's xdotool (needs Wine and xdotool)");
    }
    pump(300);
    EXPECT_EQ(withoutLockKeys(hook.takeKeys()), kTypedKeys);
    hook.uninstall();
    DestroyWindow(window);
}

// An SDL 1.2 program with its DirectX driver (DOSBox as Windows releases build it) reads
// the keyboard through DirectInput. Keys typed into its window are still seen, each once.
TEST_F(Win32KeyboardDesktopTest, KeysTypedIntoADirectInputWindowAreSeenOnce) {
    test::TempDir temp;
    std::string out = temp.file("dinput-keys.txt");
    ScopedVariable mode("WISP_CHILD_MODE", "dinput");
    ScopedVariable file("WISP_CHILD_OUT", out);
    ScopedVariable millis("WISP_CHILD_MILLIS", "30000");
    Win32KeyboardHook hook;
    ASSERT_TRUE(hook.install());
    Win32ProcessLauncher launcher;
    auto child = launcher.start({}, childProgram().string());
    std::vector<DesktopKey> seen;
    {
        ProcessGuard guard(child->pid());
        ASSERT_TRUE(bringToFront(L"Wisp child window"));
        Sleep(300); // DirectInput acquires the keyboard once the window is in front
        if (!test::runHostScript(kTypeKeys, temp.path())) {
            WISP_SKIP_UNLESS_CI("cannot type with the host's xdotool (needs Wine and xdotool)");
        }
        // Keys typed while the window is gone would reach no Wine window: the child is
        // ended only once they have come.
        for (int i = 0; i < 300 && seen.size() < kTypedKeys.size(); ++i) {
            for (DesktopKey key : withoutLockKeys(hook.takeKeys())) {
                seen.push_back(key);
            }
            Sleep(10);
        }
        Sleep(300);
    }
    ASSERT_TRUE(waitForEnd(*child).has_value());
    EXPECT_EQ(seen, kTypedKeys);
    EXPECT_TRUE(withoutLockKeys(hook.takeKeys()).empty());
    // DirectInput read them: the keys reached the program the way DOSBox would get them.
    std::string read = test::readText(std::filesystem::path(toWide(out)));
    EXPECT_NE(read.find("dik 48\n"), std::string::npos) << read; // B
    EXPECT_NE(read.find("dik 63\n"), std::string::npos) << read; // F5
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
    ASSERT_NE(watch.wakeEvent(), nullptr);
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
    EXPECT_EQ(WaitForSingleObject(watch.wakeEvent(), 2000), static_cast<DWORD>(WAIT_OBJECT_0));
    Sleep(200);
    EXPECT_TRUE(watch.pending());
    EXPECT_EQ(watch.takeKeys(),
              (std::vector<WatchedKey>{
                  {98, false}, {98, true}, {276, false}, {276, true}, {286, false}, {286, true}}));
    EXPECT_FALSE(watch.pending());
}

bool keyDown(uint16_t vk) {
    return (GetAsyncKeyState(vk) & 0x8000) != 0;
}

// Starts the child that presses `vk` and ends as `end` says; returns once it has pressed.
std::unique_ptr<ChildProcess> startPressingChild(const std::string& out, uint16_t vk,
                                                 const std::string& end) {
    ScopedVariable mode("WISP_CHILD_MODE", "press");
    ScopedVariable file("WISP_CHILD_OUT", out);
    ScopedVariable key("WISP_CHILD_KEY", std::to_string(vk));
    ScopedVariable how("WISP_CHILD_END", end);
    Win32ProcessLauncher launcher;
    auto child = launcher.start({}, childProgram().string());
    for (int i = 0; i < 1000 && test::readText(std::filesystem::path(toWide(out))).empty(); ++i) {
        Sleep(10);
    }
    return child;
}

// Every way the program can end abnormally lets go of the keys it pressed.
class Win32CrashReleaseTest : public Win32KeyboardDesktopTest,
                              public ::testing::WithParamInterface<const char*> {};

INSTANTIATE_TEST_SUITE_P(Ends, Win32CrashReleaseTest,
                         ::testing::Values("crash", "abort", "terminate", "throw"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

TEST_P(Win32CrashReleaseTest, HeldKeyIsReleasedWhenTheProgramEnds) {
    test::TempDir temp;
    const uint16_t vk = 'K';
    ASSERT_FALSE(keyDown(vk));
    auto child = startPressingChild(temp.file("out.txt"), vk, GetParam());
    ProcessGuard guard(child->pid());
    EXPECT_TRUE(keyDown(vk)) << "the child did not press the key";
    std::optional<int> status = waitForEnd(*child);
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    Sleep(100);
    EXPECT_FALSE(keyDown(vk));
    sendVirtualKey(vk, true);
}

// A program that is killed can let go of nothing; the next start releases what it left down.
TEST_F(Win32KeyboardDesktopTest, KeyLeftDownByAKilledRunIsReleasedAtTheNextStart) {
    test::TempDir temp;
    const uint16_t vk = 'J';
    ASSERT_FALSE(keyDown(vk));
    auto child = startPressingChild(temp.file("out.txt"), vk, "hold");
    { ProcessGuard kill(child->pid()); }
    ASSERT_TRUE(waitForEnd(*child).has_value());
    Sleep(100);
    ASSERT_TRUE(keyDown(vk)) << "the killed child's key should still be down";

    ScopedVariable mode("WISP_CHILD_MODE", "leftover");
    ScopedVariable key("WISP_CHILD_KEY", std::to_string(vk));
    Win32ProcessLauncher launcher;
    auto next = launcher.start({}, childProgram().string());
    ProcessGuard guard(next->pid());
    EXPECT_EQ(waitForEnd(*next), 0);
    Sleep(100);
    EXPECT_FALSE(keyDown(vk));
    sendVirtualKey(vk, true);
}

} // namespace
} // namespace wisp
