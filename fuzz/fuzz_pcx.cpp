// PCX decoding: never more than a failure; a decoded picture encodes and decodes to itself.
#include "FuzzSupport.h"
#include "gamedata/PCXImage.h"
#include "platform/Bytes.h"

#include <exception>

using namespace wisp;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<PCXImage> image;
    try {
        image = loadPcx(fuzz::bytes(data, size));
    } catch (const FormatError&) {
        return 0;
    }
    if (!image) {
        return 0;
    }
    fuzz::check(image->width() > 0 && image->height() > 0, "positive size");
    // Widening one side to 64 bits before multiplying keeps the product from overflowing int:
    // 65536 by 65536 gives 4294967296 and fails the limit.
    fuzz::check(static_cast<int64_t>(image->width()) * image->height() <= maxPcxPixels, "pixel limit");
    // The round trip runs only up to 32768 a side. It stands outside the try, so a FormatError
    // from reading the encoded bytes escapes and counts as a failure.
    if (image->width() <= 0x8000 && image->height() <= 0x8000) {
        std::vector<uint8_t> encoded = encodePcx(*image);
        std::optional<PCXImage> again = loadPcx(encoded);
        fuzz::check(again && *again == *image, "encode then decode gives the same picture");
    }
    return 0;
}
