#pragma once

// An X client of the test's own that sees every key event on the display: XInput2 raw
// events on the root window (whatever window has the focus) and, optionally, the core
// events of a small focused window (what a program like DOSBox receives).

#include "fakes/TestSupport.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace wisp::test {

struct XKeyEvent {
    unsigned keycode;
    bool up;
    bool operator==(const XKeyEvent&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const XKeyEvent& e) {
    return out << (e.up ? "release " : "press ") << e.keycode;
}

class XKeyListener {
public:
    XKeyListener() {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) {
            return;
        }
        int event = 0;
        int error = 0;
        XQueryExtension(display_, "XInputExtension", &opcode_, &event, &error);
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
        XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
        XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
        XSync(display_, False);
    }
    ~XKeyListener() {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    XKeyListener(const XKeyListener&) = delete;
    XKeyListener& operator=(const XKeyListener&) = delete;

    Display* display() const { return display_; }

    // A small window that gets the input focus; its core key events are collected too.
    void focusOwnWindow() {
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 50, 50, 0, 0, 0);
        XSelectInput(display_, window_, KeyPressMask | KeyReleaseMask);
        XMapRaised(display_, window_);
        XSync(display_, False);
        for (int i = 0; i < 50; ++i) {
            XWindowAttributes attributes;
            XGetWindowAttributes(display_, window_, &attributes);
            if (attributes.map_state == IsViewable) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
        XSync(display_, False);
    }

    // Collects events for `duration`.
    void collect(std::chrono::milliseconds duration) {
        auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == KeyPress || event.type == KeyRelease) {
                    window.push_back({event.xkey.keycode, event.type == KeyRelease});
                } else if (event.type == GenericEvent && event.xcookie.extension == opcode_ &&
                           XGetEventData(display_, &event.xcookie)) {
                    auto* data = static_cast<XIRawEvent*>(event.xcookie.data);
                    raw.push_back(
                        {static_cast<unsigned>(data->detail), event.xcookie.evtype == XI_RawKeyRelease});
                    XFreeEventData(display_, &event.xcookie);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Whether the key is down once the server has caught up: another client's last requests
    // (a process that just ended) may still be queued, so a key that should go up is given
    // up to two seconds.
    bool keyStaysDown(unsigned keycode) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (keyDown(keycode) && std::chrono::steady_clock::now() < end) {
            collect(std::chrono::milliseconds(20));
        }
        return keyDown(keycode);
    }

    bool keyDown(unsigned keycode) {
        char keys[32];
        XQueryKeymap(display_, keys);
        return (keys[keycode / 8] >> (keycode % 8)) & 1;
    }

    std::vector<XKeyEvent> raw;
    std::vector<XKeyEvent> window;

private:
    Display* display_ = nullptr;
    int opcode_ = 0;
    Window window_ = 0;
};

inline bool haveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

} // namespace wisp::test
