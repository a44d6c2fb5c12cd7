#include "app/menu/GameMenu.h"

#include "app/WispProject.h"
#include "ui/MenuFonts.h"
#include "ui/WispWindow.h"

#include <array>

namespace wisp {

namespace {

struct Item {
    const char* label;
    int x;
    int y;
};

constexpr std::array<Item, GameMenu::itemCount> items = {{
    {"Two Player Versus", 36, 40},
    {"Training Mode", 36, 66},
    {"Normal Start", 36, 92},
    {"Enhancement", 36, 144},
    {"Pilot 1 Name", 36, 170},
    {"Pilot 2 Name", 360, 170},
    {"Pilot 1 Color", 36, 196},
    {"Pilot 2 Color", 360, 196},
}};

constexpr int enhancementItem = 3;

// The three colours of a player as text, e.g. "FF8000, 00FF00, 0000FF".
std::string colorsLine(const std::vector<std::string>& colors) {
    std::string line;
    for (size_t i = 0; i < colors.size() && i < 3; ++i) {
        if (i > 0) {
            line += ", ";
        }
        line += colors[i];
    }
    return line;
}

} // namespace

void GameMenu::menuInput(MenuInput menuInput, const ButtonMap& /*input*/) {
    switch (menuInput) {
    case MenuInput::SELECT:
        select();
        break;
    case MenuInput::UP:
        up();
        break;
    case MenuInput::DOWN:
        down();
        break;
    default:
        break;
    }
}

void GameMenu::reset() {
    currentState_ = State::MENU;
    selectedIndex_ = 0;
}

void GameMenu::select() {
    WispConf& conf = project.wispConf();
    switch (selectedIndex_) {
    case 0:
        project.startVs();
        currentState_ = State::GAME;
        break;
    case 1:
        project.startTraining();
        currentState_ = State::TRAINING;
        break;
    case 2:
        project.startNormal();
        currentState_ = State::GAME;
        break;
    case 3:
        conf.setEnhancement(conf.enhancement() >= WispConf::maxEnhancement ? 0 : conf.enhancement() + 1);
        currentState_ = State::MENU;
        break;
    case 4:
        project.getP1PilotName();
        currentState_ = State::MENU;
        break;
    case 5:
        project.getP2PilotName();
        currentState_ = State::MENU;
        break;
    case 6:
        project.getP1PilotColor();
        currentState_ = State::MENU;
        break;
    case 7:
        project.getP2PilotColor();
        currentState_ = State::MENU;
        break;
    default:
        // Moved past either end and not drawn since: nothing is highlighted.
        break;
    }
}

std::string GameMenu::helpText(int item) {
    WispConf& conf = project.wispConf();
    switch (item) {
    case 0:
        return "Fight against another player!";
    case 1:
        return "Start two player mode with helpful features enabled.";
    case 2:
        return "Start the game normally, you will be taken to the normal game menu.";
    case 3:
        return "Enable enhancements, some robots benefit more than others!";
    case 4:
        return "Set P1 Pilot Name     Leave Blank For Defaults\n" + conf.p1Name().value_or("");
    case 5:
        return "Set P2 Pilot Name     Leave Blank For Defaults\n" + conf.p2Name().value_or("");
    case 6:
        return "Set P1 Pilot Color    Leave Blank For Defaults\n" + colorsLine(conf.p1Colors());
    case 7:
        return "Set P2 Pilot Color    Leave Blank For Defaults\n" + colorsLine(conf.p2Colors());
    default:
        return "";
    }
}

void GameMenu::render(WispWindow& window, int frame) {
    if (selectedIndex_ < 0) {
        selectedIndex_ = itemCount - 1;
    } else if (selectedIndex_ >= itemCount) {
        selectedIndex_ = 0;
    }

    switch (currentState_) {
    case State::MENU:
        for (int i = 0; i < itemCount; ++i) {
            const Item& item = items[static_cast<size_t>(i)];
            renderText(window, item.label, item.x, item.y, selectedIndex_ == i, frame);
        }
        renderText(window, std::to_string(project.wispConf().enhancement()), 360, 144,
                   selectedIndex_ == enhancementItem, frame);
        window.showText(helpText(selectedIndex_), project.menuFonts().smallFont_gray, hintCoordX, hintCoordY);
        break;
    case State::GAME:
        renderText(window, "One Must Fall 2097", 208, 144, false, frame);
        break;
    case State::TRAINING:
        renderText(window, "F1  Reset left side", 208, 118, false, frame);
        renderText(window, "F2  Reset center", 208, 144, false, frame);
        renderText(window, "F3  Reset right side", 208, 170, false, frame);
        break;
    }
}

} // namespace wisp
