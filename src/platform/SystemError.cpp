/*
 * Joins the system's words and the code into one line, "Access denied.\r\n" with 5 becoming
 * "Access denied (error 5)".
 */
#include "platform/SystemError.h"

namespace wisp {

std::string systemErrorText(int code) {
    std::string words = systemErrorWords(code);
    while (!words.empty() &&
           (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.')) {
        words.pop_back();
    }
    // Also covers words that were trimmed away entirely.
    if (words.empty()) {
        words = "Unknown error";
    }
    return words + " (error " + std::to_string(code) + ")";
}

} // namespace wisp
