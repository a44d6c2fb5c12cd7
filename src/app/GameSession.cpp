#include "app/GameSession.h"

#include "app/NetworkGame.h"
#include "dosbox/DosBoxPaths.h"
#include "dosbox/DosBoxPlacement.h"
#include "dosbox/EmulatorProfile.h"
#include "dosbox/LauncherCheck.h"
#include "dosbox/NetworkAddress.h"
#include "gamedata/SoundCard.h"
#include "platform/Log.h"
#include "platform/PathText.h"
#include "platform/PlainText.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <utility>

namespace wisp {

namespace {

constexpr const char* hostTitle = "Cannot host the network game";
constexpr const char* joinTitle = "Cannot join the network game";

} // namespace

GameSession::GameSession(WispConf& conf, ExtraSettings& extra, GameLink& link, GameSetupFile& setupFile,
                         PlayerPrompts& prompts, const std::filesystem::path& settingsFolder)
    : conf_(conf), extra_(extra), link_(link), setupFile_(setupFile), prompts_(prompts),
      dosboxConf_(&SoundCard::isGravisEnabled, settingsFolder),
      networkChecks_(std::make_unique<NetworkChecks>(settingsFolder / "wisprouter.txt")),
      pilots_(std::make_unique<PilotSafe>(settingsFolder / "pilots")) {}

GameSession::~GameSession() {
    setPopupDiverter(nullptr);
}

DosBoxSession& GameSession::session() {
    if (session_ == nullptr) {
        throw std::logic_error("DOSBox is used before the program started");
    }
    return *session_;
}

void GameSession::startNormal() {
    setupFile_.write(true);
    startDosBox(std::nullopt, conf_.userConf(), conf_.saveReplays(), "advanced");
}

void GameSession::startVs() {
    setupFile_.write(false);
    startDosBox(std::nullopt, conf_.userConf(), conf_.saveReplays(), "two_player");
}

void GameSession::startTraining() {
    setupFile_.write(false);
    trainingMode_ = true;
    link_.trainingStarted();
    try {
        startDosBox(std::nullopt, conf_.userConf(), false, "two_player");
    } catch (...) {
        // Nothing was started: training mode ends with the failed start.
        trainingMode_ = false;
        throw;
    }
}

bool GameSession::startReplay(const std::string& path) {
    if (setupFile_.omfConfig() == nullptr) {
        writeLog("No OMF configuration read yet, the replay is not played");
        return false;
    }
    startDosBox(path, conf_.userConf(), false, "two_player");
    return true;
}

void GameSession::startSetup() {
    launch(true, std::nullopt, conf_.userConf(), false, "two_player");
}

void GameSession::startDosBox(std::optional<std::string> replayFile, bool userconf, bool saveReplays,
                              const std::string& mode) {
    launch(false, std::move(replayFile), userconf, saveReplays, mode);
}

void GameSession::launch(bool setup, std::optional<std::string> replayFile, bool userconf, bool saveReplays,
                         const std::string& mode, std::optional<IpxTunnel> ipx) {
    // The paths DOSBox opens, named so that it can read them.
    const NarrowPaths& paths = systemNarrowPaths();
    DosBoxLaunch request;
    request.dosboxPath = conf_.dosboxPath();
    request.omfPath = pathForDosBox("The game folder", conf_.omfPath(), paths).commandLine;
    request.confPath = conf_.confPath();
    request.userconf = userconf;
    std::error_code ec;
    request.userConfExists =
        !isBlank(conf_.confPath()) && std::filesystem::exists(pathFromUtf8(conf_.confPath()), ec);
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
    DosBoxPlacement placement;
    try {
        // Built before anything is written, so that unsafe paths are refused with no trace.
        DosBoxCommand command = setup ? buildSetupCommand(request) : buildDosBoxCommand(request);
        // DOSBox's window beside Wisp's, where it hides nothing of the panel Wisp shows.
        const EmulatorProfile& emulator = emulatorProfile(conf_);
        WispWindow* window = prompts_.attachedWindow();
        const std::optional<WindowPlace> wispPlace =
            window != nullptr && !window->fullScreen() ? window->place() : std::nullopt;
        placement = placeDosBox(
            wispPlace, emulator,
            playerPlacement(request.userConfExists ? conf_.confPath() : std::string(), userconf, emulator));
        dosboxConf_.setWindowPosition(placement.windowPosition);
        session().setStartEnvironment(placement.environment);
        for (const std::string& entry : placement.environment) {
            writeLog("DOSBox's window is placed beside Wisp's: " + entry);
        }
        if (placement.windowPosition) {
            writeLog(
                "DOSBox's window is placed beside Wisp's: " + std::string(emulator.config.windowPosition) +
                "=" + std::to_string(placement.windowPosition->first) + "," +
                std::to_string(placement.windowPosition->second));
        }
        if (placement.noRoom) {
            writeLog("Wisp's window and DOSBox's do not fit side by side on this screen");
        }
        dosboxConf_.writeConfFiles(conf_, network);
        // The pilots as they are before the game may write them.
        keepPilots();
        // Whatever training was doing belongs to the last run; no game starts with the dummy on.
        link_.processStarted(looksLikeLauncher(request.dosboxPath));
        writeLog("Starting DOSBox (" + what + "): " + command.commandLine);
        session().start(command.executable, command.commandLine);
    } catch (const std::exception& e) {
        writeLog("DOSBox not started (" + what + "): " + messageOf(e));
        throw;
    }
    running_ = true;
    problems_.clear();
    if (placement.noRoom) {
        problems_.push_back(noRoomLine);
    }
    shareDesktop(placement.wispFrame);
    // A box would stop the loop, with pad and dummy keys held, until someone closes it: while
    // the game runs, problems are listed in the window instead.
    setPopupDiverter([this](const std::string& title, const std::string& message) {
        std::string line = title + ": " + message;
        line = line.substr(0, std::min(line.find('\n'), line.size()));
        if (std::find(problems_.begin(), problems_.end(), line) == problems_.end() &&
            problems_.size() < maxGameProblems) {
            problems_.push_back(std::move(line));
        }
    });
    // Pads need only the spare keys, not the game's memory: they reach the game from the
    // start, also when the memory is never found.
    session().createJoyToKeyMappings(conf_);
}

bool GameSession::startNetworkHost(std::optional<uint16_t> port) {
    const uint16_t chosen = port.value_or(static_cast<uint16_t>(extra_.get(networkPortSetting)));
    {
        // Taken and let go at once: DOSBox binds the same port moments later.
        UdpBinding::Outcome outcome = UdpBinding::bind(chosen);
        if (!outcome.binding) {
            writeLog("UDP port " + std::to_string(chosen) + " cannot be bound: " + outcome.systemMessage);
            showErrorPopup(hostTitle, udpPortProblemMessage(chosen, outcome));
            return false;
        }
    }
    hostAddresses_ = localIpv4Addresses();
    if (!startNetwork(IpxTunnel{true, {}, chosen})) {
        return false;
    }
    networkChecks_->hostStarted(chosen, extra_.get(routerUpnpSetting) != 0);
    return true;
}

namespace {

// The clipboard's text when it is an address to join (a friend's copied address, as
// ADDRESS or ADDRESS:PORT, the address with a dot in it), trimmed; nothing otherwise.
std::optional<std::string> joinAddressIn(const std::optional<std::string>& clipboard) {
    if (!clipboard || clipboard->size() > 300) {
        return std::nullopt;
    }
    constexpr const char* blanks = " \t\r\n";
    const size_t first = clipboard->find_first_not_of(blanks);
    if (first == std::string::npos) {
        return std::nullopt;
    }
    const std::string text = clipboard->substr(first, clipboard->find_last_not_of(blanks) - first + 1);
    if (text.find_first_of(blanks) != std::string::npos) {
        return std::nullopt;
    }
    try {
        if (parseJoinAddress(text, 1).host.find('.') == std::string::npos) {
            return std::nullopt; // a word, not an address
        }
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
    return text;
}

} // namespace

bool GameSession::startNetworkJoin(std::optional<std::string> address) {
    if (!address) {
        // The box opens with an address the player copied (the host's "Copy Address", sent
        // over a chat), else the one joined last.
        std::string initial =
            joinAddressIn(prompts_.clipboardText()).value_or(extra_.get(lastJoinAddressSetting));
        address =
            prompts_.askText("Join Network Game", "Address of the host, as ADDRESS or ADDRESS:PORT", initial);
        if (!address || address->empty()) {
            return false; // cancelled, or nothing to join
        }
    }
    NetworkEndpoint endpoint;
    try {
        endpoint = parseJoinAddress(*address, static_cast<uint16_t>(extra_.get(networkPortSetting)));
    } catch (const std::invalid_argument& e) {
        showErrorPopup(joinTitle, e.what());
        return false;
    }
    hostAddresses_.clear();
    if (networkChecks_->takeCleared(endpoint)) {
        return startNetwork(IpxTunnel{false, endpoint.host, endpoint.port});
    }
    const bool portGiven = address->find(':') != std::string::npos;
    extra_.set(lastJoinAddressSetting,
               portGiven ? endpoint.host + ":" + std::to_string(endpoint.port) : endpoint.host);
    // DOSBox waits only five seconds for the host, then runs without a network and nobody is
    // told why: the way is checked first, off the window's thread.
    networkChecks_->beginJoinCheck(endpoint);
    return false;
}

bool GameSession::startNetwork(const IpxTunnel& tunnel) {
    setupFile_.write(true);
    networkGame_ = tunnel;
    hostJoins_ = IpxServerJoins();
    nextJoinWatch_ = {};
    try {
        launch(false, std::nullopt, conf_.userConf(), conf_.saveReplays(), "advanced", tunnel);
    } catch (...) {
        networkGame_.reset();
        throw;
    }
    writeLog(tunnel.serve ? "Hosting a network game on UDP port " + std::to_string(tunnel.port)
                          : "Joining the network game at " + tunnel.host + ":" + std::to_string(tunnel.port));
    return true;
}

void GameSession::watchJoins() {
    const auto now = std::chrono::steady_clock::now();
    if (now < nextJoinWatch_ || session_ == nullptr) {
        return;
    }
    nextJoinWatch_ = now + joinWatchInterval;
    for (const std::string& address : hostJoins_.read(session_->outputTail())) {
        writeLog("A player connected to the network game from " + address);
    }
}

void GameSession::dosBoxRunning(ProcessMemory& memory) {
    if (networkGame_ && networkGame_->serve) {
        watchJoins();
    }
    // Also while located: the link checks now and then that the machine has not moved.
    ProcessMemory* target = &memory;
    if (networkGame_) {
        // What one side writes the other would not see: the game is only read.
        if (!readOnlyMemory_) {
            readOnlyMemory_ = readOnlyProcessMemory(memory);
        }
        target = readOnlyMemory_.get();
    }
    if (auto entry = link_.locate(*target)) {
        printLine("Entry pointer at " + std::to_string(*entry));
    }
}

void GameSession::failed(const DosBoxEndReport& report) {
    writeLog(report.logLine());
    // Shown until the next start, the headline above DOSBox's words (lines go up the screen).
    std::vector<std::string> lines = report.windowLines(gameProblemWidth);
    problems_.insert(problems_.begin(), lines.rbegin(), lines.rend());
}

void GameSession::keepPilots() {
    if (!isBlank(conf_.omfPath())) {
        pilots_->keepSoon(pathFromUtf8(conf_.omfPath()));
    }
}

void GameSession::ended() {
    writeLog("DOSBox has terminated");
    keepPilots();
    setPopupDiverter(nullptr);
    link_.processEnded();
    trainingMode_ = false;
    networkGame_.reset();
    networkChecks_->gameEnded();
    readOnlyMemory_.reset();
    running_ = false;
    giveDesktopBack();
}

void GameSession::shareDesktop(const std::optional<ScreenArea>& wispFrame) {
    WispWindow* window = prompts_.attachedWindow();
    if (!wispFrame || window == nullptr) {
        return;
    }
    // The player's own size and place come back when the game ends, unless the player has
    // placed the window meanwhile.
    if (!playersWindow_) {
        const std::optional<WindowPlace> place = window->place();
        const std::optional<WindowPlacement> placement = window->placement();
        if (!place) {
            return;
        }
        playersWindow_ =
            PlayersWindow{place->frame, placement && placement->maximized, *wispFrame, placement};
    } else {
        playersWindow_->shared = *wispFrame;
    }
    writeLog("Wisp's window makes room for DOSBox's: " + std::to_string(wispFrame->width) + "x" +
             std::to_string(wispFrame->height) + " at " + std::to_string(wispFrame->x) + "," +
             std::to_string(wispFrame->y));
    window->setFrame(*wispFrame);
}

void GameSession::giveDesktopBack() {
    WispWindow* window = prompts_.attachedWindow();
    if (!playersWindow_ || window == nullptr) {
        playersWindow_.reset();
        return;
    }
    const bool shared = stillShared();
    const PlayersWindow players = *std::exchange(playersWindow_, std::nullopt);
    if (!shared) {
        writeLog("Wisp's window stays where the player put it");
        return;
    }
    writeLog("Wisp's window goes back to where the player had it");
    window->setFrame(players.frame, players.maximized);
}

bool GameSession::stillShared() const {
    const WispWindow* window = prompts_.attachedWindow();
    if (!playersWindow_ || window == nullptr) {
        return false;
    }
    const std::optional<WindowPlace> place = window->place();
    const ScreenArea& shared = playersWindow_->shared;
    // A window manager may round a place by a pixel or two; a player moves a window further.
    constexpr int slack = 4;
    auto near = [&](int a, int b) { return std::abs(a - b) <= slack; };
    return place && !window->fullScreen() && near(place->frame.x, shared.x) &&
           near(place->frame.y, shared.y) && near(place->frame.width, shared.width) &&
           near(place->frame.height, shared.height);
}

std::optional<WindowPlacement> GameSession::playersPlacement() const {
    if (!stillShared()) {
        return std::nullopt;
    }
    return playersWindow_->placement;
}

NetworkPanelExtras GameSession::networkPanelExtras() const {
    if (!networkGame_) {
        return {};
    }
    if (!networkGame_->serve) {
        return networkChecks_->joinExtras();
    }
    NetworkPanelExtras extras = networkChecks_->hostExtras();
    extras.joinedFrom = hostJoins_.joined();
    return extras;
}

} // namespace wisp
