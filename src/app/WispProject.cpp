/*
 * Builds the program's parts, joins them to the window and the DOSBox session, and drives them
 * from one loop. onStart hands both to the parts, each pass then takes events, polls the running
 * checks and draws at most one frame, and onEnd closes down and saves. Window and session belong
 * to the caller and are held as plain pointers set in onStart, so whatever reaches window() or
 * session() has to wait for it. The settings are the shared state: menus and keys change them, and
 * the passes carry them on to the window.
 */
#include "app/WispProject.h"

#include "app/WindowSettings.h"
#include "app/menu/MainMenu.h"
#include "dosbox/DosBoxPaths.h"
#include "dosbox/DosBoxRecognition.h"
#include "dosbox/LauncherCheck.h"
#include "gamedata/DataFiles.h"
#include "gamelink/LiveGameLink.h"
#include "platform/Log.h"
#include "platform/PlainText.h"
#include "platform/ProgramSearch.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

namespace wisp {

// Members are built in the order the header declares them, whatever the order here.
// settingsFolder() already reads wispConf_, and the live link takes wispConf_, the clock and
// extraSettings_, so a new member that needs another must be declared below it.
WispProject::WispProject(std::filesystem::path settingsPath, Clock* clock, std::unique_ptr<GameLink> gameLink)
    : wispConf_(std::move(settingsPath)), extraSettings_(ExtraSettings::besideSettings(wispConf_.location())),
      programDir_(executableDirectory()), clock_(clock != nullptr ? clock : &steadyClock_),
      gameLink_(gameLink ? std::move(gameLink)
                         : std::make_unique<LiveGameLink>(wispConf_, *clock_, &extraSettings_)),
      pacer_(*clock_), setupFile_(wispConf_), prompts_(wispConf_),
      games_(wispConf_, extraSettings_, *gameLink_, setupFile_, prompts_, settingsFolder()),
      gameState_(*gameLink_), input_(wispConf_, *gameLink_, games_, pacer_),
      menuContext_{wispConf_, extraSettings_, backdrop_.menuFonts(), setupFile_, games_, gameState_, input_,
                   prompts_,  backdrop_,      recognition_,          menuLines_},
      mainMenu_(std::make_unique<MainMenu>(menuContext_)),
      pointer_(std::make_unique<MousePointer>(menuLines_, games_, input_, *mainMenu_)) {
    autosave_.add("Settings", [this] { return wispConf_.saveIfChanged(); });
    autosave_.add("Extra settings", [this] { return extraSettings_.saveIfChanged(); });
}

// Defined here, where MainMenu is a complete type: the header only declares it, and destroying the
// unique_ptr needs the full class.
WispProject::~WispProject() = default;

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

void WispProject::onStart(WispWindow& window, DosBoxSession& session) {
    // Set before everything else, because applyWindowSettings() and the launch action below can
    // reach window() and session().
    window_ = &window;
    session_ = &session;
    window.setWakeSource(session.wakeSource());
    prompts_.attach(window);
    games_.attach(session);
    input_.attach(window, session, *mainMenu_);
    input_.setJoinCleared([this](const NetworkEndpoint& endpoint) { startCheckedJoin(endpoint); });
    mainMenu_->setQuitAction([this] { quit(); });
    backdrop_.load(window, programDir_, settingsFolder());
    // The window opened as the settings say (or was made without them, in tests).
    appliedFullScreen_ = window.fullScreen();
    applyWindowSettings();
    input_.setControllersEnabled(wispConf_.joyEnabled());
    setupFile_.load();
    offerDosBoxOnPath();
    wispConf_.checkErrors();
    // The exchange empties launchAction_ first, so it cannot run twice. It comes last because a
    // start needs the session attached and the setup file loaded; an error becomes a popup and the
    // loop still begins.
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
        // Written by an earlier version or by hand, or replaced by an update since.
        recognition_.start(wispConf_, extraSettings_, AskWhen::IF_CHANGED);
        return;
    }
    std::string found = findProgram("dosbox", dosBoxSearchPath_ ? *dosBoxSearchPath_ : defaultSearchPath());
    if (found.empty()) {
        return;
    }
    // The path found goes into the settings, so a later start that reads it back takes the branch
    // above and does not search.
    wispConf_.setDosboxPath(found);
    writeLog("DOSBox found at " + found);
    backdrop_.addNotice("Using DOSBox found at " + found);
    recognition_.start(wispConf_, extraSettings_);
}

bool WispProject::runPass() {
    // Events come before the frame, so a frame drawn in this pass already shows what the player
    // just pressed.
    processEventsGuarded();
    pollNetworkChecks();
    autosave_.tick(clock_->nowMillis());
    bool didSomething = recognition_.poll(wispConf_, extraSettings_, backdrop_);

    if (auto recorded = gameLink_->doDummyPlayback(clock_->nowMillis())) {
        input_.dummyInput(*recorded);
        didSomething = true;
    }

    if (!pacer_.frameDue()) {
        return didSomething;
    }
    applyWindowSettings();
    // Read once, so that frameStarted and frameEnded stay a pair even when the menu's tick starts
    // or ends a game between them. The tracker's test below asks again, so a game started in this
    // very frame is followed at once.
    bool watching = games_.running();
    if (watching) {
        gameLink_->frameStarted();
    }
    if (!games_.networkChecks().joinCheckShown()) {
        // The menus count their idle frames, and may start attract mode, on the frames they draw.
        mainMenu_->tick();
    }
    renderFrame();
    pacer_.frameDrawn();
    if (games_.running()) {
        gameState_.update(games_.networkGame().has_value());
    }
    if (watching) {
        gameLink_->frameEnded();
    }
    return true;
}

