#pragma once

// Drives the whole Windows program, wisp.exe, from outside as a player would: starts it in a
// working folder of its own, finds its windows and types into them.

#include "Win32TestSupport.h"
#include "fakes/TestSupport.h"
#include "gamedata/OMFConf.h"
#include "platform/ExecutablePath.h"
#include "platform/Log.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/WinHandle.h"
#include "settings/WispConf.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace wisp::test {

// wisp.exe, built in the folder above the tests' own.
inline std::filesystem::path programPath() {
    return executableDirectory().parent_path() / "wisp.exe";
}

inline std::wstring windowText(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

inline std::wstring windowClass(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

// The visible top-level windows of the process `pid`.
inline std::vector<HWND> windowsOf(DWORD pid) {
    struct Search {
        DWORD pid;
        std::vector<HWND> found;
    } search{pid, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s->pid && IsWindowVisible(window)) {
                s->found.push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// wisp.exe started in `workdir` with `arguments`, its standard output and error going to `log`.
// Ended with a time limit when the test is done with it, should it still run.
class ProgramRun {
public:
    ProgramRun(const std::filesystem::path& exe, const std::filesystem::path& workdir,
               const std::filesystem::path& log, const std::vector<std::wstring>& arguments = {}) {
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        output_ = UniqueHandle(CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        input_ = UniqueHandle(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          &inheritable, OPEN_EXISTING, 0, nullptr));
        if (!output_ || !input_) {
            return;
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input_.get();
        startup.hStdOutput = output_.get();
        startup.hStdError = output_.get();
        std::wstring line = L"\"" + exe.wstring() + L"\"";
        // Plain words only: none of them needs quoting.
        for (const std::wstring& argument : arguments) {
            line += L" " + argument;
        }
        line.push_back(L'\0');
        PROCESS_INFORMATION info{};
        if (CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, workdir.c_str(),
                           &startup, &info)) {
            CloseHandle(info.hThread);
            process_ = UniqueHandle(info.hProcess);
            pid_ = info.dwProcessId;
        }
    }
    ~ProgramRun() {
        if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_.get(), 99);
            WaitForSingleObject(process_.get(), 10000);
        }
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool started() const { return static_cast<bool>(process_); }
    DWORD pid() const { return pid_; }
    bool running() const { return WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

    // The exit status when the program ends within `limit`; nothing otherwise.
    std::optional<DWORD> waitExit(std::chrono::milliseconds limit) const {
        if (WaitForSingleObject(process_.get(), static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
            return std::nullopt;
        }
        DWORD code = 0;
        GetExitCodeProcess(process_.get(), &code);
        return code;
    }

private:
    UniqueHandle output_;
    UniqueHandle input_;
    UniqueHandle process_;
    DWORD pid_ = 0;
};

// The arguments of the `n`th start of the stand-in DOSBox, in order.
inline std::vector<std::string> argumentsOfStart(const std::string& record, int n) {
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
inline int pidOfStart(const std::string& record, int n) {
    std::istringstream lines(record);
    int starts = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("start ") && ++starts == n) {
            return std::atoi(line.c_str() + 6);
        }
    }
    return 0;
}

// The whole program started by a test in a working folder of its own, with a game folder it
// can start, and the ways a player's hands reach it.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            WISP_SKIP_UNLESS_CI("no X display for Wine's windows");
        }
        ASSERT_TRUE(std::filesystem::is_regular_file(programPath())) << programPath().string();
        std::filesystem::create_directories(work);
        std::filesystem::create_directories(game);
        // The game folder as the program needs it to allow a start: the game's options
        // (all zero, so that the start's own values show), a sound card that is no Gravis.
        writeText(game / "FILE0001.EXE", "MZ");
        writeText(game / "SETUP.EXE", "MZ");
        writeBytes(game / "SETUP.CFG", std::vector<uint8_t>(OMFConf::fileSize, 0));
        writeText(game / "SOUNDCRD.INF", std::string(8, '\0') + "MASISB16    ");
        WispConf conf(work / "wispcfg.json");
        conf.setDosboxPath(toUtf8(childProgram().wstring()));
        conf.setOmfPath(toUtf8(game.wstring()));
        conf.save();
    }

    std::string log() const { return readText(temp / "log.txt"); }
    std::string record() const { return readText(temp / "dosbox.txt"); }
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
                    run.pid(), [&] { return GetForegroundWindow() == window; }, std::chrono::seconds(2))) {
                return false;
            }
        }
        size_t before = count(log(), "InputBinding(type=KEY");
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
            run.pid(), [&] { return count(log(), "InputBinding(type=KEY") > before; },
            std::chrono::seconds(5));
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

    // The program's own window once it is open and the program found nothing missing in its
    // settings; null (and the test failed) otherwise.
    HWND openWindow(ProgramRun& run) {
        HWND window = nullptr;
        auto windowOpen = [&] {
            for (HWND w : windowsOf(run.pid())) {
                if (windowText(w) == L"Wisp Project" && windowClass(w) != L"#32770") {
                    window = w;
                }
            }
            return window != nullptr;
        };
        // A program that ends before its window opens fails at once, not after the time limit.
        if (!waitFor(
                run.pid(), [&] { return windowOpen() || !run.running(); }, std::chrono::seconds(30)) ||
            window == nullptr) {
            ADD_FAILURE() << "no window; " << dialog << "\n" << log();
            return nullptr;
        }
        if (!waitFor(
                run.pid(), [&] { return log().find("Settings problems: none\r\n") != std::string::npos; },
                std::chrono::seconds(20))) {
            ADD_FAILURE() << dialog << "\n" << log();
            return nullptr;
        }
        return window;
    }

    TempDir temp;
    std::filesystem::path work = temp / "work";
    // A blank in the name, as in a folder copied from the CD.
    std::filesystem::path game = temp / "OMF 2097";
    std::string dialog;
};

} // namespace wisp::test
