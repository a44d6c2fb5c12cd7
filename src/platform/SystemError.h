#pragma once

#include <string>

namespace wisp {

// The system's own words for one of its error codes (errno on Linux, GetLastError on
// Windows), followed by the code: "Operation not permitted (error 1)".
std::string systemErrorText(int code);

// The system's words alone, as it gives them, line end and full stop included (each system's
// in platform/linux and platform/win32).
std::string systemErrorWords(int code);

} // namespace wisp
