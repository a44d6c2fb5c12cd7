/*
 * Answers for Linux; the win32 file defines the same function, so a build links one of them.
 */
#include "dosbox/EmulatorProfile.h"

namespace wisp {

HostSystem thisSystem() {
    return HostSystem::LINUX;
}

} // namespace wisp
