#pragma once

#include "app/GameSetupFile.h"
#include "app/NetworkChecks.h"
#include "app/PilotSafe.h"
#include "app/PlayerPrompts.h"
#include "dosbox/DOSBoxConf.h"
#include "dosbox/DosBoxCommand.h"
#include "dosbox/IpxServerJoins.h"
#include "gamelink/GameLink.h"
#include "session/DosBoxSession.h"
#include "settings/ExtraSettings.h"
#include "settings/WispConf.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wisp {

// A game in DOSBox from its start to its end: the five ways to start it (normal, versus,
// training, a replay, the game's setup) and network games, each writing DOSBox's files
// first; finding the game's memory while it runs; what went wrong meanwhile; and its end.
class GameSession {
public:
    GameSession(WispConf& conf, ExtraSettings& extra, GameLink& link, GameSetupFile& setupFile,
                PlayerPrompts& prompts, const std::filesystem::path& settingsFolder);
    ~GameSession();

    // The running DOSBox, once the program has started.
    void attach(DosBoxSession& session) { session_ = &session; }

    // Game starts. Each rewrites DOSBox's files, starts DOSBox without waiting and marks the
    // game running. A start that fails throws and leaves nothing half-started.
    void startNormal();
    void startVs();
    void startTraining();
    // `path` is the replay's path relative to the game folder. Does nothing before a
    // SETUP.CFG was read; returns whether DOSBox was started.
    bool startReplay(const std::string& path);
    void startSetup();

    // Network games through DOSBox's IPX tunnel, started as the normal start starts the game.
    // Hosting first checks that the UDP port (`port`, else the Network Port setting) can be
    // taken here; joining asks for the address (prefilled with the last one) unless `address`
    // is given. A refused address or port is explained in a popup and nothing starts; both
    // return whether DOSBox was started. While a network game runs nothing is written into
    // the game's memory.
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
    // The DOSBox configuration written before every start ("omf.conf").
    std::filesystem::path generatedConfPath() const { return dosboxConf_.confPath(); }
    // How often the hosting DOSBox's output is read for players who joined.
    static constexpr std::chrono::milliseconds joinWatchInterval{500};

    // DOSBox runs with `memory`: the game is looked for until found (read only in a network
    // game).
    void dosBoxRunning(ProcessMemory& memory);
    // DOSBox has ended: the game is over, its memory forgotten.
    void ended();
    // Before ended(), when DOSBox failed (it ended at once or with a failure status): logged,
    // and listed with the game's problems until the next start.
    void failed(const DosBoxEndReport& report);

    // The copies of the game's tournament pilots, made before every start and when DOSBox
    // ends (in "pilots" beside the settings).
    PilotSafe& pilots() { return *pilots_; }
    // Asks for a look at the game folder's pilots now (a start and an end do it themselves).
    void keepPilots();

    // What to keep as the player's window while Wisp's has made room for DOSBox's and
    // still stands where it was put: the player's own size and place, not the shared ones.
    // Nothing otherwise (the window's own placement is the player's).
    std::optional<WindowPlacement> playersPlacement() const;

    bool running() const { return running_; }
    bool trainingMode() const { return trainingMode_; }
    // What went wrong while the last game ran (errors that would otherwise have opened a
    // box), one line each, drawn in red until the next start.
    const std::vector<std::string>& problems() const { return problems_; }
    static constexpr size_t maxGameProblems = 4;
    // Said in the panel when Wisp's window and DOSBox's do not both fit on the screen.
    static constexpr const char* noRoomLine = "DOSBox's window and Wisp's do not both fit on this screen";
    // Characters of the big font that fit in one line across the window.
    static constexpr size_t gameProblemWidth = 70;

    // For tests of the loop's game-state rules.
    void setRunningForTest(bool running) { running_ = running; }
    void setTrainingModeForTest(bool on) { trainingMode_ = on; }

private:
    void startDosBox(std::optional<std::string> replayFile, bool userconf, bool saveReplays,
                     const std::string& mode);
    void launch(bool setup, std::optional<std::string> replayFile, bool userconf, bool saveReplays,
                const std::string& mode, std::optional<IpxTunnel> ipx = std::nullopt);
    bool startNetwork(const IpxTunnel& tunnel);
    DosBoxSession& session();
    void watchJoins();
    // Moves Wisp's window to `wispFrame` for the game (nothing: it stays), and back after it.
    void shareDesktop(const std::optional<ScreenArea>& wispFrame);
    void giveDesktopBack();
    // Whether Wisp's window still stands in the frame it was given for the game.
    bool stillShared() const;

    WispConf& conf_;
    ExtraSettings& extra_;
    GameLink& link_;
    GameSetupFile& setupFile_;
    PlayerPrompts& prompts_;
    DOSBoxConf dosboxConf_;
    DosBoxSession* session_ = nullptr;
    bool running_ = false;
    bool trainingMode_ = false;
    std::vector<std::string> problems_;
    std::optional<IpxTunnel> networkGame_;
    std::vector<std::string> hostAddresses_;
    // Who joined the hosted game, from DOSBox's output, read now and then.
    IpxServerJoins hostJoins_;
    std::chrono::steady_clock::time_point nextJoinWatch_{};
    std::unique_ptr<ProcessMemory> readOnlyMemory_;
    std::unique_ptr<NetworkChecks> networkChecks_;
    std::unique_ptr<PilotSafe> pilots_;
    // The player's window while Wisp's makes room for DOSBox's: its frame and whether it
    // was maximised, and the frame it was given for the game.
    struct PlayersWindow {
        ScreenArea frame;
        bool maximized = false;
        ScreenArea shared;
        std::optional<WindowPlacement> placement;
    };
    std::optional<PlayersWindow> playersWindow_;
};

} // namespace wisp
