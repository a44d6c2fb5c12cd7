#include "platform/win32/Win32Process.h"

#include "platform/win32/WinText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <stdexcept>

namespace wisp {

namespace {

std::runtime_error startFailure(const std::string& executable, DWORD error) {
    return std::runtime_error("Could not start program " + executable + " - Error " + std::to_string(error));
}

bool hasNul(const std::string& s) {
    return s.find('\0') != std::string::npos;
}

// An inheritable copy of one of our standard handles for the child; none when we have none.
UniqueHandle inheritableCopy(DWORD which) {
    HANDLE own = GetStdHandle(which);
    if (own == nullptr || own == INVALID_HANDLE_VALUE) {
        return {};
    }
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
        return {};
    }
    return UniqueHandle(copy);
}

void appendQuoted(std::string& line, const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
        line += arg;
        return;
    }
    line += '"';
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count double only before a quotation mark.
        line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
}

uint64_t ticks(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The end of `path` (at most `limit` bytes) when it was last written at or after `since`.
std::string tailWrittenSince(const std::wstring& path, uint64_t since, size_t limit) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    FILETIME written{};
    LARGE_INTEGER size{};
    if (!file || !GetFileTime(file.get(), nullptr, nullptr, &written) || ticks(written) < since ||
        !GetFileSizeEx(file.get(), &size)) {
        return {};
    }
    const uint64_t total = static_cast<uint64_t>(size.QuadPart);
    const uint64_t from = total > limit ? total - limit : 0;
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(from);
    if (!SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN)) {
        return {};
    }
    std::string text(static_cast<size_t>(total - from), '\0');
    DWORD got = 0;
    if (!ReadFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &got, nullptr)) {
        got = 0;
    }
    text.resize(got);
    return text;
}

} // namespace

std::string Win32ChildProcess::lastOutput() const {
    // File times are kept coarser than the clock is read (and FAT keeps two seconds): a
    // file written just after the start may carry a time a little before it.
    constexpr uint64_t slack = 2ull * 10'000'000;
    const uint64_t since = ticks(started_) > slack ? ticks(started_) - slack : 0;
    std::string text;
    for (const std::wstring& folder : folders_) {
        for (const wchar_t* name : {L"stdout.txt", L"stderr.txt"}) {
            std::string part = tailWrittenSince(folder + L"\\" + name, since, lastOutputBytes);
            if (!part.empty() && !text.empty() && text.back() != '\n') {
                text += '\n';
            }
            text += part;
        }
    }
    return text;
}

bool Win32ChildProcess::end() {
    return !status_ && TerminateProcess(process_.get(), 1) != 0;
}

std::optional<int> Win32ChildProcess::poll() {
    if (status_) {
        return status_;
    }
    DWORD waited = WaitForSingleObject(process_.get(), 0);
    if (waited == WAIT_TIMEOUT) {
        return std::nullopt;
    }
    DWORD code = 0;
    if (waited == WAIT_OBJECT_0 && GetExitCodeProcess(process_.get(), &code)) {
        status_ = static_cast<int>(code);
    } else {
        status_ = -1;
    }
    return status_;
}

std::string joinWindowsArguments(const std::vector<std::string>& argv) {
    std::string line;
    for (size_t i = 0; i < argv.size(); ++i) {
        if (i == 0) {
            // The program name ends at the next quotation mark: backslashes mean nothing in it.
            const std::string& name = argv[0];
            bool quote = name.empty() || name.find_first_of(" \t") != std::string::npos;
            line += quote ? "\"" + name + "\"" : name;
        } else {
            line += ' ';
            appendQuoted(line, argv[i]);
        }
    }
    return line;
}

std::string findProgram(const std::string& name, std::string_view searchPath) {
    if (name.empty()) {
        return {};
    }
    if (name.find_first_of("\\/:") != std::string::npos) {
        return name;
    }
    std::error_code error;
    size_t begin = 0;
    while (begin <= searchPath.size()) {
        size_t end = searchPath.find(';', begin);
        if (end == std::string_view::npos) {
            end = searchPath.size();
        }
        std::string_view folder = searchPath.substr(begin, end - begin);
        if (!folder.empty()) {
            for (const char* ending : {"", ".exe"}) {
                std::filesystem::path candidate =
                    std::filesystem::path(toWide(folder)) / std::filesystem::path(toWide(name + ending));
                if (std::filesystem::is_regular_file(candidate, error)) {
                    return toUtf8(candidate.wstring());
                }
            }
        }
        begin = end + 1;
    }
    return {};
}

