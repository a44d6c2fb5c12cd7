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
