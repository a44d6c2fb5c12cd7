#pragma once

#include "dosbox/DosBoxVersion.h"

#include <optional>
#include <string>

namespace wisp {

class ExtraSettings;
class WispConf;

// When the DOSBox the settings name is asked what it is.
enum class AskWhen {
    // Now: the player has just chosen it, or it was found on the PATH.
    NOW,
    // Only when that program was never asked, or has changed since (its size or its time of
    // change): a settings file written by hand or by an earlier version, a program replaced by
    // an update.
    IF_CHANGED,
};

// Asks the DOSBox the settings name what it is ("--version", run without a shell, for the
// time its profile allows and a bounded answer) and names its family in the settings
// ("Is DOSBox Staging?"). Returns what to tell the player, nothing when there is nothing to
// say (with AskWhen::IF_CHANGED also when the answer confirms the settings). A program that does
// not answer like any DOSBox (it fails, or names none) is still kept, and the player is told
// so. Changes nothing and says nothing when the program cannot be asked (a launcher, a Windows
// program under another system, one still busy at the time limit), names a DOSBox of no known
// family, or is the one for which the player set the switch by hand. What was asked is kept in
// `extra`, for AskWhen::IF_CHANGED. Waits for the answer: the three steps below let a caller ask
// off its own thread.
std::optional<std::string> recogniseDosBox(WispConf& conf, ExtraSettings& extra, AskWhen when = AskWhen::NOW);

// A question to put to the DOSBox the settings name.
struct DosBoxQuestion {
    std::string path;
    std::string identity; // programIdentity(path) when asked
    AskWhen when = AskWhen::NOW;
};
// The answer to a DosBoxQuestion.
struct DosBoxAnswer {
    DosBoxQuestion question;
    VersionAnswer version;
    // Set when the program could not be run.
    std::optional<std::string> failure;
};
// The question to ask now; nothing when there is none (no program, one that cannot be asked,
// or with AskWhen::IF_CHANGED one asked before and unchanged since).
std::optional<DosBoxQuestion> dosBoxQuestion(const WispConf& conf, const ExtraSettings& extra, AskWhen when);
// Runs the program and reads its answer: may take seconds (Staging under Wine). Touches no
// settings, so it may run on a thread of its own.
DosBoxAnswer askDosBox(DosBoxQuestion question);
// Takes the answer into the settings as recogniseDosBox does and gives what to tell the
// player.
std::optional<std::string> takeDosBoxAnswer(WispConf& conf, ExtraSettings& extra, const DosBoxAnswer& answer);

// Remembers that the player set "Is DOSBox Staging?" by hand for the DOSBox the settings
// name now.
void keepStagingChoice(const WispConf& conf, ExtraSettings& extra);

// The program at `path` as asked: its path, size and time of change in one line; empty when
// it cannot be read.
std::string programIdentity(const std::string& path);

} // namespace wisp
