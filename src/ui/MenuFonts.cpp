/*
 * Builds ten coloured menu fonts from two paletted sheets. Each font comes from the same three
 * steps in a fixed order: write its colours over the sheet's ink entries, upload the sheet,
 * register a font on that texture. A texture thus carries the colours that stood in the palette
 * when it was loaded.
 */
#include "ui/MenuFonts.h"

#include "gamedata/OmfFont.h"
#include "gamedata/PCXImage.h"
#include "ui/WispWindow.h"

#include <array>

namespace wisp {

namespace {

// The big sheet draws its glyphs in entry 7, the small one in the shade of entries 1 to 7.
constexpr int bigInk = 7;
constexpr std::array<int, 7> smallInk = {1, 2, 3, 4, 5, 6, 7};

int makeFont(WispWindow& window, PCXImage& sheet, const OmfFont& font, std::span<const int> from,
             std::span<const int> to) {
    copyPalette(sheet.palette(), from, to);
    return window.loadFont(font, window.loadTexture(sheet));
}

int makeBigFont(WispWindow& window, PCXImage& sheet, const OmfFont& font, int colour) {
    const int from[] = {colour};
    const int to[] = {bigInk};
    return makeFont(window, sheet, font, from, to);
}

// The source entries are consecutive: 41 gives 41 to 47, paired in order with indices 1 to 7, so
// the shades keep their order.
int makeSmallFont(WispWindow& window, PCXImage& sheet, const OmfFont& font, int firstColour) {
    std::array<int, 7> from{};
    for (size_t i = 0; i < from.size(); ++i) {
        from[i] = firstColour + static_cast<int>(i);
    }
    return makeFont(window, sheet, font, from, smallInk);
}

} // namespace

// Defaulted here because the header only forward declares OmfFont, and destroying the unique_ptr
// elements needs the complete type.
MenuFonts::MenuFonts() = default;
MenuFonts::~MenuFonts() = default;
MenuFonts::MenuFonts(MenuFonts&&) noexcept = default;
MenuFonts& MenuFonts::operator=(MenuFonts&&) noexcept = default;

void MenuFonts::initialize(WispWindow& window, PCXImage& font1image, PCXImage& font2image,
                           const std::filesystem::path& font1desc, const std::filesystem::path& font2desc) {
    // Both files are parsed into locals first, so a throw leaves the members unchanged.
    auto big = std::make_unique<OmfFont>(font1desc);
    auto small = std::make_unique<OmfFont>(font2desc);
    bigFont_ = big.get();
    smallFont_ = small.get();
    fonts_.push_back(std::move(big));
    fonts_.push_back(std::move(small));

    // The source entries (9 to 63) are not among those overwritten (1 to 7), so the order of the
    // colours is free.
    bigFontShadow = makeBigFont(window, font1image, *bigFont_, shadowColor);
    bigFontNormal = makeBigFont(window, font1image, *bigFont_, normalColor);
    bigFontHighlight1 = makeBigFont(window, font1image, *bigFont_, highlight1Color);
    bigFontHighlight2 = makeBigFont(window, font1image, *bigFont_, highlight2Color);
    bigFontRed = makeBigFont(window, font1image, *bigFont_, redColor);
    bigFontRedLighter = makeBigFont(window, font1image, *bigFont_, redLighterColor);

    smallFontRed = makeSmallFont(window, font2image, *smallFont_, smallRedFirst);
    smallFontSand = makeSmallFont(window, font2image, *smallFont_, smallSandFirst);
    smallFontYellow = makeSmallFont(window, font2image, *smallFont_, smallYellowFirst);
    smallFontGray = makeSmallFont(window, font2image, *smallFont_, smallGrayFirst);
}

} // namespace wisp
