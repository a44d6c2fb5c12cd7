#pragma once

#include "settings/InputBinding.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace wisp {

// DOSBox cannot read controllers, so every controller binding is given a spare keyboard key:
// the mapper file binds that key to the game's key, and the key injection sends it whenever
// the controller binding fires. Both sides must call this one function so that they agree.
//
// `boundInputs` are the players' bindings in the order of WispConf::getBoundInputs(true):
// Player 1 esc, Player 2 esc, then Player 1 up, down, left, right, punch, kick, then Player 2
// the same six. The result has one entry per binding: nothing for a keyboard binding, else
// the SDL 1.2 number of its spare key. Spare keys are the keys of sdlKeyMapping in table
// order, leaving out every key that one of `boundInputs` uses on the keyboard and every key
// of `reserved` (the training keys), handed out in binding order. A binding that occurs twice
// gets two different keys.
std::vector<std::optional<int32_t>> assignSpareKeys(std::span<const InputBinding> boundInputs,
                                                    std::span<const int32_t> reserved = {});

} // namespace wisp
