/*
 * Checks how a DosBoxLaunch is turned into a Windows command line and the matching argument list,
 * and which launches are refused. Each case starts from normalPlay(), lets a small lambda alter
 * the launch, then hands it to buildDosBoxCommand or, for setup, to buildSetupCommand. The
 * accepted cases compare text and arguments with a table and parse the text back, so the two forms
 * cannot drift apart. The refused cases expect std::invalid_argument with a telling fragment in
 * its message.
 */
#include "dosbox/DosBoxCommand.h"

#include "dosbox/WindowsCommandLine.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace wisp {
namespace {

using Args = std::vector<std::string>;

// DOSBox at C:\DOSBox\DOSBox.exe, the game in C:\Games\OMF, no user configuration, replays
// saved, normal play.
DosBoxLaunch normalPlay() {
    // userconf, confPath, userConfExists and replayFile stay at their defaults here; the cases
    // rely on that and set only what they are about.
    DosBoxLaunch l;
    // The part after the last backslash, DOSBox.exe, becomes the first word of the command line,
    // while the command's executable keeps the whole path.
    l.dosboxPath = R"(C:\DOSBox\DOSBox.exe)";
    l.omfPath = R"(C:\Games\OMF)";
    l.omfConfPath = R"(C:\Wisp\omf.conf)";
    l.saveReplays = true;
    l.mode = "advanced";
    return l;
}

// The command line and arguments after the program name and before the -c pieces.
const std::string confLine = R"(-noconsole -noautoexec -conf "C:\Wisp\omf.conf")";
// These are the four pieces of confLine as a program receives them, with the quotation marks round
// the path gone. Change both constants together, or the parse at the end of the first test fails.
const Args confArgs = {"-noconsole", "-noautoexec", "-conf", R"(C:\Wisp\omf.conf)"};

// One accepted launch: change is applied to a fresh normalPlay(), setup picks the builder, and
// line and args are the same command in its two forms.
struct CommandCase {
    const char* name;
    std::function<void(DosBoxLaunch&)> change;
    bool setup;
    std::string line;
    Args args;
};

// Takes head by value, so the shared lists confArgs and gameTail are copied and never altered when
// a case extends them.
Args join(Args head, const Args& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Every expected command has the same order: program name, the player's configuration if used,
// confArgs, then the -c pieces for mount, drive change, program and exit. For normal play the
// joins give 1 + 4 + 4 + 4 = 13 arguments.
std::vector<CommandCase> commandCases() {
    // The mount text is a single argument that holds quotation marks of its own, so in the command
    // line they appear as \" inside the outer pair. Setup cases spell out their own tail, because
    // there the folder is quoted only when it has a blank.
    const Args gameTail = {"-c", R"(mount c "C:\Games\OMF")", "-c", "c:"};
    return {
        {"normal play", [](DosBoxLaunch&) {}, false,
         R"(DOSBox.exe -noconsole -noautoexec -conf "C:\Wisp\omf.conf" -c "mount c \"C:\Games\OMF\"" -c "c:" -c "file0001 advanced rec save_rec" -c "exit")",
         join(join({"DOSBox.exe"}, confArgs),
              join(gameTail, {"-c", "file0001 advanced rec save_rec", "-c", "exit"}))},
        {"user configuration and custom file",
         [](DosBoxLaunch& l) {
             // Expected order: -userconf, the custom file, then the arguments with omf.conf. The
             // text is compared whole, so swapping the two -conf options fails the case.
             l.userconf = true;
             l.confPath = R"(C:\My Conf\dosbox.conf)";
             l.userConfExists = true;
         },
         false,
         R"(DOSBox.exe -userconf -conf "C:\My Conf\dosbox.conf" )" + confLine +
             R"( -c "mount c \"C:\Games\OMF\"" -c "c:" -c "file0001 advanced rec save_rec" -c "exit")",
         join(join({"DOSBox.exe", "-userconf", "-conf", R"(C:\My Conf\dosbox.conf)"}, confArgs),
              join(gameTail, {"-c", "file0001 advanced rec save_rec", "-c", "exit"}))},
        {"custom file missing",
         [](DosBoxLaunch& l) {
             l.userconf = true;
             // A path is given but userConfExists is left alone, so the custom -conf is dropped
             // while -userconf stays.
             l.confPath = R"(C:\gone.conf)";
         },
         false,
         "DOSBox.exe -userconf " + confLine +
             R"( -c "mount c \"C:\Games\OMF\"" -c "c:" -c "file0001 advanced rec save_rec" -c "exit")",
         join(join({"DOSBox.exe", "-userconf"}, confArgs),
              join(gameTail, {"-c", "file0001 advanced rec save_rec", "-c", "exit"}))},
        {"blank custom file",
         [](DosBoxLaunch& l) {
             // A path of blanks counts as no path, even with userConfExists set to true; otherwise
             // a -conf with a useless name would reach DOSBox.
             l.confPath = "   ";
             l.userConfExists = true;
         },
         false,
         "DOSBox.exe " + confLine +
             R"( -c "mount c \"C:\Games\OMF\"" -c "c:" -c "file0001 advanced rec save_rec" -c "exit")",
         join(join({"DOSBox.exe"}, confArgs),
              join(gameTail, {"-c", "file0001 advanced rec save_rec", "-c", "exit"}))},
        {"no backslash in the DOSBox path", [](DosBoxLaunch& l) { l.dosboxPath = "dosbox.exe"; }, false,
         "dosbox.exe " + confLine +
             R"( -c "mount c \"C:\Games\OMF\"" -c "c:" -c "file0001 advanced rec save_rec" -c "exit")",
         join(join({"dosbox.exe"}, confArgs),
              join(gameTail, {"-c", "file0001 advanced rec save_rec", "-c", "exit"}))},
        {"training with replays on",
         [](DosBoxLaunch& l) {
             l.mode = "two_player";
             // Without saveReplays the mode stands alone: "file0001 two_player", with no "rec
             // save_rec" behind it.
             l.saveReplays = false;
         },
         false,
         "DOSBox.exe " + confLine +
             R"( -c "mount c \"C:\Games\OMF\"" -c "c:" -c "file0001 two_player" -c "exit")",
         join(join({"DOSBox.exe"}, confArgs), join(gameTail, {"-c", "file0001 two_player", "-c", "exit"}))},
        {"replay", [](DosBoxLaunch& l) { l.replayFile = "MATCH~1.REC"; }, false,
         "DOSBox.exe " + confLine +
             R"( -c "mount c \"C:\Games\OMF\"" -c "c:" -c "file0001 play MATCH~1.REC" -c "exit")",
         join(join({"DOSBox.exe"}, confArgs),
              join(gameTail, {"-c", "file0001 play MATCH~1.REC", "-c", "exit"}))},
        {"setup", [](DosBoxLaunch&) {}, true,
         "DOSBox.exe " + confLine + R"( -c "mount c C:\Games\OMF" -c "c:" -c "setup" -c "exit")",
         join(join({"DOSBox.exe"}, confArgs),
              {"-c", R"(mount c C:\Games\OMF)", "-c", "c:", "-c", "setup", "-c", "exit"})},
        {"setup of a folder with blanks", [](DosBoxLaunch& l) { l.omfPath = R"(C:\My Games\OMF)"; }, true,
         "DOSBox.exe " + confLine + R"( -c "mount c \"C:\My Games\OMF\"" -c "c:" -c "setup" -c "exit")",
         join(join({"DOSBox.exe"}, confArgs),
              {"-c", R"(mount c "C:\My Games\OMF")", "-c", "c:", "-c", "setup", "-c", "exit"})},
        {"folder with blanks", [](DosBoxLaunch& l) { l.omfPath = R"(C:\My Games\OMF 2097)"; }, false,
         "DOSBox.exe " + confLine +
             R"( -c "mount c \"C:\My Games\OMF 2097\"" -c "c:" -c "file0001 advanced rec save_rec" -c "exit")",
         join(join({"DOSBox.exe"}, confArgs), {"-c", R"(mount c "C:\My Games\OMF 2097")", "-c", "c:", "-c",
                                               "file0001 advanced rec save_rec", "-c", "exit"})},
        {"trailing backslash", [](DosBoxLaunch& l) { l.omfPath = R"(C:\Games\OMF\\)"; }, false,
         "DOSBox.exe " + confLine +
             R"( -c "mount c \"C:\Games\OMF\"" -c "c:" -c "file0001 advanced rec save_rec" -c "exit")",
         join(join({"DOSBox.exe"}, confArgs),
              join(gameTail, {"-c", "file0001 advanced rec save_rec", "-c", "exit"}))},
        {"drive root", [](DosBoxLaunch& l) { l.omfPath = R"(D:\)"; }, false,
         "DOSBox.exe " + confLine +
             R"( -c "mount c \"D:\.\"" -c "c:" -c "file0001 advanced rec save_rec" -c "exit")",
         join(join({"DOSBox.exe"}, confArgs),
              {"-c", R"(mount c "D:\.")", "-c", "c:", "-c", "file0001 advanced rec save_rec", "-c", "exit"})},
        {"setup from a drive root", [](DosBoxLaunch& l) { l.omfPath = R"(D:\)"; }, true,
         "DOSBox.exe " + confLine + R"( -c "mount c D:\." -c "c:" -c "setup" -c "exit")",
         join(join({"DOSBox.exe"}, confArgs),
              {"-c", R"(mount c D:\.)", "-c", "c:", "-c", "setup", "-c", "exit"})},
        {"program name with a blank",
         [](DosBoxLaunch& l) { l.dosboxPath = R"(C:\Program Files\DOSBox Staging\DOSBox Staging.exe)"; },
         false,
         R"("DOSBox Staging.exe" )" + confLine +
             R"( -c "mount c \"C:\Games\OMF\"" -c "c:" -c "file0001 advanced rec save_rec" -c "exit")",
         join(join({"DOSBox Staging.exe"}, confArgs),
              join(gameTail, {"-c", "file0001 advanced rec save_rec", "-c", "exit"}))},
        {"POSIX paths",
         [](DosBoxLaunch& l) {
             // There is no backslash to cut at, so the whole path stands as the program name.
             l.dosboxPath = "/usr/bin/dosbox";
             l.omfPath = "/home/x/OMF";
             l.omfConfPath = "/home/x/wisp/omf.conf";
             // userconf is not set here, yet the custom file is passed: it depends on its own path
             // and userConfExists, not on -userconf.
             l.confPath = "/home/x/.dosbox/my.conf";
             l.userConfExists = true;
         },
         false,
         R"(/usr/bin/dosbox -conf "/home/x/.dosbox/my.conf" -noconsole -noautoexec -conf "/home/x/wisp/omf.conf" -c "mount c \"/home/x/OMF\"" -c "c:" -c "file0001 advanced rec save_rec" -c "exit")",
         {"/usr/bin/dosbox", "-conf", "/home/x/.dosbox/my.conf", "-noconsole", "-noautoexec", "-conf",
          "/home/x/wisp/omf.conf", "-c", R"(mount c "/home/x/OMF")", "-c", "c:", "-c",
          "file0001 advanced rec save_rec", "-c", "exit"}},
    };
}

