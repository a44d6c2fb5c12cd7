#include "app/PlayerPrompts.h"

#include "platform/Dialogs.h"
#include "platform/Log.h"
#include "settings/PilotName.h"

#include <stdexcept>
#include <vector>

namespace wisp {

namespace {

void askColors(WispWindow& window, std::vector<std::string>& colors) {
    static const char* const titles[] = {"Primary Color", "Secondary Color", "Tertiary Color"};
    while (colors.size() < 3) {
        colors.emplace_back("000000");
    }
    for (size_t i = 0; i < 3; ++i) {
        // Each box opens at the colour in use, so that OK without a change keeps it. Cancel
        // ends the boxes: this colour and the next ones stay as they were.
        auto chosen = window.showColorChooser(titles[i], stringToColor(colors[i]));
        if (!chosen) {
            break;
        }
        colors[i] = chosenColor(*chosen);
    }
}

} // namespace

WispWindow& PlayerPrompts::window() {
    if (window_ == nullptr) {
        throw std::logic_error("The window is used before the program started");
    }
    return *window_;
}

void PlayerPrompts::dialogUnavailable(const std::exception& e) {
    writeLog(std::string("No dialog: ") + e.what());
    if (!dialogProblemTold_) {
        dialogProblemTold_ = true;
        showErrorPopup("No dialog can be shown", messageOf(e));
    }
}

void PlayerPrompts::askPilotName(int player) {
    const std::optional<std::string>& current = player == 0 ? conf_.p1Name() : conf_.p2Name();
    std::optional<std::string> answer;
    try {
        // The box starts with the name in use; Cancel keeps it, an emptied field confirmed
        // gives the game's own name back.
        answer = window().showTextInput("Pilot Name", player == 0 ? "Player 1 Name?" : "Player 2 Name?",
                                        current.value_or(""));
    } catch (const DialogUnavailable& e) {
        dialogUnavailable(e);
        return;
    }
    if (!answer) {
        return;
    }
    setPilotName(player, *answer);
}

void PlayerPrompts::setPilotName(int player, const std::string& answer) {
    if (auto problem = pilotNameProblem(answer)) {
        writeLog("Pilot name refused: " + *problem);
        showErrorPopup("Pilot name not changed", *problem);
        return;
    }
    // Stored as the game will show it, so the menu shows the same.
    std::string name = pilotNameForGame(answer);
    if (auto note = pilotNameCutNote(answer, name)) {
        writeLog("Pilot name shortened: " + *note);
        showErrorPopup("Pilot name shortened", *note);
    }
    if (player == 0) {
        conf_.setP1Name(std::move(name));
    } else {
        conf_.setP2Name(std::move(name));
    }
}

void PlayerPrompts::askP1PilotColor() {
    try {
        askColors(window(), conf_.p1Colors());
    } catch (const DialogUnavailable& e) {
        dialogUnavailable(e);
    }
}

void PlayerPrompts::askP2PilotColor() {
    try {
        askColors(window(), conf_.p2Colors());
    } catch (const DialogUnavailable& e) {
        dialogUnavailable(e);
    }
}

std::optional<std::string> PlayerPrompts::showFileChooser(const std::string& start, const std::string& prompt,
                                                          const std::string& filter,
                                                          const std::string& filterDesc) {
    try {
        return window().showFileChooser(start, prompt, filter, filterDesc);
    } catch (const DialogUnavailable& e) {
        dialogUnavailable(e);
        return std::nullopt;
    }
}

std::optional<std::string> PlayerPrompts::showFolderChooser(const std::string& start,
                                                            const std::string& prompt) {
    try {
        return window().showFolderChooser(start, prompt);
    } catch (const DialogUnavailable& e) {
        dialogUnavailable(e);
        return std::nullopt;
    }
}

std::optional<std::string> PlayerPrompts::askText(const std::string& title, const std::string& prompt,
                                                  const std::string& initial) {
    try {
        std::optional<std::string> answer = window().showTextInput(title, prompt, initial);
        // A cancel gives nothing, like a dialog that never appeared.
        return answer;
    } catch (const DialogUnavailable& e) {
        dialogUnavailable(e);
        return std::nullopt;
    }
}

} // namespace wisp
