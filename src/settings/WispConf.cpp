/*
 * Loads, checks and saves the program's settings as JSON, and holds the text and colour helpers
 * this needs. Construction decodes the file, fills in missing default bindings and saves the
 * result. A file that fails to load is moved aside first, and a flag keeps save from writing over
 * it until that has worked. Later changes happen in memory, and comparing the encoded text with
 * the last written text decides whether to write again. The list of problems is a snapshot that
 * checkErrors renews.
 */
#include "settings/WispConf.h"

#include "platform/Bytes.h"
#include "platform/FileAccess.h"
#include "platform/Log.h"
#include "platform/PathText.h"
#include "settings/GameFolderAdvice.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>
#include <unordered_set>

namespace wisp {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

constexpr size_t colorCount = 3;
// Upper case because validateOmfSetup compares these with upper-cased folder entries; its result
// keeps this order.
constexpr std::array<std::string_view, 4> requiredGameFiles = {"FILE0001.EXE", "SETUP.EXE", "SETUP.CFG",
                                                               "SOUNDCRD.INF"};

std::string inQuotes(std::string_view key) {
    return "\"" + std::string(key) + "\"";
}

// The found type is named in the JSON library's words, as in: Setting "joyEnabled" must be true or
// false, not string.
std::string wrongType(std::string_view key, std::string_view wanted, const Json& value) {
    return "Setting " + inQuotes(key) + " must be " + std::string(wanted) + ", not " + value.type_name();
}

std::string readText(std::string_view key, const Json& value) {
    if (!value.is_string()) {
        throw FormatError(wrongType(key, "a text", value));
    }
    return value.get<std::string>();
}

bool readBool(std::string_view key, const Json& value) {
    if (!value.is_boolean()) {
        throw FormatError(wrongType(key, "true or false", value));
    }
    return value.get<bool>();
}

// A whole number brought into [low, high]: a hand-edited value outside the range becomes
// its nearest end instead of failing the whole file.
int32_t readClamped(std::string_view key, const Json& value, int32_t low, int32_t high) {
    // Numbers written with a fraction are refused even when whole, so 3.0 fails while 3 passes.
    if (!value.is_number_integer()) {
        throw FormatError(wrongType(key, "a whole number", value));
    }
    // The parser stores whole numbers without a minus sign as unsigned. Read as signed,
    // 18446744073709551615 would turn into -1 and end up at the low end instead of the high one.
    // This branch does not look at low, so low must be 0 or less and high must not be negative.
    if (value.is_number_unsigned()) {
        return value.get<uint64_t>() > static_cast<uint64_t>(high)
                   ? high
                   : static_cast<int32_t>(value.get<uint64_t>());
    }
    return static_cast<int32_t>(std::clamp<int64_t>(value.get<int64_t>(), low, high));
}

// Nesting deeper than any settings file needs: refused before parsing, since every level
// costs the parser memory.
constexpr int maxNesting = 32;

// Counts open brackets in one pass without building anything. It does not check that brackets
// match, which is left to the parser. With a limit of 32, a text of 33 opening brackets is refused
// at offset 32.
void checkNesting(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // Skips the escaped character, so that an escaped quote does not end the string and
            // brackets in the rest of the text are not counted.
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxNesting) {
                throw FormatError("The settings are nested more than " + std::to_string(maxNesting) +
                                  " levels deep at offset " + std::to_string(i));
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

// A JSON null means no name at all, unlike an absent key, which leaves the default name in the
// record.
std::optional<std::string> readName(std::string_view key, const Json& value) {
    if (value.is_null()) {
        return std::nullopt;
    }
    return readText(key, value);
}

// A hand-edited colour list may hold anything textual; the game gets only real colours.
std::vector<std::string> readColors(std::string_view key, const Json& value) {
    if (!value.is_array()) {
        throw FormatError(wrongType(key, "a list of colours", value));
    }
    std::vector<std::string> colors;
    colors.reserve(std::max(value.size(), colorCount));
    for (const auto& entry : value) {
        if (!entry.is_string()) {
            throw FormatError("Colours in " + inQuotes(key) + " must be texts, not " + entry.type_name());
        }
        // Going to bytes and back gives one spelling: "ff8000" becomes "FF8000", and "red" becomes
        // "000000".
        colors.push_back(colorToString(stringToColor(entry.get_ref<const std::string&>())));
    }
    // The filler equals unsetColor, so a position the file left out counts as a colour the player
    // did not choose. Lists longer than three keep their extra entries.
    while (colors.size() < colorCount) {
        colors.emplace_back("000000");
    }
    return colors;
}

// Adds every default binding the loaded map lacks, after the keys that came from the file.
void addMissing(BindingMap& loaded, const BindingMap& defaults) {
    for (const auto& [key, value] : defaults) {
        if (!loaded.contains(key)) {
            loaded.set(key, value);
        }
    }
}

// A path that cannot be examined, for example for lack of access, counts as not found instead of
// throwing. Links are followed, so a link to a file is judged as that file.
fs::file_status statusOf(const std::string& text) {
    std::error_code ec;
    auto status = fs::status(pathFromUtf8(text), ec);
    return ec ? fs::file_status(fs::file_type::not_found) : status;
}

bool existsAt(const std::string& text) {
    return !isBlank(text) && fs::exists(statusOf(text));
}

std::string upperAscii(std::string text) {
    for (char& c : text) {
        // Changes ASCII letters alone, whatever the locale; the bytes of other UTF-8 letters lie
        // outside this range and stay intact.
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

} // namespace

// The ordered JSON type keeps keys as they are inserted, so the order of these tests is the key
// order in the file. Leaving out defaults means that an absent key takes whatever default the
// program has when it loads the file.
std::string encodeWispConfFile(const WispConfFile& file) {
    const WispConfFile defaults;
    Json json = Json::object();
    if (file.dosBoxPath != defaults.dosBoxPath) {
        json["dosBoxPath"] = file.dosBoxPath;
    }
    if (file.omfPath != defaults.omfPath) {
        json["omfPath"] = file.omfPath;
    }
    if (file.confPath != defaults.confPath) {
        json["confPath"] = file.confPath;
    }
    if (file.p1Config != defaults.p1Config) {
        json["p1Config"] = bindingMapToJson(file.p1Config);
    }
    if (file.p2Config != defaults.p2Config) {
        json["p2Config"] = bindingMapToJson(file.p2Config);
    }
    if (file.trainingConfig != defaults.trainingConfig) {
        json["trainingConfig"] = bindingMapToJson(file.trainingConfig);
    }
    if (file.joyEnabled != defaults.joyEnabled) {
        json["joyEnabled"] = file.joyEnabled;
    }
    if (file.saveReplays != defaults.saveReplays) {
        json["saveReplays"] = file.saveReplays;
    }
    if (file.userConf != defaults.userConf) {
        json["userConf"] = file.userConf;
    }
    if (file.stagingCompat != defaults.stagingCompat) {
        json["stagingCompat"] = file.stagingCompat;
    }
    if (file.attract != defaults.attract) {
        json["attract"] = file.attract;
    }
    if (file.enhancement != defaults.enhancement) {
        json["enhancement"] = file.enhancement;
    }
    // An empty optional also differs from the default, so it is ruled out before the value is
    // read.
    if (file.p1name && file.p1name != defaults.p1name) {
        json["p1name"] = *file.p1name;
    }
    if (file.p2name && file.p2name != defaults.p2name) {
        json["p2name"] = *file.p2name;
    }
    if (file.p1Colors != defaults.p1Colors) {
        json["p1Colors"] = file.p1Colors;
    }
    if (file.p2Colors != defaults.p2Colors) {
        json["p2Colors"] = file.p2Colors;
    }
    // With the library's default handler, invalid UTF-8 in a path or name would throw here and no
    // settings could be saved.
    return json.dump(4, ' ', false, Json::error_handler_t::replace) + "\n";
}

WispConfFile decodeWispConfFile(std::string_view text) {
    // Must come before the parse, since the limit is there to spare the parser deep input.
    checkNesting(text);
    Json json = Json::parse(text);
    // Without this test, a file holding [] or null would parse, give the loop below nothing to do
    // and pass as a full set of defaults.
    if (!json.is_object()) {
        throw FormatError(std::string("The settings must be a JSON object, not ") + json.type_name());
    }
    // Starts from the defaults, so keys absent from the file keep them.
    WispConfFile file;
    for (const auto& [key, value] : json.items()) {
        if (key == "dosBoxPath") {
            file.dosBoxPath = readText(key, value);
        } else if (key == "omfPath") {
            file.omfPath = readText(key, value);
        } else if (key == "confPath") {
            file.confPath = readText(key, value);
        } else if (key == "p1Config") {
            file.p1Config = bindingMapFromJson(value, "\"p1Config\"");
        } else if (key == "p2Config") {
            file.p2Config = bindingMapFromJson(value, "\"p2Config\"");
        } else if (key == "trainingConfig") {
            file.trainingConfig = bindingMapFromJson(value, "\"trainingConfig\"");
        } else if (key == "joyEnabled") {
            file.joyEnabled = readBool(key, value);
        } else if (key == "saveReplays") {
            file.saveReplays = readBool(key, value);
        } else if (key == "userConf") {
            file.userConf = readBool(key, value);
        } else if (key == "stagingCompat") {
            file.stagingCompat = readBool(key, value);
        } else if (key == "attract") {
            file.attract = readBool(key, value);
        } else if (key == "enhancement") {
            file.enhancement = readClamped(key, value, 0, WispConf::maxEnhancement);
        } else if (key == "p1name") {
            file.p1name = readName(key, value);
        } else if (key == "p2name") {
            file.p2name = readName(key, value);
        } else if (key == "p1Colors") {
            file.p1Colors = readColors(key, value);
        } else if (key == "p2Colors") {
            file.p2Colors = readColors(key, value);
        } else {
            // Refusing the whole file protects a misspelt key: ignored, it would vanish at the
            // next save, whereas a refused file is kept aside by the constructor.
            throw FormatError("Unknown setting " + inQuotes(key));
        }
    }
    return file;
}

// Failures to read or write the file are shown as popups instead of leaving the constructor. The
// loaded record replaces the defaults in file_ as the last step of loading, so a failure midway
// cannot leave a mixture of both.
WispConf::WispConf(fs::path location) : location_(std::move(location)) {
    std::error_code ec;
    // A file that cannot even be looked at is treated as present, so that its failure is shown.
    bool present = fs::exists(location_, ec) || ec;
    if (present) {
        const WispConfFile defaults;
        std::optional<std::string> problem;
        try {
            WispConfFile loaded = decodeWispConfFile(readTextFile(location_, maxFileSize));
            // A map in the file replaces the default map as a whole, so a file naming a few
            // bindings would lack the rest, which getBoundInputs later looks up by name.
            addMissing(loaded.trainingConfig, defaults.trainingConfig);
            addMissing(loaded.p1Config, defaults.p1Config);
            addMissing(loaded.p2Config, defaults.p2Config);
            file_ = std::move(loaded);
        } catch (const FileTooLarge&) {
            // Handled apart from other failures so that the message can name the limit, here 1024
            // KiB.
            problem = "The settings file is larger than " + std::to_string(maxFileSize / 1024) +
                      " KiB, far more than settings need, so it was not read.";
        } catch (const std::exception& e) {
            problem = *e.what() != '\0' ? std::string(e.what()) : std::string("Unknown Error");
        } catch (...) {
            problem = "Unknown Error";
        }
        if (problem) {
            // The unreadable file is kept for the player before anything replaces it.
            unreadableFileInPlace_ = true;
            std::string message = *problem;
            try {
                // Clears the flag when the move works. If it throws, the flag stays set and the
                // save below is skipped, leaving the player's file untouched.
                fs::path backup = keepUnreadableFile();
                message += "\n\nYour old settings were kept in " + utf8FromPath(backup);
            } catch (const std::exception& e) {
                message += "\n\nYour old settings could not be moved aside (" + std::string(e.what()) +
                           "); " + utf8FromPath(location_) +
                           " is left as it is and Wisp does not save its settings.";
            }
            showErrorPopup("Failed to load Settings", message);
        }
    }
    // Saves after a good load too, which creates the file at the first start and writes tidied
    // values back.
    if (!unreadableFileInPlace_) {
        try {
            save();
        } catch (const std::exception& e) {
            // The program still runs with the settings in memory.
            showErrorPopup("Failed to save Settings", e.what());
        }
    }
    errors_.clear();
}

fs::path WispConf::keepUnreadableFile() {
    // Throws when the file cannot be moved, so the flag is cleared only once the old file is out
    // of the way.
    fs::path backup = moveAsideToFreeName(location_, ".bak");
    unreadableFileInPlace_ = false;
    return backup;
}

void WispConf::save() {
    if (unreadableFileInPlace_) {
        std::error_code ec;
        // Looks at a link itself and not at its target, so a link whose target is gone still
        // counts as something to move aside.
        if (!fs::exists(fs::symlink_status(location_, ec))) {
            unreadableFileInPlace_ = false; // gone meanwhile: nothing left to keep
        } else {
            try {
                fs::path backup = keepUnreadableFile();
                writeLog("Unreadable settings kept in " + utf8FromPath(backup));
            } catch (const std::exception& e) {
                // Leaves before the write below, so the file that could not be moved is not
                // replaced.
                throw std::runtime_error("Settings not saved: " + utf8FromPath(location_) +
                                         " could not be read and cannot be moved aside (" + e.what() +
                                         "), so it is left as it is.");
            }
        }
    }
    std::string text = serialized();
    writeFileAtomic(location_, text);
    // Recorded after the write has succeeded. Done earlier, a failed write would make
    // saveIfChanged believe that the new settings were already in the file.
    written_.wrote(std::move(text));
    writeLog("Wisp configuration saved");
}

bool WispConf::saveIfChanged() {
    // Compares texts instead of tracking changes, so edits made through the references and views
    // count without any notice, and a setting changed and then changed back causes no write.
    if (!written_.differs(serialized())) {
        return false;
    }
    save();
    return true;
}

std::string WispConf::serialized() const {
    return encodeWispConfFile(file_);
}

std::optional<std::string> WispConf::validateDosbox() const {
    // The tests go from general to specific and the first failure is reported. A missing path
    // would fail the later tests as well, so it has to be caught here to get the right message.
    if (!existsAt(file_.dosBoxPath)) {
        return "DOSBox location not configured!";
    }
    if (!fs::is_regular_file(statusOf(file_.dosBoxPath))) {
        return "DOSBox location is not a file!";
    }
    if (!isExecutableFile(pathFromUtf8(file_.dosBoxPath))) {
        return "DOSBox location is not executable!";
    }
    return std::nullopt;
}

std::vector<std::string> WispConf::validateOmfSetup() const {
    // Starts with the full list and strikes out what is found, so an unusable folder reports
    // everything as missing.
    std::vector<std::string> missing(requiredGameFiles.begin(), requiredGameFiles.end());
    if (!existsAt(file_.omfPath) || !fs::is_directory(statusOf(file_.omfPath))) {
        return missing;
    }
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(pathFromUtf8(file_.omfPath), ec);
    // A folder that cannot be opened gives an end iterator and no names. An error part way ends
    // the loop, and the names read so far are used.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // Lets a file stored as file0001.exe match on file systems that distinguish case.
        names.push_back(upperAscii(utf8FromPath(it->path().filename())));
    }
    std::erase_if(missing, [&names](const std::string& required) {
        for (const auto& name : names) {
            if (name.find(required) != std::string::npos) {
                return true;
            }
        }
        return false;
    });
    return missing;
}

std::optional<int32_t> WispConf::downKey(int player) const {
    // Player numbers count from 0 here; a number other than 0 selects Player 2.
    const BindingMap& bindings = player == 0 ? file_.p1Config : file_.p2Config;
    return bindings.contains("down") ? keyboardKey(bindings.get("down")) : std::nullopt;
}

std::vector<int32_t> WispConf::trainingKeys() const {
    std::vector<int32_t> keys;
    for (const auto& [name, binding] : file_.trainingConfig) {
        if (binding.type == ControlType::KEY) {
            keys.push_back(binding.sdlKey);
        }
    }
    return keys;
}

std::vector<InputBinding> WispConf::getBoundInputs(bool includeEsc) const {
    std::vector<InputBinding> inputs;
    // Two Escape bindings plus six inputs for each of two players: 2 + 2 * 6 = 14.
    inputs.reserve(14);
    if (includeEsc) {
        inputs.push_back(file_.p1Config.get("esc"));
        inputs.push_back(file_.p2Config.get("esc"));
    }
    for (const BindingMap* map : {&file_.p1Config, &file_.p2Config}) {
        for (std::string_view key : {"up", "down", "left", "right", "punch", "kick"}) {
            inputs.push_back(map->get(key));
        }
    }
    return inputs;
}

// Builds a fresh list and compares it with the previous one at the end, so that errors_ must not
// be touched before then.
void WispConf::checkErrors() {
    std::vector<std::string> found;
    // Escape is left out, so two players sharing one Escape binding are not reported as
    // duplicates.
    auto inputs = getBoundInputs(false);

    if (!file_.joyEnabled) {
        auto controllerBindings = std::count_if(
            inputs.begin(), inputs.end(), [](const InputBinding& b) { return b.type != ControlType::KEY; });
        if (controllerBindings > 1) {
            found.emplace_back("Joysticks disabled, please remap buttons");
        }
    }

    std::unordered_set<InputBinding> seen;
    for (const auto& input : inputs) {
        // Inserting fails when an equal binding is already in the set, such as one key used for
        // both players' punch. One message covers all duplicates, hence the break.
        if (!seen.insert(input).second) {
            found.emplace_back("Duplicate inputs detected");
            break;
        }
    }

    // A training binding that is also a player's input would both act for training and move
    // a fighter (the players' Escape bindings included).
    std::vector<InputBinding> playerInputs = getBoundInputs(true);
    for (const auto& [name, binding] : file_.trainingConfig) {
        if (std::find(playerInputs.begin(), playerInputs.end(), binding) != playerInputs.end()) {
            found.emplace_back("A training key is also a player's key");
            break;
        }
    }

    auto missing = validateOmfSetup();
    auto isMissing = [&missing](std::string_view name) {
        return std::find(missing.begin(), missing.end(), name) != missing.end();
    };
    // Assigned on each run, so advice about an earlier folder disappears once the game's program
    // file is found.
    folderAdvice_ = isMissing("FILE0001.EXE") ? gameFolderAdvice(file_.omfPath) : std::vector<std::string>{};
    // A full list can mean an unusable path or a folder with none of the files. The path is
    // examined again to tell a plain file from the other cases.
    if (missing.size() == requiredGameFiles.size()) {
        bool notAFolder = existsAt(file_.omfPath) && !fs::is_directory(statusOf(file_.omfPath));
        // Together with the file messages below this forms one chain, so a single folder problem
        // is reported at a time: with both SOUNDCRD.INF and SETUP.CFG missing, the player is first
        // told to run the setup.
        found.emplace_back(notAFolder ? "OMF location is not a folder!" : "OMF location not configured!");
    } else if (isMissing("SOUNDCRD.INF")) {
        found.emplace_back("Please run OMF setup!");
    } else if (isMissing("SETUP.CFG")) {
        found.emplace_back("OMF settings not found, run the game once.");
    } else if (!missing.empty()) {
        // Both configuration files are present at this point, so what is missing is FILE0001.EXE,
        // SETUP.EXE or both.
        found.emplace_back("Missing files in OMF location!");
    }

    if (auto dosbox = validateDosbox()) {
        found.push_back(*dosbox);
    }

    // This path is optional: blank means none is wanted and is no problem.
    if (!isBlank(file_.confPath) && !existsAt(file_.confPath)) {
        found.emplace_back("Custom configuration file is missing and will be ignored!");
    }

    // An unchanged list is not logged again. The first run is logged regardless, because an empty
    // result would otherwise equal the initial errors_ and "none" would not appear in the log.
    if (found != errors_ || !checked_) {
        std::string list;
        for (const auto& problem : found) {
            list += (list.empty() ? "" : "; ") + problem;
        }
        writeLog("Settings problems: " + (list.empty() ? std::string("none") : list));
    }
    checked_ = true;
    errors_ = std::move(found);
}

bool WispConf::isGameFolderError(std::string_view error) {
    // Whole texts are compared, so rewording these messages in checkErrors needs the same change
    // here.
    return error == "OMF location not configured!" || error == "Missing files in OMF location!";
}

bool isValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<uint8_t>(text[i]);
        size_t length = 0;
        uint32_t minimum = 0;
        uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            minimum = 0x80;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            minimum = 0x800;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            minimum = 0x10000;
            code = c & 0x07;
        } else {
            return false;
        }
        // Catches a sequence cut off by the end of the text before its bytes are read; i is below
        // the size here, so the subtraction cannot wrap.
        if (text.size() - i < length) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            // Each following byte adds six bits: C3 A9 gives 3 * 64 + 41 = 233, the code of é.
            code = (code << 6) | (next & 0x3F);
        }
        // The bytes can fit the pattern and still be invalid: E0 80 80 gives 0, which is below
        // 0x800 and so too long a form; ED A0 80 gives the surrogate 0xD800; F4 90 80 80 gives
        // 0x110000, past the last code point.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

