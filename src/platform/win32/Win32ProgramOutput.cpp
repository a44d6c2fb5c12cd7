/*
 * Runs a program without a console window, collects its standard output through a pipe and returns
 * the text with the exit status, if one was obtained. One loop alternates between emptying the
 * pipe and short waits on the process, until the output ends, the text outgrows maxBytes or the
 * deadline is noticed. A program that yields no exit status by then is terminated before the
 * function returns. Failures to create the pipe or the process are thrown as std::runtime_error.
 */
#include "platform/ProgramOutput.h"

#include "platform/win32/Win32Process.h"
#include "platform/win32/WinHandle.h"
#include "platform/win32/WinText.h"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace wisp {

namespace {

std::runtime_error cannotStart(const std::string& executable, DWORD error) {
    return std::runtime_error("Could not start program " + executable + " - Error " + std::to_string(error));
}

} // namespace

ProgramOutput runForOutput(const std::string& executable, const std::vector<std::string>& arguments,
                           std::chrono::milliseconds timeLimit, size_t maxBytes) {
    // joinWindowsArguments() does not escape quotation marks in the program name, so one there
    // would end the name early; a NUL would cut the path short.
    if (executable.empty() || executable.find('"') != std::string::npos ||
        executable.find('\0') != std::string::npos) {
        throw cannotStart(executable, ERROR_INVALID_PARAMETER);
    }
    std::vector<std::string> argv{executable};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::wstring application = toWide(executable);
    std::wstring line = toWide(joinWindowsArguments(argv));
    line.push_back(L'\0');

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readRaw = nullptr, writeRaw = nullptr;
    if (!CreatePipe(&readRaw, &writeRaw, &inheritable, 0)) {
        throw cannotStart(executable, GetLastError());
    }
    UniqueHandle readEnd(readRaw), writeEnd(writeRaw);
    // Only the child's end is inherited.
    SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
    UniqueHandle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                   OPEN_EXISTING, 0, nullptr));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input ? input.get() : nullptr;
    startup.hStdOutput = writeEnd.get();
    // Standard error is discarded, so the collected text holds standard output alone.
    UniqueHandle nothing(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                     OPEN_EXISTING, 0, nullptr));
    startup.hStdError = nothing ? nothing.get() : nullptr;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &info)) {
        throw cannotStart(executable, GetLastError());
    }
    CloseHandle(info.hThread);
    UniqueHandle process(info.hProcess);
    // While this process held a write end, the pipe could never report that its writers are gone.
    writeEnd.reset();

    ProgramOutput result;
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeLimit.count());
    bool ended = false;
    char buffer[4096];
    for (;;) {
        DWORD available = 0;
        // Peeking first keeps ReadFile from blocking on an empty pipe, which would put the
        // deadline out of reach.
        bool open = PeekNamedPipe(readEnd.get(), nullptr, 0, nullptr, &available, nullptr) != 0;
        if (open && available > 0) {
            DWORD got = 0;
            if (!ReadFile(readEnd.get(), buffer, sizeof buffer, &got, nullptr)) {
                break;
            }
            size_t room = maxBytes - result.text.size();
            result.text.append(buffer, std::min(room, static_cast<size_t>(got)));
            // Exactly maxBytes of output is not truncated; only a further byte is. With a limit of
            // 10 and 8 bytes held, reading 5 keeps 2 and stops.
            if (got > room) {
                result.truncated = true;
                break;
            }
            continue;
        }
        if (ended || !open) {
            // Everything written before the end has been read.
            if (!ended) {
                ended = WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
            }
            if (ended || GetTickCount64() >= deadline) {
                break;
            }
        }
        if (GetTickCount64() >= deadline) {
            break;
        }
        // The wait doubles as the polling pause. When it sees the end, the loop goes round again
        // to fetch what was written in the meantime.
        ended = WaitForSingleObject(process.get(), 5) == WAIT_OBJECT_0;
    }
    if (!result.truncated) {
        ULONGLONG now = GetTickCount64();
        // The rest of the time limit: 600 ms when 400 of 1000 have passed, and 0 after the
        // deadline, when the wait merely asks whether the process has ended.
        DWORD wait = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
        DWORD code = 0;
        if (WaitForSingleObject(process.get(), wait) == WAIT_OBJECT_0 &&
            GetExitCodeProcess(process.get(), &code)) {
            result.exitStatus = static_cast<int>(code);
        }
    }
    // Reached with truncated output too, since no status is asked for then. Termination is
    // asynchronous, hence the bounded wait after it.
    if (!result.exitStatus) {
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), 5000);
    }
    return result;
}

} // namespace wisp
