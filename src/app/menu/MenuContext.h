#pragma once

#include "app/Backdrop.h"
#include "app/BackgroundRecognition.h"
#include "app/GameSession.h"
#include "app/GameSetupFile.h"
#include "app/InputRouter.h"
#include "app/PlayerPrompts.h"
#include "app/menu/MenuLines.h"
#include "gamelink/GameStateTracker.h"
#include "settings/ExtraSettings.h"
#include "settings/WispConf.h"
#include "ui/MenuFonts.h"

namespace wisp {

// The parts of the program the menus work with; the application owns them all.
struct MenuContext {
    WispConf& conf;
    ExtraSettings& extra;
    MenuFonts& fonts;
    GameSetupFile& setupFile;
    GameSession& games;
    GameStateTracker& gameState;
    InputRouter& input;
    PlayerPrompts& prompts;
    Backdrop& backdrop;
    // Asks a newly chosen DOSBox which one it is.
    BackgroundRecognition& recognition;
    // Where this frame's selectable lines are, for the mouse.
    MenuLines& lines;
};

} // namespace wisp
