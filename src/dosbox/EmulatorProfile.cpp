#include "dosbox/EmulatorProfile.h"

#include "dosbox/KeyTables.h"
#include "settings/WispConf.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace wisp {

namespace {

using namespace std::chrono_literals;

constexpr ConfigTerms classicTerms{
    "priority=normal,normal\n",
    "[cpu]\ncycles=fixed 14500\n",
    "",
    "",
};

// Staging separates the two priorities with a blank and reports the comma as invalid; of the
// deprecated "cycles=fixed 14500" it makes the same fixed speed in real and protected mode
// (the game runs in protected mode), never throttled; it calls the window's place
// "window_position" and reports "windowposition" as an invalid option. Its window's size by
// default depends on the desktop (1067 by 800 on 1920 by 1080): placed, it is given one.
constexpr ConfigTerms stagingTerms{
    "priority=normal normal\n",
    "[cpu]\ncpu_cycles=14500\ncpu_cycles_protected=14500\ncpu_throttle=false\n",
    "window_position",
    "windowresolution",
};

// glibc's malloc gives the 16 MiB a mapping of its own, 16 bytes past a page boundary, which
// the kernel may merge with its neighbours.
constexpr std::array<MemoryLayout, 1> glibcChunk{{{16, 0}}};
// The official 32-bit release on Windows: a region of exactly 0x1001000 bytes, 32 bytes in;
// a 64-bit build under Wine 8: 0x1010000 bytes (16 MiB and 64 KiB), 0x40 bytes in.
constexpr std::array<MemoryLayout, 2> classicWindows{{{32, 0x1001000}, {0x40, 0x1010000}}};
// Under Wine 8 Staging's std::vector lies as classic's Wine build's block does.
constexpr std::array<MemoryLayout, 1> stagingWindows{{{0x40, 0x1010000}}};

// Both answer "--version" within a fraction of a second natively; under Wine Staging for
// Windows takes about 3.5 s.
const std::array<EmulatorProfile, 4> profiles{{
    {EmulatorFamily::CLASSIC, HostSystem::LINUX, "Classic DOSBox", "DOSBox version ", 3000ms, false,
     classicTerms, WindowPositionBy::ENVIRONMENT, 640, 400, false, "dosbox", glibcChunk},
    {EmulatorFamily::STAGING, HostSystem::LINUX, "DOSBox Staging", "dosbox-staging, version ", 3000ms, true,
     stagingTerms, WindowPositionBy::CONFIGURATION, 640, 480, true, "org.dosbox-staging.dosbox-staging",
     glibcChunk},
    {EmulatorFamily::CLASSIC, HostSystem::WINDOWS, "Classic DOSBox", "DOSBox version ", 3000ms, false,
     classicTerms, WindowPositionBy::ENVIRONMENT, 640, 400, false, "SDL_app", classicWindows},
    {EmulatorFamily::STAGING, HostSystem::WINDOWS, "DOSBox Staging", "dosbox-staging, version ", 15000ms,
     true, stagingTerms, WindowPositionBy::CONFIGURATION, 640, 480, true, "SDL_app", stagingWindows},
}};

} // namespace

std::map<int32_t, int32_t> EmulatorProfile::mapperKeys() const {
    return mapperUsesScancodes ? stagingMapperKeyNumbers() : classicMapperKeyNumbers();
}

const EmulatorProfile& emulatorProfile(EmulatorFamily family, HostSystem system) {
    auto it = std::find_if(profiles.begin(), profiles.end(), [&](const EmulatorProfile& p) {
        return p.family == family && p.system == system;
    });
    if (it == profiles.end()) {
        throw std::logic_error("No emulator profile for this family on this system");
    }
    return *it;
}

std::span<const EmulatorProfile> allEmulatorProfiles() {
    return profiles;
}

const EmulatorProfile& emulatorProfile(const WispConf& conf) {
    return emulatorProfile(conf.stagingCompat() ? EmulatorFamily::STAGING : EmulatorFamily::CLASSIC);
}

void setEmulatorFamily(WispConf& conf, EmulatorFamily family) {
    conf.setStagingCompat(family == EmulatorFamily::STAGING);
}

} // namespace wisp
