#include "dosbox/EmulatorProfile.h"

namespace wisp {

HostSystem thisSystem() {
    return HostSystem::Linux;
}

} // namespace wisp
