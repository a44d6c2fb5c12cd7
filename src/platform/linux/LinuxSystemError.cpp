/*
 * Copies the C library's text for an error number into a string.
 */
#include "platform/SystemError.h"

#include <cstring>

namespace wisp {

std::string systemErrorWords(int code) {
    return std::strerror(code);
}

} // namespace wisp
