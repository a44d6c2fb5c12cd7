/*
 * Turns PCX bytes into a PCXImage and back. The path overload of loadPcx reads the file and passes
 * its bytes to the in-memory overload, which takes the header fields strictly in order from one
 * ByteReader, then the encoded lines, then the marker and the palette. An empty result or an
 * ordinary exception from it becomes a popup and the blank picture. encodePcx writes the same
 * sequence of fields, so a change to the layout on one side needs the same change on the other.
 */
#include "gamedata/PCXImage.h"

#include "platform/Bytes.h"
#include "platform/Log.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>

namespace wisp {

namespace {

constexpr uint8_t manufacturerId = 10;
constexpr uint8_t runLengthEncoding = 1;
constexpr uint8_t bitsPerPixel = 8;
constexpr uint8_t paletteMarker = 12;
// A byte with both top bits set starts a run and holds the count in its low six bits: 0xC5 repeats
// the next byte five times. A lower byte is a pixel by itself.
constexpr uint8_t encodingMask = 0xC0;
constexpr uint8_t runMask = 0x3F;
constexpr size_t headerSize = 128;

} // namespace

PCXImage::PCXImage(std::vector<uint8_t> imageData, const Palette& paletteData, int32_t width, int32_t height)
    : imageData_(std::move(imageData)), paletteData_(paletteData), width_(width), height_(height) {
    // The signs are tested first, so the casts to size_t only see positive numbers. The test reads
    // the member because the parameter has already been moved from.
    if (width <= 0 || height <= 0 ||
        imageData_.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        throw std::invalid_argument("Picture of " + std::to_string(width) + " x " + std::to_string(height) +
                                    " pixels needs as many pixel bytes");
    }
}

PCXImage blankImage() {
    return PCXImage(std::vector<uint8_t>(320 * 200, 0), PCXImage::Palette{}, 320, 200);
}

std::optional<PCXImage> loadPcx(std::span<const uint8_t> bytes) {
    ByteReader in(bytes);
    if (in.u8() != manufacturerId) {
        return std::nullopt;
    }
    in.u8(); // version: any
    if (in.u8() != runLengthEncoding) {
        return std::nullopt;
    }
    if (in.u8() != bitsPerPixel) {
        return std::nullopt;
    }
    const int32_t xStart = in.s16();
    const int32_t yStart = in.s16();
    const int32_t xEnd = in.s16();
    const int32_t yEnd = in.s16();
    in.u16();    // horizontal resolution
    in.u16();    // vertical resolution
    in.skip(48); // 16-colour palette
    in.u8();     // reserved
    in.u8();     // colour planes: one is assumed
    const uint32_t scanlineSize = in.u16();
    in.u16();    // palette information
    in.u16();    // screen width
    in.u16();    // screen height
    in.skip(54); // filler

    // Both edges are part of the picture: 0 to 319 gives 319 - 0 + 1 = 320. The widest span of
    // 16-bit edges, -32768 to 32767, gives 65536, which int32_t still holds.
    const int32_t width = xEnd - xStart + 1;
    const int32_t height = yEnd - yStart + 1;
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width <= 0 || height <= 0) {
        throw FormatError("Impossible picture size " + size);
    }
    if (scanlineSize < static_cast<uint32_t>(width)) {
        throw FormatError("Scan line of " + std::to_string(scanlineSize) +
                          " bytes is shorter than the picture's " + std::to_string(width) + " pixels");
    }
    // The densest encoding spends two bytes on a run of 63 pixels, and the palette marker
    // follows the last line: refuse before allocating what the file could not hold.
    const uint32_t rest = scanlineSize % runMask;
    // For a line of 320 bytes, 320 / 63 = 5 full runs take 10 bytes and the 5 pixels left take one
    // more run, 12 in all; 200 such lines and the marker need 2401. A remainder of 1 can be a
    // single plain byte.
    const uint64_t minimumBytesPerLine = 2 * (scanlineSize / runMask) + (rest == 0 ? 0 : rest == 1 ? 1 : 2);
    if (static_cast<uint64_t>(height) * minimumBytesPerLine + 1 > in.remaining()) {
        throw FormatError("Picture of " + size + " pixels does not fit in a file of " +
                          std::to_string(bytes.size()) + " bytes");
    }
    // Multiplied in 64 bits, because 16-bit edges allow products that int32_t cannot hold.
    if (static_cast<int64_t>(width) * height > maxPcxPixels) {
        throw FormatError("Picture of " + size + " pixels is too large");
    }

    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    std::vector<uint8_t> line(scanlineSize);
    for (int32_t row = 0; row < height; ++row) {
        uint32_t x = 0;
        // A run count of zero (0xC0) writes no pixel but still uses up two bytes, so the loop ends
        // at the latest when the reader runs out of data and throws.
        while (x < scanlineSize) {
            uint8_t b = in.u8();
            uint32_t run = 1;
            if ((b & encodingMask) == encodingMask) {
                run = b & runMask;
                b = in.u8();
            }
            // A run never carries over into the next line.
            const uint32_t end = std::min(x + run, scanlineSize);
            for (; x < end; ++x) {
                line[x] = b;
            }
        }
        // Bytes from width up to scanlineSize are padding: they are decoded to keep the reader in
        // step with the lines, then dropped.
        std::copy_n(line.begin(), width, pixels.begin() + static_cast<ptrdiff_t>(row) * width);
    }

