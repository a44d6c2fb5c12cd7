#pragma once

#include "platform/KeySender.h"
#include "settings/InputBinding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wisp {

class WispConf;

// Turns the players' controller inputs (and the training dummy's recorded inputs) into key
// presses for DOSBox. DOSBox cannot read controllers: the mapper file binds a spare key to
// each controller binding's game action (assignSpareKeys), and this class presses exactly
// that key whenever the binding fires. The platform only sends keys (KeySender).
//
// It also remembers every key it holds down, so that no key stays pressed when its pad is
// unplugged, controllers are switched off, DOSBox ends or the program quits; and it never
// presses a key twice: a held direction stays one press.
class KeyInjector {
public:
    explicit KeyInjector(KeySender& sender) : sender_(sender) {}

    // Rebuilds the tables from the settings, once per DOSBox run: player 1's six game
    // bindings to player 2's (the dummy) and each controller binding to its spare key. Also
    // finds the actions whose input cannot reach the game.
    void createJoyToKeyMappings(const WispConf& conf);

    // One input for the game: `up` for a release; `useDummy` sends player 1's input as the
    // dummy's (player 2's) instead; `recorded` marks the dummy's played-back inputs, which
    // are injected even when they are keyboard keys. Live keyboard keys reach DOSBox by
    // themselves and are never injected. With `useDummy`, returns the dummy's binding that
    // the input became (also when it has no key to send), for the dummy's recording.
    std::optional<InputBinding> sendKeyEvent(const InputBinding& mappedButton, bool up, bool useDummy,
                                             bool recorded);

    // Releases every key held down.
    void releaseAll();
    // Releases the keys held for live inputs of controllers: all of them, or those of the
    // device with this instance id.
    void releaseControllers();
    void releaseController(int32_t controlId);

    // Player 1's six game bindings paired with player 2's, in the order up, down, left,
    // right, punch, kick (a later pair with an equal binding replaces the earlier's target).
    const std::vector<std::pair<InputBinding, InputBinding>>& dummyMapper() const { return dummyMapper_; }
    // Each controller binding in use with its spare key, in first-seen order; a binding that
    // occurs twice keeps the later key.
    const std::vector<std::pair<InputBinding, int32_t>>& inputToKeyMapping() const {
        return inputToKeyMapping_;
    }
    // Keys currently held down, in the order they were pressed.
    std::vector<int32_t> heldKeys() const;
    // The actions whose controller input cannot reach the game, in words for the player.
    const std::vector<std::string>& problems() const { return problems_; }

private:
    struct Held {
        InputBinding source;
        bool recorded;
        int32_t key;
    };

    std::optional<int32_t> spareKeyOf(const InputBinding& binding) const;
    void press(const InputBinding& source, bool recorded, int32_t key);
    void release(const InputBinding& source, bool recorded);
    // Releases the entries that `drop` selects.
    template <class Pred> void releaseWhere(Pred drop);
    bool keyHeld(int32_t key) const;

    KeySender& sender_;
    std::vector<std::pair<InputBinding, InputBinding>> dummyMapper_;
    std::vector<std::pair<InputBinding, int32_t>> inputToKeyMapping_;
    std::vector<std::string> problems_;
    std::vector<Held> held_;
};

} // namespace wisp
