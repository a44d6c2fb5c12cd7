#include "dosbox/EmulatorProfile.h"

namespace wisp {

HostSystem thisSystem() {
    return HostSystem::Windows;
}

} // namespace wisp
