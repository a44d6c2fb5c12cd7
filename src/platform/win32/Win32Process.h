#pragma once

#include "platform/ProgramSearch.h"

#include "platform/Process.h"
#include "platform/win32/WinHandle.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wisp {

// A program started with CreateProcessW. Whether it has ended is decided by waiting on its
// handle with no time-out, never by its exit code: a program may well exit with 259
// (STILL_ACTIVE), and that is an ordinary exit status here.
//
// Its last output: started with -noconsole, a DOSBox writes its standard output and error to
// stdout.txt and stderr.txt, in its own folder (SDL 1.2: DOSBox's own Windows releases) or in
// the current folder (DOSBox Staging). lastOutput() reads the end of each (at most
// lastOutputBytes), stderr.txt last, from whichever folder has them, and only a file written
// since this process started: an older one is another run's.
class Win32ChildProcess : public ChildProcess {
public:
    Win32ChildProcess(UniqueHandle process, DWORD pid) : process_(std::move(process)), pid_(pid) {}
    // `folders`: where the program's stdout.txt and stderr.txt may be; `started`: the system
    // time (UTC) just before it started.
    Win32ChildProcess(UniqueHandle process, DWORD pid, std::vector<std::wstring> folders, FILETIME started)
        : process_(std::move(process)), pid_(pid), folders_(std::move(folders)), started_(started) {}
    // Closes the handle; the program itself keeps running.
    ~Win32ChildProcess() override = default;

    int pid() const override { return static_cast<int>(pid_); }
    std::optional<int> poll() override;
    std::string lastOutput() const override;
    bool end() override;
    HANDLE handle() const { return process_.get(); }

    static constexpr size_t lastOutputBytes = 4096;

private:
    UniqueHandle process_;
    DWORD pid_;
    std::optional<int> status_;
    std::vector<std::wstring> folders_;
    FILETIME started_{};
};

// Quotes `argv` into one command line that Windows programs split back into the same
// arguments (CommandLineToArgvW's rules, program name included).
std::string joinWindowsArguments(const std::vector<std::string>& argv);

class Win32ProcessLauncher : public ProcessLauncher {
public:
    // The arguments are joined into one command line (argv[0] defaults to `executable`).
    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& argv,
                                        const std::string& executable) override;
    // Hands `commandLine` over as it is (startCommandLine).
    std::unique_ptr<ChildProcess> startLine(const std::string& commandLine,
                                            const std::vector<std::string>& argv,
                                            const std::string& executable) override;

    // Starts `executable` with `commandLine` handed over exactly as it is (UTF-8, passed to
    // the wide entry point). Standard input is empty; standard output and standard error are
    // this program's own (the log file in a build without the debug flag). Throws
    // std::runtime_error "Could not start program <executable> - Error <GetLastError>".
    std::unique_ptr<Win32ChildProcess> startCommandLine(const std::string& executable,
                                                        const std::string& commandLine);
};

} // namespace wisp
