#include "app/InputRouter.h"

#include "app/menu/WispMenu.h"

#include <optional>
#include <string_view>

namespace wisp {

namespace {

// A player's binding: whose (0 or 1) and for which action.
struct Owner {
    int player = 0;
    std::string_view action;
};

// The first of the players' bindings (player 1's first, in action order) that `matches`.
template <class Matches> std::optional<Owner> findPlayerBinding(WispConf& conf, Matches matches) {
    for (int player = 0; player < 2; ++player) {
        ControlMapping mapping = player == 0 ? conf.p1Config() : conf.p2Config();
        for (std::string_view action : ControlMapping::keys) {
            if (mapping.map().contains(action) && matches(action, mapping.get(action))) {
                return Owner{player, action};
            }
        }
    }
    return std::nullopt;
}

bool isKey(const ButtonMap& binding, int32_t sdlKey) {
    return binding.type == ControlType::KEY && binding.scancode == sdlKey;
}

} // namespace

void InputRouter::attach(WispWindow& window, DosBoxSession& session, WispMenu& menus) {
    window_ = &window;
    session_ = &session;
    menus_ = &menus;
}

void InputRouter::handleInput(const ButtonMap& input, bool release) {
    if (!games_.running()) {
        if (release) {
            return;
        }
        if (games_.networkChecks().joinCheckShown()) {
            auto command = toMenuInput(input);
            auto endpoint = command ? games_.networkChecks().joinCheckInput(*command) : std::nullopt;
            if (endpoint && joinCleared_) {
                joinCleared_(*endpoint);
            }
        } else if (menus_ != nullptr) {
            menus_->handleInput(input);
        }
        return;
    }
    // A DOSBox that stopped answering is ended when the player chooses so on the panel.
    if (link_.notResponding() && !release && toMenuInput(input) == MenuInput::SELECT) {
        session_->endDosBox();
        return;
    }
    // A pad's "down" may pick the hidden robot; keyboard keys do so from the desktop watch,
    // wherever they are typed. A network game is never written to.
    if (input.type != ControlType::KEY && !games_.networkGame()) {
        auto down = findPlayerBinding(conf_, [&](std::string_view action, const ButtonMap& b) {
            return action == "down" && b == input;
        });
        if (down) {
            link_.selectionDown(down->player);
        }
    }
    noteInput(input, release, link_.dummyActive());
    session_->sendKeyEvent(input, release, link_.dummyActive(), false);
}

void InputRouter::dummyInput(const RecordedInput& recorded) {
    session_->sendKeyEvent(recorded.mappedButton, recorded.up, false, true);
    noteInput(recorded.mappedButton, recorded.up, false);
}

void InputRouter::noteInput(const ButtonMap& input, bool up, bool toDummy) {
    auto owner = findPlayerBinding(conf_, [&](std::string_view, const ButtonMap& b) { return b == input; });
    if (owner) {
        display_.note(owner->player == 0 && toDummy ? 1 : owner->player, owner->action, up,
                      pacer_.frameCount());
    }
}

void InputRouter::noteKey(int32_t sdlKey, bool up) {
    // Keys typed into DOSBox go to the game as they are: the player whose key it is.
    auto owner =
        findPlayerBinding(conf_, [&](std::string_view, const ButtonMap& b) { return isKey(b, sdlKey); });
    if (owner) {
        display_.note(owner->player, owner->action, up, pacer_.frameCount());
    }
}

void InputRouter::desktopKeyPressed(int32_t sdlKey) {
    if (!games_.running()) {
        return;
    }
    if (games_.networkGame()) {
        return; // the secret selection writes into the game
    }
    link_.getTrainingModeInput(sdlKey);
    noteKey(sdlKey, false);
    if (!games_.trainingMode()) {
        return;
    }
    // Training keys bound to the keyboard act here, wherever the key was typed: the window's
    // own key events only go to the game, so a key counts once.
    TrainingMapping training = conf_.trainingConfig();
    for (std::string_view key : TrainingMapping::keys) {
        if (training.map().contains(key) && isKey(training.get(key), sdlKey)) {
            link_.getTrainingModeButton(training.get(key));
            return;
        }
    }
}

void InputRouter::desktopKeyReleased(int32_t sdlKey) {
    if (games_.running()) {
        noteKey(sdlKey, true);
    }
}

void InputRouter::setControllersEnabled(bool enabled) {
    if (window_ != nullptr) {
        window_->setJoystickEnabled(enabled);
    }
    if (!enabled && session_ != nullptr) {
        session_->controllersSwitchedOff();
    }
}

void InputRouter::controllerRemoved(int32_t instanceId) {
    if (session_ != nullptr) {
        session_->deviceRemoved(instanceId);
    }
}

} // namespace wisp
