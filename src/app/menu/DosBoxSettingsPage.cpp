/*
 * Builds the table of DOSBox and network settings and lets the player choose a configuration file
 * of their own. The rows keep no copy of a setting: their functions read and change it through the
 * menu context, which therefore has to outlive the page. A chosen file is compared with the
 * generated configuration before it is accepted.
 */
#include "app/menu/DosBoxSettingsPage.h"

#include "app/menu/MenuContext.h"
#include "app/menu/NetworkSettings.h"
#include "dosbox/DosBoxRecognition.h"
#include "platform/Log.h"
#include "platform/PathText.h"

#include <filesystem>

namespace wisp {

namespace {

// Whether `chosen` is the configuration Wisp generates, at `generated` (relative to the
// working folder when it lies there), by whatever path or link it was reached.
bool isGeneratedConf(const std::string& chosen, const std::filesystem::path& generated) {
    // With an error code the file calls report a failure there instead of throwing, so a missing
    // file merely leads to the comparison of paths below.
    std::error_code ec;
    if (std::filesystem::equivalent(pathFromUtf8(chosen), generated, ec)) {
        return true;
    }
    // Not written yet: compare the paths themselves.
    const auto absoluteChosen = std::filesystem::absolute(pathFromUtf8(chosen), ec).lexically_normal();
    // Both sides are made absolute and tidied, without following links. In the working folder
    // /home/p, "omf.conf" and "/home/p/./omf.conf" both become "/home/p/omf.conf" and count as the
    // same file.
    const auto absoluteGenerated = std::filesystem::absolute(generated, ec).lexically_normal();
    return !ec && absoluteChosen == absoluteGenerated;
}

} // namespace

DosBoxSettingsPage::DosBoxSettingsPage(MenuContext& parts) : SettingsPage(parts) {
    MenuContext* const context = &parts;
    // The rows stand 13 apart, except after the configuration path: from 46 the next row is at 72,
    // which leaves 59 for the path itself.
    pageRows = {
        {.label = "Is DOSBox Staging?",
         .y = 20,
         .run =
             [context] {
                 context->conf.setStagingCompat(!context->conf.stagingCompat());
                 // Called after the flip, so that it works with the new choice and not the old
                 // one.
                 keepStagingChoice(context->conf, context->extra);
             },
         .help =
             "On for DOSBox Staging: Wisp writes its key map in Staging's key numbers\nand its configuration "
             "in Staging's terms. Set when Wisp asks DOSBox its version.",
         .value = [context] { return yesNo(context->conf.stagingCompat()); }},
        {.label = "Use My DOSBox Settings",
         .y = 33,
         .run = [context] { context->conf.setUserConf(!context->conf.userConf()); },
         .help = "Turn this on to load DOSBox settings from your user profile\n(the -userconf parameter).",
         .value = [context] { return yesNo(context->conf.userConf()); }},
        {.label = "Custom DOSBox Conf Path",
         .y = 46,
         .run = [this] { chooseConfiguration(); },
         .help = "If you have a specific DOSBox configuration for OMF, specify it here.",
         .path = [context] { return context->conf.confPath(); }},
        {.label = "Network Port",
         .y = 72,
         .run = [context] { askNetworkPort(*context); },
         .help = networkPortHelp,
         .value = [context] { return std::to_string(context->extra.get(networkPortSetting)); }},
        {.label = "Open Router Port (UPnP)",
         .y = 85,
         .run = [context] { toggleRouterUpnp(*context); },
         .help = routerUpnpHelp,
         .value = [context] { return yesNo(context->extra.get(routerUpnpSetting) != 0); }},
    };
}

void DosBoxSettingsPage::chooseConfiguration() {
    WispConf& conf = parts.conf;
    // The chooser opens at the present configuration, or beside the program when none is set.
    std::string start = conf.confPath().empty() ? besideProgram("*.conf") : conf.confPath();
    // Cancelling is the way to stop using a custom configuration.
    auto answer = parts.prompts.showFileChooser(start, "Select DOSBox configuration", "*.conf",
                                                "DOSBox configuration file");
    // A missing or empty answer skips this test and goes on to acceptChosenPath, since it cannot
    // name the generated file. A refusal returns before that call, which is what keeps the
    // previous choice.
    if (answer && !answer->empty() && isGeneratedConf(*answer, parts.games.generatedConfPath())) {
        writeLog("Custom DOSBox configuration refused: Wisp's own " + *answer);
        showErrorPopup("Configuration not used",
                       "This omf.conf is the file Wisp writes from its settings before every start, so "
                       "it cannot be your own configuration: what you change in it is overwritten. "
                       "Copy it under another name (or to another folder), change the copy and choose "
                       "that. The previous choice is kept.");
        return;
    }
    acceptChosenPath(answer, true, [&conf](std::string path) { conf.setConfPath(std::move(path)); });
}

} // namespace wisp
