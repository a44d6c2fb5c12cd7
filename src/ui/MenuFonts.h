#pragma once

#include <filesystem>
#include <memory>
#include <vector>

namespace wisp {

class OmfFont;
class PCXImage;
class WispWindow;

// The coloured menu fonts: the two font sheets, each turned into several textures after
// recolouring some of its palette entries, and the font ids the window gave for them.
//
// The application owns one MenuFonts (there is no global instance) and hands it to
// whatever draws menu text. Every id is 0 until initialize() has run.
class MenuFonts {
public:
    // Palette entries of the background picture that colour the big font's index 7.
    static constexpr int shadowColor = 9;
    static constexpr int normalColor = 10;
    static constexpr int highlight1Color = 11;
    static constexpr int highlight2Color = 12;
    static constexpr int redColor = 14;
    static constexpr int redLighterColor = 15;
    // First of the seven entries that colour the small font's indices 1 to 7.
    static constexpr int smallRedFirst = 33;
    static constexpr int smallSandFirst = 41;
    static constexpr int smallYellowFirst = 49;
    static constexpr int smallGrayFirst = 57;

    MenuFonts();
    ~MenuFonts();
    MenuFonts(MenuFonts&&) noexcept;
    MenuFonts& operator=(MenuFonts&&) noexcept;
    MenuFonts(const MenuFonts&) = delete;
    MenuFonts& operator=(const MenuFonts&) = delete;

    // Reads both description files, then makes the ten fonts in this order: big shadow,
    // normal, highlight 1, highlight 2, red, lighter red (entry 7 of font1image taking
    // entries 9, 10, 11, 12, 14, 15 in turn), then small red, sand, yellow, gray
    // (entries 1-7 of font2image taking 33-39, 41-47, 49-55, 57-63). Each step recolours
    // the sheet in place, uploads it with loadTexture and makes a font with loadFont.
    // The sheets keep the last colours written. A description file that cannot be read
    // throws, before anything is uploaded.
    void initialize(WispWindow& window, PCXImage& font1image, PCXImage& font2image,
                    const std::filesystem::path& font1desc, const std::filesystem::path& font2desc);

    // The glyph layouts, owned here for the life of this object so that the window can
    // keep referring to them (a second initialize() keeps the first ones alive too).
    // Null until initialize() has run.
    const OmfFont* bigFont() const { return bigFont_; }
    const OmfFont* smallFont() const { return smallFont_; }

    int bigFontShadow = 0;
    int bigFontNormal = 0;
    int bigFontHighlight1 = 0;
    int bigFontHighlight2 = 0;
    int bigFontRed = 0;
    int bigFontRedLighter = 0;
    int smallFontRed = 0;
    int smallFontSand = 0;
    int smallFontYellow = 0;
    int smallFontGray = 0;

private:
    std::vector<std::unique_ptr<OmfFont>> fonts_;
    const OmfFont* bigFont_ = nullptr;
    const OmfFont* smallFont_ = nullptr;
};

} // namespace wisp
