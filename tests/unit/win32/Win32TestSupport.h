#pragma once

// Helpers of the Windows tests: the child program they start, environment settings that
// choose what it does, and a guard that never leaves a child running.

#include "platform/ExecutablePath.h"
#include "platform/Process.h"
#include "platform/win32/WinText.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace wisp::test {

// wisp_win32_child.exe, built beside the test program.
inline std::filesystem::path childProgram() {
    return executableDirectory() / "wisp_win32_child.exe";
}

// Sets one environment variable (inherited by the children started meanwhile) and restores
// its previous state when destroyed.
class ScopedVariable {
public:
    ScopedVariable(const std::string& name, const std::string& value) : name_(toWide(name)) {
        wchar_t buffer[32768];
        DWORD length = GetEnvironmentVariableW(name_.c_str(), buffer, 32768);
        if (length > 0 && length < 32768) {
            previous_ = std::wstring(buffer, length);
        }
        SetEnvironmentVariableW(name_.c_str(), toWide(value).c_str());
    }
    ~ScopedVariable() { SetEnvironmentVariableW(name_.c_str(), previous_ ? previous_->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::wstring name_;
    std::optional<std::wstring> previous_;
};

// The host's (Unix) name of a path under Wine; empty elsewhere.
inline std::string unixFileName(const std::filesystem::path& path) {
    using UnixName = char*(CDECL*)(const wchar_t*);
    auto convert = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    std::string name;
    if (char* text = convert != nullptr ? convert(path.c_str()) : nullptr) {
        name = text;
        HeapFree(GetProcessHeap(), 0, text);
    }
    return name;
}

// Under Wine: runs `script` with the host's shell and waits (at most 10 s) until it has
// succeeded. Wine starts a host program named by its path on drive Z but gives no handle to
// wait on, so the script leaves a mark in `markFolder` when it is done. False when the
// script could not start, failed or took too long, and always elsewhere than under Wine.
inline bool runHostScript(const std::string& script, const std::filesystem::path& markFolder) {
    const std::filesystem::path mark = markFolder / "host-script-done";
    const std::string markName = unixFileName(mark);
    if (markName.empty()) {
        return false;
    }
    DeleteFileW(mark.c_str());
    const std::string line = "(" + script + ") && touch '" + markName + "'";
    std::wstring command = L"Z:\\bin\\sh -c \"" + toWide(line) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return false;
    }
    for (int i = 0; i < 1000; ++i) {
        if (GetFileAttributesW(mark.c_str()) != INVALID_FILE_ATTRIBUTES) {
            DeleteFileW(mark.c_str());
            return true;
        }
        Sleep(10);
    }
    return false;
}

// Ends the process with id `pid` when destroyed, should it still run.
class ProcessGuard {
public:
    explicit ProcessGuard(int pid) : pid_(pid) {}
    ~ProcessGuard() {
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid_));
        if (process != nullptr) {
            if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
                TerminateProcess(process, 99);
                WaitForSingleObject(process, 5000);
            }
            CloseHandle(process);
        }
    }
    ProcessGuard(const ProcessGuard&) = delete;
    ProcessGuard& operator=(const ProcessGuard&) = delete;

private:
    int pid_;
};

// Polls `child` until it ends or `limit` passes; its status, or nothing on time-out.
inline std::optional<int> waitForEnd(ChildProcess& child,
                                     std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (auto status = child.poll()) {
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

} // namespace wisp::test
