/*
 * Turns typed UTF-8 text into the bytes handed to the game as a pilot name, and words the messages
 * shown when a name has to change on the way.
 */
#include "settings/PilotName.h"

#include "platform/PlainText.h"

namespace wisp {

std::string pilotNameForGame(std::string_view utf8) {
    std::string name;
    // One character can become two letters, so the last one may overshoot the limit: 17 letters
    // and then ß give 19 bytes, which are cut back to 18.
    for (size_t pos = 0; pos < utf8.size() && name.size() < maxPilotNameBytes;) {
        std::string_view plain = plainForm(nextCodePoint(utf8, pos));
        name += plain.empty() ? std::string_view("?") : plain;
    }
    if (name.size() > maxPilotNameBytes) {
        name.resize(maxPilotNameBytes);
    }
    return name;
}

std::optional<std::string> pilotNameProblem(std::string_view utf8) {
    PlainText plain = toPlainAscii(utf8);
    if (!plain.missing) {
        return std::nullopt;
    }
    std::string shown = *plain.missing;
    if (shown.size() == 1 && static_cast<unsigned char>(shown[0]) < 0x20) {
        shown = "a control character";
    } else {
        shown = "\"" + shown + "\"";
    }
    return "The game cannot show " + shown +
           " in a pilot name. Use the letters A to Z, digits and punctuation; letters such as "
           "\xC3\xA9 or \xC3\xBC become e or u.";
}

std::optional<std::string> pilotNameCutNote(std::string_view typed, std::string_view stored) {
    // Measured after conversion: ten typed ü take 20 bytes but become 10 letters, which fit.
    std::string whole = toPlainAscii(typed).text;
    if (whole.size() <= maxPilotNameBytes) {
        return std::nullopt;
    }
    return "The game keeps " + std::to_string(maxPilotNameBytes) + " letters of a pilot name: \"" + whole +
           "\" is stored as \"" + std::string(stored) + "\".";
}

} // namespace wisp