    // The marker must come directly after the last line; it is not searched for from the end of
    // the file. Bytes after the palette are ignored.
    if (in.u8() != paletteMarker) {
        return std::nullopt;
    }
    PCXImage::Palette palette{};
    auto stored = in.bytes(palette.size());
    std::copy(stored.begin(), stored.end(), palette.begin());
    return PCXImage(std::move(pixels), palette, width, height);
}

PCXImage loadPcx(const std::filesystem::path& path) {
    writeLog("Loading " + path.string());
    std::string message;
    // Running out of memory goes on to the caller; other exceptions leave their text for the
    // popup. Bytes that are not such a PCX file throw nothing, so message stays empty and the
    // popup says "Unknown Error".
    try {
        std::optional<PCXImage> image = loadPcx(readFile(path, maxPcxFileSize));
        if (image) {
            return std::move(*image);
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        message = e.what();
    }
    showErrorPopup("Error Loading \"" + path.string() + "\"", message.empty() ? "Unknown Error" : message);
    return blankImage();
}

std::vector<uint8_t> encodePcx(const PCXImage& image) {
    const int32_t width = image.width();
    const int32_t height = image.height();
    // Edges are signed 16-bit numbers counted from 0, and lines are padded to an even
    // number of bytes.
    if (width > 0x8000 || height > 0x8000) {
        throw std::invalid_argument("Picture too large for a PCX file");
    }
    const uint32_t scanlineSize = static_cast<uint32_t>(width + (width & 1));

    ByteWriter out;
    out.u8(manufacturerId);
    out.u8(5); // version 5: 256-colour palette appended
    out.u8(runLengthEncoding);
    out.u8(bitsPerPixel);
    out.u16(0);
    out.u16(0);
    out.u16(static_cast<uint16_t>(width - 1));
    out.u16(static_cast<uint16_t>(height - 1));
    out.u16(72);
    out.u16(72);
    for (int i = 0; i < 48; ++i) {
        out.u8(0);
    }
    out.u8(0);
    out.u8(1); // one plane
    out.u16(static_cast<uint16_t>(scanlineSize));
    out.u16(1); // colour palette
    out.u16(0);
    out.u16(0);
    // The fields so far take 74 bytes; the 54 zeros added here are the filler loadPcx skips.
    while (out.data().size() < headerSize) {
        out.u8(0);
    }

    // With an odd width the last byte is padding: each row overwrites only width bytes, so it
    // keeps this 0.
    std::vector<uint8_t> line(scanlineSize, 0);
    const auto& pixels = image.imageData();
    for (int32_t row = 0; row < height; ++row) {
        std::copy_n(pixels.begin() + static_cast<ptrdiff_t>(row) * width, width, line.begin());
        size_t x = 0;
        while (x < line.size()) {
            const uint8_t value = line[x];
            size_t run = 1;
            while (x + run < line.size() && run < runMask && line[x + run] == value) {
                ++run;
            }
            // A single pixel of 0xC0 or more also needs a count, or it would be read back as one:
            // a lone 0xC5 becomes 0xC1 0xC5. Three pixels of 7 become 0xC3 0x07.
            if (run > 1 || (value & encodingMask) == encodingMask) {
                out.u8(static_cast<uint8_t>(encodingMask | run));
            }
            out.u8(value);
            x += run;
        }
    }
    out.u8(paletteMarker);
    out.bytes(image.paletteData());
    return std::move(out.data());
}

std::array<uint8_t, 48> generateFlatColor(uint8_t r, uint8_t g, uint8_t b) {
    std::array<uint8_t, 48> ramp{};
    const unsigned channels[3] = {r, g, b};
    for (unsigned i = 0; i < 16; ++i) {
        for (unsigned c = 0; c < 3; ++c) {
            // Dividing by 32 and then by 4 rounds down just as dividing by 128 does. A channel of
            // 255 runs from 255 * 17 / 128 = 33 up to 63.
            ramp[3 * i + c] = static_cast<uint8_t>(channels[c] * (i + 17) / 32 / 4);
        }
    }
    return ramp;
}

} // namespace wisp