void WispProject::processEventsGuarded() {
    // An exception from a handler ends up as a popup and the loop goes on. When processEvents
    // throws, the session is not polled in this pass; its news waits for the next one.
    try {
        window().processEvents(*this);
        session().poll(*this);
    } catch (const std::exception& e) {
        showErrorPopup("Runtime Error", messageOf(e));
    } catch (...) {
        showErrorPopup("Runtime Error", "Unknown Error");
    }
}

void WispProject::renderFrame() {
    WispWindow& w = window();
    w.startRender();
    // Emptied before the menu draws, so the mouse cannot reach a line of the previous frame.
    // textBottom() is read further down, once this frame's lines are in.
    menuLines_.clear();
    backdrop_.drawBackground(w);
    if (games_.networkChecks().joinCheckShown()) {
        renderPanelLines(w, backdrop_.menuFonts(), games_.networkChecks().joinCheckLines());
    } else {
        mainMenu_->render(w, pacer_.frameCount());
    }
    // Why pads cannot play here; only for players who use a pad.
    std::vector<InputBinding> bound = wispConf_.getBoundInputs(true);
    bool padBound = std::any_of(bound.begin(), bound.end(),
                                [](const InputBinding& b) { return b.type != ControlType::KEY; });
    // A pilot that could not be kept is said on every tab, not only on the Pilots tab.
    std::vector<std::string> gameProblems = games_.problems();
    if (std::string pilots = games_.pilots().problem(); !pilots.empty()) {
        gameProblems.push_back(std::move(pilots));
    }
    backdrop_.drawStatusLines(w, wispConf_.errors(),
                              padBound ? session().inputProblems() : std::vector<std::string>{}, gameProblems,
                              wispConf_.folderAdvice(), menuLines_.textBottom());
    w.endRender();
}

void WispProject::pollNetworkChecks() {
    if (auto endpoint = games_.networkChecks().pollJoinCheck()) {
        startCheckedJoin(*endpoint);
    }
}

// Reached from the poll above and from the callback given to input_ in onStart. Host "pc" and port
// 5000 become "pc:5000". The lambda holds the address by reference, so it is valid only while this
// call runs.
void WispProject::startCheckedJoin(const NetworkEndpoint& endpoint) {
    const std::string address = endpoint.host + ":" + std::to_string(endpoint.port);
    try {
        mainMenu_->startOnPlayTab([&] { mainMenu_->gameMenu().joinNetworkGame(address); });
    } catch (const std::exception& e) {
        showErrorPopup("Cannot join the network game", e.what());
    }
}

void WispProject::dosBoxFinished() {
    games_.ended();
    gameState_.reset();
    input_.clearDisplay();
    wispConf_.checkErrors();
    mainMenu_->gameEnd();
    // Loaded again as at the start, since the file can have changed while DOSBox ran.
    setupFile_.load();
}

void WispProject::copyAsked() {
    mainMenu_->gameMenu().livePanel().copyAddress();
}

void WispProject::fullScreenToggled() {
    // The new value comes from what the window shows now: full screen stores 0, a window stores 1.
    // Going through the setting lets the choice be saved as well.
    extraSettings_.set(fullScreenSetting, window().fullScreen() ? 0 : 1);
    applyWindowSettings();
}

void WispProject::applyWindowSettings() {
    WispWindow& w = window();
    const bool full = extraSettings_.get(fullScreenSetting) != 0;
    // Runs on every drawn frame, so the window is told only of a change. An empty optional differs
    // from both true and false, which makes the first comparison send the value.
    if (appliedFullScreen_ != full) {
        w.setFullScreen(full);
        appliedFullScreen_ = full;
    }
    const bool smooth = extraSettings_.get(smoothScalingSetting) != 0;
    if (appliedSmooth_ != smooth) {
        w.setPictureScaling(smooth ? PictureScaling::SMOOTH : PictureScaling::SHARP);
        appliedSmooth_ = smooth;
    }
}

void WispProject::windowFocusGained() {
    mainMenu_->recheck();
}

void WispProject::onEnd() {
    session().close();
    // Quit while a game runs, Wisp's window may still be the smaller one that made room for
    // DOSBox's: the player's own is kept for the next start.
    std::optional<WindowPlacement> placement = games_.playersPlacement();
    if (!placement) {
        placement = window().placement();
    }
    if (placement) {
        // Has to come before extraSettings_.save() below, or the placement would stay in memory
        // only. It is also taken before destroy(), while the window can still be asked.
        keepWindowPlacement(extraSettings_, *placement);
    }
    window().destroy();
    // Each save has its own try, so a failure of the first file does not cost the player the
    // second.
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
    setupFile_.write(true);
}

} // namespace wisp
