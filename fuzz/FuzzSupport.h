#pragma once

// Shared by the fuzz targets: quiet logging, and a check that stops the run with a message
// (libFuzzer then keeps the input that broke it).

#include "platform/Log.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <span>
#include <string>
#include <string_view>
#include <unistd.h>

namespace wisp::fuzz {

// Popups go nowhere and the log lines of the readers to /dev/null: libFuzzer reports on
// standard error, which stays.
inline void quiet() {
    setPopupPresenter([](const std::string&, const std::string&) {});
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
}

inline void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

inline std::span<const uint8_t> bytes(const uint8_t* data, size_t size) {
    return {data, size};
}

inline std::string_view text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace wisp::fuzz
