#include "session/SystemParts.h"

#include "platform/linux/LinuxProcess.h"
#include "platform/linux/LinuxProcessMemory.h"
#include "platform/linux/XKeyWatch.h"
#include "platform/linux/XTestKeySender.h"

namespace wisp {

std::unique_ptr<ProcessLauncher> systemProcessLauncher() {
    return std::make_unique<LinuxProcessLauncher>();
}

std::unique_ptr<ProcessMemory> systemProcessMemory(ChildProcess& dosbox) {
    return std::make_unique<LinuxProcessMemory>(dosbox.pid());
}

std::unique_ptr<KeySender> systemKeySender() {
    return std::make_unique<XTestKeySender>();
}

std::unique_ptr<KeyWatch> systemKeyWatch() {
    return std::make_unique<XKeyWatch>();
}

void releaseEveryInjectedKey() {
    // XTestKeySender lets go from its own signal handlers and at the next start.
}

} // namespace wisp
