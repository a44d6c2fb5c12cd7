// The Windows program against the real DOSBoxes for Windows running the stand-in game
// (tests/standins/dosgame.asm) under Wine, as one table: DOSBox 0.74-3 with SDL 1.2 (built by
// scripts/build-windows-dosbox.sh) with each of SDL 1.2's video drivers, DirectX (DirectInput
// keyboard) and windib, and DOSBox Staging 0.82.2 for x86-64 Windows with SDL2
// (scripts/build-windows-staging.sh). wisp.exe started from its menus finds the emulated
// memory by itself and writes the versus screen's names, colours and enhancements; F2 typed
// into DOSBox's window resets both fighters, F8 keeps their health full; a pad press reaches
// the game as player 1's key through the mapper file; the dummy's playback arrives as player
// 2's keys; folders named outside the code page reach DOSBox by their short names.
// scripts/test-windows.sh gives both emulators first.

#include "ProgramDriver.h"
#include "Win32TestSupport.h"
#include "app/WispProject.h"
#include "dosbox/DosBoxCommand.h"
#include "fakes/TestSupport.h"
#include "gamedata/PCXImage.h"
#include "gamelink/EmulatorSearch.h"
#include "input/EventProcessor.h"
#include "platform/NarrowPaths.h"
#include "platform/Network.h"
#include "platform/PathText.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32ProcessMemory.h"
#include "session/KeyInjector.h"
#include "session/LiveDosBoxSession.h"
#include "settings/WispConf.h"
#include "ui/win32/Win32Container.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace wisp {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ProgramRun;
using test::ScopedVariable;

// dosbox.exe as built by scripts/build-windows-dosbox.sh, on Wine's drive Z.
fs::path windowsDosBox() {
    std::wstring path = L"Z:" + toWide(WISP_WINDOWS_DOSBOX);
    for (wchar_t& c : path) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    return path;
}

// Staging's dosbox.exe as scripts/build-windows-staging.sh leaves it, on Wine's drive Z; empty
// when the build named none.
fs::path windowsStaging() {
    const std::string built = WISP_WINDOWS_STAGING;
    if (built.empty()) {
        return {};
    }
    std::wstring path = L"Z:" + toWide(built);
    for (wchar_t& c : path) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    return path;
}

// One Windows emulator of the table: its dosbox.exe, the SDL 1.2 video driver it is started
// with (none for Staging's SDL2), and whether it is DOSBox Staging.
struct WindowsEmulator {
    std::string name;
    fs::path path;
    std::string videoDriver;
    bool staging = false;
};

void PrintTo(const WindowsEmulator& emulator, std::ostream* out) {
    *out << emulator.name;
}

const std::vector<WindowsEmulator>& windowsEmulators() {
    static const std::vector<WindowsEmulator> all = {{"classic_directx", windowsDosBox(), "directx", false},
                                                     {"classic_windib", windowsDosBox(), "windib", false},
                                                     {"staging", windowsStaging(), "", true}};
    return all;
}

// Where the video driver does not matter: DOSBox 0.74-3 with its default (DirectX), and Staging.
std::vector<WindowsEmulator> oneOfEachEmulator() {
    return {windowsEmulators()[0], windowsEmulators()[2]};
}

std::string emulatorName(const ::testing::TestParamInfo<WindowsEmulator>& info) {
    return info.param.name;
}

// The stand-in game, assembled with nasm into the build folder.
fs::path standinGame() {
    return executableDirectory().parent_path() / "standins" / "game";
}

std::vector<std::string> fileLines(const fs::path& file) {
    std::vector<std::string> out;
    std::istringstream in(test::readText(file));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            out.push_back(line);
        }
    }
    return out;
}

DWORD processOf(HWND window);

// DOSBox's window once it is shown: DOSBox 0.74-3 titles it "DOSBox 0.74-3, Cpu speed: ...";
// Staging's SDL2 window (class SDL_app, as wisp.exe's own) names the DOS program and its
// speed ("FILE0001.EXE - 14500 cycles/ms - ...").
HWND findDosBoxWindow() {
    HWND found = nullptr;
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            const std::wstring title = test::windowText(window);
            const bool staging = test::windowClass(window) == L"SDL_app" && title != L"Wisp Project" &&
                                 processOf(window) != GetCurrentProcessId();
            if (IsWindowVisible(window) && (title.starts_with(L"DOSBox") || staging)) {
                *reinterpret_cast<HWND*>(data) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The titles of the shown top-level windows, for a failure's message.
std::string shownWindows() {
    std::string titles;
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            if (IsWindowVisible(window)) {
                *reinterpret_cast<std::string*>(data) += "\"" + toUtf8(test::windowText(window)) + "\" (" +
                                                         toUtf8(test::windowClass(window)) + ") ";
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&titles));
    return titles;
}

DWORD processOf(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid;
}

// Brings `window` to the front (Wine gives it the X input focus); false when it would not come.
bool bringToFront(HWND window) {
    for (int i = 0; i < 200 && GetForegroundWindow() != window; ++i) {
        SetForegroundWindow(window);
        Sleep(10);
    }
    return GetForegroundWindow() == window;
}

// The stand-in's records as the versus screen's hooks leave them; see dosgame.asm.
void expectRamp(const std::string& vs, size_t paletteAt, size_t start, std::array<uint8_t, 3> rgb) {
    auto ramp = generateFlatColor(rgb[0], rgb[1], rgb[2]);
    size_t first = (start == 0 || start == 144) ? 3 : 0;
    for (size_t i = first; i < 48; ++i) {
        EXPECT_EQ(uint8_t(vs[paletteAt + start + i]), ramp[i]) << "offset " << start + i;
    }
}

// What a VirtualQueryEx of the other process tells about the block holding `address`.
std::string describeBlock(HANDLE process, uint64_t address) {
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQueryEx(process, reinterpret_cast<void*>(address), &info, sizeof info) == 0) {
        return "no region";
    }
    const auto base = reinterpret_cast<uint64_t>(info.BaseAddress);
    const auto allocation = reinterpret_cast<uint64_t>(info.AllocationBase);
    char text[400];
    std::snprintf(text, sizeof text,
                  "region base 0x%llx size 0x%llx protect 0x%lx type 0x%lx; allocation base 0x%llx "
                  "protect 0x%lx; emulated 0 at allocation base + 0x%llx, region base + 0x%llx",
                  static_cast<unsigned long long>(base), static_cast<unsigned long long>(info.RegionSize),
                  info.Protect, info.Type, static_cast<unsigned long long>(allocation),
                  info.AllocationProtect, static_cast<unsigned long long>(address - allocation),
                  static_cast<unsigned long long>(address - base));
    return text;
}

