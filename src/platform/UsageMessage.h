#pragma once

#include <string>

namespace wisp {

// Tells the person who started the program about its command line: on standard output
// (standard error when `error`), or on Windows in a message box when the program has no
// console or redirected stream to write to.
void showUsageMessage(const std::string& text, bool error);

} // namespace wisp
