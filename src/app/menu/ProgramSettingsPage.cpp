/*
 * Builds a settings page as a table of rows, each with its place, its action and functions that
 * read the current value, so a row holds no copy of its setting. The switches write directly to
 * WispConf or ExtraSettings. The two locations go through a chooser and are stored only when a
 * path is accepted; a new DOSBox then starts the recognition, and a new game folder loads the
 * setup file again.
 */
#include "app/menu/ProgramSettingsPage.h"

#include "app/DosBoxProgramDialog.h"
#include "app/menu/MenuContext.h"
#include "dosbox/DosBoxRecognition.h"
#include "platform/PathText.h"
#include "platform/PlainText.h"
#include "settings/GameFolderAdvice.h"

namespace wisp {

namespace {

constexpr std::string_view locationNote =
    "The location is chosen in a box of the desktop: this needs a mouse or keyboard.";

// Switches a setting of the extra settings between 0 and 1.
void toggle(ExtraSettings& extra, const IntSetting& setting) {
    // Any value other than 0 counts as on, so a stored 2 becomes 0 and then 1.
    extra.set(setting, extra.get(setting) != 0 ? 0 : 1);
}

} // namespace

ProgramSettingsPage::ProgramSettingsPage(MenuContext& parts) : SettingsPage(parts) {
    // The rows keep the settings they show, not this constructor's names for them.
    WispConf* const settings = &parts.conf;
    ExtraSettings* const extras = &parts.extra;
    InputRouter* const input = &parts.input;
    // The captures refer to the settings objects themselves, which must therefore outlive the
    // page. Rows are 13 apart in y, but a location takes 26 because its path needs room too.
    pageRows = {
        {.label = "DOSBox location",
         .y = 20,
         .run = [this] { chooseDosBox(); },
         .help = "Set the location for DOSBox",
         .path = [&conf = *settings] { return conf.dosboxPath(); },
         .keyboardNote = locationNote},
        {.label = "OMF location",
         .y = 46,
         .run = [this] { chooseGameFolder(); },
         .help = "Set the location for OMF2097",
         .path = [&conf = *settings] { return conf.omfPath(); },
         .keyboardNote = locationNote},
        {.label = "Joystick Support",
         .y = 72,
         .run =
             [&conf = *settings, &input = *input] {
                 conf.setJoyEnabled(!conf.joyEnabled());
                 // The setting is flipped first, so the router receives the new state and takes it
                 // up without a restart.
                 input.setControllersEnabled(conf.joyEnabled());
             },
         .help =
             "Turn this off if you are using a program like AntiMicro to map controllers to the\nkeyboard.",
         .value = [&conf = *settings] { return onOff(conf.joyEnabled()); }},
        {.label = "Save Replays",
         .y = 85,
         .run = [&conf = *settings] { conf.setSaveReplays(!conf.saveReplays()); },
         .help = "Turn this on to automatically get REC files after every match.",
         .value = [&conf = *settings] { return onOff(conf.saveReplays()); }},
        {.label = "Attract Mode",
         .y = 98,
         .run = [&conf = *settings] { conf.setAttract(!conf.attract()); },
         .help = "Turn this on to automatically play random replays when idle.",
         .value = [&conf = *settings] { return onOff(conf.attract()); }},
        {.label = "Full Screen",
         .y = 111,
         .run = [&extra = *extras] { toggle(extra, fullScreenSetting); },
         .help = "Fill the screen with Wisp (also Alt+Enter or F11). Kept for the next start.",
         .value = [&extra = *extras] { return onOff(extra.get(fullScreenSetting) != 0); }},
        {.label = "Scaling",
         .y = 124,
         .run = [&extra = *extras] { toggle(extra, smoothScalingSetting); },
         .help =
             "Sharp: the largest whole multiple of the pixels that fits.\nSmooth: fill the window, softened.",
         .value =
             [&extra = *extras] {
                 return std::string(extra.get(smoothScalingSetting) != 0 ? "Smooth" : "Sharp");
             }},
    };
}

// The check comes after the row's own handling, so it looks at the settings as the row left them.
void ProgramSettingsPage::select(int row) {
    SettingsPage::select(row);
    parts.conf.checkErrors();
}

void ProgramSettingsPage::chooseDosBox() {
    WispConf& conf = parts.conf;
    const DosBoxProgramDialog& dialog = dosBoxProgramDialog();
    // With no program chosen yet, the dialog starts at the usual name beside Wisp instead of at an
    // empty path.
    std::string start = conf.dosboxPath().empty() ? besideProgram(dialog.startName) : conf.dosboxPath();
    // Cancelling keeps the program chosen before: there is no use for an empty one.
    bool chosen = acceptChosenPath(
        parts.prompts.showFileChooser(start, dialog.title, dialog.filter, dialog.filterDescription), false,
        [&conf](std::string path) { conf.setDosboxPath(std::move(path)); });
    // Notices go even after a cancel, but the recognition runs only for an accepted path, which
    // the callback has stored by then.
    parts.backdrop.clearNotices();
    if (chosen) {
        parts.recognition.start(conf, parts.extra);
    }
}

void ProgramSettingsPage::chooseGameFolder() {
    WispConf& conf = parts.conf;
    std::string start = conf.omfPath().empty() ? "." : conf.omfPath();
    // A folder above the game's: the dialog offers the one inside that holds the game.
    if (auto below = isBlank(conf.omfPath()) ? std::nullopt : gameFolderBelow(pathFromUtf8(conf.omfPath()))) {
        // This only moves the dialog's starting point. The stored folder stays as it is until a
        // choice is accepted.
        start = utf8FromPath(*below);
    }
    if (acceptChosenPath(parts.prompts.showFolderChooser(start, "Select OMF2097 Location"), false,
                         [&conf](std::string path) { conf.setOmfPath(std::move(path)); })) {
        // Loaded only after the callback has stored the new folder; a cancel leaves the loaded
        // setup alone.
        parts.setupFile.load();
    }
}

} // namespace wisp