class Win32DosBoxTest : public ::testing::TestWithParam<WindowsEmulator> {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            WISP_SKIP_UNLESS_CI("no X display for Wine's windows");
        }
        if (emulator.path.empty() || !fs::is_regular_file(emulator.path)) {
            if (emulator.staging) {
                WISP_SKIP_UNLESS_CI(
                    "DOSBox Staging for Windows is not there (scripts/build-windows-staging.sh)");
            } else {
                WISP_SKIP_UNLESS_CI("DOSBox for Windows is not built (scripts/build-windows-dosbox.sh)");
            }
        }
        chooseVideoDriver();
        if (!fs::is_regular_file(standinGame() / "FILE0001.EXE")) {
            WISP_SKIP_UNLESS_CI("the stand-in game was not built (nasm missing)");
        }
        // Well within ctest's limit, so that a failure still reports what it saw.
        deadline = std::chrono::steady_clock::now() + 100s;
        fs::create_directories(work);
        fs::copy(standinGame(), game);
    }

    void TearDown() override { endDosBox(); }

    // SDL 1.2's video driver for DOSBox 0.74-3, from now on (wisp.exe's own SDL2 window leaves
    // a driver it lacks to DOSBox; a window of this process must be made before).
    void chooseVideoDriver() {
        if (!emulator.videoDriver.empty()) {
            driver.emplace("SDL_VIDEODRIVER", emulator.videoDriver);
        }
    }

    // DOSBox never outlives the test.
    void endDosBox() {
        HWND window = findDosBoxWindow();
        for (int i = 0; i < 10 && window != nullptr; ++i, window = findDosBoxWindow()) {
            test::ProcessGuard guard(static_cast<int>(processOf(window)));
            Sleep(100);
        }
        EXPECT_EQ(window, nullptr) << "a DOSBox could not be ended";
    }

    void writeSettings(const std::function<void(WispConf&)>& configure) {
        WispConf conf(work / "wispcfg.json");
        conf.setDosboxPath(toUtf8(emulator.path.wstring()));
        conf.setStagingCompat(emulator.staging);
        conf.setOmfPath(toUtf8(game.wstring()));
        if (configure) {
            configure(conf);
        }
        conf.save();
    }

    // Replaces STEP.TXT's contents in one move, so the stand-in never reads half a file. While
    // DOSBox has the file open, Windows refuses to replace it: tried again for a while then.
    void step(char letter) {
        test::writeText(game / "STEP.TXT.new", std::string(1, letter));
        std::error_code error;
        for (int i = 0; i < 150; ++i) {
            fs::rename(game / "STEP.TXT.new", game / "STEP.TXT", error);
            if (!error) {
                return;
            }
            Sleep(20);
        }
        FAIL() << "STEP.TXT could not be replaced: " << error.message();
    }

    // Waits until `done` (polled every 20 ms, `pass` run in between) or the test's deadline.
    bool waitFor(const std::function<bool()>& done, const std::function<void()>& pass = nullptr) {
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            if (pass) {
                pass();
            } else {
                Sleep(20);
            }
        }
        return true;
    }

    bool waitForPhase(char letter, const std::function<void()>& pass = nullptr) {
        return waitFor([&] { return test::readText(game / "PHASE.TXT") == std::string(1, letter); }, pass);
    }

    // wisp.exe started in the working folder, its window found.
    HWND startProgram(ProgramRun& run) {
        HWND window = nullptr;
        bool opened = waitFor([&] {
            for (HWND w : test::windowsOf(run.pid())) {
                if (test::windowText(w) == L"Wisp Project" && test::windowClass(w) != L"#32770") {
                    window = w;
                }
            }
            return window != nullptr || !run.running();
        });
        EXPECT_TRUE(opened && window != nullptr) << log();
        return window;
    }

    // Keys typed into wisp.exe's window, each once the menus took the one before.
    bool typeIntoProgram(HWND window, std::initializer_list<uint16_t> keys) {
        for (uint16_t key : keys) {
            if (!bringToFront(window)) {
                return false;
            }
            size_t before = count(log(), "InputBinding(type=KEY");
            if (!sendVirtualKey(key, false) || !sendVirtualKey(key, true)) {
                return false;
            }
            // The log writes a line repeated in a row only once until another line comes, so
            // the second of two equal presses shows no line of its own.
            const bool repeated = key == lastKey_;
            lastKey_ = key;
            if (repeated) {
                Sleep(300);
            } else if (!waitFor([&] { return count(log(), "InputBinding(type=KEY") > before; })) {
                return false;
            }
        }
        return true;
    }
    uint16_t lastKey_ = 0;

    // Keys typed on the host's keyboard (the X server) while DOSBox's window has the focus.
    // The pointer rests inside DOSBox's window meanwhile, as a player's would after clicking it:
    // wherever DOSBox's window stands, SDL 1.2's DirectX keyboard under Wine gets them then.
    bool typeIntoDosBox(const std::string& keys) {
        HWND dosbox = findDosBoxWindow();
        RECT frame{};
        if (dosbox == nullptr || !GetWindowRect(dosbox, &frame) || !bringToFront(dosbox)) {
            return false;
        }
        const std::string inside = std::to_string((frame.left + frame.right) / 2) + " " +
                                   std::to_string((frame.top + frame.bottom) / 2);
        return test::runHostScript("xdotool mousemove " + inside + " key " + keys, temp.path());
    }

    // The whole screen for a person to look at, as `name`.png in the host's folder that
    // WISP_E2E_SHOTS names (nothing when it names none).
    void saveScreen(const std::string& name) {
        if (const char* shots = std::getenv("WISP_E2E_SHOTS")) {
            const std::string shot = std::string(shots) + "/" + name;
            EXPECT_TRUE(test::runHostScript("xwd -root -silent >'" + shot +
                                                ".xwd' && python3 '" WISP_SOURCE_DIR
                                                "/scripts/xwd-to-png.py' '" +
                                                shot + ".xwd' '" + shot + ".png' && rm '" + shot + ".xwd'",
                                            temp.path()))
                << "no picture of the screen in " << shots;
        }
    }

    std::string log() const { return test::readText(temp / "log.txt"); }
    static size_t count(const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
            ++n;
        }
        return n;
    }

    const WindowsEmulator emulator = GetParam();
    // SDL 1.2's video driver, for DOSBox 0.74-3 (wisp.exe's own SDL2 window ignores it).
    std::optional<ScopedVariable> driver;
    test::TempDir temp;
    fs::path work = temp / "work";
    fs::path game = temp / "OMF 2097";
    std::chrono::steady_clock::time_point deadline;
};

