#pragma once

namespace wisp {

class Backdrop;
class ExtraSettings;
class WispConf;

// Asks the DOSBox the settings name what it is ("--version", run without a shell, for a
// short time and a bounded answer) and sets "Is DOSBox Staging?" to match, telling the player
// on the backdrop. A program that does not answer like any DOSBox (it fails, or names none)
// is still kept, and the player is told so. Changes nothing and says nothing when the program
// cannot be asked (a launcher, a Windows program under another system, one still busy at the
// time limit), names a DOSBox that is neither emulator, or is the one for which the player
// set the switch by hand. Called whenever the DOSBox path is set or changed.
void recogniseDosBox(WispConf& conf, ExtraSettings& extra, Backdrop& backdrop);

// Remembers that the player set "Is DOSBox Staging?" by hand for the DOSBox the settings
// name now.
void keepStagingChoice(const WispConf& conf, ExtraSettings& extra);

} // namespace wisp
