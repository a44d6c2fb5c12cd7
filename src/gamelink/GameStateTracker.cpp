/*
 * Turns the probes' answers into hook calls by comparing them with the flags kept from the frame
 * before: a first sighting calls the started hook, later frames the during hook. With probes only,
 * the flags still follow the screens, so a match first seen that way gets no matchStarted call
 * when hooks resume.
 */
#include "gamelink/GameStateTracker.h"

namespace wisp {

void GameStateTracker::update(bool probesOnly) {
    GameLink& link = link_;
    if (probesOnly) {
        matchStarted_ = link.isMatchStarted();
        vsScreen_ = link.isVsScreen();
        harSelect_ = !vsScreen_ && !matchStarted_ && link.isHarSelect();
        status_ = link.status();
        return;
    }
    if (matchStarted_) {
        if (link.isMatchStarted()) {
            link.duringMatch();
        } else {
            matchStarted_ = false;
        }
    } else if (link.isMatchStarted()) {
        matchStarted_ = true;
        link.matchStarted();
    }

    if (vsScreen_) {
        if (link.isVsScreen()) {
            link.duringVs();
        } else {
            vsScreen_ = false;
        }
    } else if (link.isVsScreen()) {
        link.vsScreenStarted();
        vsScreen_ = true;
    }

    // Uses the flags just updated above, so selection can be probed on the very frame a match
    // ends.
    if (!vsScreen_ && !matchStarted_) {
        harSelect_ = link.isHarSelect();
        link.duringSelect();
    } else {
        harSelect_ = false;
    }
    status_ = link.status();
}

void GameStateTracker::reset() {
    status_ = GameStatus{};
}

} // namespace wisp
