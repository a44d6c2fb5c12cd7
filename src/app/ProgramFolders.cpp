/*
 * Chooses the folders for settings and log from the environment and the start folder, taking the
 * first rule that applies. Variables are read through the lookup passed in, so the choice can be
 * made for an environment other than the process's own. Nothing is created here.
 */
#include "app/ProgramFolders.h"

#include <cstdlib>
#include <system_error>

namespace wisp {

namespace {

std::optional<std::filesystem::path> nonEmpty(const EnvironmentLookup& env, const char* name) {
    std::optional<std::string> value = env(name);
    if (!value || value->empty()) {
        return std::nullopt;
    }
    return std::filesystem::path(*value);
}

// An XDG base folder: the variable when it holds an absolute path, else `fallback` under HOME.
std::optional<std::filesystem::path> baseFolder(const EnvironmentLookup& env, const char* name,
                                                const std::filesystem::path& fallback) {
    if (auto set = nonEmpty(env, name); set && set->is_absolute()) {
        return set;
    }
    if (auto home = nonEmpty(env, "HOME"); home && home->is_absolute()) {
        return *home / fallback;
    }
    return std::nullopt;
}

} // namespace

ProgramFolders chooseProgramFolders(const std::filesystem::path& startFolder, const EnvironmentLookup& env) {
    auto here = [](const std::filesystem::path& folder) { return ProgramFolders{folder, folder, true}; };
    if (auto workdir = nonEmpty(env, "WISP_WORKDIR")) {
        // An absolute value replaces the start folder when joined; a relative one is resolved, so
        // "../data" from "/opt/wisp" gives "/opt/data".
        return here((startFolder / *workdir).lexically_normal());
    }
    // With an error code the test does not throw: a folder that cannot be examined counts as
    // having no file.
    std::error_code ec;
    if (std::filesystem::is_regular_file(startFolder / "wispcfg.json", ec)) {
        return here(startFolder);
    }
    auto config = baseFolder(env, "XDG_CONFIG_HOME", ".config");
    auto state = baseFolder(env, "XDG_STATE_HOME", std::filesystem::path(".local") / "state");
    // Both or neither: with one base missing, settings and log both go to the start folder.
    if (!config || !state) {
        return here(startFolder);
    }
    return ProgramFolders{*config / "wisp", *state / "wisp", false};
}

std::optional<std::string> processEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

} // namespace wisp
