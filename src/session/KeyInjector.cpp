/*
 * Turns controller and recorded inputs into key presses, using two lookup tables and one list of
 * what is held. createJoyToKeyMappings fills the tables from the settings; until it has run, no
 * spare key is found. sendKeyEvent picks a key and hands over to press or release, which track in
 * held_ which input holds which key. Several inputs may hold one key: the first press sends it
 * down and the last release sends it up. The bulk releases use the same routine and so keep that
 * rule.
 */
#include "session/KeyInjector.h"

#include "dosbox/KeyTables.h"
#include "dosbox/SpareKeys.h"
#include "settings/WispConf.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace wisp {

namespace {

// The actions of WispConf::getBoundInputs(true), in its order, as the player reads them.
constexpr std::array<const char*, 14> actionNames = {"P1 esc",   "P2 esc",   "P1 up",    "P1 down", "P1 left",
                                                     "P1 right", "P1 punch", "P1 kick",  "P2 up",   "P2 down",
                                                     "P2 left",  "P2 right", "P2 punch", "P2 kick"};

// Player 1's six game bindings, then player 2's, follow the two esc bindings.
constexpr size_t p1First = 2;
// In the order of actionNames, indexes 0 and 1 are the esc bindings, 2 to 7 player 1's and 8 to 13
// player 2's. The pair for i = 3 is therefore index 5 (P1 right) with index 11 (P2 right).
constexpr size_t p2First = 8;
constexpr size_t gameActions = 6;

// Stores `value` under `key`, replacing an equal key's value in place.
template <class V>
void putInOrder(std::vector<std::pair<InputBinding, V>>& map, const InputBinding& key, V value) {
    for (auto& entry : map) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    map.emplace_back(key, std::move(value));
}

} // namespace

// held_ is left alone here, so a key pressed under the old tables is still let go by its input's
// release.
void KeyInjector::createJoyToKeyMappings(const WispConf& conf) {
    std::vector<InputBinding> bound = conf.getBoundInputs(true);
    std::vector<std::optional<int32_t>> spare = assignSpareKeys(bound, conf.trainingKeys());

    dummyMapper_.clear();
    for (size_t i = 0; i < gameActions; ++i) {
        putInOrder(dummyMapper_, bound[p1First + i], bound[p2First + i]);
    }

    inputToKeyMapping_.clear();
    problems_.clear();
    for (size_t i = 0; i < bound.size(); ++i) {
        if (bound[i].type == ControlType::KEY) {
            continue;
        }
        if (!spare[i]) {
            problems_.push_back(std::string(actionNames[i]) + ": no free key for the pad");
            continue;
        }
        // Unlike a missing spare key, this only adds a problem: the binding still enters the table
        // below.
        if (!sender_.canSend(*spare[i])) {
            problems_.push_back(std::string(actionNames[i]) + ": pad key missing on keyboard");
        }
        putInOrder(inputToKeyMapping_, bound[i], *spare[i]);
    }

    // Every key this run may send: the spare keys and the dummy's (player 2's) keyboard keys.
    std::vector<int32_t> keys;
    for (const auto& [input, key] : inputToKeyMapping_) {
        keys.push_back(key);
    }
    for (size_t i = 0; i < gameActions; ++i) {
        if (auto key = keyboardKey(bound[p2First + i]); key && virtKeyForSdlKey(*key)) {
            keys.push_back(*key);
        }
    }
    sender_.prepare(keys);
}

std::optional<int32_t> KeyInjector::spareKeyOf(const InputBinding& binding) const {
    for (const auto& [input, key] : inputToKeyMapping_) {
        if (input == binding) {
            return key;
        }
    }
    return std::nullopt;
}

