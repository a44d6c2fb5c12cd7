#pragma once

#include "gamelink/GameLink.h"

namespace wisp {

// Follows the game's screens from the probes, once per drawn frame while DOSBox runs, and
// calls the screen hooks as screens begin and go on: the selection screen, the versus
// screen, the match. In a network game only the probes run: nothing is written.
class GameStateTracker {
public:
    explicit GameStateTracker(GameLink& link) : link_(link) {}

    // One frame: the probes, and the hooks unless `probesOnly`.
    void update(bool probesOnly);
    // DOSBox has ended: nothing is on screen any more.
    void reset();

    bool harSelect() const { return harSelect_; }
    bool vsScreen() const { return vsScreen_; }
    bool matchStarted() const { return matchStarted_; }
    // What the game showed on the last frame (for the live panel).
    const GameStatus& status() const { return status_; }

private:
    GameLink& link_;
    bool matchStarted_ = false;
    bool vsScreen_ = false;
    bool harSelect_ = false;
    GameStatus status_;
};

} // namespace wisp
