#pragma once

#include <X11/Xlib.h>
#include <string>

namespace wisp {

// Opens a connection of the program's own to the X display named by DISPLAY. On failure
// returns null and sets `problem` to why, in words for the player: no display at all, a
// Wayland session without XWayland, or a display that does not answer.
Display* openOwnDisplay(std::string& problem);

// XOpenDisplay, tried again a few times, 20 ms apart, when the server refuses: an X server
// can reset a connection made right after another client's closed (measured with Xvfb: one
// to several in a hundred back-to-back connections).
Display* openDisplayRetrying(const char* name);

} // namespace wisp
