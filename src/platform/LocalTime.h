#pragma once

#include <ctime>
#include <optional>

namespace wisp {

// `seconds` since 1970 UTC as the local calendar time, or nothing when the system cannot
// tell it.
std::optional<std::tm> localTime(std::time_t seconds);

} // namespace wisp
