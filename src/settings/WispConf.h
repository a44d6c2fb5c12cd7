#pragma once

#include "settings/Autosave.h"
#include "settings/InputBinding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wisp {

// Everything "wispcfg.json" holds. Every field has a default, so every key is optional.
// Field names are the file's keys; the declaration order is the key order in the file.
struct WispConfFile {
    std::string dosBoxPath;
    std::string omfPath;
    std::string confPath;
    BindingMap p1Config = getDefaultP1Config();
    BindingMap p2Config = getDefaultP2Config();
    BindingMap trainingConfig = getDefaultTrainingConfig();
    bool joyEnabled = true;
    bool saveReplays = false;
    bool userConf = false;
    bool stagingCompat = false;
    bool attract = false;
    int32_t enhancement = 0;
    std::optional<std::string> p1name = std::string("Player 1");
    std::optional<std::string> p2name = std::string("Player 2");
    std::vector<std::string> p1Colors = {"000000", "000000", "000000"};
    std::vector<std::string> p2Colors = {"000000", "000000", "000000"};

    bool operator==(const WispConfFile&) const = default;
};

// The JSON text of a record: four-space indentation, keys at their default left out (a
// fresh record gives "{}"). Invalid UTF-8 in texts is replaced rather than failing.
std::string encodeWispConfFile(const WispConfFile& file);
// Reads a record from JSON text. Strict: a syntax error, an unknown key at any level, a
// value of the wrong type, a binding without a valid "type" all throw (the message says
// what and where). Colour lists are tidied: entries that are not colours become "000000",
// lower-case digits become upper case, and lists shorter than three are filled up.
WispConfFile decodeWispConfFile(std::string_view text);

// The program's settings: loaded from the file at construction, kept in memory, written
// back by save().
class WispConf {
public:
    // Settings files larger than this are not read (a real one is a few kilobytes).
    static constexpr size_t maxFileSize = 1024 * 1024;
    // Enhancement levels run from 0 (none) to this.
    static constexpr int32_t maxEnhancement = 3;

    // Loads `location` if it exists, adds missing default bindings and writes the file back.
    // A file that cannot be read is moved to a name of its own beside it (`location` +
    // ".bak", else ".2.bak", ...) and replaced by defaults, with the popup "Failed to load
    // Settings". While it cannot be moved, nothing is written over it.
    explicit WispConf(std::filesystem::path location);

    // Writes the settings to the file (atomically, through a symbolic link to its target).
    // An unreadable file still in place is first moved aside; when that fails, nothing is
    // written and this throws. Throws on any failure.
    void save();
    // Saves when the settings would now be written differently from what was last written
    // (a setter, or a change through a binding view or a colour list); returns whether it
    // wrote. Throws like save().
    bool saveIfChanged();
    // The text save() would write now.
    std::string serialized() const;

    const std::filesystem::path& location() const { return location_; }

    const std::string& dosboxPath() const { return file_.dosBoxPath; }
    void setDosboxPath(std::string value) { file_.dosBoxPath = std::move(value); }
    const std::string& omfPath() const { return file_.omfPath; }
    void setOmfPath(std::string value) { file_.omfPath = std::move(value); }
    const std::string& confPath() const { return file_.confPath; }
    void setConfPath(std::string value) { file_.confPath = std::move(value); }

    // Views on the record's own maps: writes through them change the settings.
    ControlMapping p1Config() { return ControlMapping(file_.p1Config); }
    ControlMapping p2Config() { return ControlMapping(file_.p2Config); }
    TrainingMapping trainingConfig() { return TrainingMapping(file_.trainingConfig); }
    // The key numbers of the training bindings that are keyboard keys: never handed out as a
    // pad's spare key, so that no key the program injects can set off a training action.
    std::vector<int32_t> trainingKeys() const;
    // The key number of player 0's or 1's "down" binding when it is a keyboard key: the key
    // the secret selection listens for on the desktop.
    std::optional<int32_t> downKey(int player) const;

