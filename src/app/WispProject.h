#pragma once

#include "app/InputDisplay.h"
#include "app/NetworkChecks.h"
#include "dosbox/DOSBoxConf.h"
#include "dosbox/DosBoxCommand.h"
#include "gamedata/OMFConf.h"
#include "gamedata/PCXImage.h"
#include "gamelink/GameLink.h"
#include "platform/Clock.h"
#include "session/DosBoxSession.h"
#include "settings/Autosave.h"
#include "settings/ExtraSettings.h"
#include "settings/WispConf.h"
#include "ui/MenuFonts.h"
#include "ui/WispWindow.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wisp {

// The application: owns the settings and the game-state flags, runs the paced frame loop
// and routes input to the menus or to the game.
class MainMenu;

class WispProject : public EventTarget, public SessionListener {
public:
    // Loads the settings from `settingsPath`. `clock` and `gameLink` are for tests; the
    // defaults are the steady clock and the live link to the game in DOSBox.
    explicit WispProject(std::filesystem::path settingsPath = "wispcfg.json", Clock* clock = nullptr,
                         std::unique_ptr<GameLink> gameLink = nullptr);
    ~WispProject() override;

    // Runs until quit(): onStart, the passes, onEnd.
    void runLoop(WispWindow& window, DosBoxSession& session);

    // EventTarget
    void handleInput(const ButtonMap& input, bool release) override;
    void quit() override { quit_ = true; }
    void windowFocusGained() override;
    void controllerRemoved(int32_t instanceId) override;

    // SessionListener
    void dosBoxFinished() override;
    void dosBoxRunning(ProcessMemory& memory) override;
    void desktopKeyPressed(int32_t sdlKey) override;
    void desktopKeyReleased(int32_t sdlKey) override;

    bool trainingModeActive() const override { return trainingMode_; }
    void trainingModeButton(const ButtonMap& input) override;

    void setJoystickEnabled(bool joyEnabled);

    // Game starts. Each rewrites DOSBox's files, starts DOSBox without waiting and sets
    // gameRunning. A start that fails throws and leaves nothing half-started.
    void startNormal();
    void startVs();
    void startTraining();
    // `path` is the replay's path relative to the game folder. Does nothing before a
    // SETUP.CFG was read; returns whether DOSBox was started.
    bool startReplay(const std::string& path);
    void startSetup();

    // Network games through DOSBox's IPX tunnel, started as the normal start starts the game
    // (NetworkGame.cpp). Hosting first checks that the UDP port (`port`, else the Network
    // Port setting) can be taken here; joining asks for the address (prefilled with the last
    // one) unless `address` is given. A refused address or port is explained in a popup and
    // nothing starts; both return whether DOSBox was started. While a network game runs
    // nothing is written into the game's memory.
    bool startNetworkHost(std::optional<uint16_t> port = std::nullopt);
    bool startNetworkJoin(std::optional<std::string> address = std::nullopt);
    // The tunnel of the network game that runs, or nothing.
    const std::optional<IpxTunnel>& networkGame() const { return networkGame_; }
    // This machine's IPv4 addresses, learnt when hosting started.
    const std::vector<std::string>& hostAddresses() const { return hostAddresses_; }
    // The router's forwarding for the host, the check of the way to the host for the joiner
    // (NetworkChecks.h).
    NetworkChecks& networkChecks() { return *networkChecks_; }
    NetworkPanelExtras networkPanelExtras() const;

    // Run once at the end of onStart, as if chosen in the menus (a start asked for on the
    // command line). Its errors are shown like those of input.
    void setLaunchAction(std::function<void()> action) { launchAction_ = std::move(action); }

    // SETUP.CFG of the game folder: read it (when present) and write it back.
    void loadOmfConfig();
    void writeOmfConfig(bool singlePlayer);
    // The last SETUP.CFG read, or null.
    OMFConf* omfConfig() { return omfConfig_ ? &*omfConfig_ : nullptr; }

    // Pilot prompts: names and the three colours of each player.
    void getP1PilotName();
    void getP2PilotName();
    void getP1PilotColor();
    void getP2PilotColor();

    // The path chosen in a file or folder dialog: the empty text when the player cancelled,
    // nothing when no dialog could be shown at all (the player is told what is missing the
    // first time).
    std::optional<std::string> showFileChooser(const std::string& start, const std::string& prompt,
                                               const std::string& filter, const std::string& filterDesc);
    std::optional<std::string> showFolderChooser(const std::string& start, const std::string& prompt);

    // Lines for the player drawn with the settings problems, in the normal font, until
    // cleared (for example what the program set up by itself).
    const std::vector<std::string>& notices() const { return notices_; }
    void addNotice(std::string text) { notices_.push_back(std::move(text)); }
    void clearNotices() { notices_.clear(); }
    // What went wrong while the last game ran (errors that would otherwise have opened a box),
    // one line each, drawn in red until the next start.
    const std::vector<std::string>& gameProblems() const { return gameProblems_; }
    static constexpr size_t kMaxGameProblems = 4;

    // The loop's pieces, reachable for tests that step the clock by hand.
    void onStart(WispWindow& window, DosBoxSession& session);
    void startLoopClock();
    // One pass: events, one due recorded input, at most one frame. Returns whether anything
    // fell due (a frame drawn or a recorded input sent); a pass that returns false may block.
    bool runPass();
    // How long an idle pass may block: until the next frame or recorded input falls due.
    int idleWaitMillis();
    // One turn of the loop: a pass, then the wait until the next thing falls due (none when
    // something already is; the wait ends early on input).
    void loopStep(WispWindow& window);
    void renderFrame();
    void onEnd();

