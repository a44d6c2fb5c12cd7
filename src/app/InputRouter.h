#pragma once

#include "app/FramePacer.h"
#include "app/GameSession.h"
#include "app/InputDisplay.h"
#include "gamelink/GameLink.h"
#include "session/DosBoxSession.h"
#include "settings/WispConf.h"
#include "ui/WispWindow.h"

#include <cstdint>
#include <functional>

namespace wisp {

class WispMenu;

// The one place input is routed: every input — a key or pad in the window, a key anywhere
// on the desktop, an input of the dummy's playback — becomes a menu command, a player's key
// for DOSBox, a training action, the secret selection, or nothing; and the game inputs are
// noted for the input display.
class InputRouter {
public:
    InputRouter(WispConf& conf, GameLink& link, GameSession& games, FramePacer& pacer)
        : conf_(conf), link_(link), games_(games), pacer_(pacer) {}

    // Where input goes once the program has started.
    void attach(WispWindow& window, DosBoxSession& session, WispMenu& menus);
    // What starts DOSBox for a joined game once the player chose to start it from the join
    // check's panel (which takes the menu input while it is shown).
    void setJoinCleared(std::function<void(const NetworkEndpoint&)> joinCleared) {
        joinCleared_ = std::move(joinCleared);
    }

    // A binding pressed or released in the window: to the menus while no game runs (presses
    // only), else to the game; a pad's also takes the route of routeGameInput. While DOSBox
    // is not responding, Enter (or what stands for it) ends DOSBox instead.
    void handleInput(const InputBinding& input, bool release);
    // A key pressed or released anywhere on the desktop while DOSBox runs; a press takes the
    // route of routeGameInput.
    void desktopKeyPressed(int32_t sdlKey);
    void desktopKeyReleased(int32_t sdlKey);
    // An input of the dummy's playback, due now.
    void dummyInput(const RecordedInput& recorded);

    // Controllers on or off; off lets go of every key held for them.
    void setControllersEnabled(bool enabled);
    void controllerRemoved(int32_t instanceId);

    // Whether the last press in the menus came from a pad (a key or the mouse clears it).
    bool padInUse() const { return padInUse_; }

    // Both players' last game inputs, for the live panel in training.
    const InputDisplay& display() const { return display_; }
    void clearDisplay() { display_.clear(); }
    // Whether the running DOSBox is not responding (the panel then offers to end it).
    bool dosBoxNotResponding() const { return games_.running() && link_.notResponding(); }

    // The training action bound to `input`: the first in trainingActions; a key matches by
    // its number alone.
    std::optional<TrainingAction> trainingActionOf(const InputBinding& input) const;

private:
    // The one route of a player's pad input and of a key typed anywhere while DOSBox runs:
    // a press of a player's "down" may pick the hidden robot (never in a network game), then
    // `toGame` sends or notes the input, then a press bound to a training action asks for it
    // in training mode.
    template <class ToGame> void routeGameInput(const InputBinding& input, bool release, ToGame toGame);
    // Sends a window input to the game: as the dummy's while it records, noted in its recording.
    void sendToGame(const InputBinding& input, bool release);
    // Notes a game input for the input display: the player whose binding it is (player 1's
    // going to the dummy counts as player 2's while `toDummy`).
    void noteInput(const InputBinding& input, bool up, bool toDummy);
    // A key (SDL 1.2 number) seen by the desktop key watch.
    void noteKey(int32_t sdlKey, bool up);

    WispConf& conf_;
    GameLink& link_;
    GameSession& games_;
    FramePacer& pacer_;
    WispWindow* window_ = nullptr;
    DosBoxSession* session_ = nullptr;
    WispMenu* menus_ = nullptr;
    std::function<void(const NetworkEndpoint&)> joinCleared_;
    InputDisplay display_;
    bool padInUse_ = false;
};

} // namespace wisp