// The emulated memory of this DOSBox is found by the search alone, at the address the program
// itself reports; the test prints where it lies in DOSBox's address space.
TEST_P(Win32DosBoxTest, VersusFromTheMenusGetsPlayerOnesNameColoursAndBothEnhancements) {
    test::writeText(game / "LIVE.FLG", "");
    step('S');
    writeSettings([](WispConf& conf) {
        conf.setP1Name("HOSTPILOT");
        conf.setP2Name("");
        conf.p1Colors() = {"FF0000", "00FF00", "0000FF"};
        conf.setEnhancement(3);
    });
    ProgramRun run(test::programPath(), work, temp / "log.txt");
    ASSERT_TRUE(run.started()) << GetLastError();
    HWND window = startProgram(run);
    ASSERT_NE(window, nullptr);
    // The play tab's first item, "Two Player Versus".
    ASSERT_TRUE(typeIntoProgram(window, {VK_RETURN})) << log();
    ASSERT_TRUE(waitForPhase('S')) << log();
    HWND dosbox = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dosbox = findDosBoxWindow()) != nullptr; })) << shownWindows();
    test::ProcessGuard guard(static_cast<int>(processOf(dosbox)));

    UniqueHandle dosboxProcess(
        OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_VM_OPERATION,
                    FALSE, processOf(dosbox)));
    Win32ProcessMemory memory(dosboxProcess.get());
    ASSERT_TRUE(memory.isOpen()) << memory.openError();
    std::optional<uint64_t> entry;
    ASSERT_TRUE(waitFor([&] { return (entry = findEmulatedMemory(memory)).has_value(); }));
    ASSERT_TRUE(waitFor([&] { return log().find("Entry pointer at ") != std::string::npos; })) << log();
    EXPECT_NE(log().find("Entry pointer at " + std::to_string(*entry) + "\r\n"), std::string::npos) << log();
    {
        UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processOf(dosbox)));
        const std::string block = describeBlock(process.get(), *entry);
        std::printf("[ measured ] DOSBox's emulated memory: %s\n", block.c_str());
        RecordProperty("emulated memory", block);
    }

    step('V');
    // The hooks write player 1's name on the first frame of the versus screen.
    ASSERT_TRUE(waitFor([&] {
        std::vector<uint8_t> name(18);
        return memory.read(*entry + 0x1E0000 + 4, name) == 0 &&
               std::string(name.begin(), name.end()) == std::string("HOSTPILOT") + std::string(9, '\0');
    })) << "the program did not write player 1's name\n"
        << log();
    // Some more frames: the versus screen's rewrites happen meanwhile.
    Sleep(1500);
    step('M');
    ASSERT_TRUE(waitForPhase('M'));

    std::string vs = test::readText(game / "VS.BIN");
    ASSERT_EQ(vs.size(), 636u);
    EXPECT_EQ(vs.substr(0, 18), std::string("HOSTPILOT") + std::string(9, '\0'));
    EXPECT_EQ(vs.substr(18, 18), std::string("GAMEPILOT2") + std::string(8, '\0'));
    EXPECT_EQ(vs.substr(36, 22), std::string(22, '\3'));
    for (size_t paletteAt : {size_t(58), size_t(346)}) {
        expectRamp(vs, paletteAt, 96, {255, 0, 0});
        expectRamp(vs, paletteAt, 48, {0, 255, 0});
        expectRamp(vs, paletteAt, 0, {0, 0, 255});
    }

    // The game ends; the program sees DOSBox end and is back in its menus.
    step('E');
    EXPECT_TRUE(waitFor([&] { return log().find("DOSBox has terminated") != std::string::npos; })) << log();
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(run.waitExit(20s).has_value());
}

// F2 (the default reset key) typed on the keyboard into DOSBox's window: SDL 1.2's DirectX
// driver, which DOSBox 0.74-3 prefers, reads the keyboard through DirectInput, windib and
// Staging's SDL2 through window messages.
using Win32DosBoxTrainingTest = Win32DosBoxTest;

