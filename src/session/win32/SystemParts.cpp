#include "session/SystemParts.h"

#include "dosbox/KeyTables.h"
#include "platform/Log.h"
#include "platform/win32/Win32KeyInput.h"
#include "platform/win32/Win32Process.h"
#include "platform/win32/Win32ProcessMemory.h"

#include <chrono>

namespace wisp {

std::unique_ptr<ProcessLauncher> systemProcessLauncher() {
    return std::make_unique<Win32ProcessLauncher>();
}

std::unique_ptr<ProcessMemory> systemProcessMemory(ChildProcess& dosbox) {
    // Every process the session starts is one of Win32ProcessLauncher's.
    auto memory = std::make_unique<Win32ProcessMemory>(static_cast<Win32ChildProcess&>(dosbox).handle());
    // The search lists DOSBox's memory once a frame until it finds the machine.
    memory->setListingBudget(std::chrono::milliseconds(1));
    return memory;
}

std::unique_ptr<KeySender> systemKeySender() {
    return std::make_unique<Win32KeySender>(virtKeyForSdlKey);
}

std::unique_ptr<KeyWatch> systemKeyWatch() {
    // Keys that an earlier run, ended before it could let go, left down.
    std::vector<uint16_t> tableKeys;
    for (const SdlKeyToVirtKey& key : sdlKeyMapping) {
        tableKeys.push_back(key.virtKey);
    }
    releaseKeysLeftDown(tableKeys);
    auto keyWatch = std::make_unique<Win32KeyWatch>(sdlKeyForVirtKey);
    for (const std::string& problem : keyWatch->problems()) {
        writeLog(problem);
    }
    return keyWatch;
}

void releaseEveryInjectedKey() {
    releaseInjectedKeys();
}

} // namespace wisp
