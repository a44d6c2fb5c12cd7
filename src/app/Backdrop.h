#pragma once

#include "gamedata/PCXImage.h"
#include "ui/MenuFonts.h"
#include "ui/WispWindow.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wisp {

// What every frame is drawn on and under: the arena picture with its darkened band, the menu
// fonts, and the lines at the bottom of the screen (settings problems, why pads cannot play,
// what went wrong in the last game, notices for the player).
class Backdrop {
public:
    // Loads the picture and the fonts: the player's own beside the settings first, else the
    // program's. A broken font description falls back to the program's own fonts (with a
    // popup); throws when even those cannot be loaded.
    void load(WispWindow& window, const std::filesystem::path& programDir,
              const std::filesystem::path& playerDir);

    // The picture and its band.
    void drawBackground(WispWindow& window) const;
    // The lines at the bottom, upwards from the last one: `errors` in red, then `padProblems`
    // and `gameProblems` in red, then the notices in the normal font. `folderAdvice` stands
    // in the small font under the error about the game folder. They stay below `ceiling`
    // (where the menus' texts end): in the small font when the big one takes too much room,
    // and the least important left out when even that does not fit.
    void drawStatusLines(WispWindow& window, const std::vector<std::string>& errors,
                         const std::vector<std::string>& padProblems,
                         const std::vector<std::string>& gameProblems,
                         const std::vector<std::string>& folderAdvice = {}, int ceiling = 0) const;

    struct StatusLine {
        std::string text;
        int font = 0;
        int y = 0;
    };
    // Where drawStatusLines puts each line (x is statusLineX).
    std::vector<StatusLine> layOutStatusLines(const std::vector<std::string>& errors,
                                              const std::vector<std::string>& padProblems,
                                              const std::vector<std::string>& gameProblems,
                                              const std::vector<std::string>& folderAdvice,
                                              int ceiling) const;
    static constexpr int statusLineX = 20;
    // The bottom of the lowest line, and the room a line in the big font takes.
    static constexpr int statusLinesBottom = 394;
    static constexpr int bigStatusLine = 18;

    MenuFonts& menuFonts() { return menuFonts_; }

    // Lines for the player drawn with the settings problems, in the normal font, until
    // cleared (for example what the program set up by itself).
    const std::vector<std::string>& notices() const { return notices_; }
    void addNotice(std::string text) { notices_.push_back(std::move(text)); }
    void clearNotices() { notices_.clear(); }

private:
    int bgTex_ = 0;
    int darkener_ = 0;
    MenuFonts menuFonts_;
    // The font sheets keep the palette changes made while building the menu fonts.
    std::optional<PCXImage> font1_, font2_;
    std::vector<std::string> notices_;
};

} // namespace wisp