TEST(DosBoxCommandTest, BuildsTheCommandLineAndItsArguments) {
    for (const CommandCase& c : commandCases()) {
        SCOPED_TRACE(c.name);
        // A new launch for each case, so that no change leaks into the next one.
        DosBoxLaunch launch = normalPlay();
        c.change(launch);
        const DosBoxCommand command = c.setup ? buildSetupCommand(launch) : buildDosBoxCommand(launch);
        EXPECT_EQ(command.executable, launch.dosboxPath);
        EXPECT_EQ(command.commandLine, c.line);
        EXPECT_EQ(command.arguments, c.args);
        // Parsing the text must give back exactly the arguments. For example, -c "mount c
        // \"C:\Games\OMF\"" splits into -c and mount c "C:\Games\OMF".
        EXPECT_EQ(parseWindowsCommandLine(command.commandLine), command.arguments);
    }
}

// One launch that must be refused; inMessage is a fragment that ties the refusal to its cause, so
// a refusal for another reason does not pass.
struct RefusedCase {
    const char* name;
    std::function<void(DosBoxLaunch&)> change;
    bool setup;
    const char* inMessage;
};

// A quotation mark in a folder would close the quoted path early, and the rest would be read as
// further options. Replay names meet stricter rules than folders: they stand unquoted after
// "play", so even a blank is refused. An empty replayFile that was set is an error, whereas one
// never set means an ordinary game.
const RefusedCase refusedCases[] = {
    {"quotation mark in the game folder", [](DosBoxLaunch& l) { l.omfPath = R"(/home/x/O" -c "rm)"; }, false,
     "quotation mark"},
    {"quotation mark in the game folder, setup", [](DosBoxLaunch& l) { l.omfPath = R"(/home/x/O"MF)"; }, true,
     "quotation mark"},
    {"percent sign in the game folder", [](DosBoxLaunch& l) { l.omfPath = "/home/x/100%OMF"; }, false, "%"},
    {"redirection in the game folder", [](DosBoxLaunch& l) { l.omfPath = "/home/x/a>b"; }, false, ">"},
    {"line break in the game folder", [](DosBoxLaunch& l) { l.omfPath = "/home/x/a\nexit"; }, false,
     "line break"},
    {"quotation mark in the custom file",
     [](DosBoxLaunch& l) {
         l.confPath = R"(/home/x/my".conf)";
         // Needed for this case: a custom file that does not exist is left out, and its path is
         // then not checked.
         l.userConfExists = true;
     },
     false, "custom DOSBox configuration"},
    {"quotation mark in omf.conf's path", [](DosBoxLaunch& l) { l.omfConfPath = R"(/tmp/a"b/omf.conf)"; },
     true, "generated DOSBox configuration"},
    {"quotation mark in the DOSBox path", [](DosBoxLaunch& l) { l.dosboxPath = R"(/opt/x"y/dosbox)"; }, false,
     "DOSBox path"},
    {"replay with a quotation mark", [](DosBoxLaunch& l) { l.replayFile = R"(A.REC" -c "del *.*)"; }, false,
     "quotation mark"},
    {"replay with a blank", [](DosBoxLaunch& l) { l.replayFile = "MY GAME.REC"; }, false, "a blank"},
    {"replay with a redirection", [](DosBoxLaunch& l) { l.replayFile = "A.REC>NUL"; }, false, ">"},
    {"replay with a percent sign", [](DosBoxLaunch& l) { l.replayFile = "%PATH%.REC"; }, false, "%"},
    {"replay with a slash", [](DosBoxLaunch& l) { l.replayFile = "A/B.REC"; }, false, "/"},
    {"replay outside ASCII", [](DosBoxLaunch& l) { l.replayFile = "\xC3\x84.REC"; }, false, "the character"},
    {"empty replay", [](DosBoxLaunch& l) { l.replayFile = ""; }, false, "No replay"},
};

TEST(DosBoxCommandTest, RefusesPathsThatCannotBePassedSafely) {
    for (const RefusedCase& c : refusedCases) {
        SCOPED_TRACE(c.name);
        DosBoxLaunch launch = normalPlay();
        c.change(launch);
        try {
            // The result is dropped, because only the exception matters; reaching the next
            // statement means that the launch was accepted.
            c.setup ? buildSetupCommand(launch) : buildDosBoxCommand(launch);
            ADD_FAILURE() << "expected a refusal";
        } catch (const std::invalid_argument& e) {
            // The full message is printed on a mismatch. An exception of another type is not
            // caught here and fails the test through GoogleTest.
            EXPECT_NE(std::string(e.what()).find(c.inMessage), std::string::npos) << e.what();
        }
    }
}

// The counterpart of the refused custom file above: the same quotation mark is accepted when the
// path never reaches the command line.
TEST(DosBoxCommandTest, QuotationMarksInAnUnusedCustomFileDoNotMatter) {
    DosBoxLaunch launch = normalPlay();
    launch.confPath = R"(/home/x/my".conf)";
    launch.userConfExists = false;
    EXPECT_NO_THROW(buildDosBoxCommand(launch));
}

} // namespace
} // namespace wisp
