#pragma once

#include <optional>
#include <string>

namespace wisp {

class ExtraSettings;
class WispConf;

// When the DOSBox the settings name is asked what it is.
enum class AskWhen {
    // Now: the player has just chosen it, or it was found on the PATH.
    Always,
    // Only when that program was never asked, or has changed since (its size or its time of
    // change): a settings file written by hand or by an earlier version, a program replaced by
    // an update.
    Changed,
};

// Asks the DOSBox the settings name what it is ("--version", run without a shell, for the
// time its profile allows and a bounded answer) and names its family in the settings
// ("Is DOSBox Staging?"). Returns what to tell the player, nothing when there is nothing to
// say (with AskWhen::Changed also when the answer confirms the settings). A program that does not answer like
// any DOSBox (it fails, or names none) is still kept, and the player is told so. Changes nothing and says
// nothing when the program cannot be asked (a launcher, a Windows program under another system, one still
// busy at the time limit), names a DOSBox of no known family, or is the one for which the player set the
// switch by hand. What was asked is kept in `extra`, for AskWhen::Changed.
std::optional<std::string> recogniseDosBox(WispConf& conf, ExtraSettings& extra,
                                           AskWhen when = AskWhen::Always);

// Remembers that the player set "Is DOSBox Staging?" by hand for the DOSBox the settings
// name now.
void keepStagingChoice(const WispConf& conf, ExtraSettings& extra);

// The program at `path` as asked: its path, size and time of change in one line; empty when
// it cannot be read.
std::string programIdentity(const std::string& path);

} // namespace wisp
