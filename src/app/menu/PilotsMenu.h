#pragma once

#include "app/PilotSafe.h"
#include "app/menu/WispMenu.h"
#include "gamedata/PilotFile.h"
#include "gamedata/PilotKeeper.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wisp {

// The Pilots tab: the game's tournament pilots with what their files say (name, HAR, rank,
// record, money), also those deleted from the game folder whose copies are kept. Select
// lists a pilot's copies, newest first, each with its date and its standing then; Select
// on a copy asks, and a second Select restores it.
class PilotsMenu : public WispMenu {
public:
    enum class View { PILOTS, COPIES, CONFIRM };

    using PilotRow = PilotSafe::KeptPilot;
    struct CopyRow {
        PilotKeeper::Copy copy;
        std::optional<PilotFile> file;
    };

    explicit PilotsMenu(MenuContext& parts);

    void render(WispWindow& window, int frame) override;
    // Back to the list of pilots, the first one highlighted.
    void reset() override;
    void handleInput(const InputBinding& input) override;
    void up() override;
    void down() override;
    void select() override;
    void cancel() override;
    bool pointAt(int row) override;

    // Whether the copies or the question are shown: the menu then takes all input.
    bool open() const { return view_ != View::PILOTS; }
    // Takes the keeper's latest listing of the pilots and their copies (read off the
    // window's thread after each pass).
    void reload();

    View view() const { return view_; }
    const std::vector<PilotRow>& pilots() const { return pilots_; }
    const std::vector<CopyRow>& copies() const { return copies_; }
    int selected() const { return view_ == View::PILOTS ? selectedPilot_ : selectedCopy_; }
    // The last restore's outcome, or why it was refused.
    const std::string& message() const { return message_; }

    static constexpr int visibleRows = 8;
    static constexpr std::string_view noPilots =
        "Tournament pilots appear here once the game folder holds one (.CHR).\n"
        "Wisp keeps a copy of each before every game and when DOSBox ends.";

private:
    void openCopies();
    void restoreChosen();
    void keepInView(int& selected, int& first, int count);
    std::string standing(const std::optional<PilotFile>& file) const;

    View view_ = View::PILOTS;
    std::vector<PilotRow> pilots_;
    std::vector<CopyRow> copies_;
    int selectedPilot_ = 0;
    int firstPilot_ = 0;
    int selectedCopy_ = 0;
    int firstCopy_ = 0;
    std::string message_;
    bool messageIsProblem_ = false;
    std::string loadedFolder_;
    uint64_t seenPasses_ = UINT64_MAX;
};

} // namespace wisp
