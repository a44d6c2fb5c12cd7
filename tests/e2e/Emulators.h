#pragma once

// The real emulators the end-to-end tests run, as one table: Debian's classic DOSBox 0.74 and
// DOSBox Staging 0.82.2 built from source by scripts/build-staging.sh. A test suite written
// with TEST_P and instantiated over emulators() runs once against each; its test names end in
// "/classic" or "/staging" (scripts/test.sh picks them out by that).

#include <gtest/gtest.h>

#include "dosbox/EmulatorProfile.h"
#include "fakes/TestSupport.h"
#include "settings/WispConf.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace wisp::e2e {

struct Emulator {
    std::string name;
    std::string path;
    bool staging = false;
};

inline void PrintTo(const Emulator& emulator, std::ostream* out) {
    *out << emulator.name << " " << emulator.path;
}

// Where scripts/build-staging.sh leaves Staging: WISP_DOSBOX_STAGING when set (the test
// script sets it to what the build printed), else the build's default cache folder.
inline std::string stagingPath() {
    if (const char* set = std::getenv("WISP_DOSBOX_STAGING"); set != nullptr && *set != '\0') {
        return set;
    }
    namespace fs = std::filesystem;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    fs::path base =
        cache != nullptr && *cache != '\0' ? fs::path(cache) : fs::path(home ? home : "/") / ".cache";
    return (base / "wisp-staging" / "dosbox-staging" / "dosbox").string();
}

inline std::vector<Emulator> emulators() {
    return {{"classic", "/usr/bin/dosbox", false}, {"staging", stagingPath(), true}};
}

inline std::string emulatorName(const ::testing::TestParamInfo<Emulator>& info) {
    return info.param.name;
}

// Settings for running `emulator` as a player who told the program which one it is.
inline void useEmulator(WispConf& conf, const Emulator& emulator) {
    conf.setDosboxPath(emulator.path);
    setEmulatorFamily(conf, emulator.staging ? EmulatorFamily::STAGING : EmulatorFamily::CLASSIC);
}

// Staging reads (and on its first start writes) a primary configuration of the player's in
// $XDG_CONFIG_HOME/dosbox; the tests give it a fresh folder of their own, so that nothing of
// the machine's user reaches the test or is left behind.
inline void giveStagingItsOwnConfigFolder(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
}

// In a SetUp: the emulator must be there (a failure under CI=true, else a skip).
#define WISP_REQUIRE_EMULATOR(emulator)                                                                      \
    do {                                                                                                     \
        if (!std::filesystem::exists((emulator).path)) {                                                     \
            if ((emulator).staging) {                                                                        \
                WISP_SKIP_UNLESS_CI("DOSBox Staging is not built (scripts/build-staging.sh builds it)");     \
            } else {                                                                                         \
                WISP_SKIP_UNLESS_CI("DOSBox is not installed");                                              \
            }                                                                                                \
        }                                                                                                    \
    } while (false)

// Whether `window` is an emulator's: its class (name or class of WM_CLASS) is one an emulator
// profile gives for this system. (SDL 1.2 also names classic DOSBox's window "DOSBox 0.74, ...";
// Staging's SDL2 name is UTF-8 text that XFetchName does not return.)
inline bool isEmulatorWindow(Display* display, Window window) {
    bool match = false;
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) != 0) {
        for (const EmulatorProfile& profile : allEmulatorProfiles()) {
            if (profile.system == thisSystem() &&
                ((hint.res_name != nullptr && profile.windowClass == hint.res_name) ||
                 (hint.res_class != nullptr && profile.windowClass == hint.res_class))) {
                match = true;
            }
        }
        if (hint.res_name != nullptr) {
            XFree(hint.res_name);
        }
        if (hint.res_class != nullptr) {
            XFree(hint.res_class);
        }
    }
    return match;
}

// The first viewable emulator window at or below `window`.
inline Window findEmulatorWindow(Display* display, Window window) {
    XWindowAttributes attributes;
    if (isEmulatorWindow(display, window) && XGetWindowAttributes(display, window, &attributes) != 0 &&
        attributes.map_state == IsViewable) {
        return window;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count && found == 0; ++i) {
            found = findEmulatorWindow(display, children[i]);
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
    return found;
}

} // namespace wisp::e2e
