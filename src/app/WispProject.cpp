#include "app/WispProject.h"
#include "platform/PathText.h"

#include "app/NetworkGame.h"
#include "app/menu/MainMenu.h"
#include "dosbox/DosBoxCommand.h"
#include "dosbox/DosBoxPaths.h"
#include "dosbox/LauncherCheck.h"
#include "gamedata/DataFiles.h"
#include "gamedata/GameFiles.h"
#include "gamedata/SoundCard.h"
#include "gamelink/LiveGameLink.h"
#include "platform/Dialogs.h"
#include "platform/Log.h"
#ifdef _WIN32
#include "platform/win32/Win32Process.h"
#else
#include "platform/linux/LinuxProcess.h"
#endif
#include "settings/PilotName.h"
#include "settings/WispConf.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace wisp {

namespace {

constexpr uint32_t kP1SelectionCursor = static_cast<uint32_t>(gameAddress::kP1SelectionCursor);
constexpr uint32_t kP2SelectionCursor = static_cast<uint32_t>(gameAddress::kP2SelectionCursor);

// The darkening band over the top of the background: 320 by 144 half-transparent black.
constexpr int kDarkenerWidth = 320;
constexpr int kDarkenerHeight = 144;

std::string messageOf(const std::exception& e) {
    std::string what = e.what();
    return what.empty() ? "Unknown Error" : what;
}

} // namespace

WispProject::WispProject(std::filesystem::path settingsPath, Clock* clock, std::unique_ptr<GameLink> gameLink)
    : wispConf_(std::move(settingsPath)), extraSettings_(ExtraSettings::besideSettings(wispConf_.location())),
      dosboxConf_(&SoundCard::isGravisEnabled, settingsFolder()),
      networkChecks_(std::make_unique<NetworkChecks>(wispConf_.location().parent_path() / "wisprouter.txt")),
      programDir_(executableDirectory()), clock_(clock != nullptr ? clock : &steadyClock_),
      gameLink_(gameLink ? std::move(gameLink)
                         : std::make_unique<LiveGameLink>(wispConf_, *clock_, &extraSettings_)),
      mainMenu_(std::make_unique<MainMenu>(*this)) {
    autosave_.add("Settings", [this] { return wispConf_.saveIfChanged(); });
    autosave_.add("Extra settings", [this] { return extraSettings_.saveIfChanged(); });
}

WispProject::~WispProject() {
    setPopupDiverter(nullptr);
}

WispWindow& WispProject::window() {
    if (window_ == nullptr) {
        throw std::logic_error("The window is used before the program started");
    }
    return *window_;
}

DosBoxSession& WispProject::session() {
    if (session_ == nullptr) {
        throw std::logic_error("DOSBox is used before the program started");
    }
    return *session_;
}

int64_t WispProject::frameDueAt(int64_t startFrameTime, int32_t frameCount, double millisPerFrame) {
    return startFrameTime + static_cast<int64_t>(static_cast<double>(frameCount) * millisPerFrame);
}

void WispProject::runLoop(WispWindow& window, DosBoxSession& session) {
    onStart(window, session);
    startLoopClock();
    while (!quit_) {
        loopStep(window);
    }
    onEnd();
}

void WispProject::loopStep(WispWindow& window) {
    runPass();
    // The wait returns at once when input is pending, so a pass that drew a frame needs no
    // idle pass of its own after it.
    if (int wait = quit_ ? 0 : idleWaitMillis(); wait > 0) {
        window.waitForEvents(wait);
    }
}

void WispProject::startLoopClock() {
    startFrameTime_ = clock_->nowMillis();
}

void WispProject::onStart(WispWindow& window, DosBoxSession& session) {
    window_ = &window;
    session_ = &session;
    session.setInputRecorder(gameLink_.get());
    window.setWakeSource(session.wakeSource());
    loadArtwork();
    setJoystickEnabled(wispConf_.joyEnabled());
    loadOmfConfig();
    offerDosBoxOnPath();
    wispConf_.checkErrors();
    if (auto action = std::exchange(launchAction_, nullptr)) {
        try {
            action();
        } catch (const std::exception& e) {
            showErrorPopup("Runtime Error", messageOf(e));
        }
    }
}

