#pragma once

#include "platform/Dialogs.h"

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace wisp {

// The desktop's own dialogs on Windows: GetOpenFileNameW, the folder picker of the common
// item dialog, ChooseColorW, MessageBoxW, and a small text input box of this program's own
// (Windows has none). Texts go in and come out as UTF-8. A cancelled dialog gives its empty
// answer (nothing for a text or a colour); one that Windows cannot show is logged with the system's error and
// throws DialogUnavailable.
class Win32Dialogs : public Dialogs {
public:
    // The window the dialogs belong to (they keep it disabled while open); none by default.
    void setOwner(HWND owner) { owner_ = owner; }

    std::optional<std::string> showTextInput(const std::string& title, const std::string& prompt,
                                             const std::string& initial = {}) override;
    std::string showFolderChooser(const std::string& start, const std::string& prompt) override;
    std::string showFileChooser(const std::string& start, const std::string& prompt,
                                const std::string& filter, const std::string& filterDesc) override;
    std::optional<std::array<uint8_t, 3>> showColorChooser(const std::string& prompt,
                                                           std::array<uint8_t, 3> initial = {}) override;
    bool showErrorBox(const std::string& title, const std::string& message) override;

    // Control ids of the text input box, for whoever drives it.
    static constexpr int textPromptId = 100;
    static constexpr int textEditId = 101;

private:
    HWND owner_ = nullptr;
};

} // namespace wisp
