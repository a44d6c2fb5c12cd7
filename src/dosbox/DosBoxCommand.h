#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wisp {

// DOSBox's IPX tunnel over UDP: this side serves it on `port`, or connects to `host`:`port`.
struct IpxTunnel {
    bool serve = false;
    std::string host; // the server to connect to; unused when serving
    uint16_t port = 0;
};

// What a DOSBox start needs to know, gathered by the caller beforehand so that building the
// command touches no file system.
struct DosBoxLaunch {
    std::string dosboxPath;                // full path of the DOSBox program
    std::string omfPath;                   // the game folder, mounted as drive C:
    std::string confPath;                  // the user's own DOSBox configuration file; blank for none
    bool userconf = false;                 // also read DOSBox's configuration in the user's profile
    bool userConfExists = false;           // a file exists at confPath
    std::string omfConfPath;               // absolute path of the generated "omf.conf"
    std::optional<std::string> replayFile; // a replay to play, relative to the game folder
    bool saveReplays = false;
    std::string mode = "two_player"; // the game's start argument
    std::optional<IpxTunnel> ipx;    // a network game: the tunnel is set up before the game starts
};

// One DOSBox start. `arguments` is the argument vector, program name first; `commandLine` is
// the same as one Windows command line (its program name unquoted unless it holds a blank),
// which Windows splits back into exactly `arguments`.
struct DosBoxCommand {
    std::string executable; // what to start: the DOSBox path
    std::vector<std::string> arguments;
    std::string commandLine;
};

// The command that mounts the game folder as C:, switches to it, runs the game
// (file0001 with the replay to play, or with `mode` and, when replays are saved,
// "rec save_rec") and closes DOSBox when the game ends.
//
// Throws std::invalid_argument, before anything is started, when a path cannot be handed to
// DOSBox safely: a DOSBox, configuration or game folder path with a quotation mark or a
// control character, a game folder with a character that DOSBox's shell would act on
// (% < > |), a replay path with characters outside DOS file names, or an IPX tunnel whose
// address or port is not valid. With `ipx`, the tunnel is set up first, at DOSBox's own
// drive Z:, where its IPXNET program lives.
DosBoxCommand buildDosBoxCommand(const DosBoxLaunch& launch);

// DOSBox's command that sets up the IPX tunnel: "ipxnet startserver PORT" or "ipxnet connect
// HOST PORT". Throws std::invalid_argument when the host or port is not valid (see
// isValidNetworkHost), so that nothing else can reach DOSBox's prompt.
std::string ipxnetCommand(const IpxTunnel& tunnel);

// The same for the game's own setup program ("setup" instead of file0001). replayFile,
// saveReplays and mode are not used.
DosBoxCommand buildSetupCommand(const DosBoxLaunch& launch);

// The program name of a DOSBox path: the part after its last backslash, or the whole path
// when it has none.
std::string dosboxProgramName(const std::string& dosboxPath);

} // namespace wisp
