#include "app/menu/ConfigMenu.h"
#include "platform/PathText.h"

#include "app/menu/MenuContext.h"
#include "app/menu/NetworkSettings.h"
#include "dosbox/DosBoxRecognition.h"
#include "platform/Log.h"
#include "platform/PlainText.h"
#include "settings/GameFolderAdvice.h"
#include "ui/MenuFonts.h"
#include "ui/WispWindow.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <functional>

namespace wisp {

namespace {

constexpr int labelX = 18 * WispMenu::scale;
constexpr int valueX = 302 * WispMenu::scale;

std::string onOff(bool on) {
    return on ? "On" : "Off";
}
std::string yesNo(bool yes) {
    return yes ? "Yes" : "No";
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Where a file dialog starts when no file is chosen yet: the name in the working folder.
std::string besideProgram(const std::string& name) {
    return std::string(".") + static_cast<char>(std::filesystem::path::preferred_separator) + name;
}

// The DOSBox program as the file dialog offers it: Windows programs end in ".exe", while
// elsewhere the program (/usr/bin/dosbox) has no extension, so every file is offered.
#ifdef _WIN32
constexpr const char* dosboxTitle = "Select DOSBox.exe";
constexpr const char* dosboxFilter = "*.exe";
constexpr const char* dosboxFilterDesc = "executable files";
const std::string dosboxStartName = "DOSBox.exe";
#else
constexpr const char* dosboxTitle = "Select the DOSBox program";
constexpr const char* dosboxFilter = "";
constexpr const char* dosboxFilterDesc = "";
const std::string dosboxStartName = "";
#endif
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

const char* const powerHelp = "A handicap modifier, you may want to lower this for training.";

// Whether `chosen` is the configuration Wisp generates, at `generated` (relative to the
// working folder when it lies there), by whatever path or link it was reached.
bool isGeneratedConf(const std::string& chosen, const std::filesystem::path& generated) {
    std::error_code ec;
    if (std::filesystem::equivalent(pathFromUtf8(chosen), generated, ec)) {
        return true;
    }
    // Not written yet: compare the paths themselves.
    const auto absoluteChosen = std::filesystem::absolute(pathFromUtf8(chosen), ec).lexically_normal();
    const auto absoluteGenerated = std::filesystem::absolute(generated, ec).lexically_normal();
    return !ec && absoluteChosen == absoluteGenerated;
}

} // namespace

std::string speedText(int32_t speed) {
    return std::to_string(10 * int64_t{speed}) + "%";
}

std::string powerText(int32_t power) {
    double value = 1.0 / (2.25 - 0.25 * power);
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text = ec == std::errc() ? std::string(buffer, end) : std::string("?");
    if (text.find('.') == std::string::npos) {
        text += ".0";
    }
    return text.substr(0, 5);
}

bool ConfigMenu::canRunSetup() {
    return !contains(parts.conf.validateOmfSetup(), "SETUP.EXE");
}

bool ConfigMenu::canRunDosbox() {
    return !parts.conf.validateDosbox().has_value();
}

bool ConfigMenu::canConfigOmf() {
    return parts.setupFile.omfConfig() != nullptr;
}

bool ConfigMenu::startConfig() {
    switch (selectedIndex_) {
    case 0:
        currentState_ = State::WISPCONF;
        break;
    case 1:
        if (!((canRunSetup() && canRunDosbox()) || canConfigOmf())) {
            // The help line says what is missing; the log keeps it too.
            writeLog("OMF2097 Settings not entered: " + gameSettingsMissing());
            return false;
        }
        currentState_ = State::OMFCONF;
        break;
    case 2:
        currentState_ = State::DOSBOXCONF;
        break;
    default:
        return false;
    }
    category_ = selectedIndex_;
    selectedIndex_ = 0;
    return true;
}

void ConfigMenu::cancel() {
    if (currentState_ != State::MENU) {
        currentState_ = State::MENU;
        selectedIndex_ = category_;
    }
}

void ConfigMenu::select() {
    switch (currentState_) {
    case State::WISPCONF:
        selectWispConf();
        break;
    case State::OMFCONF:
        selectOmfConf();
        break;
    case State::DOSBOXCONF:
        selectDosboxConf();
        break;
    case State::MENU:
        break;
    }
}

bool ConfigMenu::acceptChosenPath(const std::optional<std::string>& answer, bool cancelClears,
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

void ConfigMenu::selectWispConf() {
    WispConf& conf = parts.conf;
    switch (selectedIndex_) {
    case 0: {
        std::string start = conf.dosboxPath().empty() ? besideProgram(dosboxStartName) : conf.dosboxPath();
        // Cancelling keeps the program chosen before: there is no use for an empty one.
        bool chosen = acceptChosenPath(
            parts.prompts.showFileChooser(start, dosboxTitle, dosboxFilter, dosboxFilterDesc), false,
            [&conf](std::string path) { conf.setDosboxPath(std::move(path)); });
        parts.backdrop.clearNotices();
        if (chosen) {
            parts.recognition.start(conf, parts.extra);
        }
        break;
    }
    case 1: {
        std::string start = conf.omfPath().empty() ? "." : conf.omfPath();
        // A folder above the game's: the dialog offers the one inside that holds the game.
        if (auto below =
                isBlank(conf.omfPath()) ? std::nullopt : gameFolderBelow(pathFromUtf8(conf.omfPath()))) {
            start = utf8FromPath(*below);
        }
        if (acceptChosenPath(parts.prompts.showFolderChooser(start, "Select OMF2097 Location"), false,
                             [&conf](std::string path) { conf.setOmfPath(std::move(path)); })) {
            parts.setupFile.load();
        }
        break;
    }
    case 2:
        conf.setJoyEnabled(!conf.joyEnabled());
        parts.input.setControllersEnabled(conf.joyEnabled());
        break;
    case 3:
        conf.setSaveReplays(!conf.saveReplays());
        break;
    case 4:
        conf.setAttract(!conf.attract());
        break;
    case 5:
        parts.extra.set(fullScreenSetting, parts.extra.get(fullScreenSetting) != 0 ? 0 : 1);
        break;
    case 6:
        parts.extra.set(smoothScalingSetting, parts.extra.get(smoothScalingSetting) != 0 ? 0 : 1);
        break;
    default:
        break;
    }
    conf.checkErrors();
}

void ConfigMenu::selectOmfConf() {
    if (selectedIndex_ == 0) {
        if (canRunDosbox() && canRunSetup()) {
            parts.games.startSetup();
        }
        return;
    }
    OMFConf* omf = parts.setupFile.omfConfig();
    if (omf == nullptr) {
        return;
    }
    switch (selectedIndex_) {
    case 1:
        omf->setHyperMode(!omf->hyperMode());
        break;
    case 2:
        omf->setRehitMode(!omf->rehitMode());
        break;
    case 3:
        omf->setHazards(!omf->hazards());
        break;
    case 4:
        // Also brings a speed above 10 read from the file back into 0 to 10.
        omf->setSpeed((omf->speed() + 1) % 11);
        break;
    case 5:
        omf->setP1power(omf->p1power() + 1);
        break;
    case 6:
        omf->setP2power(omf->p2power() + 1);
        break;
    default:
        break;
    }
}

void ConfigMenu::selectDosboxConf() {
    WispConf& conf = parts.conf;
    switch (selectedIndex_) {
    case 0:
        conf.setStagingCompat(!conf.stagingCompat());
        keepStagingChoice(conf, parts.extra);
        break;
    case 1:
        conf.setUserConf(!conf.userConf());
        break;
    case 2: {
        std::string start = conf.confPath().empty() ? besideProgram("*.conf") : conf.confPath();
        // Cancelling is the way to stop using a custom configuration.
        auto answer = parts.prompts.showFileChooser(start, "Select DOSBox configuration", "*.conf",
                                                    "DOSBox configuration file");
        if (answer && !answer->empty() && isGeneratedConf(*answer, parts.games.generatedConfPath())) {
            writeLog("Custom DOSBox configuration refused: Wisp's own " + *answer);
            showErrorPopup("Configuration not used",
                           "This omf.conf is the file Wisp writes from its settings before every start, so "
                           "it cannot be your own configuration: what you change in it is overwritten. "
                           "Copy it under another name (or to another folder), change the copy and choose "
                           "that. The previous choice is kept.");
            break;
        }
        acceptChosenPath(answer, true, [&conf](std::string path) { conf.setConfPath(std::move(path)); });
        break;
    }
    case 3:
        askNetworkPort(parts);
        break;
    case 4:
        toggleRouterUpnp(parts);
        break;
    default:
        break;
    }
}

int ConfigMenu::rowCount() const {
    switch (currentState_) {
    case State::MENU:
        return 3;
    case State::WISPCONF:
        return 7;
    case State::OMFCONF:
        return 7;
    case State::DOSBOXCONF:
        return 5;
    }
    return 1;
}

void ConfigMenu::render(WispWindow& window, int frame) {
    const int rows = rowCount();
    if (selectedIndex_ < 0) {
        selectedIndex_ = rows - 1;
    } else if (selectedIndex_ >= rows) {
        selectedIndex_ = 0;
    }
    switch (currentState_) {
    case State::MENU:
        renderCategories(window, frame);
        break;
    case State::WISPCONF:
        renderWispConf(window, frame);
        break;
    case State::OMFCONF:
        renderOmfConf(window, frame);
        break;
    case State::DOSBOXCONF:
        renderDosboxConf(window, frame);
        break;
    }
}

void ConfigMenu::drawLabel(WispWindow& window, const char* label, int row, int y, int frame, bool red) {
    renderText(window, label, labelX, y * scale, row == selectedIndex_, frame, red, row);
}

void ConfigMenu::drawValue(WispWindow& window, const std::string& value, int row, int y, int frame) {
    renderReversed(window, value, valueX, y * scale, row == selectedIndex_, frame, false, row);
}

void ConfigMenu::drawPath(WispWindow& window, const std::string& path, int y) {
    // Over the moon: on a dark backing.
    showBacked(window, reversedText(path), parts.fonts.smallFont_yellow, valueX, y * scale,
               TextAlignment::RIGHT);
}

void ConfigMenu::drawHelp(WispWindow& window, const std::string& help) {
    showHint(window, help, parts.fonts.smallFont_gray);
}

std::string ConfigMenu::gameSettingsMissing() {
    const WispConf& conf = parts.conf;
    if (isBlank(conf.omfPath())) {
        return "The OMF location (the folder of the game) is not set:\nset it in Wisp Project Settings, "
               "OMF location.";
    }
    if (!canRunSetup() && !canConfigOmf()) {
        return "No SETUP.EXE nor SETUP.CFG in the OMF location: choose the folder that\nholds the game in "
               "Wisp Project Settings, OMF location.";
    }
    if (!canRunDosbox()) {
        return "The game's setup runs in DOSBox, and the DOSBox location is not set:\nset it in Wisp "
               "Project Settings, DOSBox location.";
    }
    return "";
}

void ConfigMenu::renderCategories(WispWindow& window, int frame) {
    const bool gameSettings = (canRunSetup() && canRunDosbox()) || canConfigOmf();
    drawLabel(window, "Wisp Project Settings", 0, 20, frame);
    drawLabel(window, "OMF2097 Settings", 1, 33, frame, !(canRunDosbox() && canRunSetup()));
    drawLabel(window, "DOSBox Settings", 2, 46, frame);
    if (selectedIndex_ == 1 && !gameSettings) {
        // What is missing and where to set it, rather than a help for what cannot open.
        showHint(window, gameSettingsMissing(), parts.fonts.smallFont_red);
        return;
    }
    static const char* const help[] = {"Change settings for this app.", "Change settings for the game.",
                                       "Change settings for DOSBox."};
    drawHelp(window, help[selectedIndex_]);
}

void ConfigMenu::renderWispConf(WispWindow& window, int frame) {
    WispConf& conf = parts.conf;
    drawLabel(window, "DOSBox location", 0, 20, frame);
    drawPath(window, conf.dosboxPath(), 33);
    drawLabel(window, "OMF location", 1, 46, frame);
    drawPath(window, conf.omfPath(), 59);
    drawLabel(window, "Joystick Support", 2, 72, frame);
    drawValue(window, onOff(conf.joyEnabled()), 2, 72, frame);
    drawLabel(window, "Save Replays", 3, 85, frame);
    drawValue(window, onOff(conf.saveReplays()), 3, 85, frame);
    drawLabel(window, "Attract Mode", 4, 98, frame);
    drawValue(window, onOff(conf.attract()), 4, 98, frame);
    drawLabel(window, "Full Screen", 5, 111, frame);
    drawValue(window, onOff(parts.extra.get(fullScreenSetting) != 0), 5, 111, frame);
    drawLabel(window, "Scaling", 6, 124, frame);
    drawValue(window, parts.extra.get(smoothScalingSetting) != 0 ? "Smooth" : "Sharp", 6, 124, frame);
    static const char* const help[] = {
        "Set the location for DOSBox",
        "Set the location for OMF2097",
        "Turn this off if you are using a program like AntiMicro to map controllers to the\nkeyboard.",
        "Turn this on to automatically get REC files after every match.",
        "Turn this on to automatically play random replays when idle.",
        "Fill the screen with Wisp (also Alt+Enter or F11). Kept for the next start.",
        "Sharp: the largest whole multiple of the pixels that fits.\nSmooth: fill the window, softened.",
    };
    drawHelp(window, help[selectedIndex_]);
    // For a pad's player only: the others have what the box needs in their hands.
    if (selectedIndex_ <= 1 && padInUse()) {
        showHint(window, "The location is chosen in a box of the desktop: this needs a mouse or keyboard.",
                 parts.fonts.smallFont_yellow, hintCoordY + 32);
    }
}

void ConfigMenu::renderOmfConf(WispWindow& window, int frame) {
    const OMFConf* omf = parts.setupFile.omfConfig();
    const bool missing = omf == nullptr;
    drawLabel(window, "Run Setup", 0, 20, frame, !(canRunDosbox() && canRunSetup()));
    drawLabel(window, "Hyper Mode", 1, 33, frame, missing);
    drawLabel(window, "Rehit Mode", 2, 46, frame, missing);
    drawLabel(window, "Stage Hazards", 3, 59, frame, missing);
    drawLabel(window, "Game Speed", 4, 72, frame, missing);
    drawLabel(window, "Player 1 Power", 5, 85, frame, missing);
    drawLabel(window, "Player 2 Power", 6, 98, frame, missing);
    if (!missing) {
        drawValue(window, onOff(omf->hyperMode()), 1, 33, frame);
        drawValue(window, onOff(omf->rehitMode()), 2, 46, frame);
        drawValue(window, onOff(omf->hazards()), 3, 59, frame);
        drawValue(window, speedText(omf->speed()), 4, 72, frame);
        drawValue(window, powerText(omf->p1power()) + "x", 5, 85, frame);
        drawValue(window, powerText(omf->p2power()) + "x", 6, 98, frame);
    }
    static const char* const help[] = {
        "Enter game setup, mandatory for fresh copies of OMF.",
        "Allow some special moves to be performed in the air.",
        "Allow air juggle combos.",
        "Enable or disable stage hazards.",
        "You should leave this at 80% in most cases.",
        powerHelp,
        powerHelp,
    };
    drawHelp(window, help[selectedIndex_]);
}

void ConfigMenu::renderDosboxConf(WispWindow& window, int frame) {
    WispConf& conf = parts.conf;
    drawLabel(window, "Is DOSBox Staging?", 0, 20, frame);
    drawValue(window, yesNo(conf.stagingCompat()), 0, 20, frame);
    drawLabel(window, "Use My DOSBox Settings", 1, 33, frame);
    drawValue(window, yesNo(conf.userConf()), 1, 33, frame);
    drawLabel(window, "Custom DOSBox Conf Path", 2, 46, frame);
    drawPath(window, conf.confPath(), 59);
    drawLabel(window, "Network Port", 3, 72, frame);
    drawValue(window, std::to_string(parts.extra.get(networkPortSetting)), 3, 72, frame);
    drawLabel(window, "Open Router Port (UPnP)", 4, 85, frame);
    drawValue(window, yesNo(parts.extra.get(routerUpnpSetting) != 0), 4, 85, frame);
    static const char* const help[] = {
        "On for DOSBox Staging: Wisp writes its key map in Staging's key numbers\nand its configuration in "
        "Staging's terms. Set when Wisp asks DOSBox its version.",
        "Turn this on to load DOSBox settings from your user profile\n(the -userconf parameter).",
        "If you have a specific DOSBox configuration for OMF, specify it here.",
        networkPortHelp,
        routerUpnpHelp,
    };
    drawHelp(window, help[selectedIndex_]);
}

} // namespace wisp
