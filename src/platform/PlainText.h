#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace wisp {

// Reads the character at `pos` of UTF-8 `text` and moves `pos` past it. A byte that does
// not start a well-formed character is read alone, as the Latin-1 character of that value,
// so text in an old 8-bit encoding still reads letter by letter. `pos` must be < size.
char32_t nextCodePoint(std::string_view text, size_t& pos);

// `c` as UTF-8.
std::string utf8Of(char32_t c);

// The plain ASCII form of a letter: "u" for ü, "ss" for ß, "AE" for Æ, "c" for č; the
// character itself for printable ASCII; a blank for the no-break space. Empty when the
// character has no plain form known here (symbols, other scripts, control characters).
std::string_view plainForm(char32_t c);

// Text turned into printable ASCII letter by letter through plainForm.
struct PlainText {
    std::string text;
    // The first character without a plain form, as UTF-8; the text is then incomplete.
    std::optional<std::string> missing;
};
PlainText toPlainAscii(std::string_view utf8);

// Whether `text` is well-formed UTF-8. The settings file holds texts as UTF-8, so a path
// that is not (a folder name in an old 8-bit encoding) cannot be stored without change.
bool isValidUtf8(std::string_view text);

// Empty or only white space: such a path counts as not set.
bool isBlank(std::string_view text);

} // namespace wisp
