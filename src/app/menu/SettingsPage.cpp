#include "app/menu/SettingsPage.h"

#include "platform/Log.h"
#include "platform/PathText.h"
#include "platform/PlainText.h"
#include "settings/WispConf.h"

#include <filesystem>

namespace wisp {

namespace {

// The settings file keeps paths as UTF-8 text. A chosen path that is not UTF-8 (a folder
// named in an old 8-bit encoding) would come back changed after a restart, so it is refused
// with a message and the old value stays.
bool storable(const std::string& path) {
    if (isValidUtf8(path)) {
        return true;
    }
    showErrorPopup("Path not usable",
                   "The chosen path contains characters that are not UTF-8 text, so Wisp cannot keep it in "
                   "its settings. Please rename it using plain letters, digits and spaces, then choose it "
                   "again. The previous choice is kept.");
    return false;
}

} // namespace

std::string SettingsPage::besideProgram(const std::string& name) {
    return std::string(".") + static_cast<char>(std::filesystem::path::preferred_separator) + name;
}

bool SettingsPage::acceptChosenPath(const std::optional<std::string>& answer, bool cancelClears,
                                    const std::function<void(std::string)>& store) {
    if (!answer) {
        // No dialog appeared: nothing was chosen, and nothing changes.
        return false;
    }
    if (answer->empty()) {
        if (cancelClears) {
            store("");
        }
        return cancelClears;
    }
    if (!storable(*answer)) {
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::exists(pathFromUtf8(*answer), ec)) {
        // For example a name the dialog could not pass on as text: keep the old path.
        showErrorPopup("Path not found", "The chosen path cannot be found and is not used:\n" + *answer);
        return false;
    }
    store(*answer);
    return true;
}

} // namespace wisp
