/*
 * Sends presses, pointer moves and drawing either to the tab row or to the sub-menu of the chosen
 * tab. currentState_ decides who gets a press, selectedIndex_ which sub-menu is drawn, and inList_
 * whether the highlight has left the tab row. A start puts the state on GAME, and it stays there
 * only if a game is really running; gameEnd then works out the state again from the sub-menus.
 * Whether the game can be played is remembered between frames, with tick ageing the answer and
 * render asking for it.
 */
#include "app/menu/MainMenu.h"
#include "platform/PathText.h"

#include "app/menu/MenuContext.h"
#include "platform/Log.h"
#include "ui/MenuFonts.h"
#include "ui/WispWindow.h"

#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <utility>

namespace wisp {

namespace {

struct Tab {
    const char* label;
    int x;
};

// The order must match the tab constants below: an index into this table is also the value of
// selectedIndex_ and the row a tab is drawn with for the pointer.
constexpr std::array<Tab, 5> tabs = {{
    {"Play", 14 * WispMenu::scale},
    {"Controls", 62 * WispMenu::scale},
    {"Replay", 140 * WispMenu::scale},
    {"Pilots", 200 * WispMenu::scale},
    {"Settings", 252 * WispMenu::scale},
}};
constexpr int tabY = 140 * WispMenu::scale;

constexpr int playTab = 0;
constexpr int controlsTab = 1;
constexpr int replayTab = 2;
constexpr int pilotsTab = 3;
constexpr int settingsTab = 4;
constexpr int lastTab = static_cast<int>(tabs.size()) - 1;

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

std::string describeBinding(const InputBinding& input) {
    return "InputBinding(type=" + std::string(controlTypeName(input.type)) +
           ", controlId=" + std::to_string(input.controlId) + ", sdlKey=" + std::to_string(input.sdlKey) +
           ", name=" + input.name.value_or("null") + ", axisId=" + std::to_string(input.axisId) +
           ", direction=" + std::to_string(input.direction) + ")";
}

MainMenu::MainMenu(MenuContext& parts)
    : WispMenu(parts), keyConfigMenu_(parts), gameMenu_(parts), configMenu_(parts), replayMenu_(parts),
      pilotsMenu_(parts) {}

MainMenu::~MainMenu() = default;

// A true result from validateDosbox counts as a problem, and the game folder is then not looked
// at. Otherwise only two missing files make the game unplayable; anything else validateOmfSetup
// lists does not block a start. The paths are stored with the answer so that playableForDrawing
// notices when either changes.
bool MainMenu::canPlay() {
    WispConf& conf = parts.conf;
    checkedDosboxPath_ = conf.dosboxPath();
    checkedOmfPath_ = conf.omfPath();
    framesSinceCheck_ = 0;
    if (conf.validateDosbox()) {
        playable_ = false;
    } else {
        std::vector<std::string> missing = conf.validateOmfSetup();
        playable_ = !contains(missing, "FILE0001.EXE") && !contains(missing, "SOUNDCRD.INF");
    }
    return *playable_;
}

bool MainMenu::playableForDrawing() {
    const WispConf& conf = parts.conf;
    if (!playable_ || conf.dosboxPath() != checkedDosboxPath_ || conf.omfPath() != checkedOmfPath_) {
        return canPlay();
    }
    // Both ways of checking end in canPlay, which sets the frame count back to 0, so the folder is
    // listed once per period and not on each frame after it.
    if (framesSinceCheck_ >= playableRecheckFrames) {
        // Files may have come or gone behind the program's back: the list of problems
        // follows, so that a red "Play" never stands without its reason.
        recheck();
    }
    return *playable_;
}

void MainMenu::handleInput(const InputBinding& input) {
    if constexpr (debug) {
        writeLog(describeBinding(input));
    }
    idleCounter_ = 0;
    // The question is cleared before the answer is looked at, and the answering press goes no
    // further: a Left that declines to quit does not also move to another tab.
    if (std::exchange(quitAsked_, false)) {
        if (currentState_ == State::MENU && toMenuInput(input) == MenuInput::SELECT && quit_) {
            writeLog("Quit chosen in the menu");
            quit_();
        }
        return;
    }
    switch (currentState_) {
    case State::MENU:
        // While the on-screen keyboard is open it gets the press first, or typing a name would
        // move along the tabs.
        if (gameMenu_.pilotKeyboard().isOpen()) {
            gameMenu_.pilotKeyboard().handleInput(input);
            break;
        }
        // A pad cannot type in the desktop's box: the name is typed on the screen instead.
        if (selectedIndex_ == playTab && input.type != ControlType::KEY &&
            toMenuInput(input) == MenuInput::SELECT && gameMenu_.openPilotKeyboard()) {
            break;
        }
        WispMenu::handleInput(input);
        break;
    case State::KEYCONFIG1:
        keyConfigMenu_.handleInput(input);
        // The sub-menu does not report that it is finished; its state is read after each press,
        // and once it is back at MENU the tab row takes over again.
        if (keyConfigMenu_.currentState() == KeyConfigMenu::KeyConfigState::MENU) {
            currentState_ = State::MENU;
            inList_ = false;
        }
        break;
    case State::WISP_CONFIG:
        configMenu_.handleInput(input);
        if (configMenu_.currentState() == ConfigMenu::State::MENU) {
            currentState_ = State::MENU;
            inList_ = false;
            // The game folder may have changed.
            if (canPlay()) {
                replayMenu_.loadReplays(pathFromUtf8(parts.conf.omfPath()));
            }
        }
        break;
    case State::PILOTS:
        pilotsMenu_.handleInput(input);
        if (!pilotsMenu_.open()) {
            currentState_ = State::MENU;
            inList_ = false;
        }
        break;
    // Presses during a game do nothing here beyond restarting the idle count above.
    case State::GAME:
    case State::REPLAY:
        break;
    }
}

// Works in two steps: the first call leaves the list, the next one asks about quitting. Without a
// quit action the question is not raised, since Select would have nothing to run.
void MainMenu::cancel() {
    if (std::exchange(inList_, false)) {
        return;
    }
    quitAsked_ = quit_ != nullptr;
}

// Refused while a sub-menu or the on-screen keyboard holds the input, so that the pointer cannot
// change the tab underneath it. The quit question is withdrawn even when the row is refused.
bool MainMenu::pointAt(int row) {
    quitAsked_ = false;
    if (currentState_ != State::MENU || gameMenu_.pilotKeyboard().isOpen() || row < 0 ||
        row >= static_cast<int>(tabs.size())) {
        return false;
    }
    idleCounter_ = 0;
    selectedIndex_ = row;
    inList_ = false;
    return true;
}

bool MainMenu::pointAtLine(WispMenu& menu, int row) {
    if (&menu == this) {
        return pointAt(row);
    }
    // The sub-menu judges whether the line is one of its own, and this menu's state changes only
    // after it accepts. The call must come last in the condition because it may move the
    // sub-menu's selection.
    WispMenu* shown = tabMenu();
    if (currentState_ == State::GAME || currentState_ == State::REPLAY || shown == nullptr ||
        !shown->pointAtLine(menu, row)) {
        return false;
    }
    quitAsked_ = false;
    idleCounter_ = 0;
    inList_ = true;
    return true;
}

bool MainMenu::clickInGame(WispMenu& menu, int row) {
    // A replay chosen on its tab also runs in the GAME state, but with another tab selected, so
    // its clicks are not passed to the game menu.
    return currentState_ == State::GAME && selectedIndex_ == playTab && gameMenu_.clickInGame(menu, row);
}

bool MainMenu::shows(const WispMenu& menu) const {
    const WispMenu* shown = tabMenu();
    return &menu == this || (shown != nullptr && shown->shows(menu));
}

bool MainMenu::waitsForAnyInput() const {
    return currentState_ == State::KEYCONFIG1 && keyConfigMenu_.waitsForAnyInput();
}

void MainMenu::left() {
    // Goes round at the ends: from tab 0 the step gives -1, which becomes lastTab, 4.
    selectedIndex_ = selectedIndex_ - 1 < 0 ? lastTab : selectedIndex_ - 1;
    inList_ = false;
}

void MainMenu::right() {
    selectedIndex_ = selectedIndex_ + 1 > lastTab ? 0 : selectedIndex_ + 1;
    inList_ = false;
}

void MainMenu::up() {
    if (WispMenu* menu = tabMenu()) {
        menu->up();
        inList_ = true;
    }
}

void MainMenu::down() {
    if (WispMenu* menu = tabMenu()) {
        menu->down();
        inList_ = true;
    }
}

WispMenu* MainMenu::tabMenu() {
    // The const_cast is sound because this overload runs only on a non-const MainMenu, whose
    // sub-menus are plain members.
    return const_cast<WispMenu*>(std::as_const(*this).tabMenu());
}

const WispMenu* MainMenu::tabMenu() const {
    switch (selectedIndex_) {
    case playTab:
        return &gameMenu_;
    case controlsTab:
        return &keyConfigMenu_;
    case replayTab:
        return &replayMenu_;
    case pilotsTab:
        return &pilotsMenu_;
    case settingsTab:
        return &configMenu_;
    default:
        return nullptr;
    }
}

void MainMenu::select() {
    switch (selectedIndex_) {
    case playTab:
        // Checks afresh instead of using the remembered answer, which may be up to
        // playableRecheckFrames frames old.
        if (canPlay()) {
            startFromMenu([this] { gameMenu_.select(); });
        } else {
            refuseStart();
        }
        break;
    case controlsTab:
        // The state changes only when the sub-menu agrees to take over; otherwise the tab row
        // keeps the input.
        if (keyConfigMenu_.startConfig()) {
            currentState_ = State::KEYCONFIG1;
            inList_ = true;
        }
        break;
    case replayTab:
        if (canPlay()) {
            startFromMenu([this] { replayMenu_.select(); });
        } else {
            refuseStart();
        }
        break;
    case pilotsTab:
        pilotsMenu_.select();
        if (pilotsMenu_.open()) {
            currentState_ = State::PILOTS;
            inList_ = true;
        }
        break;
    case settingsTab:
        if (configMenu_.startConfig()) {
            currentState_ = State::WISP_CONFIG;
            inList_ = true;
        }
        break;
    default:
        break;
    }
}

void MainMenu::refuseStart() {
    // The list at the bottom may be older than what made the game unplayable: bring it up
    // to date so that it names the reason.
    WispConf& conf = parts.conf;
    conf.checkErrors();
    std::string reasons;
    for (const std::string& error : conf.errors()) {
        reasons += (reasons.empty() ? "" : "; ") + error;
    }
    writeLog("Start refused: " + (reasons.empty() ? std::string("the game cannot be played") : reasons));
}

void MainMenu::recheck() {
    canPlay();
    parts.conf.checkErrors();
}

// Choosing the tab first makes render draw the game menu while the game runs. canPlay is not asked
// here, so `start` runs whatever the last check said.
void MainMenu::startOnPlayTab(const std::function<void()>& start) {
    selectedIndex_ = playTab;
    startFromMenu(start);
}

void MainMenu::startFromMenu(const std::function<void()>& start) {
    currentState_ = State::GAME;
    try {
        start();
    } catch (...) {
        // The main loop reports the error; the menu must not wait for a game that never ran.
        currentState_ = restingState();
        throw;
    }
    // A start may return normally without having launched anything. Staying in GAME would then
    // drop all presses, with no game whose end could bring the menu back.
    if (!parts.games.running()) {
        currentState_ = restingState();
    }
}

// Asks the sub-menus themselves instead of remembering a state, so a game started while the
// settings were open leads back to the settings.
MainMenu::State MainMenu::restingState() const {
    if (keyConfigMenu_.currentState() != KeyConfigMenu::KeyConfigState::MENU) {
        return State::KEYCONFIG1;
    }
    if (configMenu_.currentState() != ConfigMenu::State::MENU) {
        return State::WISP_CONFIG;
    }
    if (pilotsMenu_.open()) {
        return State::PILOTS;
    }
    return State::MENU;
}

// Both counters stop at the largest int, because overflowing a signed int is undefined. Attract
// mode needs more than idleLimit, so after a reset to 0 it is first tried on tick 5401. The cheap
// tests stand first in the condition: playableForDrawing may list the game folder and is reached
// only after the idle time.
void MainMenu::tick() {
    if (idleCounter_ < std::numeric_limits<int>::max()) {
        ++idleCounter_;
    }
    if (framesSinceCheck_ < std::numeric_limits<int>::max()) {
        ++framesSinceCheck_;
    }
    // Attract mode never starts a second game (the game's setup may run from the settings)
    // and never tries what cannot be played.
    if (parts.conf.attract() && currentState_ != State::GAME && !parts.games.running() &&
        idleCounter_ > idleLimit && playableForDrawing() && replayMenu_.hasPlayableReplay()) {
        startAttract();
    }
}

void MainMenu::render(WispWindow& window, int frame) {
    // Asked once per frame, so the red "Play" and the hint below agree within one picture.
    const bool playable = playableForDrawing();

    if (currentState_ != State::GAME) {
        for (size_t i = 0; i < tabs.size(); ++i) {
            const bool red = i == playTab && !playable;
            renderText(window, tabs[i].label, tabs[i].x, tabY, static_cast<int>(i) == selectedIndex_, frame,
                       red, static_cast<int>(i));
        }
    }

    // The question takes the place of the sub-menu, whose lines are then not drawn; the tabs above
    // are already in the picture.
    if (quitAsked_) {
        showHint(window,
                 "Quit Wisp?  Select (Enter, or the pad's first button) quits.\nAny other input stays.",
                 parts.fonts.smallFontYellow);
        return;
    }
    switch (selectedIndex_) {
    case playTab:
    case replayTab:
        if (!playable) {
            showHint(window, "Check settings!", parts.fonts.smallFontRed);
        } else if (selectedIndex_ == playTab) {
            gameMenu_.render(window, frame);
        } else {
            replayMenu_.render(window, frame);
        }
        break;
    case controlsTab:
        keyConfigMenu_.render(window, frame);
        break;
    case pilotsTab:
        pilotsMenu_.render(window, frame);
        break;
    case settingsTab:
        configMenu_.render(window, frame);
        break;
    default:
        break;
    }
}

void MainMenu::startAttract() {
    // Goes back to this exact state if nothing starts. Unlike startFromMenu, errors end here in a
    // popup and are not passed on.
    const State before = currentState_;
    currentState_ = State::GAME;
    try {
        replayMenu_.randomReplay();
    } catch (const std::exception& e) {
        // The frame's pass is not guarded by the main loop: report here, like errors from input.
        std::string message = e.what();
        showErrorPopup("Runtime Error", message.empty() ? "Unknown Error" : message);
    } catch (...) {
        showErrorPopup("Runtime Error", "Unknown Error");
    }
    if (!parts.games.running()) {
        currentState_ = before;
        // Try again only after another idle period, not on every frame.
        idleCounter_ = 0;
    }
}

// selectedIndex_ and inList_ are left alone, which keeps the highlight where the game was started.
// Emptying playable_ forces a new check at the next frame drawn.
void MainMenu::gameEnd() {
    playable_.reset(); // the game or its setup may have changed the game folder
    idleCounter_ = 0;
    currentState_ = restingState();
    gameMenu_.gameEnd();
}

void MainMenu::reset() {
    idleCounter_ = 0;
    currentState_ = State::MENU;
    selectedIndex_ = 0;
    inList_ = false;
    keyConfigMenu_.reset();
    gameMenu_.reset();
    replayMenu_.reset();
    pilotsMenu_.reset();
}

} // namespace wisp
