#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wisp {

// Windows hands a program one command line, which the program's C runtime (or
// CommandLineToArgvW) splits into arguments. These two functions follow those rules, so that
// a command line built here can be checked against the argument vector it stands for.

// `text` as one argument inside double quotation marks: a quotation mark becomes \", and a
// run of backslashes is doubled where it precedes a quotation mark (including the closing
// one). Other backslashes stay as they are.
std::string quoteWindowsArgument(std::string_view text);

// Splits a command line as Windows programs do:
// - the program name (first word) ends at the first blank or tab, or, when it starts with a
//   quotation mark, at the next quotation mark; backslashes mean nothing in it;
// - other arguments are separated by blanks and tabs outside quotation marks;
// - 2n backslashes before a quotation mark give n backslashes and the mark opens or closes
//   quoting; 2n+1 backslashes give n backslashes and a literal quotation mark;
// - backslashes not before a quotation mark are literal;
// - inside quotes, two quotation marks in a row give one literal mark.
std::vector<std::string> parseWindowsCommandLine(std::string_view line);

} // namespace wisp
