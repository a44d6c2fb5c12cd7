/*
 * Turns a DosBoxLaunch into the program path, argument vector and Windows command line that start
 * DOSBox, without touching the file system. buildDosBoxCommand and buildSetupCommand check the
 * game folder, word their own mount and run commands, and hand both to assemble, which checks the
 * remaining paths and lays out the options. The argument vector and the command line are filled
 * from one list of pieces, so they stay in step. Input that is refused throws
 * std::invalid_argument before a DosBoxCommand is returned.
 */
#include "dosbox/DosBoxCommand.h"

#include "settings/WispConf.h"

#include "dosbox/NetworkAddress.h"
#include "dosbox/WindowsCommandLine.h"
#include "platform/PlainText.h"

#include <stdexcept>
#include <string_view>
#include <utility>

namespace wisp {

namespace {

// One option of the command line, with its value if it takes one.
struct Piece {
    std::string option;
    std::optional<std::string> value;
};

bool isControl(char c) {
    // Where char is signed, bytes from 0x80 up are negative and would pass as below 0x20. The cast
    // keeps the bytes of UTF-8 letters from counting as control characters.
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

bool isBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

std::string describe(char c) {
    if (c == '"') {
        return "a quotation mark";
    }
    // Line breaks are control characters too, so this test must come before isControl to get its
    // own wording.
    if (c == '\n' || c == '\r') {
        return "a line break";
    }
    if (isControl(c)) {
        return "a control character";
    }
    if (c == ' ') {
        return "a blank";
    }
    return std::string("the character ") + c;
}

// Refuses `path` when it holds a quotation mark, a control character or one of `forbidden`.
void checkPath(std::string_view what, const std::string& path, std::string_view forbidden) {
    for (char c : path) {
        if (c == '"' || isControl(c) || forbidden.find(c) != std::string_view::npos) {
            throw std::invalid_argument(std::string(what) + " \"" + path +
                                        "\" cannot be passed to DOSBox because it contains " + describe(c) +
                                        ". Please rename it or choose another one.");
        }
    }
}

// Characters of DOS file names that DOSBox's shell passes on untouched, and the backslash
// that separates folders.
bool isSafeDosNameChar(char c) {
    // Plain ASCII ranges keep the answer independent of the locale. A blank, a colon or a slash
    // fails both tests, so the name stays one word of the run command and cannot carry a drive
    // letter.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return std::string_view("_-!#$()@{}~.\\").find(c) != std::string_view::npos;
}

void checkReplayPath(const std::string& path) {
    if (path.empty()) {
        throw std::invalid_argument("No replay file was given to play.");
    }
    for (char c : path) {
        if (!isSafeDosNameChar(c)) {
            throw std::invalid_argument("The replay \"" + path +
                                        "\" cannot be played because its name contains " + describe(c) +
                                        ". Replay names may use only letters, digits and the characters "
                                        "_ - ! # $ ( ) @ { } ~ .");
        }
    }
}

// The game folder as DOSBox's mount command gets it. A trailing backslash would stand right
// before the closing quotation mark, where Windows' argument rules would read it as escaping
// the mark, so it is dropped: DOSBox adds its own. A drive root keeps its meaning as X:\.
std::string mountFolder(const std::string& omfPath) {
    std::string folder = omfPath;
    while (!folder.empty() && folder.back() == '\\') {
        folder.pop_back();
    }
    // Only a path that lost a backslash can have been a root: "D:\" shrinks to "D:" and becomes
    // "D:\.", while "D:\OMF\" just becomes "D:\OMF". A bare "D:" was given without a backslash and
    // is left as it is.
    if (folder.size() != omfPath.size()) {
        bool driveOnly = folder.size() == 2 && folder[1] == ':';
        if (folder.empty() || driveOnly) {
            folder += "\\.";
        }
    }
    return folder;
}

bool hasBlank(std::string_view text) {
    for (char c : text) {
        if (isBlankOrTab(c)) {
            return true;
        }
    }
    return false;
}

// Expects mountCommand and runCommand to be built from input the caller has already checked, since
// only the paths used here are checked here.
DosBoxCommand assemble(const DosBoxLaunch& launch, std::string mountCommand, std::string runCommand) {
    checkPath("The DOSBox path", launch.dosboxPath, "");
    checkPath("The path of the generated DOSBox configuration", launch.omfConfPath, "");
    // The custom configuration is checked and passed on only when it exists and its path is not
    // blank, so a stale path cannot stop the start.
    const bool customConf = launch.userConfExists && !isBlank(launch.confPath);
    if (customConf) {
        checkPath("The custom DOSBox configuration file", launch.confPath, "");
    }

    std::vector<Piece> pieces;
    if (launch.userconf) {
        pieces.push_back({"-userconf", std::nullopt});
    }
    if (customConf) {
        pieces.push_back({"-conf", launch.confPath});
    }
    pieces.push_back({"-noconsole", std::nullopt});
    pieces.push_back({"-noautoexec", std::nullopt});
    // DOSBox applies -conf files in the order given and a later one overrides, so the generated
    // configuration comes after the player's own.
    pieces.push_back({"-conf", launch.omfConfPath});
    if (launch.ipx) {
        // This must come before the "c:" command, while DOSBox is still at drive Z: where IPXNET
        // lives. A bad port or host throws here.
        pieces.push_back({"-c", ipxnetCommand(*launch.ipx)});
    }
    // DOSBox runs the -c commands in order: the drive must be mounted before the switch to it, and
    // "exit" is reached only once the game has returned.
    pieces.push_back({"-c", std::move(mountCommand)});
    pieces.push_back({"-c", "c:"});
    pieces.push_back({"-c", std::move(runCommand)});
    pieces.push_back({"-c", "exit"});

    DosBoxCommand command;
    command.executable = launch.dosboxPath;
    std::string program = dosboxProgramName(launch.dosboxPath);
    // Plain quotation marks are enough for the program name: checkPath refused any inside it, and
    // the part after the last backslash has none left to escape. An empty name becomes "" so that
    // it still counts as the first argument.
    command.commandLine = program.empty() || hasBlank(program) ? "\"" + program + "\"" : program;
    command.arguments.push_back(std::move(program));
    for (Piece& piece : pieces) {
        command.commandLine += ' ';
        command.commandLine += piece.option;
        command.arguments.push_back(piece.option);
        if (piece.value) {
            command.commandLine += ' ';
            command.commandLine += quoteWindowsArgument(*piece.value);
            // The value is moved out only after it has been quoted into the command line above.
            command.arguments.push_back(std::move(*piece.value));
        }
    }
    return command;
}

// Characters that DOSBox's shell would expand or redirect on in a start-up command.
constexpr std::string_view shellCharacters = "%<>|";

} // namespace

std::string dosboxProgramName(const std::string& dosboxPath) {
    size_t slash = dosboxPath.rfind('\\');
    // "C:\DOSBox\dosbox.exe" gives "dosbox.exe". A path that ends in a backslash gives an empty
    // name.
    return slash == std::string::npos ? dosboxPath : dosboxPath.substr(slash + 1);
}

DosBoxCommand buildDosBoxCommand(const DosBoxLaunch& launch) {
    checkPath("The game folder", launch.omfPath, shellCharacters);
    std::string parameters;
    // A replay to play takes precedence: mode and saveReplays are then ignored. Otherwise
    // "two_player" with saveReplays gives "file0001 two_player rec save_rec".
    if (launch.replayFile) {
        checkReplayPath(*launch.replayFile);
        parameters = "play " + *launch.replayFile;
    } else {
        parameters = launch.mode;
        if (launch.saveReplays) {
            parameters += " rec save_rec";
        }
    }
    return assemble(launch, "mount c \"" + mountFolder(launch.omfPath) + "\"", "file0001 " + parameters);
}

std::string ipxnetCommand(const IpxTunnel& tunnel) {
    // The port is an unsigned 16-bit number, so zero is the only value outside the range.
    if (tunnel.port == 0) {
        throw std::invalid_argument("The network port must be a number from 1 to 65535.");
    }
    std::string port = std::to_string(tunnel.port);
    if (tunnel.serve) {
        return "ipxnet startserver " + port;
    }
    // The host is checked only for a connection, because the server command does not contain it.
    if (!isValidNetworkHost(tunnel.host)) {
        throw std::invalid_argument("The address \"" + tunnel.host +
                                    "\" cannot be handed to DOSBox: it is neither an IPv4 address nor a "
                                    "host name.");
    }
    return "ipxnet connect " + tunnel.host + " " + port;
}

DosBoxCommand buildSetupCommand(const DosBoxLaunch& launch) {
    // The same shell characters are refused as for the game, since this folder also ends up in a
    // mount command.
    checkPath("The game folder", launch.omfPath, shellCharacters);
    std::string folder = mountFolder(launch.omfPath);
    // A folder with blanks still needs quotation marks to reach the mount command whole.
    std::string mount = hasBlank(folder) ? "mount c \"" + folder + "\"" : "mount c " + folder;
    return assemble(launch, std::move(mount), "setup");
}

} // namespace wisp