    bool joyEnabled() const { return file_.joyEnabled; }
    void setJoyEnabled(bool value) { file_.joyEnabled = value; }
    bool saveReplays() const { return file_.saveReplays; }
    void setSaveReplays(bool value) { file_.saveReplays = value; }
    bool userConf() const { return file_.userConf; }
    void setUserConf(bool value) { file_.userConf = value; }
    bool stagingCompat() const { return file_.stagingCompat; }
    void setStagingCompat(bool value) { file_.stagingCompat = value; }
    bool attract() const { return file_.attract; }
    void setAttract(bool value) { file_.attract = value; }
    int32_t enhancement() const { return file_.enhancement; }
    // Values outside 0..maxEnhancement are brought to the nearest end.
    void setEnhancement(int32_t value) { file_.enhancement = std::clamp(value, 0, maxEnhancement); }

    const std::optional<std::string>& p1Name() const { return file_.p1name; }
    void setP1Name(std::optional<std::string> value) { file_.p1name = std::move(value); }
    const std::optional<std::string>& p2Name() const { return file_.p2name; }
    void setP2Name(std::optional<std::string> value) { file_.p2name = std::move(value); }

    // The record's own colour lists (colour text, see colorToString); at least three entries
    // after loading.
    std::vector<std::string>& p1Colors() { return file_.p1Colors; }
    std::vector<std::string>& p2Colors() { return file_.p2Colors; }

    // Settings problems found by the last checkErrors(); empty until then.
    const std::vector<std::string>& errors() const { return errors_; }
    // Why the game folder set is not the game's and what to choose instead (one or two
    // lines), found by the last checkErrors(); empty when there is nothing to say.
    const std::vector<std::string>& folderAdvice() const { return folderAdvice_; }
    // Whether `error` is one of the errors() about the game folder.
    static bool isGameFolderError(std::string_view error);

    // Recomputes errors(): joystick bindings while controllers are off, duplicate bindings, a
    // training binding that is also a player's, the game folder, the DOSBox path and the
    // custom DOSBox configuration file.
    void checkErrors();
    // The problem with dosboxPath, or nothing when it names a regular file we may run.
    std::optional<std::string> validateDosbox() const;
    // The game's required files missing from omfPath, in a fixed order; all four when the
    // folder is not set, does not exist, is not a folder or cannot be listed.
    std::vector<std::string> validateOmfSetup() const;
    // Player 1 then Player 2: up, down, left, right, punch, kick (12). With includeEsc,
    // Player 1 esc and Player 2 esc come first (14).
    std::vector<InputBinding> getBoundInputs(bool includeEsc = false) const;

private:
    std::filesystem::path keepUnreadableFile();

    std::filesystem::path location_;
    // The file at location_ could not be read and is not yet moved aside.
    bool unreadableFileInPlace_ = false;
    WispConfFile file_;
    WrittenText written_;
    std::vector<std::string> errors_;
    std::vector<std::string> folderAdvice_;
    // Whether checkErrors ran; each new list of problems is logged.
    bool checked_ = false;
};

// Whether `text` is well-formed UTF-8. The settings file holds texts as UTF-8, so a path
// that is not (a folder name in an old 8-bit encoding) cannot be stored without change.
bool isValidUtf8(std::string_view text);

// Empty or only white space: such a path counts as not set.
bool isBlank(std::string_view text);

// Colour bytes as text: two upper-case hex digits per byte, e.g. {255, 128, 0} -> "FF8000".
std::string colorToString(std::span<const uint8_t> bytes);
// Colour text to red, green, blue. Reads the first six characters as hex digits (either
// case); anything after them is ignored. Text that does not start with six hex digits is
// not a colour and reads as black {0, 0, 0}. Never throws.
std::array<uint8_t, 3> stringToColor(std::string_view text);

// A pilot colour the player never chose: the game keeps its own there. A black chosen in a
// colour box is kept as the nearest other colour (chosenColor), so it stays a choice.
constexpr std::string_view unsetColor = "000000";
bool isUnsetColor(std::string_view text);
// The text to keep for a colour chosen in a box.
std::string chosenColor(std::span<const uint8_t> bytes);

} // namespace wisp