TEST_P(Win32DosBoxTrainingTest, F2TypedIntoDosBoxPutsBothFightersAtTheCentre) {
    test::writeText(game / "LIVE.FLG", "");
    step('S');
    writeSettings(nullptr);
    ProgramRun run(test::programPath(), work, temp / "log.txt");
    ASSERT_TRUE(run.started()) << GetLastError();
    HWND window = startProgram(run);
    ASSERT_NE(window, nullptr);
    // Down to "Training Mode", and start.
    ASSERT_TRUE(typeIntoProgram(window, {VK_DOWN, VK_RETURN})) << log();
    ASSERT_TRUE(waitForPhase('S')) << log();
    HWND dosbox = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dosbox = findDosBoxWindow()) != nullptr; })) << shownWindows();
    test::ProcessGuard guard(static_cast<int>(processOf(dosbox)));
    ASSERT_TRUE(waitFor([&] { return log().find("Entry pointer at ") != std::string::npos; })) << log();
    step('V');
    ASSERT_TRUE(waitForPhase('V'));
    step('M');
    ASSERT_TRUE(waitForPhase('M'));
    ASSERT_TRUE(waitFor([&] { return !fileLines(game / "RESETS.TXT").empty(); }));
    // The program follows the game's screens frame by frame: let it see the match.
    Sleep(1000);

    ASSERT_TRUE(typeIntoDosBox("F2")) << "DOSBox's window could not be given the keyboard";
    const std::string centre = "00006E00 0000BE00 00000000 0B 00FA 00FA "
                               "0000D200 0000BE00 00000000 0B 012C 012C";
    auto lastReset = [&] {
        auto all = fileLines(game / "RESETS.TXT");
        return all.empty() || all.back().size() <= 9 ? std::string() : all.back().substr(9);
    };
    EXPECT_TRUE(waitFor([&] { return lastReset() == centre; }))
        << "the reset did not arrive\n"
        << test::readText(game / "RESETS.TXT") << log();
    // The screen (wisp.exe's training panel in front of DOSBox) for a person to look at, when
    // WISP_E2E_SHOTS names a folder of the host.
    if (std::getenv("WISP_E2E_SHOTS") != nullptr) {
        bringToFront(window);
        Sleep(500);
        saveScreen("win32-training-" + emulator.name);
    }

    step('E');
    EXPECT_TRUE(waitFor([&] { return log().find("DOSBox has terminated") != std::string::npos; })) << log();
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(run.waitExit(20s).has_value());
}

// F8 (the default key for health kept full) typed into DOSBox's window: a fighter hit and
// stunned gets its health back only once its stun is over, the other one (the stand-in keeps
// player 2 stunned) only when its own stun ends.
TEST_P(Win32DosBoxTrainingTest, F8TypedIntoDosBoxKeepsHealthFullOnceTheStunEnds) {
    test::writeText(game / "LIVE.FLG", "");
    step('S');
    writeSettings(nullptr);
    ProgramRun run(test::programPath(), work, temp / "log.txt");
    ASSERT_TRUE(run.started()) << GetLastError();
    HWND window = startProgram(run);
    ASSERT_NE(window, nullptr);
    // Down to "Training Mode", and start.
    ASSERT_TRUE(typeIntoProgram(window, {VK_DOWN, VK_RETURN})) << log();
    ASSERT_TRUE(waitForPhase('S')) << log();
    HWND dosbox = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dosbox = findDosBoxWindow()) != nullptr; })) << shownWindows();
    test::ProcessGuard guard(static_cast<int>(processOf(dosbox)));
    UniqueHandle dosboxProcess(
        OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_VM_OPERATION,
                    FALSE, processOf(dosbox)));
    Win32ProcessMemory memory(dosboxProcess.get());
    ASSERT_TRUE(memory.isOpen()) << memory.openError();
    std::optional<uint64_t> entry;
    ASSERT_TRUE(waitFor([&] { return (entry = findEmulatedMemory(memory)).has_value(); }));
    ASSERT_TRUE(waitFor([&] { return log().find("Entry pointer at ") != std::string::npos; })) << log();
    step('V');
    ASSERT_TRUE(waitForPhase('V'));
    step('M');
    ASSERT_TRUE(waitForPhase('M'));
    // The program follows the game's screens frame by frame: let it see the match.
    Sleep(1000);

    // Emulated addresses of the game's records, as the stand-in keeps them.
    auto u32 = [&](uint64_t address) {
        std::array<uint8_t, 4> b{};
        EXPECT_EQ(memory.read(*entry + address, b), 0) << "read at " << address;
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    };
    auto health = [&](uint64_t pilot) { return u32(pilot + 0x108) & 0xFFFF; };
    auto put = [&](uint64_t address, std::initializer_list<uint8_t> bytes) {
        const std::vector<uint8_t> b(bytes);
        EXPECT_EQ(memory.write(*entry + address, b), 0) << "write at " << address;
    };
    const uint64_t pilot1 = u32(0x1F7978);
    const uint64_t pilot2 = u32(0x1F797C);
    const uint64_t stun1 = 0x215038 + 0x88;
    const uint64_t stun2 = 0x220038 + 0x88;
    auto maximum = [&](uint64_t pilot) { return u32(pilot + 0x10A) & 0xFFFF; };
    ASSERT_EQ(maximum(pilot1), 250u);
    ASSERT_EQ(maximum(pilot2), 300u);

    // Player 1 hit: health down to 90, stunned.
    put(stun1, {40, 0, 0, 0});
    put(pilot1 + 0x108, {90, 0});
    ASSERT_TRUE(typeIntoDosBox("F8")) << "DOSBox's window could not be given the keyboard";
    Sleep(1500);
    EXPECT_EQ(health(pilot1), 90u) << "still stunned";

    put(stun1, {0, 0, 0, 0});
    EXPECT_TRUE(waitFor([&] { return health(pilot1) == 250; })) << "health did not come back\n" << log();
    // Player 2 is still stunned (the stand-in sets its stun to 4321): its health waits.
    EXPECT_EQ(health(pilot2), 41u);
    put(stun2, {0, 0, 0, 0});
    EXPECT_TRUE(waitFor([&] { return health(pilot2) == 300; })) << "player 2's health did not come back";

    step('E');
    EXPECT_TRUE(waitFor([&] { return log().find("DOSBox has terminated") != std::string::npos; })) << log();
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(run.waitExit(20s).has_value());
}

