#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace wisp {

class WispConf;

// The DOSBox families Wisp writes for. A family is told apart by its answer to "--version";
// the files Wisp writes, the window it opens and where its memory lies follow from it.
enum class EmulatorFamily { CLASSIC, STAGING };

// The systems Wisp runs on; an emulator may differ between them (its window class, how long
// it takes to answer, where its memory lies).
enum class HostSystem { LINUX, WINDOWS };

// The system this build runs on (chosen by the build: linux/ or win32/).
HostSystem thisSystem();

// How the emulator is told where its window goes.
enum class WindowPositionBy {
    // SDL_VIDEO_WINDOW_POS=x,y in its environment (SDL 1.2 reads it when it opens its window).
    ENVIRONMENT,
    // An option of the [sdl] section of its configuration (`ConfigTerms::windowPosition`).
    CONFIGURATION,
};

// The settings of the configuration Wisp writes, in the terms this emulator reads without a
// warning. Each string is whole lines, each ending in a line break.
struct ConfigTerms {
    // Of [sdl]: the priority while in front and while behind.
    std::string_view priority;
    // The [cpu] section: a fixed speed of 14500 cycles, never throttled.
    std::string_view cpuSection;
    // Of [sdl]: the name of the window's place ("name=x,y"); empty when it has none.
    std::string_view windowPosition;
    // Of [sdl]: the name of the window's size ("name=WxH"), written with its place so that
    // the window is as large as Wisp expects; empty when the size is fixed by the picture.
    std::string_view windowSize;
};

// Where the emulated machine's memory lies in the emulator's process, as the search finds it:
// emulated address 0 at `entryOffset` bytes into an allocation; `regionSize` is the size of
// the private region the allocation is on its own (0: the allocation lies in a larger
// mapping that the system may have merged with its neighbours).
struct MemoryLayout {
    uint64_t entryOffset = 0;
    uint64_t regionSize = 0;
};

// One emulator family on one system: everything Wisp needs to know about it.
struct EmulatorProfile {
    EmulatorFamily family;
    HostSystem system;
    // Its name for the player and the log ("DOSBox Staging").
    std::string_view name;
    // What "--version" prints first: this text and a version number.
    std::string_view versionPrefix;
    // How long it may take to answer "--version".
    std::chrono::milliseconds versionTimeLimit;
    // Whether its key mapper numbers keys by SDL2 scan code (else by SDL 1.2 key number).
    bool mapperUsesScancodes;
    ConfigTerms config;
    WindowPositionBy windowPositionBy;
    // The size of its window's drawable area with the configuration Wisp writes: the game's
    // 320 by 200 picture doubled (Staging corrects the aspect to 4:3).
    int windowWidth;
    int windowHeight;
    // Whether it reads a configuration of the player's own before Wisp's (whatever
    // "Use My DOSBox Settings" says), which may place its window.
    bool readsPrimaryConfiguration;
    // The class (X11: the WM_CLASS name; Windows: the window class) of its window.
    std::string_view windowClass;
    // Where its memory has been seen (a build may differ from another on the same system).
    std::span<const MemoryLayout> memory;

    // The numbers its key mapper uses for every known SDL 1.2 key number.
    std::map<int32_t, int32_t> mapperKeys() const;
};

// The profile of `family` on `system`.
const EmulatorProfile& emulatorProfile(EmulatorFamily family, HostSystem system = thisSystem());
// Every family on every system.
std::span<const EmulatorProfile> allEmulatorProfiles();

// The family the settings name ("Is DOSBox Staging?"), on this system.
const EmulatorProfile& emulatorProfile(const WispConf& conf);
// Names `family` in the settings.
void setEmulatorFamily(WispConf& conf, EmulatorFamily family);

} // namespace wisp