void WispProject::offerDosBoxOnPath() {
    if (!isBlank(wispConf_.dosboxPath())) {
        return;
    }
    std::string found = findProgram("dosbox", dosBoxSearchPath_ ? *dosBoxSearchPath_ : defaultSearchPath());
    if (found.empty()) {
        return;
    }
    wispConf_.setDosboxPath(found);
    writeLog("DOSBox found at " + found);
    addNotice("Using DOSBox found at " + found);
}

void WispProject::loadArtwork() {
    WispWindow& w = *window_;
    PCXImage background = loadPcx(findDataFile("NETARENA.PCX", programDir_, settingsFolder()));
    bgTex_ = w.loadTexture(background);
    std::vector<uint8_t> band(static_cast<size_t>(kDarkenerWidth) * kDarkenerHeight * 4, 0);
    for (size_t i = 3; i < band.size(); i += 4) {
        band[i] = 128;
    }
    darkener_ = w.loadTextureFromRaster(band, kDarkenerWidth, kDarkenerHeight);

    // Both font sheets take their colours from the background's palette.
    auto loadSheets = [&](const std::filesystem::path& sheet1, const std::filesystem::path& sheet2) {
        font1_ = loadPcx(sheet1);
        font2_ = loadPcx(sheet2);
        std::copy(background.paletteData().begin(), background.paletteData().end(),
                  font1_->palette().begin());
        std::copy(background.paletteData().begin(), background.paletteData().end(),
                  font2_->palette().begin());
    };
    const std::filesystem::path player = settingsFolder();
    loadSheets(findDataFile("NETFONT1.PCX", programDir_, player),
               findDataFile("NETFONT2.PCX", programDir_, player));
    try {
        menuFonts_.initialize(w, *font1_, *font2_, findDataFile("NETFONT1.txt", programDir_, player),
                              findDataFile("NETFONT2.txt", programDir_, player));
    } catch (const std::exception& e) {
        // A broken description in the working folder: fall back to the program's own fonts,
        // sheets and descriptions together so that they match.
        showErrorPopup("Error Loading Fonts", messageOf(e) + "\nThe program's own fonts are used instead.");
        std::filesystem::path own = programDataFolder(programDir_);
        loadSheets(own / "NETFONT1.PCX", own / "NETFONT2.PCX");
        try {
            menuFonts_.initialize(w, *font1_, *font2_, own / "NETFONT1.txt", own / "NETFONT2.txt");
        } catch (const std::exception& again) {
            throw std::runtime_error("The program's own fonts cannot be loaded: " + messageOf(again));
        }
    }
}

bool WispProject::runPass() {
    processEventsGuarded();
    pollNetworkChecks();
    autosave_.tick(clock_->nowMillis());
    bool didSomething = false;

    if (auto recorded = gameLink_->doDummyPlayback(clock_->nowMillis())) {
        session().sendKeyEvent(recorded->mappedButton, recorded->up, false, true);
        noteInput(recorded->mappedButton, recorded->up, false);
        didSomething = true;
    }

    int64_t now = clock_->nowMillis();
    if (now <= frameDueAt(startFrameTime_, frameCount_, millisPerFrame_)) {
        return didSomething;
    }
    bool watching = gameRunning_;
    if (watching) {
        gameLink_->frameStarted();
    }
    renderFrame();
    frameCount_ = frameCount_ == std::numeric_limits<int32_t>::max() ? 0 : frameCount_ + 1;
    if (gameRunning_) {
        updateGameState();
    }
    if (watching) {
        gameLink_->frameEnded();
    }
    return true;
}

int WispProject::idleWaitMillis() {
    int64_t now = clock_->nowMillis();
    // A frame is due once the clock is later than its due millisecond.
    int64_t wakeAt = frameDueAt(startFrameTime_, frameCount_, millisPerFrame_) + 1;
    if (auto due = gameLink_->nextDummyInputDue()) {
        wakeAt = std::min(wakeAt, *due);
    }
    return static_cast<int>(std::clamp<int64_t>(wakeAt - now, 0, 1000));
}

