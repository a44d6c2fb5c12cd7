#pragma once

#include "ui/WispWindowSDL.h"

#include <chrono>
#include <memory>
#include <optional>

namespace wisp {

// Creates and initialises the platform's window object; nothing when it cannot be set up.
// Failures of the window system are reported by the window itself (and may throw). The
// window opens as `start` says.
std::unique_ptr<WispWindowSDL> createNativeWindow(const WispWindowSDL::Start& start = {});

// Routes error popups to the desktop's message box. On Linux the box is shown by a program
// of its own and the popup returns at once, so that the loop goes on (and the program can
// quit) while it is on screen.
void installDesktopPopups();

// Waits until the error boxes still on screen are closed, at most `limit`: for a message
// shown just before the program ends, which would otherwise go with it.
void waitForErrorBoxes(std::chrono::milliseconds limit);

// When the arguments start this program as the helper that shows one error box: shows it
// and gives the exit status. Nothing for a normal start.
std::optional<int> runAsErrorBoxHelper(int argc, char** argv);

} // namespace wisp
