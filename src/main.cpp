#include "app/CommandLine.h"
#include "app/DesktopCheck.h"
#include "app/NativeWindow.h"
#include "app/ProgramFolders.h"
#include "app/WindowSettings.h"
#include "app/WispProject.h"
#include "app/menu/MainMenu.h"
#include "platform/Log.h"
#include "platform/UsageMessage.h"
#include "session/LiveDosBoxSession.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace wisp;

// The folders the program keeps its files in: on Linux the per-user ones unless it is set
// up to stay in one folder (see chooseProgramFolders); on Windows the working folder.
ProgramFolders programFolders() {
    std::error_code ec;
    std::filesystem::path start = std::filesystem::current_path(ec);
#ifdef _WIN32
    return ProgramFolders{start, start, true};
#else
    return chooseProgramFolders(start, processEnvironment);
#endif
}

// Creates the folders and makes the settings folder the working folder, so that every file
// the program or DOSBox reads or writes by a bare name lands beside the settings. False
// when that is not possible (the reason is printed).
bool enterFolders(const ProgramFolders& folders) {
    for (const auto& folder : {folders.settings, folders.log}) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            std::fprintf(stderr, "Wisp cannot create its folder %s: %s\n", folder.string().c_str(),
                         ec.message().c_str());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::current_path(folders.settings, ec);
    if (ec) {
        std::fprintf(stderr, "Wisp cannot use its folder %s: %s\n", folders.settings.string().c_str(),
                     ec.message().c_str());
        return false;
    }
    setLogFilePath(folders.logFile());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (auto status = runAsErrorBoxHelper(argc, argv)) {
        return *status;
    }
    CommandLineRequest request;
    try {
        request = parseCommandLine(
            std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)));
    } catch (const CommandLineError& e) {
        showUsageMessage(std::string("wisp: ") + e.what(), true);
        return commandLineErrorStatus;
    }
    if (request.kind == CommandLineRequest::Kind::HELP) {
        showUsageMessage(commandLineHelp(), false);
        return 0;
    }
#ifndef _WIN32
    // Before any file is touched: without a desktop nothing could be seen or closed.
    if (auto problem = missingDesktop(processEnvironment)) {
        std::fprintf(stderr, "wisp: %s\n", problem->c_str());
        return 1;
    }
#endif
    const ProgramFolders folders = programFolders();
    if (!enterFolders(folders)) {
        return 1;
    }
    installDesktopPopups();
    std::unique_ptr<WispWindowSDL> window;
    try {
        window = createNativeWindow(
            windowStartFrom(ExtraSettings(ExtraSettings::besideSettings(folders.settingsFile()))));
    } catch (const std::exception& e) {
        // The window system's own failure was shown already.
        std::fprintf(stderr, "Wisp cannot start: %s\n", e.what());
        waitForErrorBoxes(std::chrono::minutes(10));
        return 1;
    }
    if (!window) {
        std::fputs("Wisp cannot start: the window could not be created\n", stderr);
        waitForErrorBoxes(std::chrono::minutes(10));
        return 1;
    }
    try {
        writeLog("Starting Wisp");
        if (!folders.portable) {
            writeLog("Settings in " + folders.settings.string() + ", log in " + folders.log.string());
        }
        WispProject project(folders.settingsFile());
        if (request.kind != CommandLineRequest::Kind::NORMAL) {
            // As if chosen on the Play tab, once the window and settings are ready.
            project.setLaunchAction([&project, request] {
                GameMenu& games = project.mainMenu().gameMenu();
                project.mainMenu().startOnPlayTab([&] {
                    if (request.kind == CommandLineRequest::Kind::HOST) {
                        games.hostNetworkGame(request.port);
                    } else {
                        games.joinNetworkGame(request.address);
                    }
                });
            });
        }
        // After the window: the key sender passes on the signals SDL's handlers take.
        LiveDosBoxSession session;
        session.openSystemKeys();
        project.runLoop(*window, session);
    } catch (const std::exception& e) {
        showErrorPopup("Wisp cannot go on", e.what());
        window.reset();
        waitForErrorBoxes(std::chrono::minutes(10));
        return 1;
    }
    return 0;
}
