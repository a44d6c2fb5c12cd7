/*
 * Builds the rows of the game's settings page and answers whether the page can be entered and, if
 * not, what is missing. The constructor gives the rows callbacks that ask the setup file or the
 * settings anew on each call, so a SETUP.CFG read later shows up without rebuilding the rows.
 * Option rows go through omfConfig(), which is null while no SETUP.CFG was read; the setup row
 * goes through canRunDosbox() and canRunSetup(). The same checks decide canEnter() and the text of
 * whatIsMissing(), so a change to one has to fit the other.
 */
#include "app/menu/GameSettingsPage.h"

#include "app/menu/MenuContext.h"
#include "platform/PlainText.h"

#include <algorithm>
#include <charconv>

namespace wisp {

namespace {

constexpr std::string_view powerHelp = "A handicap modifier, you may want to lower this for training.";

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

std::string speedText(int32_t speed) {
    // Widened to 64 bits before multiplying, because ten times a large int32_t would overflow.
    return std::to_string(10 * int64_t{speed}) + "%";
}

// to_chars gives the shortest decimal form that reads back as the same value, and the cut to five
// characters drops digits without rounding: power 3 gives 1 / 1.5 and "0.666". A whole result
// comes without a point and gets ".0": power 7 gives 1 / 0.5, "2", then "2.0".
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

GameSettingsPage::GameSettingsPage(MenuContext& parts) : SettingsPage(parts) {
    // The callbacks outlive this constructor, so they copy this pointer; a captured reference to
    // the local would dangle.
    GameSetupFile* const setupFile = &parts.setupFile;
    // An option of SETUP.CFG: red, without a value and doing nothing while no SETUP.CFG
    // was read.
    auto option = [setupFile](std::string_view label, int y, std::string_view help, auto change, auto shown) {
        return SettingsRow{.label = label,
                           .y = y,
                           .run =
                               [setupFile, change] {
                                   if (OMFConf* omf = setupFile->omfConfig()) {
                                       change(*omf);
                                   }
                               },
                           .help = help,
                           .value =
                               [setupFile, shown] {
                                   const OMFConf* omf = setupFile->omfConfig();
                                   return omf != nullptr ? shown(*omf) : std::string();
                               },
                           .red = [setupFile] { return setupFile->omfConfig() == nullptr; }};
    };
    pageRows = {
        {.label = "Run Setup",
         .y = 20,
         .run =
             [this] {
                 // The same condition, negated, turns the row red below; the two have to stay
                 // alike.
                 if (canRunDosbox() && canRunSetup()) {
                     this->parts.games.startSetup();
                 }
             },
         .help = "Enter game setup, mandatory for fresh copies of OMF.",
         .red = [this] { return !(canRunDosbox() && canRunSetup()); }},
        option(
            "Hyper Mode", 33, "Allow some special moves to be performed in the air.",
            [](OMFConf& omf) { omf.setHyperMode(!omf.hyperMode()); },
            [](const OMFConf& omf) { return onOff(omf.hyperMode()); }),
        option(
            "Rehit Mode", 46, "Allow air juggle combos.",
            [](OMFConf& omf) { omf.setRehitMode(!omf.rehitMode()); },
            [](const OMFConf& omf) { return onOff(omf.rehitMode()); }),
        option(
            "Stage Hazards", 59, "Enable or disable stage hazards.",
            [](OMFConf& omf) { omf.setHazards(!omf.hazards()); },
            [](const OMFConf& omf) { return onOff(omf.hazards()); }),
        // Also brings a speed above 10 read from the file back into 0 to 10.
        option(
            "Game Speed", 72, "You should leave this at 80% in most cases.",
            [](OMFConf& omf) { omf.setSpeed((omf.speed() + 1) % 11); },
            [](const OMFConf& omf) { return speedText(omf.speed()); }),
        option(
            "Player 1 Power", 85, powerHelp, [](OMFConf& omf) { omf.setP1power(omf.p1power() + 1); },
            [](const OMFConf& omf) { return powerText(omf.p1power()) + "x"; }),
        option(
            "Player 2 Power", 98, powerHelp, [](OMFConf& omf) { omf.setP2power(omf.p2power() + 1); },
            [](const OMFConf& omf) { return powerText(omf.p2power()) + "x"; }),
    };
}

bool GameSettingsPage::canRunSetup() const {
    // The result lists what is wrong with the game folder, so the setup can run when its name is
    // absent from that list.
    return !contains(parts.conf.validateOmfSetup(), "SETUP.EXE");
}

bool GameSettingsPage::canRunDosbox() const {
    // A value here is a complaint about the path; no value means DOSBox can be started.
    return !parts.conf.validateDosbox().has_value();
}

bool GameSettingsPage::canConfigOmf() const {
    return parts.setupFile.omfConfig() != nullptr;
}

// The order matters: without a folder the later checks have nothing to look in, so that is
// reported first. An empty answer implies that canEnter() holds, but not the reverse: with a
// SETUP.CFG read and no DOSBox the page can be entered, yet the DOSBox text is returned.
std::string GameSettingsPage::whatIsMissing() const {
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

} // namespace wisp
