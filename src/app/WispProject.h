#pragma once

#include "app/Backdrop.h"
#include "app/FramePacer.h"
#include "app/GameSession.h"
#include "app/GameSetupFile.h"
#include "app/InputRouter.h"
#include "app/MousePointer.h"
#include "app/PlayerPrompts.h"
#include "app/menu/MenuContext.h"
#include "gamelink/GameLink.h"
#include "gamelink/GameStateTracker.h"
#include "platform/Clock.h"
#include "session/DosBoxSession.h"
#include "settings/Autosave.h"
#include "settings/ExtraSettings.h"
#include "settings/WispConf.h"
#include "ui/WispWindow.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace wisp {

class MainMenu;

// The application: owns the settings and the program's parts, wires them together, and runs
// the paced loop: each pass takes the window's events and DOSBox's news, plays a due input
// of the dummy, and draws the frame that falls due.
class WispProject : public EventTarget, public SessionListener {
public:
    // Loads the settings from `settingsPath`. `clock` and `gameLink` are for tests; the
    // defaults are the steady clock and the live link to the game in DOSBox.
    explicit WispProject(std::filesystem::path settingsPath = "wispcfg.json", Clock* clock = nullptr,
                         std::unique_ptr<GameLink> gameLink = nullptr);
    ~WispProject() override;

    // Runs until quit(): onStart, the passes, onEnd.
    void runLoop(WispWindow& window, DosBoxSession& session);

    // EventTarget: the window's news.
    void handleInput(const InputBinding& input, bool release) override { input_.handleInput(input, release); }
    void quit() override { quit_ = true; }
    void windowFocusGained() override;
    void controllerRemoved(int32_t instanceId) override { input_.controllerRemoved(instanceId); }
    // Flips the full screen setting, which the window follows.
    void fullScreenToggled() override;
    void pointerMoved(int x, int y) override { pointer_->moved(x, y); }
    void pointerPressed(int button, std::optional<std::pair<int, int>> at) override {
        pointer_->pressed(button, at);
    }
    void pointerWheel(int steps) override { pointer_->wheel(steps); }
    // Ctrl+C: while hosting, the address to give the other player goes to the clipboard.
    void copyAsked() override;

    // SessionListener: DOSBox's news.
    void dosBoxRunning(ProcessMemory& memory) override { games_.dosBoxRunning(memory); }
    void dosBoxFinished() override;
    void dosBoxFailed(const DosBoxEndReport& report) override { games_.failed(report); }
    void desktopKeyPressed(int32_t sdlKey) override { input_.desktopKeyPressed(sdlKey); }
    void desktopKeyReleased(int32_t sdlKey) override { input_.desktopKeyReleased(sdlKey); }

    // Run once at the end of onStart, as if chosen in the menus (a start asked for on the
    // command line). Its errors are shown like those of input.
    void setLaunchAction(std::function<void()> action) { launchAction_ = std::move(action); }

    // The loop's pieces, reachable for tests that step the clock by hand.
    void onStart(WispWindow& window, DosBoxSession& session);
    void startLoopClock() { pacer_.start(); }
    // One pass: events, one due recorded input, at most one frame. Returns whether anything
    // fell due (a frame drawn or a recorded input sent); a pass that returns false may block.
    bool runPass();
    // How long an idle pass may block: until the next frame or recorded input falls due.
    int idleWaitMillis() { return pacer_.idleWaitMillis(gameLink_->nextDummyInputDue()); }
    // One turn of the loop: a pass, then the wait until the next thing falls due (none when
    // something already is; the wait ends early on input).
    void loopStep(WispWindow& window);
    void renderFrame();
    void onEnd();

    // The parts.
    WispConf& wispConf() { return wispConf_; }
    // Keeps the settings files in step with the settings in memory while the program runs.
    Autosave& autosave() { return autosave_; }
    ExtraSettings& extraSettings() { return extraSettings_; }
    GameLink& gameLink() { return *gameLink_; }
    GameSetupFile& setupFile() { return setupFile_; }
    PlayerPrompts& prompts() { return prompts_; }
    GameSession& games() { return games_; }
    GameStateTracker& gameState() { return gameState_; }
    InputRouter& input() { return input_; }
    Backdrop& backdrop() { return backdrop_; }
    BackgroundRecognition& dosBoxRecognition() { return recognition_; }
    MenuFonts& menuFonts() { return backdrop_.menuFonts(); }
    MainMenu& mainMenu() { return *mainMenu_; }
    // The parts the menus work with.
    MenuContext& menuContext() { return menuContext_; }
    WispWindow& window();
    DosBoxSession& session();

    int32_t frameCount() const { return pacer_.frameCount(); }
    void setFrameCountForTest(int32_t count) { pacer_.setFrameCount(count); }

    // The folder everything the program keeps beside its settings lives in: the settings
    // file's own folder (empty: the working folder). The DOSBox files and the player's own
    // artwork are found there.
    std::filesystem::path settingsFolder() const { return wispConf_.location().parent_path(); }

    // The executable's folder, from which the program's own artwork is found (see
    // programDataFolder; default: the running executable's folder).
    void setProgramDirectory(std::filesystem::path dir) { programDir_ = std::move(dir); }

    // Where a first start looks for a "dosbox" program when none is set (default: PATH).
    void setDosBoxSearchPath(std::string searchPath) { dosBoxSearchPath_ = std::move(searchPath); }

private:
    void processEventsGuarded();
    // The join check's news, on each pass: DOSBox starts once the host answered.
    void pollNetworkChecks();
    void startCheckedJoin(const NetworkEndpoint& endpoint);
    void offerDosBoxOnPath();
    // The window follows the full screen and scaling settings (changed in the menus or by
    // the keys).
    void applyWindowSettings();

    bool quit_ = false;
    WispWindow* window_ = nullptr;
    DosBoxSession* session_ = nullptr;
    WispConf wispConf_;
    Autosave autosave_;
    // Settings that wispcfg.json has no place for, kept beside it.
    ExtraSettings extraSettings_;
    std::optional<std::string> dosBoxSearchPath_;
    std::function<void()> launchAction_;
    std::filesystem::path programDir_;
    SteadyClock steadyClock_;
    Clock* clock_;
    std::unique_ptr<GameLink> gameLink_;
    FramePacer pacer_;
    GameSetupFile setupFile_;
    PlayerPrompts prompts_;
    GameSession games_;
    GameStateTracker gameState_;
    InputRouter input_;
    Backdrop backdrop_;
    BackgroundRecognition recognition_;
    // The lines the last frame drew that the mouse can reach.
    MenuLines menuLines_;
    MenuContext menuContext_;
    // Made after the rest: the menus may use everything above from their constructors.
    std::unique_ptr<MainMenu> mainMenu_;
    std::unique_ptr<MousePointer> pointer_;
    // What the window was last told; nothing before it was.
    std::optional<bool> appliedFullScreen_;
    std::optional<bool> appliedSmooth_;
};

} // namespace wisp
