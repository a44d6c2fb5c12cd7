#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace wisp {

// The game's pilot name field holds this many bytes.
inline constexpr size_t maxPilotNameBytes = 18;

// The game draws names with its own DOS font, so a name reaches it only as printable
// ASCII. Letters with a plain form become it (ü -> u, ß -> ss, é -> e), then the name is
// cut to maxPilotNameBytes; a character without a plain form becomes "?".
std::string pilotNameForGame(std::string_view utf8);

// Why `utf8` cannot be a pilot name (a character the game cannot show, named in the
// text), or nothing when pilotNameForGame shows it faithfully apart from plain forms.
std::optional<std::string> pilotNameProblem(std::string_view utf8);

// What to tell the player when `typed` is longer than the game keeps and was cut to
// `stored`; nothing when it fits.
std::optional<std::string> pilotNameCutNote(std::string_view typed, std::string_view stored);

} // namespace wisp