bool isBlank(std::string_view text) {
    return text.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos;
}

std::string colorToString(std::span<const uint8_t> bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0F]);
    }
    return text;
}

bool isUnsetColor(std::string_view text) {
    // Judges the first six characters, as stringToColor does, so text after them makes no
    // difference.
    return text.size() >= unsetColor.size() && text.substr(0, unsetColor.size()) == unsetColor;
}

std::string chosenColor(std::span<const uint8_t> bytes) {
    std::string text = colorToString(bytes);
    // Black {0, 0, 0} would read as "not chosen", so it is kept as "010101"; {0, 0, 1} is already
    // distinct and stays "000001".
    return isUnsetColor(text) ? std::string("010101") : text;
}

std::array<uint8_t, 3> stringToColor(std::string_view text) {
    std::array<uint8_t, 3> color{};
    // Guarantees that the highest index read below, 2 * 2 + 1 = 5, exists.
    if (text.size() < 6) {
        return color;
    }
    for (size_t i = 0; i < color.size(); ++i) {
        int high = hexDigit(text[2 * i]);
        int low = hexDigit(text[2 * i + 1]);
        // One bad digit discards the whole colour: "FF80G0" gives black, not a colour made of the
        // parts that could be read.
        if (high < 0 || low < 0) {
            return {0, 0, 0};
        }
        // For "FF8000" the second pass reads 8 and 0, giving 8 * 16 + 0 = 128 for green.
        color[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return color;
}

} // namespace wisp