void WispProject::processEventsGuarded() {
    try {
        window().processEvents(*this);
        session().poll(*this);
    } catch (const std::exception& e) {
        showErrorPopup("Runtime Error", messageOf(e));
    } catch (...) {
        showErrorPopup("Runtime Error", "Unknown Error");
    }
}

void WispProject::updateGameState() {
    if (networkGame_) {
        updateNetworkGameState();
        return;
    }
    GameLink& link = *gameLink_;
    if (matchStarted_) {
        if (link.isMatchStarted()) {
            link.duringMatch();
        } else {
            matchStarted_ = false;
        }
    } else if (link.isMatchStarted()) {
        matchStarted_ = true;
        link.matchStarted();
    }

    if (vsScreen_) {
        if (link.isVsScreen()) {
            link.duringVs();
        } else {
            vsScreen_ = false;
        }
    } else if (link.isVsScreen()) {
        link.vsScreenStarted();
        vsScreen_ = true;
    }

    if (!vsScreen_ && !matchStarted_) {
        harSelect_ = link.isHarSelect();
        link.duringSelect();
    } else {
        harSelect_ = false;
    }
    gameStatus_ = link.status();
}

void WispProject::renderFrame() {
    WispWindow& w = window();
    w.startRender();
    w.showImage(bgTex_, 0, 0);
    w.showImage(darkener_, 0, 0);
    if (networkChecks_->joinCheckShown()) {
        renderPanelLines(w, menuFonts_, networkChecks_->joinCheckLines());
    } else {
        mainMenu_->render(w, frameCount_);
    }
    const auto& errors = wispConf_.errors();
    for (size_t i = 0; i < errors.size(); ++i) {
        w.showText(errors[i], menuFonts_.bigFont_red, 20, 376 - 18 * static_cast<int>(i));
    }
    // Why pads cannot play here, on the next lines up; only for players who use a pad.
    size_t line = errors.size();
    std::vector<ButtonMap> bound = wispConf_.getBoundInputs(true);
    bool padBound = std::any_of(bound.begin(), bound.end(),
                                [](const ButtonMap& b) { return b.type != ControlType::KEY; });
    if (padBound) {
        for (const std::string& problem : session().inputProblems()) {
            w.showText(problem, menuFonts_.bigFont_red, 20, 376 - 18 * static_cast<int>(line++));
        }
    }
    for (const std::string& problem : gameProblems_) {
        w.showText(problem, menuFonts_.bigFont_red, 20, 376 - 18 * static_cast<int>(line++));
    }
    for (const std::string& notice : notices_) {
        w.showText(notice, menuFonts_.bigFont_normal, 20, 376 - 18 * static_cast<int>(line++));
    }
    w.endRender();
}

void WispProject::handleInput(const ButtonMap& input, bool release) {
    if (!gameRunning_) {
        if (!release && networkChecks_->joinCheckShown()) {
            joinCheckInput(input);
        } else if (!release) {
            mainMenu_->handleInput(input);
        }
        return;
    }
    if (!vsScreen_ && !matchStarted_ && input.type != ControlType::KEY && !networkGame_) {
        checkSecret(input);
    }
    noteInput(input, release, gameLink_->dummyActive());
    session().sendKeyEvent(input, release, gameLink_->dummyActive(), false);
}

void WispProject::noteInput(const ButtonMap& input, bool up, bool toDummy) {
    for (int player = 0; player < 2; ++player) {
        ControlMapping mapping = player == 0 ? wispConf_.p1Config() : wispConf_.p2Config();
        for (std::string_view action : ControlMapping::keys) {
            if (mapping.map().contains(action) && mapping.get(action) == input) {
                inputDisplay_.note(player == 0 && toDummy ? 1 : player, action, up, frameCount_);
                return;
            }
        }
    }
}