    WispConf& wispConf() { return wispConf_; }
    // Keeps the settings files in step with the settings in memory while the program runs.
    Autosave& autosave() { return autosave_; }
    ExtraSettings& extraSettings() { return extraSettings_; }
    MainMenu& mainMenu() { return *mainMenu_; }
    MenuFonts& menuFonts() { return menuFonts_; }
    WispWindow& window();
    DosBoxSession& session();
    GameLink& gameLink() { return *gameLink_; }
    bool gameRunning() const { return gameRunning_; }
    int32_t frameCount() const { return frameCount_; }
    // Both players' last game inputs, for the live panel in training.
    const InputDisplay& inputDisplay() const { return inputDisplay_; }
    bool harSelectFlag() const { return harSelect_; }
    bool vsScreenFlag() const { return vsScreen_; }
    bool matchStartedFlag() const { return matchStarted_; }
    // What the game showed on the last drawn frame while DOSBox ran (for the live panel).
    const GameStatus& gameStatus() const { return gameStatus_; }
    bool trainingMode() const { return trainingMode_; }

    // The folder everything the program keeps beside its settings lives in: the settings
    // file's own folder (empty: the working folder). The DOSBox files and the player's own
    // artwork are found there.
    std::filesystem::path settingsFolder() const { return wispConf_.location().parent_path(); }

    // The executable's folder, from which the program's own artwork is found (see
    // programDataFolder; default: the running executable's folder).
    void setProgramDirectory(std::filesystem::path dir) { programDir_ = std::move(dir); }

    // Where a first start looks for a "dosbox" program when none is set (default: PATH).
    void setDosBoxSearchPath(std::string searchPath) { dosBoxSearchPath_ = std::move(searchPath); }

    // For tests of the loop's game-state rules.
    void setGameRunningForTest(bool running) { gameRunning_ = running; }
    void setFrameCountForTest(int32_t count) { frameCount_ = count; }
    void setTrainingModeForTest(bool on) { trainingMode_ = on; }

    // The millisecond at which frame number `frameCount` falls due.
    static int64_t frameDueAt(int64_t startFrameTime, int32_t frameCount, double millisPerFrame);

private:
    void processEventsGuarded();
    void updateGameState();
    void checkSecret(const ButtonMap& input);
    void loadArtwork();
    void startDosBox(std::optional<std::string> replayFile, bool userconf, bool saveReplays,
                     const std::string& mode);
    void launch(bool setup, std::optional<std::string> replayFile, bool userconf, bool saveReplays,
                const std::string& mode, std::optional<IpxTunnel> ipx = std::nullopt);
    bool startNetwork(const IpxTunnel& tunnel);
    // The join check (NetworkGame.cpp): polled on each pass; its panel takes the menu input;
    // DOSBox starts for an endpoint it cleared.
    void pollNetworkChecks();
    void joinCheckInput(const ButtonMap& input);
    void startCheckedJoin(const NetworkEndpoint& endpoint);
    // The probes alone, for a network game: no hook writes into the game.
    void updateNetworkGameState();
    std::filesystem::path setupCfgPath() const;
    void offerDosBoxOnPath();
    // Notes a game input for the input display: the player whose binding it is (player 1's
    // going to the dummy counts as player 2's while `toDummy`).
    void noteInput(const ButtonMap& input, bool up, bool toDummy);
    // A key (SDL 1.2 number) seen by the desktop key watch.
    void noteKey(int32_t sdlKey, bool up);
    // Tells the player, once, why no dialog appears.
    void dialogUnavailable(const std::exception& e);
    // Asks for player 0's or 1's pilot name; one the game cannot show is refused with a
    // message and the old name stays.
    void askPilotName(int player);

    bool quit_ = false;
    WispWindow* window_ = nullptr;
    DosBoxSession* session_ = nullptr;
    std::optional<OMFConf> omfConfig_;
    WispConf wispConf_;
    Autosave autosave_;
    // Settings that wispcfg.json has no place for, kept beside it.
    ExtraSettings extraSettings_;
    DOSBoxConf dosboxConf_;
    int32_t frameCount_ = 0;
    InputDisplay inputDisplay_;
    int bgTex_ = 0;
    int darkener_ = 0;
    int64_t startFrameTime_ = 0;
    double millisPerFrame_ = 1000.0 / 60.0;
    bool gameRunning_ = false;
    bool matchStarted_ = false;
    bool vsScreen_ = false;
    bool harSelect_ = false;
    bool trainingMode_ = false;
    GameStatus gameStatus_;
    bool dialogProblemTold_ = false;
    std::vector<std::string> notices_;
    std::vector<std::string> gameProblems_;
    std::optional<std::string> dosBoxSearchPath_;
    std::optional<IpxTunnel> networkGame_;
    std::vector<std::string> hostAddresses_;
    std::unique_ptr<ProcessMemory> readOnlyMemory_;
    std::unique_ptr<NetworkChecks> networkChecks_;
    std::function<void()> launchAction_;

    std::filesystem::path programDir_;
    SteadyClock steadyClock_;
    Clock* clock_;
    std::unique_ptr<GameLink> gameLink_;
    // Made last: the menus may use everything above from their constructors.
    std::unique_ptr<MainMenu> mainMenu_;
    MenuFonts menuFonts_;
    // The font sheets keep the palette changes made while building the menu fonts.
    std::optional<PCXImage> font1_, font2_;
};

} // namespace wisp
