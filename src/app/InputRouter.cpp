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

// Whether `input` is what `binding` names: a key by its number alone (a key seen on the
// desktop has no name), anything else by all its fields.
bool sameInput(const InputBinding& binding, const InputBinding& input) {
    if (input.type == ControlType::KEY) {
        return binding.type == ControlType::KEY && binding.sdlKey == input.sdlKey;
    }
    return binding == input;
}

InputBinding desktopKey(int32_t sdlKey) {
    return InputBinding{ControlType::KEY, -1, sdlKey, std::nullopt, -1, 0};
}

} // namespace

void InputRouter::attach(WispWindow& window, DosBoxSession& session, WispMenu& menus) {
    window_ = &window;
    session_ = &session;
    menus_ = &menus;
}

void InputRouter::handleInput(const InputBinding& input, bool release) {
    if (!games_.running()) {
        if (release) {
            return;
        }
        padInUse_ = input.type != ControlType::KEY;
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
    if (input.type == ControlType::KEY) {
        // Typed into the window, a key reaches the game by itself; the desktop key watch sees
        // it too and routes it (desktopKeyPressed), so that it counts once.
        sendToGame(input, release);
        return;
    }
    routeGameInput(input, release, [&] { sendToGame(input, release); });
}

template <class ToGame>
void InputRouter::routeGameInput(const InputBinding& input, bool release, ToGame toGame) {
    if (!release && !games_.networkGame()) {
        auto down = findPlayerBinding(conf_, [&](std::string_view action, const InputBinding& b) {
            return action == "down" && sameInput(b, input);
        });
        if (down) {
            link_.selectionDown(down->player);
        }
    }
    toGame();
    if (!release && games_.trainingMode()) {
        if (auto action = trainingActionOf(input)) {
            link_.trainingAction(*action);
        }
    }
}

void InputRouter::sendToGame(const InputBinding& input, bool release) {
    const bool toDummy = link_.dummyActive();
    noteInput(input, release, toDummy);
    std::optional<InputBinding> asDummy = session_->sendKeyEvent(input, release, toDummy, false);
    if (asDummy && link_.recordingActive()) {
        link_.recordInput(*asDummy, release);
    }
}

std::optional<TrainingAction> InputRouter::trainingActionOf(const InputBinding& input) const {
    TrainingMapping bindings = conf_.trainingConfig();
    for (const TrainingActionRow& row : trainingActions) {
        if (bindings.map().contains(row.name) && sameInput(bindings.get(row.name), input)) {
            return row.action;
        }
    }
    return std::nullopt;
}

void InputRouter::dummyInput(const RecordedInput& recorded) {
    session_->sendKeyEvent(recorded.mappedButton, recorded.up, false, true);
    noteInput(recorded.mappedButton, recorded.up, false);
}

void InputRouter::noteInput(const InputBinding& input, bool up, bool toDummy) {
    auto owner =
        findPlayerBinding(conf_, [&](std::string_view, const InputBinding& b) { return b == input; });
    if (owner) {
        display_.note(owner->player == 0 && toDummy ? 1 : owner->player, owner->action, up,
                      pacer_.frameCount());
    }
}

void InputRouter::noteKey(int32_t sdlKey, bool up) {
    // Keys typed into DOSBox go to the game as they are: the player whose key it is.
    auto owner = findPlayerBinding(
        conf_, [&](std::string_view, const InputBinding& b) { return sameInput(b, desktopKey(sdlKey)); });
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
    routeGameInput(desktopKey(sdlKey), false, [&] { noteKey(sdlKey, false); });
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
