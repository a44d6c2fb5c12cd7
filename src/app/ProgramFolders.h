#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace wisp {

// Where the program keeps what it writes.
struct ProgramFolders {
    // Settings ("wispcfg.json" and the files beside it), the generated DOSBox files, the
    // training recordings and the player's own artwork.
    std::filesystem::path settings;
    // The log file.
    std::filesystem::path log;
    // True when both are the folder the program was started in or WISP_WORKDIR names
    // (a portable set-up), false for the per-user folders.
    bool portable = false;

    std::filesystem::path settingsFile() const { return settings / "wispcfg.json"; }
    std::filesystem::path logFile() const { return log / "logfile.txt"; }
};

// Reads one environment variable; nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The folders for a program started in `startFolder` (absolute):
// - WISP_WORKDIR, when set and not empty (relative to the start folder), for everything;
// - else the start folder, when a "wispcfg.json" is there;
// - else $XDG_CONFIG_HOME/wisp (default ~/.config/wisp) for the settings and
//   $XDG_STATE_HOME/wisp (default ~/.local/state/wisp) for the log. A relative XDG value
//   is ignored, as the base directory rules say; without HOME the start folder is used.
ProgramFolders chooseProgramFolders(const std::filesystem::path& startFolder, const EnvironmentLookup& env);

// The process's own environment.
std::optional<std::string> processEnvironment(const char* name);

} // namespace wisp
