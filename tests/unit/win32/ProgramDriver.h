#pragma once

// Drives the whole Windows program, wisp.exe, from outside as a player would: starts it in a
// working folder of its own and finds its windows.

#include "platform/ExecutablePath.h"
#include "platform/win32/WinHandle.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <optional>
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

// wisp.exe started in `workdir`, its standard output and error going to `log`. Ended with
// a time limit when the test is done with it, should it still run.
class ProgramRun {
public:
    ProgramRun(const std::filesystem::path& exe, const std::filesystem::path& workdir,
               const std::filesystem::path& log) {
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

} // namespace wisp::test
