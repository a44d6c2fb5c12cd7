#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wisp {

// Presses and releases single keys in the window that has the keyboard focus, as if typed.
// Keys are SDL 1.2 key numbers (the program's own key identity). The rules of which key to
// send for which input live above this; a back end only sends.
class KeySender {
public:
    virtual ~KeySender() = default;

    // Presses (`up` false) or releases one key. False when the key could not be sent (no
    // connection, or no such key on this keyboard); such keys are dropped.
    virtual bool sendKey(int32_t sdlKey, bool up) = 0;
    // The keys about to be used, so that the first press of each needs no set-up.
    virtual void prepare(const std::vector<int32_t>& /*sdlKeys*/) {}
    // Whether sendKey can send this key here.
    virtual bool canSend(int32_t sdlKey) const = 0;
    // Why no key can be sent at all, in words for the player; empty when keys can be sent.
    virtual std::vector<std::string> problems() const = 0;
};

} // namespace wisp
