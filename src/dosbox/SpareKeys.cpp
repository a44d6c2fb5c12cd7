/*
 * Walks the bindings and the pool of spare keys side by side. The pool index only moves forward,
 * past keys in use and past each key handed out, so the result depends on nothing but the
 * arguments and the pool's order.
 */
#include "dosbox/SpareKeys.h"

#include "dosbox/KeyTables.h"

#include <algorithm>
#include <cstddef>

namespace wisp {

std::vector<std::optional<int32_t>> assignSpareKeys(std::span<const InputBinding> boundInputs,
                                                    std::span<const int32_t> reserved) {
    auto inUse = [&](int32_t key) {
        return std::find(reserved.begin(), reserved.end(), key) != reserved.end() ||
               std::any_of(boundInputs.begin(), boundInputs.end(), [&](const InputBinding& b) {
                   return b.type == ControlType::KEY && b.sdlKey == key;
               });
    };

    std::vector<std::optional<int32_t>> assigned(boundInputs.size());
    size_t next = 0;
    const auto& pool = spareKeyCandidates();
    for (size_t i = 0; i < boundInputs.size(); ++i) {
        if (boundInputs[i].type == ControlType::KEY) {
            // The entry stays empty and no key of the pool is spent on it.
            continue;
        }
        while (next < pool.size() && inUse(pool[next].sdlKey)) {
            ++next;
        }
        if (next == pool.size()) {
            break; // cannot happen with the players' fourteen bindings: 98 keys, 14 used at most
        }
        assigned[i] = pool[next++].sdlKey;
    }
    return assigned;
}

} // namespace wisp
