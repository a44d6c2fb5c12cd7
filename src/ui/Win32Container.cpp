/*
 * Adds the Windows side to the SDL window: it starts and watches DOSBox, gives the application
 * access to its memory, sends controller input as keys and passes on key presses from the desktop.
 * init() builds the key watch, the sender and the injector; before it, and after destroy(), key
 * sending does nothing. processEvents() drives the rest, once per pass of the loop.
 */
#ifdef _WIN32

#include "ui/Win32Container.h"

#include "dosbox/KeyTables.h"
#include "platform/Log.h"
#include "platform/win32/Win32KeyInput.h"
#include "platform/win32/Win32ProcessMemory.h"

#include <SDL2/SDL_syswm.h>

#include <algorithm>
#include <stdexcept>

namespace wisp {

// desktopDialogs_ is set only when the dialogs are made here, because setOwner() is called on that
// concrete type; dialogs passed in get no owner window.
Win32Container::Win32Container(std::unique_ptr<Dialogs> dialogs)
    : watch_(std::make_unique<Win32ProcessLauncher>()) {
    if (dialogs) {
        dialogs_ = std::move(dialogs);
    } else {
        auto desktop = std::make_unique<Win32Dialogs>();
        desktopDialogs_ = desktop.get();
        dialogs_ = std::move(desktop);
    }
}

Win32Container::~Win32Container() {
    destroy();
}

// Returns the base window's answer. The sender and injector are made even when that is false, but
// not when the base throws.
bool Win32Container::init() {
    setUpLogging();
    keyWatch_ = std::make_unique<Win32KeyWatch>(sdlKeyForVirtKey);
    for (const std::string& problem : keyWatch_->problems()) {
        writeLog(problem);
    }
    bool ready = WispWindowSDL::init();
    sender_ = std::make_unique<Win32KeySender>(virtKeyForSdlKey);
    injector_ = std::make_unique<KeyInjector>(*sender_);
    // A recorder given before init() was only stored, so it is handed over now.
    injector_->setInputRecorder(recorder_);
    if (ready && desktopDialogs_ != nullptr) {
        // SDL reads the version field to know the layout the caller expects, so it is filled in
        // before the query.
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(sdlWindow(), &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_WINDOWS) {
            desktopDialogs_->setOwner(info.info.win.window);
        }
    }
    return ready;
}

// Runs once; later calls, such as the destructor's, return at the flag. Held keys are released
// while the sender still exists, and the injector goes before the sender it refers to. The dialogs
// give up their owner before that window is closed, and logging ends last.
void Win32Container::destroy() {
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    if (injector_) {
        injector_->releaseAll();
    }
    injector_.reset();
    sender_.reset();
    keyWatch_.reset();
    if (desktopDialogs_ != nullptr) {
        desktopDialogs_->setOwner(nullptr);
    }
    closeWindow();
    tearDownLogging();
}

void Win32Container::processEvents(EventTarget& project) {
    WispWindowSDL::processEvents(project);
    if (watch_.running()) {
        if (watch_.poll()) {
            // Nothing stays pressed after DOSBox: the desktop would get the held keys.
            if (injector_) {
                injector_->releaseAll();
            }
            // Dropped before the application hears of the end, since it belongs to the finished
            // process; the next run gets an object for its own pid.
            dosboxMemory_.reset();
            project.dosBoxFinished();
        } else {
            if (!dosboxMemory_) {
                dosboxMemory_ = std::make_unique<Win32ProcessMemory>(static_cast<DWORD>(watch_.pid()));
            }
            project.dosBoxRunning(*dosboxMemory_);
        }
    }
    // Whatever SDL left in the thread's queue (messages of other windows of this thread).
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (!keyWatch_) {
        return;
    }
    // Taken before the check below, so presses made without DOSBox are discarded here instead of
    // reaching a later run.
    std::vector<int32_t> presses = keyWatch_->takePresses();
    if (!watch_.running()) {
        return; // presses while no DOSBox runs are nobody's
    }
    for (int32_t key : presses) {
        project.desktopKeyPressed(key);
    }
}

// One process is watched at a time: a second start throws before anything is launched.
void Win32Container::executeCommand(const std::string& executable, const std::string& command) {
    if (watch_.running()) {
        throw std::runtime_error("DOSBox is still running");
    }
    watch_.adopt(launcher_.startCommandLine(executable, command));
}

void Win32Container::sendKeyEvent(const ButtonMap& mappedButton, bool up, bool useDummy, bool recorded) {
    if (injector_) {
        injector_->sendKeyEvent(mappedButton, up, useDummy, recorded);
    }
}

// Keys still held for controllers are released on switching off, as their button releases may not
// arrive any more.
void Win32Container::setJoystickEnabled(bool joyEnabled) {
    WispWindowSDL::setJoystickEnabled(joyEnabled);
    if (!joyEnabled && injector_) {
        injector_->releaseControllers();
    }
}

void Win32Container::deviceRemoved(SDL_JoystickID instanceId) {
    if (injector_) {
        injector_->releaseController(instanceId);
    }
}

void Win32Container::createJoyToKeyMappings(const WispConf& conf) {
    if (injector_) {
        injector_->createJoyToKeyMappings(conf);
    }
}

void Win32Container::setInputRecorder(InputRecorder* recorder) {
    recorder_ = recorder;
    if (injector_) {
        injector_->setInputRecorder(recorder);
    }
}

// Gathers the texts from sender, key watch and injector in that order and keeps the first of equal
// ones: A, B followed by B, C gives A, B, C.
std::vector<std::string> Win32Container::inputProblems() const {
    std::vector<std::string> problems;
    auto add = [&](const std::vector<std::string>& more) {
        for (const std::string& text : more) {
            if (std::find(problems.begin(), problems.end(), text) == problems.end()) {
                problems.push_back(text);
            }
        }
    };
    if (sender_) {
        add(sender_->problems());
    }
    if (keyWatch_) {
        add(keyWatch_->problems());
    }
    if (injector_) {
        add(injector_->problems());
    }
    return problems;
}

std::optional<std::array<uint8_t, 3>> Win32Container::showColorChooser(const std::string& prompt) {
    return dialogs_->showColorChooser(prompt);
}

std::string Win32Container::showFileChooser(const std::string& start, const std::string& prompt,
                                            const std::string& filter, const std::string& filterDesc) {
    return dialogs_->showFileChooser(start, prompt, filter, filterDesc);
}

std::string Win32Container::showFolderChooser(const std::string& start, const std::string& prompt) {
    return dialogs_->showFolderChooser(start, prompt);
}

std::string Win32Container::showTextInput(const std::string& title, const std::string& prompt) {
    return dialogs_->showTextInput(title, prompt);
}

} // namespace wisp

#endif