// A training game started from the menus opens DOSBox's window beside Wisp's (Wisp's window
// moved to make room where it must): the two frames apart, on the screen and level at the top,
// and Wisp's window back where it was once the game ends. Both fit side by side from 1302
// pixels wide on; scripts/test-windows.sh gives the tests a screen of 2048 by 768.
TEST_P(Win32DosBoxTrainingTest, DosBoxOpensBesideWispsWindow) {
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    if (screenWidth < 1302) {
        WISP_SKIP_UNLESS_CI(
            "the screen is too narrow for both windows (scripts/test-windows.sh gives 2048 by 768)");
    }
    test::writeText(game / "LIVE.FLG", "");
    step('S');
    writeSettings(nullptr);
    ProgramRun run(test::programPath(), work, temp / "log.txt");
    ASSERT_TRUE(run.started()) << GetLastError();
    HWND window = startProgram(run);
    ASSERT_NE(window, nullptr);
    RECT before{};
    ASSERT_TRUE(GetWindowRect(window, &before));
    // Down to "Training Mode", and start.
    ASSERT_TRUE(typeIntoProgram(window, {VK_DOWN, VK_RETURN})) << log();
    ASSERT_TRUE(waitForPhase('S')) << log();
    HWND dosbox = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dosbox = findDosBoxWindow()) != nullptr; })) << shownWindows();
    test::ProcessGuard guard(static_cast<int>(processOf(dosbox)));
    ASSERT_TRUE(waitFor([&] { return log().find("Entry pointer at ") != std::string::npos; })) << log();
    step('V');
    ASSERT_TRUE(waitForPhase('V'));
    step('M');
    ASSERT_TRUE(waitForPhase('M'));
    // The program follows the game's screens frame by frame: let it see the match.
    Sleep(1000);

    RECT wisp{};
    RECT emulatorFrame{};
    ASSERT_TRUE(GetWindowRect(window, &wisp));
    ASSERT_TRUE(GetWindowRect(dosbox, &emulatorFrame));
    auto text = [](const RECT& r) {
        return std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + " at " +
               std::to_string(r.left) + "," + std::to_string(r.top);
    };
    const std::string frames = "Wisp " + text(wisp) + ", DOSBox " + text(emulatorFrame) +
                               ", before the game " + text(before) + "\n" + log();
    std::printf("[ frames   ] Wisp %s, DOSBox %s\n", text(wisp).c_str(), text(emulatorFrame).c_str());
    RECT common{};
    EXPECT_FALSE(IntersectRect(&common, &wisp, &emulatorFrame)) << frames;
    for (const RECT& frame : {wisp, emulatorFrame}) {
        EXPECT_TRUE(frame.left >= 0 && frame.top >= 0 && frame.right <= screenWidth &&
                    frame.bottom <= screenHeight)
            << frames;
    }
    EXPECT_GE(emulatorFrame.left, wisp.right) << frames;
    // Level within the difference of the two frames' title bars.
    EXPECT_NEAR(emulatorFrame.top, wisp.top, 4) << frames;
    if (std::getenv("WISP_E2E_SHOTS") != nullptr) {
        bringToFront(window);
        Sleep(500);
        saveScreen("win32-side-by-side-" + emulator.name);
    }

    step('E');
    EXPECT_TRUE(waitFor([&] { return log().find("DOSBox has terminated") != std::string::npos; })) << log();
    RECT after{};
    EXPECT_TRUE(waitFor([&] {
        GetWindowRect(window, &after);
        return EqualRect(&after, &before) != 0;
    })) << "now "
        << text(after) << ", before " << text(before);
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(run.waitExit(20s).has_value());
}

INSTANTIATE_TEST_SUITE_P(Emulators, Win32DosBoxTrainingTest, ::testing::ValuesIn(windowsEmulators()),
                         emulatorName);

// Folders named with letters outside the system's code page (Greek, under Wine's Western
// one): DOSBox gets their short names, on its command line and for the mapper file in
// omf.conf, and the game runs with the keys of that file.
TEST_P(Win32DosBoxTest, FoldersNamedOutsideTheCodePageReachDosBoxByTheirShortNames) {
    const fs::path greekGame = temp / fs::path(u8"\u03a9\u03bc\u03ad\u03b3\u03b1 2097");
    const fs::path greekWork = temp / fs::path(u8"\u03b4\u03bf\u03c5\u03bb\u03b5\u03b9\u03ac");
    ASSERT_FALSE(systemNarrowPaths().narrow(utf8FromPath(greekGame)).has_value())
        << "the code page " << GetACP() << " has Greek letters";
    fs::rename(game, greekGame);
    game = greekGame;
    work = greekWork;
    fs::create_directories(work);
    test::writeText(game / "STAYOPEN.FLG", "");
    // Player 1's punch on B: the mapper file turns it into the game's Enter.
    writeSettings([](WispConf& conf) {
        conf.p1Config().setPunch(InputBinding{ControlType::KEY, -1, 98, "B", -1, 0});
    });
    ProgramRun run(test::programPath(), work, temp / "log.txt");
    ASSERT_TRUE(run.started()) << GetLastError();
    HWND window = startProgram(run);
    ASSERT_NE(window, nullptr);
    // Down to "Normal Start", and start.
    ASSERT_TRUE(typeIntoProgram(window, {VK_DOWN, VK_DOWN, VK_RETURN})) << log();
    ASSERT_TRUE(waitFor([&] { return fs::exists(game / "RANARGS.TXT"); })) << "the game did not start\n"
                                                                           << log();
    EXPECT_EQ(test::readText(game / "RANARGS.TXT").substr(0, 8), "advanced");
    HWND dosbox = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dosbox = findDosBoxWindow()) != nullptr; })) << shownWindows();
    test::ProcessGuard guard(static_cast<int>(processOf(dosbox)));

    std::string mapperLine;
    for (const std::string& line : fileLines(work / "omf.conf")) {
        if (line.starts_with("mapperfile=")) {
            mapperLine = line;
        }
    }
    EXPECT_NE(mapperLine.find('~'), std::string::npos) << mapperLine;
    EXPECT_TRUE(std::all_of(mapperLine.begin(), mapperLine.end(), [](char c) { return c > 0 && c < 0x7F; }))
        << mapperLine;

    ASSERT_TRUE(waitFor([&] { return log().find("Entry pointer at ") != std::string::npos; })) << log();
    ASSERT_TRUE(bringToFront(dosbox));
    Sleep(300);
    ASSERT_TRUE(sendVirtualKey('B', false) && sendVirtualKey('B', true));
    ASSERT_TRUE(waitFor([&] { return !fileLines(game / "KEYS.TXT").empty(); })) << "the game read no key";
    Sleep(300);
    EXPECT_EQ(fileLines(game / "KEYS.TXT"), std::vector<std::string>{"1C0D"});

    test::writeText(game / "QUIT.FLG", "");
    EXPECT_TRUE(waitFor([&] { return log().find("DOSBox has terminated") != std::string::npos; })) << log();
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(run.waitExit(20s).has_value());
}