void WispProject::noteKey(int32_t sdlKey, bool up) {
    // Keys typed into DOSBox go to the game as they are: the player whose key it is.
    for (int player = 0; player < 2; ++player) {
        ControlMapping mapping = player == 0 ? wispConf_.p1Config() : wispConf_.p2Config();
        for (std::string_view action : ControlMapping::keys) {
            if (!mapping.map().contains(action)) {
                continue;
            }
            ButtonMap binding = mapping.get(action);
            if (binding.type == ControlType::KEY && binding.scancode == sdlKey) {
                inputDisplay_.note(player, action, up, frameCount_);
                return;
            }
        }
    }
}

void WispProject::desktopKeyReleased(int32_t sdlKey) {
    if (gameRunning_) {
        noteKey(sdlKey, true);
    }
}

void WispProject::checkSecret(const ButtonMap& input) {
    uint32_t address = 0;
    if (input == wispConf_.p1Config().down()) {
        address = kP1SelectionCursor;
    } else if (input == wispConf_.p2Config().down()) {
        address = kP2SelectionCursor;
    } else {
        return;
    }
    if (gameLink_->readByte(address) == std::optional<uint8_t>(5)) {
        gameLink_->writeByte(address, 10);
    }
}

void WispProject::setJoystickEnabled(bool joyEnabled) {
    window().setJoystickEnabled(joyEnabled);
    if (!joyEnabled && session_ != nullptr) {
        session_->controllersSwitchedOff();
    }
}

void WispProject::controllerRemoved(int32_t instanceId) {
    session().deviceRemoved(instanceId);
}

void WispProject::dosBoxFinished() {
    writeLog("DOSBox has terminated");
    setPopupDiverter(nullptr);
    gameLink_->processEnded();
    gameStatus_ = GameStatus{};
    inputDisplay_.clear();
    trainingMode_ = false;
    networkGame_.reset();
    networkChecks_->gameEnded();
    readOnlyMemory_.reset();
    wispConf_.checkErrors();
    gameRunning_ = false;
    mainMenu_->gameEnd();
    loadOmfConfig();
}

void WispProject::windowFocusGained() {
    mainMenu_->recheck();
}

void WispProject::onEnd() {
    session().close();
    window().destroy();
    try {
        wispConf_.save();
    } catch (const std::exception& e) {
        // The window is gone: the message goes to the log and, where possible, a box.
        showErrorPopup("Could not save Settings", messageOf(e));
    }
    try {
        extraSettings_.save();
    } catch (const std::exception& e) {
        showErrorPopup("Could not save Settings", messageOf(e));
    }
    writeOmfConfig(true);
}

void WispProject::trainingModeButton(const ButtonMap& input) {
    gameLink_->getTrainingModeButton(input);
}

void WispProject::dosBoxRunning(ProcessMemory& memory) {
    if (gameLink_->located()) {
        return;
    }
    ProcessMemory* target = &memory;
    if (networkGame_) {
        // What one side writes the other would not see: the game is only read.
        if (!readOnlyMemory_) {
            readOnlyMemory_ = readOnlyProcessMemory(memory);
        }
        target = readOnlyMemory_.get();
    }
    if (auto entry = gameLink_->locate(*target)) {
        printLine("Entry pointer at " + std::to_string(*entry));
    }
}

void WispProject::desktopKeyPressed(int32_t sdlKey) {
    if (!gameRunning_) {
        return;
    }
    if (networkGame_) {
        return; // the secret selection writes into the game
    }
    gameLink_->getTrainingModeInput(sdlKey);
    noteKey(sdlKey, false);
    if (!trainingMode_) {
        return;
    }
    // Training keys bound to the keyboard act here, wherever the key was typed: the window's
    // own key events only go to the game, so a key counts once.
    TrainingMapping training = wispConf_.trainingConfig();
    for (std::string_view key : TrainingMapping::keys) {
        if (!training.map().contains(key)) {
            continue;
        }
        ButtonMap binding = training.get(key);
        if (binding.type == ControlType::KEY && binding.scancode == sdlKey) {
            gameLink_->getTrainingModeButton(binding);
            return;
        }
    }
}

std::filesystem::path WispProject::setupCfgPath() const {
    return resolveGameFile(pathFromUtf8(wispConf_.omfPath()), setupCfgName);
}

