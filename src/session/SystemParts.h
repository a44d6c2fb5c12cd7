#pragma once

#include "platform/KeySender.h"
#include "platform/KeyWatch.h"
#include "platform/Process.h"
#include "platform/ProcessMemory.h"

#include <memory>

namespace wisp {

// The operating system's primitives for the running DOSBox, one source file per system
// (session/linux, session/win32), chosen by the build.

// Starts real child processes.
std::unique_ptr<ProcessLauncher> systemProcessLauncher();
// Reads and writes the memory of `dosbox`, a process systemProcessLauncher() started.
std::unique_ptr<ProcessMemory> systemProcessMemory(ChildProcess& dosbox);
// Sends keys to the focused window. Made after the program's window, whose signal handlers
// (Linux) it passes signals on to.
std::unique_ptr<KeySender> systemKeySender();
// Watches the desktop's keys; what an earlier run left held down is let go first.
std::unique_ptr<KeyWatch> systemKeyWatch();
// Lets go of every key this process's senders hold, from anywhere (the system ending the
// desktop session); nothing where the sender sees to it itself.
void releaseEveryInjectedKey();

} // namespace wisp
