#pragma once

#include "ui/WispWindowSDL.h"

#include <memory>

namespace wisp {

// Creates and initialises the platform's window object; nothing when it cannot be set up.
// Failures of the window system are reported by the window itself (and may throw).
std::unique_ptr<WispWindowSDL> getNativeWindow();

// Routes error popups to the desktop's message box.
void installDesktopPopups();

} // namespace wisp
