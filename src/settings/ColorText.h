#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace wisp {

// Colours as the settings file keeps them: six hex digits, red, green and blue.

// Colour bytes as text: two upper-case hex digits per byte, e.g. {255, 128, 0} -> "FF8000".
std::string colorToString(std::span<const uint8_t> bytes);
// Colour text to red, green, blue. Reads the first six characters as hex digits (either
// case); anything after them is ignored. Text that does not start with six hex digits is
// not a colour and reads as black {0, 0, 0}. Never throws.
std::array<uint8_t, 3> stringToColor(std::string_view text);

// A pilot colour the player never chose: the game keeps its own there. A black chosen in a
// colour box is kept as the nearest other colour (chosenColor), so it stays a choice.
constexpr std::string_view unsetColor = "000000";
bool isUnsetColor(std::string_view text);
// The text to keep for a colour chosen in a box.
std::string chosenColor(std::span<const uint8_t> bytes);

} // namespace wisp
