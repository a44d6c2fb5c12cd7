/*
 * Finds out on a worker thread which emulator the configured program is, and applies the answer on
 * the thread that polls. start() launches the question and parks an older one that is still held;
 * poll() collects the result and is the one place here that changes the staging switch. The worker
 * touches neither settings nor backdrop: it gets its own copy of the path and hands back an Answer
 * through the future. keepStagingChoice() records the path for which poll() must leave the switch
 * alone.
 */
#include "app/DosBoxRecognition.h"

#include "app/Backdrop.h"
#include "platform/Log.h"
#include "platform/PathText.h"
#include "platform/ProgramOutput.h"
#include "settings/ExtraSettings.h"
#include "settings/WispConf.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>

namespace wisp {

namespace {

#ifdef _WIN32
constexpr bool windowsHost = true;
#else
constexpr bool windowsHost = false;
#endif

constexpr size_t versionOutputLimit = 16 * 1024;

std::string fileNameOf(const std::string& path) {
    return utf8FromPath(pathFromUtf8(path).filename());
}

bool ready(const std::future<DosBoxRecognition::Answer>& answer) {
    // wait_for() may not be called on a future that holds no task, so valid() comes first; the
    // zero timeout looks without waiting.
    return answer.valid() && answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

} // namespace

DosBoxRecognition::~DosBoxRecognition() = default;

DosBoxRecognition::Answer DosBoxRecognition::ask(std::string path) {
    Answer answer;
    answer.path = std::move(path);
    try {
        answer.kind = dosBoxKindFromVersion(
            runForOutput(answer.path, {"--version"}, kVersionTimeLimit, versionOutputLimit));
    } catch (const std::exception& e) {
        // Carried back as text, so that get() in poll() does not rethrow it on the loop's thread.
        answer.failure = e.what();
    }
    return answer;
}

void DosBoxRecognition::start(const WispConf& conf) {
    const std::string path = conf.dosboxPath();
    if (pending_.valid()) {
        // Overwriting pending_ would block here until the old question ended, since a future from
        // std::async waits for its task when let go; parked ones are erased only once ready.
        dropped_.push_back(std::move(pending_));
    }
    std::erase_if(dropped_, [](const std::future<Answer>& answer) { return ready(answer); });
    if (path.empty() || !canAskForVersion(path, windowsHost)) {
        return;
    }
    writeLog("Asking " + path + " which DOSBox it is");
    pending_ = std::async(std::launch::async, &DosBoxRecognition::ask, path);
}

bool DosBoxRecognition::busy() const {
    return pending_.valid() && !ready(pending_);
}

bool DosBoxRecognition::poll(WispConf& conf, ExtraSettings& extra, Backdrop& backdrop) {
    if (!ready(pending_)) {
        return false;
    }
    const Answer answer = pending_.get();
    const std::string& path = answer.path;
    if (conf.dosboxPath() != path) {
        return true; // another program was chosen meanwhile: its own answer counts
    }
    if (answer.failure) {
        writeLog("DOSBox could not be asked its version: " + *answer.failure);
        backdrop.addNotice(fileNameOf(path) + " could not be run: is it DOSBox?");
        return true;
    }
    switch (answer.kind) {
    case DosBoxKind::Unknown:
        writeLog("DOSBox did not tell which emulator it is: " + path);
        return true;
    case DosBoxKind::NotDosBox:
        writeLog("The program chosen as DOSBox does not answer like one: " + path);
        backdrop.addNotice(fileNameOf(path) + " does not answer like DOSBox: is it DOSBox?");
        return true;
    case DosBoxKind::Classic:
    case DosBoxKind::Staging:
        break;
    }
    // An emptied setting cannot match here: start() asks nothing for an empty path, so the path of
    // an answer has text.
    if (extra.get(stagingChosenForSetting) == path) {
        writeLog("DOSBox Staging switch kept as set by hand for " + path);
        return true;
    }
    const bool staging = answer.kind == DosBoxKind::Staging;
    conf.setStagingCompat(staging);
    // A choice made by hand was for another program.
    extra.set(stagingChosenForSetting, "");
    writeLog(std::string(staging ? "DOSBox Staging" : "Classic DOSBox") + " recognised at " + path);
    backdrop.addNotice(staging ? "DOSBox Staging found: Is DOSBox Staging? set to Yes"
                               : "Classic DOSBox found: Is DOSBox Staging? set to No");
    return true;
}

void keepStagingChoice(const WispConf& conf, ExtraSettings& extra) {
    extra.set(stagingChosenForSetting, conf.dosboxPath());
}

} // namespace wisp