std::string defaultSearchPath() {
    DWORD length = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (length == 0) {
        return {};
    }
    std::wstring path(length, L'\0');
    length = GetEnvironmentVariableW(L"PATH", path.data(), length);
    path.resize(length);
    return toUtf8(path);
}

std::unique_ptr<ChildProcess> Win32ProcessLauncher::start(const std::vector<std::string>& argv,
                                                          const std::string& executable) {
    std::vector<std::string> args = argv.empty() ? std::vector<std::string>{executable} : argv;
    if (args[0].find('"') != std::string::npos) {
        throw startFailure(executable, ERROR_INVALID_PARAMETER);
    }
    return startCommandLine(executable, joinWindowsArguments(args));
}

std::unique_ptr<ChildProcess> Win32ProcessLauncher::startLine(const std::string& commandLine,
                                                              const std::vector<std::string>& /*argv*/,
                                                              const std::string& executable) {
    return startCommandLine(executable, commandLine);
}

std::unique_ptr<Win32ChildProcess> Win32ProcessLauncher::startCommandLine(const std::string& executable,
                                                                          const std::string& commandLine) {
    if (executable.empty()) {
        throw startFailure(executable, ERROR_FILE_NOT_FOUND);
    }
    // A NUL would cut the text short on its way to the system.
    if (hasNul(executable) || hasNul(commandLine)) {
        throw startFailure(executable, ERROR_INVALID_PARAMETER);
    }
    std::wstring application = toWide(executable);
    // CreateProcessW may write into the command line, so it gets a buffer of its own.
    std::wstring line = toWide(commandLine);
    line.push_back(L'\0');

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    UniqueHandle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                   OPEN_EXISTING, 0, nullptr));
    UniqueHandle output = inheritableCopy(STD_OUTPUT_HANDLE);
    UniqueHandle error = inheritableCopy(STD_ERROR_HANDLE);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input ? input.get() : nullptr;
    startup.hStdOutput = output.get();
    startup.hStdError = error.get();

    // Lines logged before the start come out before anything the child prints.
    std::fflush(stdout);
    std::fflush(stderr);

    // Where a DOSBox started with -noconsole writes what it prints (its own folder, or the
    // current one it inherits), and since when.
    std::vector<std::wstring> folders;
    std::error_code noCurrent;
    for (std::filesystem::path folder :
         {std::filesystem::path(application).parent_path(), std::filesystem::current_path(noCurrent)}) {
        if (folder.empty()) {
            folder = L".";
        }
        std::error_code unknown;
        const bool seen = std::any_of(folders.begin(), folders.end(), [&](const std::wstring& known) {
            return std::filesystem::equivalent(known, folder, unknown);
        });
        if (!seen) {
            folders.push_back(folder.wstring());
        }
    }
    FILETIME started{};
    GetSystemTimeAsFileTime(&started);

    // The inherited environment, with the extra entries, as the block CreateProcessW takes.
    std::wstring environment;
    if (!extraEnvironment().empty()) {
        std::vector<std::string> inherited;
        if (wchar_t* block = GetEnvironmentStringsW()) {
            for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
                inherited.push_back(toUtf8(entry));
            }
            FreeEnvironmentStringsW(block);
        }
        for (const std::string& entry : withEnvironment(std::move(inherited), extraEnvironment(), true)) {
            environment += toWide(entry);
            environment.push_back(L'\0');
        }
        environment.push_back(L'\0');
    }

    PROCESS_INFORMATION info{};
    // The child gets the system's error boxes back (a missing DLL is reported to the player),
    // which this program keeps off for itself. A console program (DOSBox Staging is one) gets
    // no console window: what it prints goes to the handles above or, with -noconsole, to its
    // stdout.txt.
    const DWORD flags =
        CREATE_DEFAULT_ERROR_MODE | CREATE_NO_WINDOW | (environment.empty() ? 0 : CREATE_UNICODE_ENVIRONMENT);
    if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                        environment.empty() ? nullptr : environment.data(), nullptr, &startup, &info)) {
        throw startFailure(executable, GetLastError());
    }
    CloseHandle(info.hThread);
    return std::make_unique<Win32ChildProcess>(UniqueHandle(info.hProcess), info.dwProcessId,
                                               std::move(folders), started);
}

} // namespace wisp