std::optional<InputBinding> KeyInjector::sendKeyEvent(const InputBinding& mappedButton, bool up,
                                                      bool useDummy, bool recorded) {
    // This comes before the dummy lookup, so a live keyboard input returns nothing even with
    // `useDummy`.
    if (mappedButton.type == ControlType::KEY && !recorded) {
        return std::nullopt;
    }
    std::optional<int32_t> key;
    std::optional<InputBinding> asDummy;
    if (!useDummy && !recorded) {
        key = spareKeyOf(mappedButton);
    } else {
        std::optional<InputBinding> newInput;
        if (useDummy) {
            for (const auto& [p1, p2] : dummyMapper_) {
                if (p1 == mappedButton) {
                    newInput = p2;
                }
            }
        } else {
            newInput = mappedButton;
        }
        if (newInput) {
            if (useDummy) {
                asDummy = newInput;
            }
            // Suppose player 1's up is a pad button and player 2's up is keyboard key 119: the
            // dummy's press sends 119. If player 2's up is a pad input instead, that input's spare
            // key is sent. An input without a spare key leaves `key` empty, yet `asDummy` is still
            // returned.
            key = newInput->type == ControlType::KEY ? std::optional<int32_t>(newInput->sdlKey)
                                                     : spareKeyOf(*newInput);
        }
    }

    if (key && !virtKeyForSdlKey(*key)) {
        key.reset(); // outside the keys that can be injected (Escape, Keypad Enter, Print Screen)
    }
    if (up) {
        // Whatever the tables say now (the dummy may have been switched meanwhile), a
        // release ends the key that this input's press holds.
        release(mappedButton, recorded);
    } else if (key) {
        press(mappedButton, recorded, *key);
    }
    return asDummy;
}

bool KeyInjector::keyHeld(int32_t key) const {
    return std::any_of(held_.begin(), held_.end(), [&](const Held& h) { return h.key == key; });
}

// The source is the input as it arrived, before any dummy translation, because its release arrives
// under that same binding. Live and recorded presses of one binding are separate holders.
void KeyInjector::press(const InputBinding& source, bool recorded, int32_t key) {
    for (const Held& h : held_) {
        if (h.recorded == recorded && h.source == source) {
            return; // still held: one press, however long
        }
    }
    if (keyHeld(key)) {
        held_.push_back({source, recorded, key}); // another input holds the same key down
        return;
    }
    // A key that could not be sent is not recorded as held, so no release is sent for it and the
    // next press event tries again.
    if (sender_.sendKey(key, false)) {
        held_.push_back({source, recorded, key});
    }
}

void KeyInjector::release(const InputBinding& source, bool recorded) {
    releaseWhere([&](const Held& h) { return h.recorded == recorded && h.source == source; });
}

// Works in two steps: the selected entries leave held_ first, then keys that no remaining entry
// holds are sent up. If entries for keys 97, 97 and 98 are dropped while another input still holds
// 98, the result is one release of 97 and none of 98.
template <class Pred> void KeyInjector::releaseWhere(Pred drop) {
    std::vector<int32_t> freed;
    for (auto it = held_.begin(); it != held_.end();) {
        if (drop(*it)) {
            freed.push_back(it->key);
            it = held_.erase(it);
        } else {
            ++it;
        }
    }
    for (size_t i = 0; i < freed.size(); ++i) {
        bool again = std::find(freed.begin(), freed.begin() + static_cast<std::ptrdiff_t>(i), freed[i]) !=
                     freed.begin() + static_cast<std::ptrdiff_t>(i);
        if (!again && !keyHeld(freed[i])) {
            sender_.sendKey(freed[i], true);
        }
    }
}

void KeyInjector::releaseAll() {
    releaseWhere([](const Held&) { return true; });
}

// Recorded entries stay, since the dummy's playback does not depend on a connected controller.
void KeyInjector::releaseControllers() {
    releaseWhere([](const Held& h) { return !h.recorded && h.source.type != ControlType::KEY; });
}

void KeyInjector::releaseController(int32_t controlId) {
    releaseWhere([&](const Held& h) {
        return !h.recorded && h.source.type != ControlType::KEY && h.source.controlId == controlId;
    });
}

std::vector<int32_t> KeyInjector::heldKeys() const {
    std::vector<int32_t> keys;
    // Two inputs holding one key make two entries in held_, so the key is listed once, at its
    // first press.
    for (const Held& h : held_) {
        if (std::find(keys.begin(), keys.end(), h.key) == keys.end()) {
            keys.push_back(h.key);
        }
    }
    return keys;
}

} // namespace wisp
