#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace wisp {

// Thrown by a dialog that could not be shown at all (no dialog program, no display). The
// message says what is missing in words for the player, e.g. which package to install.
// A cancelled dialog is not an error: it returns its empty answer, or nothing where an empty
// answer means something.
class DialogUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The desktop's modal dialogs. Each call blocks until the user closes the dialog. A dialog
// that cannot be shown at all throws DialogUnavailable, except the error box, which returns
// false instead.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // One line of text, starting as `initial`. Nothing when cancelled; an emptied field
    // confirmed is the empty text.
    virtual std::optional<std::string> showTextInput(const std::string& title, const std::string& prompt,
                                                     const std::string& initial = {}) = 0;
    // A folder, starting at `start`, titled `prompt`. The empty text when cancelled.
    virtual std::string showFolderChooser(const std::string& start, const std::string& prompt) = 0;
    // One existing file, starting at `start`, titled `prompt`, offering the single pattern
    // `filter` described as `filterDesc`. The empty text when cancelled.
    virtual std::string showFileChooser(const std::string& start, const std::string& prompt,
                                        const std::string& filter, const std::string& filterDesc) = 0;
    // Red, green and blue, starting at `initial`; nothing when cancelled.
    virtual std::optional<std::array<uint8_t, 3>> showColorChooser(const std::string& prompt,
                                                                   std::array<uint8_t, 3> initial = {}) = 0;
    // An error message with a single OK button. False when no box could be shown, so that the
    // caller can fall back to another way of showing it.
    virtual bool showErrorBox(const std::string& title, const std::string& message) = 0;
};

} // namespace wisp
