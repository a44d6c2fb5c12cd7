#include "app/DosBoxRecognition.h"

#include "app/Backdrop.h"
#include "dosbox/DosBoxVersion.h"
#include "platform/Log.h"
#include "platform/PathText.h"
#include "platform/ProgramOutput.h"
#include "settings/ExtraSettings.h"
#include "settings/WispConf.h"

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

// Both emulators answer within a fraction of a second; a program that takes longer is not
// one of them, or is busy starting something else.
constexpr std::chrono::milliseconds versionTimeLimit{3000};
constexpr size_t versionOutputLimit = 16 * 1024;

std::string fileNameOf(const std::string& path) {
    return utf8FromPath(pathFromUtf8(path).filename());
}

} // namespace

void recogniseDosBox(WispConf& conf, ExtraSettings& extra, Backdrop& backdrop) {
    const std::string path = conf.dosboxPath();
    if (path.empty() || !canAskForVersion(path, windowsHost)) {
        return;
    }
    DosBoxKind kind = DosBoxKind::Unknown;
    try {
        kind = dosBoxKindFromVersion(runForOutput(path, {"--version"}, versionTimeLimit, versionOutputLimit));
    } catch (const std::exception& e) {
        writeLog(std::string("DOSBox could not be asked its version: ") + e.what());
        backdrop.addNotice(fileNameOf(path) + " could not be run: is it DOSBox?");
        return;
    }
    switch (kind) {
    case DosBoxKind::Unknown:
        writeLog("DOSBox did not tell which emulator it is: " + path);
        return;
    case DosBoxKind::NotDosBox:
        writeLog("The program chosen as DOSBox does not answer like one: " + path);
        backdrop.addNotice(fileNameOf(path) + " does not answer like DOSBox: is it DOSBox?");
        return;
    case DosBoxKind::Classic:
    case DosBoxKind::Staging:
        break;
    }
    if (extra.get(stagingChosenForSetting) == path) {
        writeLog("DOSBox Staging switch kept as set by hand for " + path);
        return;
    }
    const bool staging = kind == DosBoxKind::Staging;
    conf.setStagingCompat(staging);
    // A choice made by hand was for another program.
    extra.set(stagingChosenForSetting, "");
    writeLog(std::string(staging ? "DOSBox Staging" : "Classic DOSBox") + " recognised at " + path);
    backdrop.addNotice(staging ? "DOSBox Staging found: Is DOSBox Staging? set to Yes"
                               : "Classic DOSBox found: Is DOSBox Staging? set to No");
}

void keepStagingChoice(const WispConf& conf, ExtraSettings& extra) {
    extra.set(stagingChosenForSetting, conf.dosboxPath());
}

} // namespace wisp
