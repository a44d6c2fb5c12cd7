/*
 * Converts a time to local calendar fields, or to nothing when localtime_r fails.
 */
#include "platform/LocalTime.h"

namespace wisp {

std::optional<std::tm> localTime(std::time_t seconds) {
    std::tm tm{};
    if (localtime_r(&seconds, &tm) == nullptr) {
        return std::nullopt;
    }
    return tm;
}

} // namespace wisp
