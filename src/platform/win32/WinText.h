#pragma once

#include <string>
#include <string_view>

namespace wisp {

// The program keeps text as UTF-8; Windows' wide entry points take UTF-16. Invalid input
// becomes U+FFFD rather than being dropped.
std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view wide);

} // namespace wisp
