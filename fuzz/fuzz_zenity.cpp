// Zenity's colour answer: any text gives a colour or nothing; a colour written back in
// zenity's "rgb(r,g,b)" form reads as the same colour.
#include "FuzzSupport.h"
#include "platform/linux/ZenityDialogs.h"

#include <string>

using namespace wisp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto color = parseZenityColor(fuzz::text(data, size));
    if (color) {
        const std::string again = "rgb(" + std::to_string((*color)[0]) + "," + std::to_string((*color)[1]) +
                                  "," + std::to_string((*color)[2]) + ")";
        fuzz::check(parseZenityColor(again) == color, "rgb text of a colour reads back");
    }
    return 0;
}
