/*
 * Finds out which emulator family the configured DOSBox belongs to by running it, and records the
 * result in the settings. The work goes in three steps: dosBoxQuestion reads the settings,
 * askDosBox runs the program without touching them, and takeDosBoxAnswer updates them and words
 * the message; recogniseDosBox chains the three on the calling thread. Two entries in
 * ExtraSettings carry state from one call to the next: the identity last asked, and the path for
 * which the switch was set by hand.
 */
#include "dosbox/DosBoxRecognition.h"

#include "dosbox/DosBoxVersion.h"
#include "dosbox/EmulatorProfile.h"
#include "platform/Log.h"
#include "platform/PathText.h"
#include "platform/ProgramOutput.h"
#include "settings/ExtraSettings.h"
#include "settings/WispConf.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <string>

namespace wisp {

namespace {

constexpr size_t versionOutputLimit = 16 * 1024;

std::string fileNameOf(const std::string& path) {
    return utf8FromPath(pathFromUtf8(path).filename());
}

// The longest any family on this system takes to answer: a program that takes longer is not
// one of them, or is busy starting something else.
std::chrono::milliseconds versionTimeLimit() {
    // Takes the maximum because the family is not known before the answer: with limits of 3000 and
    // 15000 ms on Windows the result is 15000 ms, on Linux it is 3000 ms.
    std::chrono::milliseconds limit{0};
    for (const EmulatorProfile& profile : allEmulatorProfiles()) {
        if (profile.system == thisSystem()) {
            limit = std::max(limit, profile.versionTimeLimit);
        }
    }
    return limit;
}

} // namespace

std::string programIdentity(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path file = pathFromUtf8(path);
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        return {};
    }
    const auto changed = std::filesystem::last_write_time(file, ec);
    if (ec) {
        return {};
    }
    // The time is a raw tick count of the file clock, good only for comparing with another
    // identity made here.
    return path + "\n" + std::to_string(size) + " " + std::to_string(changed.time_since_epoch().count());
}

std::optional<DosBoxQuestion> dosBoxQuestion(const WispConf& conf, const ExtraSettings& extra, AskWhen when) {
    const std::string& path = conf.dosboxPath();
    if (path.empty() || !canAskForVersion(path, thisSystem() == HostSystem::WINDOWS)) {
        return std::nullopt;
    }
    std::string identity = programIdentity(path);
    // An empty identity means the file could not be read, so it does not count as unchanged and
    // the question is still asked.
    if (when == AskWhen::IF_CHANGED && !identity.empty() && extra.get(dosBoxAskedSetting) == identity) {
        return std::nullopt;
    }
    return DosBoxQuestion{path, std::move(identity), when};
}

DosBoxAnswer askDosBox(DosBoxQuestion question) {
    DosBoxAnswer answer;
    answer.question = std::move(question);
    try {
        answer.version = dosBoxKindFromVersion(
            runForOutput(answer.question.path, {"--version"}, versionTimeLimit(), versionOutputLimit));
    } catch (const std::exception& e) {
        answer.failure = e.what();
    }
    return answer;
}

std::optional<std::string> takeDosBoxAnswer(WispConf& conf, ExtraSettings& extra,
                                            const DosBoxAnswer& answer) {
    const std::string& path = answer.question.path;
    if (answer.failure) {
        writeLog("DOSBox could not be asked its version: " + *answer.failure);
        return fileNameOf(path) + " could not be run: is it DOSBox?";
    }
    // Reached only when the program ran, so a failed run is asked again at the next IF_CHANGED,
    // while an UNKNOWN or NOT_DOS_BOX answer is not asked for again as long as the identity
    // matches. The identity dates from before the run, so a program replaced meanwhile counts as
    // changed.
    extra.set(dosBoxAskedSetting, answer.question.identity);
    switch (answer.version.kind) {
    case DosBoxKind::UNKNOWN:
        writeLog("DOSBox did not tell which emulator it is: " + path);
        return std::nullopt;
    case DosBoxKind::NOT_DOS_BOX:
        writeLog("The program chosen as DOSBox does not answer like one: " + path);
        return fileNameOf(path) + " does not answer like DOSBox: is it DOSBox?";
    case DosBoxKind::RECOGNISED:
        break;
    }
    if (extra.get(stagingChosenForSetting) == path) {
        writeLog("DOSBox Staging switch kept as set by hand for " + path);
        return std::nullopt;
    }
    // Must be compared before the next line overwrites the family, or no change would ever be
    // seen.
    const bool changed = emulatorProfile(conf).family != answer.version.family;
    setEmulatorFamily(conf, answer.version.family);
    // A choice made by hand was for another program.
    extra.set(stagingChosenForSetting, "");
    const EmulatorProfile& emulator = emulatorProfile(answer.version.family);
    writeLog(std::string(emulator.name) + " recognised at " + path);
    if (answer.question.when == AskWhen::IF_CHANGED && !changed) {
        // Asked on its own at the start, it only confirmed what the settings say.
        return std::nullopt;
    }
    return std::string(emulator.name) + " found: Is DOSBox Staging? set to " +
           (conf.stagingCompat() ? "Yes" : "No");
}

std::optional<std::string> recogniseDosBox(WispConf& conf, ExtraSettings& extra, AskWhen when) {
    std::optional<DosBoxQuestion> question = dosBoxQuestion(conf, extra, when);
    if (!question) {
        return std::nullopt;
    }
    return takeDosBoxAnswer(conf, extra, askDosBox(std::move(*question)));
}

// Keeps the path rather than the chosen value, so the choice stops counting once another program
// is configured.
void keepStagingChoice(const WispConf& conf, ExtraSettings& extra) {
    extra.set(stagingChosenForSetting, conf.dosboxPath());
}

} // namespace wisp
