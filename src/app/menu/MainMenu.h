#pragma once

#include "app/menu/ConfigMenu.h"
#include "app/menu/GameMenu.h"
#include "app/menu/KeyConfigMenu.h"
#include "app/menu/PilotsMenu.h"
#include "app/menu/ReplayMenu.h"
#include "app/menu/WispMenu.h"
#include "settings/InputBinding.h"

#include <functional>
#include <optional>
#include <string>

namespace wisp {

struct MenuContext;
class WispWindow;

// The one screen of the program: a row of five tabs (Play, Controls, Replay, Pilots, Settings) and
// the chosen tab's sub-menu above it. Starts a random replay when nobody has touched the
// controls for 90 seconds and attract mode is on.
class MainMenu : public WispMenu {
public:
    enum class State { MENU, KEYCONFIG1, GAME, REPLAY, WISP_CONFIG, PILOTS };

    // Frames without input before attract mode starts: 90 seconds at 60 frames a second.
    static constexpr int idleLimit = 5400;

    explicit MainMenu(MenuContext& parts);
    ~MainMenu() override;

    // Every press while no game runs.
    void handleInput(const InputBinding& input) override;
    // Left and right move along the tabs; up and down through the chosen tab's list.
    void left() override;
    void right() override;
    void up() override;
    void down() override;
    // Once per drawn frame: the tabs, the chosen sub-menu, then attract mode.
    void render(WispWindow& window, int frame) override;
    void reset() override;
    // In a tab's list: back to the tab row. On the tab row: asks whether to quit the
    // program; Select then quits, any other input stays. So a player with only a pad can leave.
    void cancel() override;
    void setQuitAction(std::function<void()> quit) { quit_ = std::move(quit); }
    bool quitAsked() const { return quitAsked_; }
    // A tab, while the tab row takes input: the tab is shown, the tab row takes the input.
    bool pointAt(int row) override;
    // A tab, or a line of the list shown now (which then takes the input). A line drawn by a
    // list no longer shown (another tab chosen since the frame was drawn) takes nothing.
    bool pointAtLine(WispMenu& menu, int row) override;
    bool shows(const WispMenu& menu) const override;
    bool clickInGame(WispMenu& menu, int row) override;
    // A click on a tab shows the tab and runs nothing.
    bool clickRuns() const override { return false; }
    // The input is in the chosen tab's list (moved there with up or down, or the pointer),
    // not on the tab row.
    bool inList() const { return inList_; }
    bool waitsForAnyInput() const override;
    // DOSBox has ended: back to the screen the game was started from, on the line that
    // started the game.
    void gameEnd();

    // Frames between two checks of the game folder while nothing else asks for one (30 s).
    static constexpr int playableRecheckFrames = 1800;

    // DOSBox and the game's own files are where the settings say. Checks now (the game
    // folder is listed) and remembers the answer for drawing.
    bool canPlay();
    // Checks the game and the settings again now (the list of problems included): what
    // the periodic check does, also run when the window gains the focus.
    void recheck();

    // Runs `start` as a start chosen on the Play tab (a start asked for on the command line):
    // the Play tab is chosen and the menu waits for the game when DOSBox started.
    void startOnPlayTab(const std::function<void()>& start);

    State currentState() const { return currentState_; }
    int selectedIndex() const { return selectedIndex_; }
    int idleCounter() const { return idleCounter_; }

    KeyConfigMenu& keyConfigMenu() { return keyConfigMenu_; }
    GameMenu& gameMenu() { return gameMenu_; }
    ConfigMenu& configMenu() { return configMenu_; }
    ReplayMenu& replayMenu() { return replayMenu_; }
    PilotsMenu& pilotsMenu() { return pilotsMenu_; }

private:
    void select() override;
    // The sub-menu of the chosen tab.
    WispMenu* tabMenu();
    const WispMenu* tabMenu() const;
    // Runs a start from the tab row. When it starts nothing (a setting changed, nothing to
    // play, or it failed), the menu takes input again at once; a failure is passed on.
    void startFromMenu(const std::function<void()>& start);
    void startAttract();
    // Select on Play or Replay when the game cannot be played: the checks run again, so that
    // the list at the bottom says why, and the refusal is logged with its reasons.
    void refuseStart();
    // Where the menu stands when no game runs: with the sub-menu that has taken over input,
    // else on the tab row.
    State restingState() const;
    // canPlay's answer for drawing: checked again when a path changes, after a game, and
    // every playableRecheckFrames frames; a game folder of many files (or a slow network
    // folder) is then not listed on every frame.
    bool playableForDrawing();

    State currentState_ = State::MENU;
    KeyConfigMenu keyConfigMenu_;
    GameMenu gameMenu_;
    ConfigMenu configMenu_;
    ReplayMenu replayMenu_;
    PilotsMenu pilotsMenu_;
    int selectedIndex_ = 0;
    int idleCounter_ = 0;
    std::optional<bool> playable_;
    std::string checkedDosboxPath_;
    std::string checkedOmfPath_;
    int framesSinceCheck_ = 0;
    bool quitAsked_ = false;
    bool inList_ = false;
    std::function<void()> quit_;
};

// A binding as text for the log, e.g.
// InputBinding(type=KEY, controlId=-1, sdlKey=273, name=Up, axisId=-1, direction=0).
std::string describeBinding(const InputBinding& input);

} // namespace wisp
