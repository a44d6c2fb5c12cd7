#pragma once

#include <string>

namespace wisp {

// The system's own words for one of its error codes (errno on Linux, GetLastError on
// Windows), followed by the code: "Operation not permitted (error 1)".
std::string systemErrorText(int code);

} // namespace wisp
