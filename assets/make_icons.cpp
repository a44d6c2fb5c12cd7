// Draws the program's desktop icons from its own background picture: the planet over the
// skyline, as square PNG files of the sizes the hicolor icon theme uses.
//
// Usage: wisp_make_icons <NETARENA.PCX> <output folder>
// Writes <output folder>/<N>x<N>/apps/wisp.png for every size.

#include "gamedata/PCXImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace wisp;

namespace {

// The square of the background that becomes the icon (background pixels).
constexpr int kCropX = 176;
constexpr int kCropY = 0;
// With the offsets above, the picture must be at least 296 pixels wide and 120 high; main checks
// this before any pixel is read.
constexpr int kCropSize = 120;
constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};

// CRC-32 worked out bit by bit, lowest bit first. The value is inverted on entry and again on
// return, so an earlier result can be passed as `crc` to carry on over more bytes, and 0 starts
// afresh.
uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) {
            // The subtraction gives all ones when the low bit is set and zero otherwise, so the
            // polynomial is applied only when a 1 is shifted out.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// PNG stores its numbers with the highest byte first: 256 becomes 0, 0, 1, 0.
void putBig32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(v >> shift));
    }
}

// `type` must point to at least four characters. The length counts the body alone, while the
// checksum covers type and body, which is why the two are joined first.
void chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& body) {
    putBig32(png, static_cast<uint32_t>(body.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    png.insert(png.end(), typed.begin(), typed.end());
    putBig32(png, crc32(typed.data(), typed.size()));
}

// An RGBA PNG; the image data is stored uncompressed (the package is compressed as a whole).
std::vector<uint8_t> encodePng(const std::vector<uint8_t>& rgba, int size) {
    // Each row gets one filter byte before its pixels, so a 16 pixel icon gives 16 * (1 + 64) =
    // 1040 bytes.
    std::vector<uint8_t> raw;
    for (int y = 0; y < size; ++y) {
        raw.push_back(0); // no filter
        raw.insert(raw.end(), rgba.begin() + static_cast<long>(y) * size * 4,
                   rgba.begin() + static_cast<long>(y + 1) * size * 4);
    }
    std::vector<uint8_t> z{0x78, 0x01};
    for (size_t pos = 0; pos < raw.size() || pos == 0;) {
        // A stored block has a 16-bit length, so longer data is split: the 262400 bytes of the 256
        // pixel icon take four full blocks and one of 260.
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        // The length is repeated with its bits inverted, low byte first, and decoders reject a
        // mismatch. 1040 is written as 10 04 EF FB in hex.
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + n));
        pos += n;
        if (last) {
            break;
        }
    }
    // The zlib stream ends with an Adler-32 sum of the unpacked bytes, so it runs over `raw` and
    // leaves out the block headers.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBig32(z, (b << 16) | a);

    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBig32(header, static_cast<uint32_t>(size));
    putBig32(header, static_cast<uint32_t>(size));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});
    return png;
}

// The crop at `size` pixels: averaged when smaller, blocky (as the game draws) when larger,
// with rounded corners.
std::vector<uint8_t> drawIcon(const PCXImage& background, int size) {
    // Coordinates count from the crop's corner and are not range-checked here. The palette holds
    // three bytes per colour.
    auto colour = [&](int x, int y) {
        uint8_t index =
            background.imageData()[static_cast<size_t>(kCropY + y) * background.width() + kCropX + x];
        const auto& pal = background.paletteData();
        return std::array<int, 3>{pal[index * 3], pal[index * 3 + 1], pal[index * 3 + 2]};
    };
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
    const double radius = size * 0.18;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The source columns for this pixel, end excluded. At size 16, pixel 0 takes columns 0
            // to 6 and pixel 1 takes 7 to 14. At 256 the division can give an empty range, so the
            // end is raised to keep one column.
            int x0 = x * kCropSize / size, x1 = std::max(x0 + 1, (x + 1) * kCropSize / size);
            int y0 = y * kCropSize / size, y1 = std::max(y0 + 1, (y + 1) * kCropSize / size);
            std::array<int, 3> sum{};
            int count = 0;
            for (int sy = y0; sy < y1; ++sy) {
                for (int sx = x0; sx < x1; ++sx) {
                    auto c = colour(sx, sy);
                    for (int i = 0; i < 3; ++i) {
                        sum[i] += c[i];
                    }
                    ++count;
                }
            }
            // Distance outside the rounded square, for the corners' alpha.
            double cx = std::max({radius - (x + 0.5), (x + 0.5) - (size - radius), 0.0});
            double cy = std::max({radius - (y + 0.5), (y + 0.5) - (size - radius), 0.0});
            // Negative inside the rounded shape. Along the straight sides one of the two distances
            // is zero, so only the corners are cut.
            double over = std::sqrt(cx * cx + cy * cy) - radius;
            // Alpha falls from 1 to 0 over one pixel centred on the curve, which smooths the edge.
            double alpha = std::clamp(0.5 - over, 0.0, 1.0);
            uint8_t* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
            for (int i = 0; i < 3; ++i) {
                p[i] = static_cast<uint8_t>(sum[i] / count);
            }
            p[3] = static_cast<uint8_t>(alpha * 255 + 0.5);
        }
    }
    return rgba;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <NETARENA.PCX> <output folder>\n", argv[0]);
        return 2;
    }
    try {
        PCXImage background = loadPcx(argv[1]);
        if (background.width() < kCropX + kCropSize || background.height() < kCropY + kCropSize) {
            throw std::runtime_error("the background is too small for the icon");
        }
        for (int size : kSizes) {
            std::filesystem::path folder =
                std::filesystem::path(argv[2]) / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
            std::filesystem::create_directories(folder);
            std::vector<uint8_t> png = encodePng(drawIcon(background, size), size);
            std::ofstream out(folder / "wisp.png", std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
            // This also catches a file that could not be opened, since writing to it leaves the
            // stream failed. Icons of earlier sizes stay on disk.
            if (!out) {
                throw std::runtime_error("cannot write " + (folder / "wisp.png").string());
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "wisp_make_icons: %s\n", e.what());
        return 1;
    }
    return 0;
}
