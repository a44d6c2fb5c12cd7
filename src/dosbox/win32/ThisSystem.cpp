/*
 * Answers for Windows, in place of the Linux definition of the same function.
 */
#include "dosbox/EmulatorProfile.h"

namespace wisp {

HostSystem thisSystem() {
    return HostSystem::WINDOWS;
}

} // namespace wisp
