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
constexpr int darkenerWidth = 320;
constexpr int darkenerHeight = 144;

} // namespace

void Backdrop::load(WispWindow& w, const std::filesystem::path& programDir,
                    const std::filesystem::path& player) {
    PCXImage background = loadPcx(findDataFile("NETARENA.PCX", programDir, player));
    bgTex_ = w.loadTexture(background);
    std::vector<uint8_t> band(static_cast<size_t>(darkenerWidth) * darkenerHeight * 4, 0);
    for (size_t i = 3; i < band.size(); i += 4) {
        band[i] = 128;
    }
    darkener_ = w.loadTextureFromRaster(band, darkenerWidth, darkenerHeight);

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
                               const std::vector<std::string>& folderAdvice, int ceiling) const {
    for (const StatusLine& line :
         layOutStatusLines(errors, padProblems, gameProblems, folderAdvice, ceiling)) {
        w.showText(line.text, line.font, statusLineX, line.y);
    }
}

std::vector<Backdrop::StatusLine> Backdrop::layOutStatusLines(const std::vector<std::string>& errors,
                                                              const std::vector<std::string>& padProblems,
                                                              const std::vector<std::string>& gameProblems,
                                                              const std::vector<std::string>& folderAdvice,
                                                              int ceiling) const {
    // Stacked upwards from the bottom: the errors (each with the advice that explains it
    // above it), pads' and the last game's problems, then the notices. When room runs short
    // the least important go first: notices (the top one first), the advice, the game's and
    // the pads' problems; the errors always stand.
    enum Rank { ERROR, PAD, GAME, ADVICE, NOTICE };
    struct Entry {
        const std::string* text;
        Rank rank;
    };
    std::vector<Entry> entries;
    for (const std::string& error : errors) {
        if (!folderAdvice.empty() && WispConf::isGameFolderError(error)) {
            // The advice under the line it explains, its last line lowest.
            for (auto line = folderAdvice.rbegin(); line != folderAdvice.rend(); ++line) {
                entries.push_back({&*line, ADVICE});
            }
        }
        entries.push_back({&error, ERROR});
    }
    for (const std::string& problem : padProblems) {
        entries.push_back({&problem, PAD});
    }
    for (const std::string& problem : gameProblems) {
        entries.push_back({&problem, GAME});
    }
    for (const std::string& notice : notices_) {
        entries.push_back({&notice, NOTICE});
    }

    const OmfFont* small = menuFonts_.smallFont();
    const int smallLine = small != nullptr ? 2 * (small->getGlyph('0').h + 1) : 14;
    auto height = [&](bool big) {
        int total = 0;
        for (const Entry& e : entries) {
            total += big && e.rank != ADVICE ? bigStatusLine : smallLine;
        }
        return total;
    };
    const int room = statusLinesBottom - ceiling;
    bool big = height(true) <= room;
    while (!big && height(false) > room) {
        // The least important line drawn highest goes.
        auto drop = entries.end();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->rank != ERROR && (drop == entries.end() || it->rank >= drop->rank)) {
                drop = it;
            }
        }
        if (drop == entries.end()) {
            break;
        }
        entries.erase(drop);
        big = height(true) <= room;
    }

    std::vector<StatusLine> lines;
    int top = statusLinesBottom;
    for (const Entry& e : entries) {
        const bool bigLine = big && e.rank != ADVICE;
        top -= bigLine ? bigStatusLine : smallLine;
        const bool red = e.rank != NOTICE;
        int font = red ? menuFonts_.smallFontRed : menuFonts_.smallFontSand;
        if (bigLine) {
            font = red ? menuFonts_.bigFontRed : menuFonts_.bigFontNormal;
        }
        lines.push_back({*e.text, font, top});
    }
    return lines;
}

} // namespace wisp
