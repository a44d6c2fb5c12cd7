// Colour text: any text gives a colour; the colour's text gives the same colour, and a text
// that starts with six hex digits is that colour in upper case.
#include "FuzzSupport.h"
#include "settings/ColorText.h"

#include <cctype>

using namespace wisp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::text(data, size);
    const auto color = stringToColor(text);
    const std::string back = colorToString(color);
    fuzz::check(back.size() == 6, "six digits");
    fuzz::check(stringToColor(back) == color, "text of a colour reads as that colour");
    bool hex = size >= 6;
    for (size_t i = 0; hex && i < 6; ++i) {
        hex = std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
    }
    if (hex) {
        std::string upper(text.substr(0, 6));
        for (char& c : upper) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        fuzz::check(back == upper, "six hex digits are the colour");
    }
    return 0;
}
