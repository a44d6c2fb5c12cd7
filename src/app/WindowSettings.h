#pragma once

#include "settings/ExtraSettings.h"
#include "ui/WispWindowSDL.h"

namespace wisp {

// How the window opens, from the extra settings.
WispWindowSDL::Start windowStartFrom(const ExtraSettings& extra);

// Keeps the window's size and place for the next start.
void keepWindowPlacement(ExtraSettings& extra, const WindowPlacement& placement);

} // namespace wisp