void WispProject::loadOmfConfig() {
    std::filesystem::path file = setupCfgPath();
    std::error_code ec;
    if (wispConf_.omfPath().empty() || !std::filesystem::is_regular_file(file, ec)) {
        writeLog("OMF configuration not found, skipping");
        // Another folder's options must not stay in use for this one.
        omfConfig_.reset();
        return;
    }
    writeLog("OMF configuration loaded");
    omfConfig_ = OMFConf::loadFile(file);
}

void WispProject::writeOmfConfig(bool singlePlayer) {
    std::filesystem::path file = setupCfgPath();
    std::error_code ec;
    if (!omfConfig_ || !omfConfig_->loadSuccess() || wispConf_.omfPath().empty() ||
        !std::filesystem::is_regular_file(file, ec)) {
        return;
    }
    try {
        omfConfig_->writeFile(file, singlePlayer);
        writeLog("OMF configuration written");
    } catch (const std::exception& e) {
        showErrorPopup("Could not write OMF configuration", messageOf(e));
    }
}

void WispProject::startNormal() {
    writeOmfConfig(true);
    startDosBox(std::nullopt, wispConf_.userConf(), wispConf_.saveReplays(), "advanced");
}

void WispProject::startVs() {
    writeOmfConfig(false);
    startDosBox(std::nullopt, wispConf_.userConf(), wispConf_.saveReplays(), "two_player");
}

void WispProject::startTraining() {
    writeOmfConfig(false);
    trainingMode_ = true;
    gameLink_->setTrainingInputs(wispConf_.trainingConfig().map());
    try {
        startDosBox(std::nullopt, wispConf_.userConf(), false, "two_player");
    } catch (...) {
        // Nothing was started: training mode ends with the failed start.
        trainingMode_ = false;
        throw;
    }
}

bool WispProject::startReplay(const std::string& path) {
    if (!omfConfig_) {
        writeLog("No OMF configuration read yet, the replay is not played");
        return false;
    }
    startDosBox(path, wispConf_.userConf(), false, "two_player");
    return true;
}

void WispProject::startSetup() {
    launch(true, std::nullopt, wispConf_.userConf(), false, "two_player");
}

void WispProject::startDosBox(std::optional<std::string> replayFile, bool userconf, bool saveReplays,
                              const std::string& mode) {
    launch(false, std::move(replayFile), userconf, saveReplays, mode);
}

void WispProject::launch(bool setup, std::optional<std::string> replayFile, bool userconf, bool saveReplays,
                         const std::string& mode, std::optional<IpxTunnel> ipx) {
    // The paths DOSBox opens, named so that it can read them.
    const NarrowPaths& paths = systemNarrowPaths();
    DosBoxLaunch request;
    request.dosboxPath = wispConf_.dosboxPath();
    request.omfPath = pathForDosBox("The game folder", wispConf_.omfPath(), paths).commandLine;
    request.confPath = wispConf_.confPath();
    request.userconf = userconf;
    std::error_code ec;
    request.userConfExists =
        !isBlank(wispConf_.confPath()) && std::filesystem::exists(pathFromUtf8(wispConf_.confPath()), ec);
    if (request.userConfExists) {
        request.confPath =
            pathForDosBox("The custom DOSBox configuration file", request.confPath, paths).commandLine;
    }
    request.replayFile = std::move(replayFile);
    request.saveReplays = saveReplays;
    request.mode = mode;
    request.omfConfPath =
        pathForDosBox("The generated DOSBox configuration", utf8FromPath(dosboxConf_.getConfPath()), paths)
            .commandLine;
    const bool network = ipx.has_value();
    request.ipx = std::move(ipx);
    const std::string what = setup ? "setup" : (request.replayFile ? "replay" : network ? "network" : mode);
    try {
        // Built before anything is written, so that unsafe paths are refused with no trace.
        DosBoxCommand command = setup ? buildSetupCommand(request) : buildDosBoxCommand(request);
        dosboxConf_.writeConfFiles(wispConf_, network);
        // Whatever training was doing belongs to the last run; no game starts with the dummy on.
        gameLink_->processStarted(looksLikeLauncher(request.dosboxPath));
        writeLog("Starting DOSBox (" + what + "): " + command.commandLine);
        session().start(command.executable, command.commandLine);
    } catch (const std::exception& e) {
        writeLog("DOSBox not started (" + what + "): " + messageOf(e));
        throw;
    }
    gameRunning_ = true;
    gameProblems_.clear();
    // A box would stop the loop, with pad and dummy keys held, until someone closes it: while
    // the game runs, problems are listed in the window instead.
    setPopupDiverter([this](const std::string& title, const std::string& message) {
        std::string line = title + ": " + message;
        line = line.substr(0, std::min(line.find('\n'), line.size()));
        if (std::find(gameProblems_.begin(), gameProblems_.end(), line) == gameProblems_.end() &&
            gameProblems_.size() < kMaxGameProblems) {
            gameProblems_.push_back(std::move(line));
        }
    });
    // Pads need only the spare keys, not the game's memory: they reach the game from the
    // start, also when the memory is never found.
    auto keyNumber = [](const ButtonMap& down) {
        return down.type == ControlType::KEY ? std::optional<int32_t>(down.scancode) : std::nullopt;
    };
    gameLink_->setDownCodes(keyNumber(wispConf_.p1Config().down()), keyNumber(wispConf_.p2Config().down()));
    session().createJoyToKeyMappings(wispConf_);
}