// A pad plays the game: the program runs in this process with an SDL virtual joystick and
// sends its presses with SendInput into SDL 1.2's DOSBox window, which the mapper file binds
// to player 1's keys.
class Win32DosBoxPadTest : public Win32DosBoxTest {
protected:
    // This process's own window draws with SDL2's Windows driver: DOSBox's is chosen after.
    void SetUp() override {
        Win32DosBoxTest::SetUp();
        driver.reset();
    }

    void TearDown() override {
        if (pad != nullptr) {
            SDL_JoystickClose(pad);
        }
        // First, so that a DOSBox that stopped answering holds nothing below up.
        endDosBox();
        project.reset();
        session.close();
        window.destroy();
        cwd.reset();
        Win32DosBoxTest::TearDown();
    }

    void pass() {
        if (!project->runPass()) {
            window.waitForEvents(std::min(project->idleWaitMillis(), 10));
        }
    }
    void runFor(std::chrono::milliseconds time) {
        auto until = std::chrono::steady_clock::now() + time;
        waitFor([&] { return std::chrono::steady_clock::now() >= until; }, [&] { pass(); });
    }

    test::PopupRecorder popups;
    Win32Container window;
    LiveDosBoxSession session;
    std::unique_ptr<WispProject> project;
    std::optional<test::ScopedWorkingDirectory> cwd;
    SDL_Joystick* pad = nullptr;
};

TEST_P(Win32DosBoxPadTest, PadButtonAndHatArriveAsPlayerOnesKeys) {
    test::writeText(game / "STAYOPEN.FLG", "");
    cwd.emplace(work);
    ASSERT_TRUE(window.init());
    chooseVideoDriver();
    session.openSystemKeys();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_ARCADE_STICK;
    desc.naxes = 2;
    desc.nbuttons = 4;
    desc.nhats = 1;
    desc.name = "Virtual stick";
    int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    pad = SDL_JoystickOpen(index);
    ASSERT_NE(pad, nullptr);
    const SDL_JoystickID padId = SDL_JoystickInstanceID(pad);
    auto binding = [&](ControlType type, int32_t id, int32_t direction) {
        return EventProcessor::controllerBinding(ControllerEvent{type, id, direction, false}, padId);
    };
    const InputBinding punch = binding(ControlType::BUTTON, 0, 0);
    const InputBinding up = binding(ControlType::HAT, 0, SDL_HAT_UP);
    writeSettings([&](WispConf& conf) {
        conf.setJoyEnabled(true);
        conf.p1Config().setPunch(punch);
        conf.p1Config().setUp(up);
    });
    project = std::make_unique<WispProject>(work / "wispcfg.json");
    project->setProgramDirectory(executableDirectory().parent_path());
    project->onStart(window, session);
    project->startLoopClock();
    runFor(100ms); // the pad is taken up
    project->games().startNormal();
    ASSERT_TRUE(waitFor([&] { return fs::exists(game / "RANARGS.TXT"); }, [&] { pass(); }))
        << "the game did not start";
    HWND dosbox = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dosbox = findDosBoxWindow()) != nullptr; }, [&] { pass(); }));
    // The key tables are built once the program has found DOSBox's memory.
    ASSERT_TRUE(waitFor([&] { return project->gameLink().located(); }, [&] { pass(); }))
        << "DOSBox's memory was not found";
    ASSERT_TRUE(bringToFront(dosbox));
    runFor(300ms);

    SDL_JoystickSetVirtualButton(pad, 0, 1);
    runFor(150ms);
    SDL_JoystickSetVirtualButton(pad, 0, 0);
    runFor(150ms);
    SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_UP);
    runFor(150ms);
    SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_CENTERED);
    ASSERT_TRUE(waitFor([&] { return fileLines(game / "KEYS.TXT").size() >= 2; }, [&] { pass(); }))
        << "the game read too few keys: " << test::readText(game / "KEYS.TXT");
    runFor(300ms);

    // Enter (scan code 1C) for the punch, the Up arrow (48) for up: player 1's own keys.
    std::vector<std::string> keys = fileLines(game / "KEYS.TXT");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], "1C0D");
    EXPECT_EQ(keys[1].substr(0, 2), "48");
    EXPECT_TRUE(session.keyInjector()->heldKeys().empty());

    test::writeText(game / "QUIT.FLG", "");
    EXPECT_TRUE(waitFor([&] { return !project->games().running(); }, [&] { pass(); }))
        << "DOSBox did not end";
    EXPECT_TRUE(popups.popups.empty());
}

