#pragma once

#include "platform/Dialogs.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wisp {

// Reads the colour that zenity prints: "rgb(r,g,b)", "rgba(r,g,b,a)" or "#" followed by 3, 6,
// 9 or 12 hexadecimal digits (the high byte of each channel is taken). Nothing when the text
// is none of these or a channel is out of range.
std::optional<std::array<uint8_t, 3>> parseZenityColor(std::string_view text);

// Dialogs shown by running zenity with an argument vector (never through a shell) and reading
// its standard output. zenity runs with a UTF-8 character set whatever the player's locale.
// A zenity that is missing, cannot start or finds no display throws DialogUnavailable.
class ZenityDialogs : public Dialogs {
public:
    // `program` is a path, or a name looked up in `searchPath` (this program's PATH when
    // none is given) each time a dialog opens.
    explicit ZenityDialogs(std::string program = "zenity",
                           std::optional<std::string> searchPath = std::nullopt);

    std::optional<std::string> showTextInput(const std::string& title, const std::string& prompt,
                                             const std::string& initial = {}) override;
    std::string showFolderChooser(const std::string& start, const std::string& prompt) override;
    std::string showFileChooser(const std::string& start, const std::string& prompt,
                                const std::string& filter, const std::string& filterDesc) override;
    std::optional<std::array<uint8_t, 3>> showColorChooser(const std::string& prompt,
                                                           std::array<uint8_t, 3> initial = {}) override;
    bool showErrorBox(const std::string& title, const std::string& message) override;

    // What one run of zenity gave back.
    struct Outcome {
        bool ran = false;      // the program could be started
        int exitStatus = -1;   // as ChildProcess::poll reports it
        std::string output;    // standard output, without its last line end
        std::string errorText; // standard error; why it did not start when it did not
        bool displayFailed() const;
    };
    // Runs zenity with `args` after the program name and waits for it. With
    // `endWithThisProgram`, the dialog is ended when this program ends, however it ends (it
    // is started through util-linux's setpriv with a parent-death signal, when setpriv is
    // installed).
    Outcome run(const std::vector<std::string>& args, bool endWithThisProgram = false) const;

private:
    // run(), throwing DialogUnavailable when no dialog appeared.
    Outcome runShown(const std::vector<std::string>& args) const;
    std::string answer(const std::vector<std::string>& args) const;
    std::string unavailableText() const;

    std::string program_;
    std::optional<std::string> searchPath_;
};

} // namespace wisp