void WispProject::dialogUnavailable(const std::exception& e) {
    writeLog(std::string("No dialog: ") + e.what());
    if (!dialogProblemTold_) {
        dialogProblemTold_ = true;
        showErrorPopup("No dialog can be shown", messageOf(e));
    }
}

void WispProject::getP1PilotName() {
    askPilotName(0);
}

void WispProject::getP2PilotName() {
    askPilotName(1);
}

void WispProject::askPilotName(int player) {
    std::string answer;
    try {
        answer = window().showTextInput("Pilot Name", player == 0 ? "Player 1 Name?" : "Player 2 Name?");
    } catch (const DialogUnavailable& e) {
        dialogUnavailable(e);
        return;
    }
    if (auto problem = pilotNameProblem(answer)) {
        writeLog("Pilot name refused: " + *problem);
        showErrorPopup("Pilot name not changed", *problem);
        return;
    }
    // Stored as the game will show it, so the menu shows the same.
    std::string name = pilotNameForGame(answer);
    if (player == 0) {
        wispConf_.setP1Name(std::move(name));
    } else {
        wispConf_.setP2Name(std::move(name));
    }
}

namespace {

void askColors(WispWindow& window, std::vector<std::string>& colors) {
    static const char* const titles[] = {"Primary Color", "Secondary Color", "Tertiary Color"};
    while (colors.size() < 3) {
        colors.emplace_back("000000");
    }
    for (size_t i = 0; i < 3; ++i) {
        if (auto chosen = window.showColorChooser(titles[i])) {
            colors[i] = colorToString(*chosen);
        }
    }
}

} // namespace

void WispProject::getP1PilotColor() {
    try {
        askColors(window(), wispConf_.p1Colors());
    } catch (const DialogUnavailable& e) {
        dialogUnavailable(e);
    }
}

void WispProject::getP2PilotColor() {
    try {
        askColors(window(), wispConf_.p2Colors());
    } catch (const DialogUnavailable& e) {
        dialogUnavailable(e);
    }
}

std::optional<std::string> WispProject::showFileChooser(const std::string& start, const std::string& prompt,
                                                        const std::string& filter,
                                                        const std::string& filterDesc) {
    try {
        return window().showFileChooser(start, prompt, filter, filterDesc);
    } catch (const DialogUnavailable& e) {
        dialogUnavailable(e);
        return std::nullopt;
    }
}

std::optional<std::string> WispProject::showFolderChooser(const std::string& start,
                                                          const std::string& prompt) {
    try {
        return window().showFolderChooser(start, prompt);
    } catch (const DialogUnavailable& e) {
        dialogUnavailable(e);
        return std::nullopt;
    }
}

} // namespace wisp