// The training dummy: inputs recorded from a pad as player 2's (a hat press for the dummy's
// punch) are played back into DOSBox as player 2's keys, every press followed by its release,
// the last one added when the recording stopped while the pad was still held.
TEST_P(Win32DosBoxPadTest, TheDummysPlaybackArrivesAsPlayerTwosKeys) {
    const InputBinding padPunch{ControlType::HAT, 0, 0, "Joy 0 Hat 0 2", 0, 2};
    test::writeText(game / "LIVE.FLG", "");
    step('S');
    cwd.emplace(work);
    ASSERT_TRUE(window.init());
    chooseVideoDriver();
    session.openSystemKeys();
    writeSettings([&](WispConf& conf) {
        conf.setJoyEnabled(true);
        conf.p1Config().setPunch(padPunch);
    });
    project = std::make_unique<WispProject>(work / "wispcfg.json");
    project->setProgramDirectory(executableDirectory().parent_path());
    project->onStart(window, session);
    project->startLoopClock();
    project->games().startTraining();
    ASSERT_TRUE(waitForPhase('S', [&] { pass(); })) << "the game did not start";
    ASSERT_TRUE(waitFor([&] { return project->gameLink().located(); }, [&] { pass(); }))
        << "DOSBox's memory was not found";
    step('V');
    ASSERT_TRUE(waitForPhase('V', [&] { pass(); }));
    step('M');
    ASSERT_TRUE(waitForPhase('M', [&] { pass(); }));
    ASSERT_TRUE(waitFor([&] { return project->gameLink().status().matchRunning; }, [&] { pass(); }));
    HWND dosbox = findDosBoxWindow();
    ASSERT_NE(dosbox, nullptr);
    ASSERT_TRUE(bringToFront(dosbox));

    project->gameLink().trainingAction(TrainingAction::RECORD);
    ASSERT_TRUE(waitFor([&] { return project->gameLink().status().recording; }, [&] { pass(); }));
    for (int punch = 0; punch < 4; ++punch) {
        project->handleInput(padPunch, false);
        runFor(120ms);
        if (punch < 3) {
            project->handleInput(padPunch, true);
            runFor(150ms);
        }
    }
    project->gameLink().trainingAction(TrainingAction::RECORD);
    ASSERT_TRUE(waitFor([&] { return !project->gameLink().status().recording; }, [&] { pass(); }));
    runFor(100ms);
    project->handleInput(padPunch, true);
    EXPECT_EQ(project->gameLink().status().recordedInputs, 8u);

    project->gameLink().trainingAction(TrainingAction::PLAYBACK);
    ASSERT_TRUE(waitFor([&] { return project->gameLink().status().playing; }, [&] { pass(); }));
    ASSERT_TRUE(waitFor([&] { return !project->gameLink().status().playing; }, [&] { pass(); }));
    // Player 2's punch is Tab (scan code 0F): live while recording, then played back.
    auto tabBytes = [&] {
        std::vector<uint8_t> tab;
        for (const std::string& line : fileLines(game / "RAWKEYS.TXT")) {
            auto b = static_cast<uint8_t>(std::stoul(line.substr(0, 2), nullptr, 16));
            if ((b & 0x7F) == 0x0F) {
                tab.push_back(b);
            }
        }
        return tab;
    };
    ASSERT_TRUE(waitFor([&] { return tabBytes().size() >= 16; }, [&] { pass(); }))
        << test::readText(game / "RAWKEYS.TXT");
    runFor(300ms);
    std::vector<uint8_t> tab = tabBytes();
    ASSERT_EQ(tab.size(), 16u) << test::readText(game / "RAWKEYS.TXT");
    for (size_t i = 0; i < tab.size(); ++i) {
        EXPECT_EQ(tab[i], i % 2 == 0 ? 0x0F : 0x8F) << "byte " << i;
    }
    EXPECT_TRUE(session.keyInjector()->heldKeys().empty());

    step('E');
    EXPECT_TRUE(waitFor([&] { return !project->games().running(); }, [&] { pass(); }))
        << "DOSBox did not end";
    EXPECT_TRUE(popups.popups.empty());
}

// A network game between two Windows Stagings under Wine, through DOSBox's IPX tunnel over UDP
// on the loopback address, each started by a wisp.exe of its own folders as a player starts
// it; in each DOSBox a stand-in for the game (tests/standins/ipxpeer.asm) speaks IPX and notes
// on drive C: what it heard from the other side. (DOSBox 0.74-3 as built for Windows here has
// no IPX: its build leaves SDL_net out, so only Staging plays.)
class Win32DosBoxNetworkTest : public Win32DosBoxTest {
protected:
    struct Side {
        fs::path work, game, log;
        std::unique_ptr<ProgramRun> run;
        HWND window = nullptr;
        std::string output() const { return test::readText(log); }
    };

    void SetUp() override {
        Win32DosBoxTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        const fs::path peer = standinGame().parent_path() / "IPXPEER.COM";
        if (!fs::is_regular_file(peer)) {
            WISP_SKIP_UNLESS_CI("the stand-in game was not built (nasm missing)");
        }
        // A UDP port nobody holds now.
        std::string error;
        auto socket = UdpSocket::open(error);
        ASSERT_NE(socket, nullptr) << error;
        port = socket->localPort();
        socket.reset();
        for (auto [side, name] : {std::pair{&host, "host"}, std::pair{&joiner, "joiner"}}) {
            side->work = temp / name / "work";
            side->game = temp / name / "OMF 2097";
            side->log = temp / name / "log.txt";
            fs::create_directories(side->work);
            fs::copy(standinGame(), side->game);
            fs::copy_file(peer, side->game / "FILE0001.EXE", fs::copy_options::overwrite_existing);
            WispConf conf(side->work / "wispcfg.json");
            conf.setDosboxPath(toUtf8(emulator.path.wstring()));
            conf.setStagingCompat(emulator.staging);
            conf.setOmfPath(toUtf8(side->game.wstring()));
            conf.save();
            // The router is never asked here: its requests would leave this machine.
            test::writeText(side->work / "wispextra.json", "{\"routerUpnp\": 0}\n");
        }
        // Two Stagings under Wine take their time; still within ctest's limit.
        deadline = std::chrono::steady_clock::now() + 200s;
    }

    void TearDown() override {
        if (joinerDosBox) {
            TerminateProcess(joinerDosBox.get(), 99);
            WaitForSingleObject(joinerDosBox.get(), 10000);
        }
        Win32DosBoxTest::TearDown();
        for (Side* side : {&joiner, &host}) {
            side->run.reset();
        }
    }

