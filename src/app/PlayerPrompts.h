#pragma once

#include "settings/WispConf.h"
#include "ui/WispWindow.h"

#include <exception>
#include <optional>
#include <string>

namespace wisp {

// What the program asks the player in the desktop's dialogs: pilot names and colours, files
// and folders, lines of text. A dialog that cannot be shown at all is explained once.
class PlayerPrompts {
public:
    explicit PlayerPrompts(WispConf& conf) : conf_(conf) {}

    // The window the dialogs belong to, once the program has started.
    void attach(WispWindow& window) { window_ = &window; }
    WispWindow& window();
    // The window, or null before the program started.
    WispWindow* attachedWindow() const { return window_; }

    // Pilot prompts: names and the three colours of each player.
    void askP1PilotName() { askPilotName(0); }
    void askP2PilotName() { askPilotName(1); }
    void askP1PilotColor();
    void askP2PilotColor();
    // Player 0's or 1's pilot name as typed elsewhere (the on-screen keyboard); one the game
    // cannot show is refused with a message and the old name stays.
    void setPilotName(int player, const std::string& typed);

    // The path chosen in a file or folder dialog: the empty text when the player cancelled,
    // nothing when no dialog could be shown at all (the player is told what is missing the
    // first time).
    std::optional<std::string> showFileChooser(const std::string& start, const std::string& prompt,
                                               const std::string& filter, const std::string& filterDesc);
    std::optional<std::string> showFolderChooser(const std::string& start, const std::string& prompt);
    // The desktop's clipboard (nothing happens, and nothing is read, before the window exists).
    bool copyToClipboard(const std::string& text) {
        return window_ != nullptr && window_->setClipboardText(text);
    }
    std::optional<std::string> clipboardText() const {
        return window_ != nullptr ? window_->clipboardText() : std::nullopt;
    }
    // A line of text; nothing when cancelled or when no dialog could be shown, as above.
    std::optional<std::string> askText(const std::string& title, const std::string& prompt,
                                       const std::string& initial);

private:
    // Tells the player, once, why no dialog appears.
    void dialogUnavailable(const std::exception& e);
    // Asks for player 0's or 1's pilot name; one the game cannot show is refused with a
    // message and the old name stays.
    void askPilotName(int player);

    WispConf& conf_;
    WispWindow* window_ = nullptr;
    bool dialogProblemTold_ = false;
};

} // namespace wisp
