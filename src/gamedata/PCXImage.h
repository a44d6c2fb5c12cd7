#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace wisp {

// A decoded 256-colour picture: one palette index per pixel, rows top to bottom with
// nothing between them, and the 256 palette entries (red, green, blue, 8 bits each,
// exactly as stored in the file).
//
// The pixels never change once decoded. The palette can be recoloured in place through
// palette(): the menu fonts turn one font sheet into several colours that way.
class PCXImage {
public:
    using Palette = std::array<uint8_t, 768>;

    // Throws std::invalid_argument when the sizes are not positive or the pixel count
    // is not width * height.
    PCXImage(std::vector<uint8_t> imageData, const Palette& paletteData, int32_t width, int32_t height);

    const std::vector<uint8_t>& imageData() const { return imageData_; }
    const Palette& paletteData() const { return paletteData_; }
    std::span<uint8_t, 768> palette() { return paletteData_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    bool operator==(const PCXImage&) const = default;

private:
    std::vector<uint8_t> imageData_;
    Palette paletteData_;
    int32_t width_;
    int32_t height_;
};

// 320 x 200 pixels of index 0 with an all-black palette: what a picture that cannot be
// read is replaced with.
PCXImage blankImage();

// Reads and decodes the file. Never throws an ordinary failure: it logs "Loading <path>",
// and on any problem shows the popup "Error Loading "<path>"" and returns blankImage().
// Files larger than maxPcxFileSize bytes are refused.
PCXImage loadPcx(const std::filesystem::path& path);

// Limits on what a picture may cost: the game's own are 320 x 200 pixels in about 60 KB.
constexpr size_t maxPcxFileSize = 4u * 1024 * 1024;
constexpr int64_t maxPcxPixels = 4096 * 4096;

// Decodes a 256-colour run-length encoded PCX file held in memory. Returns nothing when
// the header does not describe such a file or the palette marker after the image data is
// missing. Throws FormatError when the data ends early or the dimensions are impossible
// (not positive, more than maxPcxPixels, wider than a scan line, or more pixels than the
// remaining bytes could encode), before anything is allocated for the pixels.
std::optional<PCXImage> loadPcx(std::span<const uint8_t> bytes);

// Encodes a picture as a version 5, run-length encoded, 8-bit PCX file with the palette
// appended, in the layout loadPcx reads. Throws std::invalid_argument for a picture wider
// or taller than 32768 pixels, which the format cannot describe from a zero origin.
std::vector<uint8_t> encodePcx(const PCXImage& image);

// A ramp of 16 palette entries on the game's 0-63 scale, from 17/128 to 32/128 of the
// given colour: entry i is colour * (i + 17) / 128, rounded down, per channel.
std::array<uint8_t, 48> generateFlatColor(uint8_t r, uint8_t g, uint8_t b);

} // namespace wisp
