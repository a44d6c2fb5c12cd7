#pragma once

#include "dosbox/EmulatorProfile.h"
#include "platform/ProgramOutput.h"

#include <string>
#include <string_view>

namespace wisp {

// Which emulator a DOSBox executable is, as far as the files Wisp writes for it go.
//   Unknown     it cannot be told: the program ran on or flooded its answer (a launcher busy
//               starting something), or it names a DOSBox of no known family
//   Recognised  one of the families of allEmulatorProfiles (`family`)
//   NotDosBox   the program ended by itself but failed, or answered without naming any DOSBox
enum class DosBoxKind { UNKNOWN, RECOGNISED, NOT_DOS_BOX };

struct VersionAnswer {
    DosBoxKind kind = DosBoxKind::UNKNOWN;
    EmulatorFamily family = EmulatorFamily::CLASSIC;
    bool operator==(const VersionAnswer&) const = default;
};

// Reads what `dosbox --version` printed. Only the first line with any text counts, and only
// a program that ended by itself with status 0 within its bound: a family is recognised by
// its profile's versionPrefix and a version number after it:
//   classic DOSBox prints   "DOSBox version 0.74-3, copyright 2002-2019 DOSBox Team."
//   DOSBox Staging prints   "dosbox-staging, version 0.82.2"
// Anything else is Unknown or NotDosBox, and the caller then leaves the settings as they are.
VersionAnswer dosBoxKindFromVersion(const ProgramOutput& output);

// Whether the program at `dosboxPath` can answer "--version" itself: not a launcher (a script,
// a batch file, Flatpak or Snap, see looksLikeLauncher), and on a host other than Windows
// (`windowsHost` false) not a Windows program, which would need Wine to answer.
bool canAskForVersion(const std::string& dosboxPath, bool windowsHost);

} // namespace wisp