    void launch(Side& side, const std::vector<std::wstring>& arguments) {
        side.run = std::make_unique<ProgramRun>(test::programPath(), side.work, side.log, arguments);
        ASSERT_TRUE(side.run->started()) << GetLastError();
        ASSERT_TRUE(waitFor([&] {
            for (HWND w : test::windowsOf(side.run->pid())) {
                if (test::windowText(w) == L"Wisp Project" && test::windowClass(w) != L"#32770") {
                    side.window = w;
                }
            }
            return side.window != nullptr || !side.run->running();
        }));
        ASSERT_NE(side.window, nullptr) << side.output();
    }

    // The host's DOSBox serves the tunnel once its UDP port is taken.
    bool waitForServer() {
        return waitFor([&] { return UdpBinding::bind(port).problem == UdpBindProblem::IN_USE; });
    }

    bool logged(const Side& side, const std::string& line) {
        return waitFor([&] { return side.output().find(line) != std::string::npos; });
    }

    Side host, joiner;
    uint16_t port = 0;
    // A Staging the test starts itself.
    UniqueHandle joinerDosBox;
};

// Host and joiner started from the command line, as a shortcut of the desktop would: both
// stand-ins hear the other side, the game runs as the normal start runs it, both DOSBoxes end
// and both programs close cleanly; the host's log says where the other side connected from.
TEST_P(Win32DosBoxNetworkTest, HostAndJoinFromTheCommandLineHearEachOther) {
    const std::wstring portText = std::to_wstring(port);
    launch(host, {L"--host", portText});
    ASSERT_TRUE(waitForServer()) << host.output();
    launch(joiner, {L"--join", L"127.0.0.1:" + portText});

    auto finished = [](const Side& s) { return test::readText(s.game / "IPX.TXT") == "DONE"; };
    ASSERT_TRUE(waitFor([&] { return finished(host) && finished(joiner); }))
        << "host: " << test::readText(host.game / "IPX.TXT")
        << "\njoiner: " << test::readText(joiner.game / "IPX.TXT") << "\n"
        << host.output() << "\n"
        << joiner.output();
    const std::string hostNode = test::readText(host.game / "ME.TXT");
    const std::string joinerNode = test::readText(joiner.game / "ME.TXT");
    ASSERT_EQ(hostNode.rfind("NODE ", 0), 0u) << hostNode;
    EXPECT_NE(hostNode, joinerNode);
    EXPECT_EQ(test::readText(host.game / "HEARD.TXT"), "HELLO FROM " + joinerNode.substr(5));
    EXPECT_EQ(test::readText(joiner.game / "HEARD.TXT"), "HELLO FROM " + hostNode.substr(5));
    for (Side* side : {&host, &joiner}) {
        EXPECT_EQ(test::readText(side->game / "RANARGS.TXT"), "advanced");
        EXPECT_TRUE(logged(*side, "DOSBox has terminated")) << side->output();
        PostMessageW(side->window, WM_CLOSE, 0, 0);
        std::optional<DWORD> status = side->run->waitExit(20s);
        ASSERT_TRUE(status.has_value()) << side->output();
        EXPECT_EQ(*status, 0u) << side->output();
    }
    EXPECT_NE(test::readText(host.work / "omf.conf").find("[ipx]\nipx=true\n"), std::string::npos)
        << test::readText(host.work / "omf.conf");
    EXPECT_NE(host.output().find("Hosting a network game on UDP port " + std::to_string(port)),
              std::string::npos)
        << host.output();
    EXPECT_NE(joiner.output().find("Joining the network game at 127.0.0.1:" + std::to_string(port)),
              std::string::npos)
        << joiner.output();
    EXPECT_NE(host.output().find("A player connected to the network game from 127.0.0.1"), std::string::npos)
        << host.output();
}

// wisp.exe hosts; a second Staging, started by hand as a player on this machine would, joins
// its tunnel: the host's panel says where the opponent connected from while the game runs.
TEST_P(Win32DosBoxNetworkTest, TheHostsPanelSaysWhereTheOpponentConnectedFrom) {
    launch(host, {L"--host", std::to_wstring(port)});
    ASSERT_TRUE(waitForServer()) << host.output();

    const fs::path folder = temp / "joiner" / "by hand";
    fs::create_directories(folder);
    test::writeText(folder / "joiner.conf", "[ipx]\nipx=true\n");
    std::wstring line = L"\"" + emulator.path.wstring() +
                        L"\" -noconsole -noautoexec -conf joiner.conf -c \"" +
                        toWide(ipxnetCommand(IpxTunnel{false, "127.0.0.1", port})) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessW(emulator.path.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                               nullptr, folder.c_str(), &startup, &started))
        << GetLastError();
    CloseHandle(started.hThread);
    joinerDosBox = UniqueHandle(started.hProcess);

    EXPECT_TRUE(logged(host, "A player connected to the network game from 127.0.0.1"))
        << host.output() << "\nthe joiner's DOSBox: " << test::readText(folder / "stdout.txt")
        << test::readText(folder / "stderr.txt");
    // The panel follows the log within a frame; the host's game still waits for a hello.
    bringToFront(host.window);
    Sleep(500);
    saveScreen("win32-network-host-connected");
    EXPECT_NE(test::readText(host.game / "IPX.TXT"), "DONE");
}

INSTANTIATE_TEST_SUITE_P(Emulators, Win32DosBoxPadTest, ::testing::ValuesIn(windowsEmulators()),
                         emulatorName);
INSTANTIATE_TEST_SUITE_P(Emulators, Win32DosBoxTest, ::testing::ValuesIn(oneOfEachEmulator()), emulatorName);
// The emulators with IPX.
INSTANTIATE_TEST_SUITE_P(Emulators, Win32DosBoxNetworkTest, ::testing::Values(windowsEmulators()[2]),
                         emulatorName);

} // namespace
} // namespace wisp
