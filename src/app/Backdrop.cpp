#include "app/Backdrop.h"

#include "gamedata/DataFiles.h"
#include "gamedata/OmfFont.h"
#include "platform/Log.h"
#include "settings/WispConf.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace wisp {

namespace {

// The darkening band over the top of the background: 320 by 144 half-transparent black.
constexpr int kDarkenerWidth = 320;
constexpr int kDarkenerHeight = 144;

} // namespace

void Backdrop::load(WispWindow& w, const std::filesystem::path& programDir,
                    const std::filesystem::path& player) {
    PCXImage background = loadPcx(findDataFile("NETARENA.PCX", programDir, player));
    bgTex_ = w.loadTexture(background);
    std::vector<uint8_t> band(static_cast<size_t>(kDarkenerWidth) * kDarkenerHeight * 4, 0);
    for (size_t i = 3; i < band.size(); i += 4) {
        band[i] = 128;
    }
    darkener_ = w.loadTextureFromRaster(band, kDarkenerWidth, kDarkenerHeight);

    // Both font sheets take their colours from the background's palette.
    auto loadSheets = [&](const std::filesystem::path& sheet1, const std::filesystem::path& sheet2) {
        font1_ = loadPcx(sheet1);
        font2_ = loadPcx(sheet2);
        std::copy(background.paletteData().begin(), background.paletteData().end(),
                  font1_->palette().begin());
        std::copy(background.paletteData().begin(), background.paletteData().end(),
                  font2_->palette().begin());
    };
    loadSheets(findDataFile("NETFONT1.PCX", programDir, player),
               findDataFile("NETFONT2.PCX", programDir, player));
    try {
        menuFonts_.initialize(w, *font1_, *font2_, findDataFile("NETFONT1.txt", programDir, player),
                              findDataFile("NETFONT2.txt", programDir, player));
    } catch (const std::exception& e) {
        // A broken description in the working folder: fall back to the program's own fonts,
        // sheets and descriptions together so that they match.
        showErrorPopup("Error Loading Fonts", messageOf(e) + "\nThe program's own fonts are used instead.");
        std::filesystem::path own = programDataFolder(programDir);
        loadSheets(own / "NETFONT1.PCX", own / "NETFONT2.PCX");
        try {
            menuFonts_.initialize(w, *font1_, *font2_, own / "NETFONT1.txt", own / "NETFONT2.txt");
        } catch (const std::exception& again) {
            throw std::runtime_error("The program's own fonts cannot be loaded: " + messageOf(again));
        }
    }
}

void Backdrop::drawBackground(WispWindow& w) const {
    w.showImage(bgTex_, 0, 0);
    w.showImage(darkener_, 0, 0);
}

void Backdrop::drawStatusLines(WispWindow& w, const std::vector<std::string>& errors,
                               const std::vector<std::string>& padProblems,
                               const std::vector<std::string>& gameProblems,
                               const std::vector<std::string>& folderAdvice) const {
    // Lines are stacked upwards: `top` is where the line drawn last begins.
    int top = 376 + 18;
    auto draw = [&](const std::string& text, int font) {
        top -= 18;
        w.showText(text, font, 20, top);
    };
    const OmfFont* small = menuFonts_.smallFont();
    const int smallLine = small != nullptr ? 2 * (small->getGlyph('0').h + 1) : 14;
    for (const std::string& error : errors) {
        if (!folderAdvice.empty() && WispConf::isGameFolderError(error)) {
            // The advice under the line it explains, its last line lowest.
            for (auto line = folderAdvice.rbegin(); line != folderAdvice.rend(); ++line) {
                top -= smallLine;
                w.showText(*line, menuFonts_.smallFont_red, 20, top);
            }
        }
        draw(error, menuFonts_.bigFont_red);
    }
    for (const std::string& problem : padProblems) {
        draw(problem, menuFonts_.bigFont_red);
    }
    for (const std::string& problem : gameProblems) {
        draw(problem, menuFonts_.bigFont_red);
    }
    for (const std::string& notice : notices_) {
        draw(notice, menuFonts_.bigFont_normal);
    }
}

} // namespace wisp
