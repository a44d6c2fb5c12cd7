/*
 * Checks how a program is recognised as DOSBox from what it prints when asked for its version, and
 * which programs may be asked at all. dosBoxKindFromVersion weighs the text together with how the
 * program ended, and answers with classic, Staging, unknown or no DOSBox. canAskForVersion decides
 * beforehand from the path, the host and the file's first bytes.
 */
#include "dosbox/DosBoxVersion.h"

#include "fakes/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wisp {
namespace {

// What "dosbox --version" printed, captured from Debian 12's dosbox package (0.74-3) and from
// DOSBox Staging 0.82.2 built from its release tarball.
const std::string classic074 = "\nDOSBox version 0.74-3, copyright 2002-2019 DOSBox Team.\n\n"
                               "DOSBox is written by the DOSBox Team (See AUTHORS file))\n"
                               "DOSBox comes with ABSOLUTELY NO WARRANTY.  This is free software,\n"
                               "and you are welcome to redistribute it under certain conditions;\n"
                               "please read the COPYING file thoroughly before doing so.\n\n";
// The name stands on the first line here, while classic074 begins with an empty one; blank lines
// before the answer are skipped.
const std::string staging0822 =
    "dosbox-staging, version 0.82.2 ()\n\n"
    "Copyright (C) 2020-2024  The DOSBox Staging Team\n"
    "License: GNU GPL-2.0-or-later <https://www.gnu.org/licenses/gpl-2.0.html>\n\n"
    "This is free software, and you are welcome to change and redistribute it under\n"
    "certain conditions; please read the COPYING file thoroughly before doing so.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// Output of a program that ended by itself within the bound. Cases for a time limit or a flood
// build ProgramOutput directly, with no status and, for the flood, true as the last member.
ProgramOutput ended(std::string text, int status = 0) {
    return ProgramOutput{std::move(text), status, false};
}

constexpr VersionAnswer classic{DosBoxKind::RECOGNISED, EmulatorFamily::CLASSIC};
constexpr VersionAnswer staging{DosBoxKind::RECOGNISED, EmulatorFamily::STAGING};
// For answers that mention DOSBox in some way but do not match a known first line exactly, such as
// "DOSBOX VERSION 0.74", and for programs that did not end in time.
constexpr VersionAnswer unknown{DosBoxKind::UNKNOWN};
// For answers without the name, and for any program that ended with a status other than 0, even if
// its text was right.
constexpr VersionAnswer notDosBox{DosBoxKind::NOT_DOS_BOX};

struct VersionCase {
    const char* name;
    ProgramOutput output;
    VersionAnswer expected;
};

TEST(DosBoxVersionTest, TellsTheEmulatorsApartAndDistrustsEverythingElse) {
    // Texts with a NUL inside are built with an explicit length, because a string made from a
    // plain literal would stop at the first NUL.
    const std::vector<VersionCase> cases = {
        {"classic DOSBox 0.74-3", ended(classic074), classic},
        {"DOSBox Staging 0.82.2", ended(staging0822), staging},
        {"Windows line ends", ended("\r\nDOSBox version 0.74-3, copyright\r\n"), classic},
        {"an older Staging", ended("dosbox-staging, version 0.78.1\n"), staging},
        {"no line break at all", ended("dosbox-staging, version 0.82.2"), staging},
        // Whatever prints something else first is not taken for either; an answer that names
        // no DOSBox at all is not one.
        {"nothing printed", ended(""), notDosBox},
        {"only blank lines", ended("\n \r\n\t\n"), notDosBox},
        {"hostname", ended("hostname 3.23+nmu1\n"), notDosBox},
        {"an error on standard output", ended("Error: Invalid option\n"), notDosBox},
        {"DOSBox-X", ended("DOSBox-X version 2024.12.04 SDL2, 64-bit\n"), unknown},
        {"a version without a number", ended("DOSBox version SVN\n"), unknown},
        {"Staging's name later on", ended("Starting...\ndosbox-staging, version 0.82.2\n"), unknown},
        {"Staging's name inside a line", ended("wrapper for dosbox-staging, version 0.82.2\n"), unknown},
        {"the name in other letters", ended("DOSBOX VERSION 0.74\n"), unknown},
        {"a NUL in the line", ended(std::string("dosbox-staging\0, version 0.82.2\n", 33)), unknown},
        {"binary garbage",
         ended(std::string("\x7f"
                           "ELF\x02\x01\x01\0\0\0",
                           10)),
         notDosBox},
        // The right words are not enough from a program that failed, ran on or flooded; one
        // that failed is no DOSBox to be used, one that ran on may be a launcher.
        {"exit status 1", ended(classic074, 1), notDosBox},
        {"ended by a signal", ended(staging0822, 128 + 9), notDosBox},
        {"still running at the time limit", ProgramOutput{staging0822, std::nullopt, false}, unknown},
        {"more than the bound", ProgramOutput{staging0822 + std::string(1000, 'x'), std::nullopt, true},
         unknown},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dosBoxKindFromVersion(c.output), c.expected);
    }
}

TEST(DosBoxVersionTest, AsksOnlyProgramsThatCanAnswerThemselves) {
    test::TempDir dir;
    const auto script = dir.path() / "dosbox-launcher";
    // Starts DOSBox in the end, but is itself a script, so it must not be asked.
    test::writeText(script, "#!/bin/sh\nexec dosbox \"$@\"\n");
    const auto program = dir.path() / "dosbox";
    // The start of a Linux program file is enough, as the file is only looked at and never run.
    // The literal is split because the E would otherwise be read as part of the hex escape.
    test::writeText(program, std::string("\x7f"
                                         "ELF\x02\x01\x01",
                                         7));
    struct AskCase {
        std::string path;
        // The same path can change its answer with the host: /games/dosbox.exe may be asked on
        // Windows but not elsewhere.
        bool windowsHost;
        bool expected;
    };
    const std::vector<AskCase> cases = {
        {program.string(), false, true},          {script.string(), false, false},
        {"C:\\DOSBox\\DOSBox.EXE", false, false}, {"/games/dosbox.exe", false, false},
        {"/games/dosbox.bat", false, false},      {"/games/dosbox.exe", true, true},
        {"/usr/bin/flatpak", false, false},
    };
    for (const AskCase& c : cases) {
        // Names the host as well, since /games/dosbox.exe occurs twice and the path alone would
        // not tell which case failed.
        SCOPED_TRACE(c.path + (c.windowsHost ? " on Windows" : ""));
        EXPECT_EQ(canAskForVersion(c.path, c.windowsHost), c.expected);
    }
}

} // namespace
} // namespace wisp
