/*
 * Writes text to stderr or stdout, ends non-empty text with a newline if it lacks one, and
 * flushes.
 */
#include "platform/UsageMessage.h"

#include <cstdio>

namespace wisp {

void showUsageMessage(const std::string& text, bool error) {
    std::FILE* out = error ? stderr : stdout;
    std::fputs(text.c_str(), out);
    if (!text.empty() && text.back() != '\n') {
        std::fputc('\n', out);
    }
    std::fflush(out);
}

} // namespace wisp
