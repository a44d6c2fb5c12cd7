#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace wisp {

// `text` as lines of at most `width` characters, broken at spaces where a line has one (a
// longer word is cut), keeping the text's own line breaks; at most `maxLines` lines, the
// last ending in "..." when text was left out.
std::vector<std::string> wrapLines(std::string_view text, size_t width, size_t maxLines);

// Shows an error in a window of its own, titled `title`, drawn with the program's big font
// from `dataFolder` (where NETARENA.PCX and NETFONT1.PCX/.txt are), until Enter, Escape,
// Space, a click or the window's close button. SDL's video system must be running. False
// when the window or the font could not be made (nothing was shown).
bool showErrorBoxWindow(const std::string& title, const std::string& message,
                        const std::filesystem::path& dataFolder);

} // namespace wisp
