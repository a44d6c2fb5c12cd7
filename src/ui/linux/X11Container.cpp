#include "ui/linux/X11Container.h"

#include "platform/Log.h"
#include "platform/linux/OpenDeviceFiles.h"
#include "platform/linux/ZenityDialogs.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <poll.h>
#include <stdexcept>
#include <string_view>

namespace wisp {

X11Container::X11Container(std::unique_ptr<Dialogs> dialogs)
    : WispWindowSDL(dialogs ? std::move(dialogs) : std::make_unique<ZenityDialogs>()) {}

X11Container::~X11Container() {
    destroy();
}

bool X11Container::init() {
    setUpLogging();
    bool ok = WispWindowSDL::init();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (sdlWindow() != nullptr && SDL_GetWindowWMInfo(sdlWindow(), &info) == SDL_TRUE &&
        info.subsystem == SDL_SYSWM_X11) {
        sdlDisplay_ = info.info.x11.display;
        sdlFd_ = ConnectionNumber(sdlDisplay_);
    }
    return ok;
}

int X11Container::desktopScaleOf(const char* gdkScale, const char* resources) {
    if (gdkScale != nullptr && *gdkScale != '\0') {
        char* end = nullptr;
        long scale = std::strtol(gdkScale, &end, 10);
        if (*end == '\0' && scale >= 1 && scale <= 16) {
            return static_cast<int>(scale);
        }
    }
    if (resources == nullptr) {
        return 0;
    }
    std::string_view text(resources);
    constexpr std::string_view key = "Xft.dpi:";
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        std::string_view line =
            text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (line.starts_with(key)) {
            std::string value(line.substr(key.size()));
            return scaleOfDpi(std::strtof(value.c_str(), nullptr));
        }
        if (end == std::string_view::npos) {
            break;
        }
        at = end + 1;
    }
    return 0;
}

int X11Container::desktopScaleHint() const {
    Display* display = XOpenDisplay(nullptr);
    const char* resources = display != nullptr ? XResourceManagerString(display) : nullptr;
    int scale = desktopScaleOf(std::getenv("GDK_SCALE"), resources);
    if (display != nullptr) {
        XCloseDisplay(display);
    }
    return scale;
}

void X11Container::destroy() {
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    setWakeSource(nullptr);
    sdlFd_ = -1;
    sdlDisplay_ = nullptr;
    closeWindow();
    tearDownLogging();
}

void X11Container::waitForEvents(int timeoutMillis) {
    if (timeoutMillis <= 0) {
        return;
    }
    WakeSource* wake = wakeSource();
    int watchFd = wake != nullptr ? wake->fileDescriptor() : -1;
    if (watchFd < 0 || sdlDisplay_ == nullptr) {
        WispWindowSDL::waitForEvents(timeoutMillis);
        return;
    }
    // SDL cannot wait on a descriptor of ours, so wait here on both X connections and on the
    // open pads' device files. SDL reads pads only when pumped; a pad without a device file
    // (a virtual one) is read every millisecond instead, as SDL's own wait does.
    auto deadline = WaitClock::now() + std::chrono::milliseconds(timeoutMillis);
    // The pass before has pumped: only what Xlib has queued since (no system call to ask)
    // needs another pump before sleeping.
    bool windowNews = XEventsQueued(sdlDisplay_, QueuedAlready) > 0;
    size_t pads = openDeviceCount();
    if (pads != padFilesFor_) {
        padFiles_ = pads == 0 ? std::vector<int>{} : openDeviceFiles(padDevicePrefixes());
        padFilesFor_ = pads;
    }
    bool everyMillisecond = pads > padFiles_.size();
    std::vector<pollfd> fds = {{sdlFd_, POLLIN, 0}, {watchFd, POLLIN, 0}};
    for (int fd : padFiles_) {
        fds.push_back({fd, POLLIN, 0});
    }
    bool padNews = false;
    for (;;) {
        // The whole pump only when SDL's X connection has news; otherwise only the pads are
        // read, when they may have something.
        if (windowNews) {
            SDL_PumpEvents();
        } else if (padNews || everyMillisecond) {
            SDL_JoystickUpdate();
        }
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 || wake->pending()) {
            return;
        }
        int left = millisUntil(deadline);
        if (left <= 0) {
            return;
        }
        int slice = everyMillisecond ? 1 : left;
        int ready = ::poll(fds.data(), fds.size(), slice);
        if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
            return;
        }
        windowNews = ready > 0 && (fds[0].revents & POLLIN) != 0;
        padNews = false;
        for (size_t i = 2; ready > 0 && i < fds.size(); ++i) {
            if ((fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
                // A pad went away or its file was closed: SDL's pump notices, and the files
                // are looked up again on the next wait.
                padFilesFor_ = SIZE_MAX;
                return;
            }
            padNews = padNews || (fds[i].revents & POLLIN) != 0;
        }
    }
}

} // namespace wisp
