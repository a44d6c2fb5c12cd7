#ifdef _WIN32

#include "ui/Win32Container.h"

#include "dosbox/KeyTables.h"
#include "platform/Log.h"
#include "platform/win32/Win32ProcessMemory.h"
#include "settings/ButtonMap.h"

#include <SDL2/SDL_syswm.h>

#include <stdexcept>

namespace wisp {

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

bool Win32Container::init() {
    setUpLogging();
    // Without the hook, training keys only work while Wisp's own window has the focus.
    if (!hook_.install()) {
        writeLog("The keyboard hook could not be installed - Error " + std::to_string(GetLastError()));
    }
    bool ready = WispWindowSDL::init();
    if (ready && desktopDialogs_ != nullptr) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(sdlWindow(), &info) == SDL_TRUE) {
            desktopDialogs_->setOwner(info.info.win.window);
        }
    }
    return ready;
}

void Win32Container::destroy() {
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    if (desktopDialogs_ != nullptr) {
        desktopDialogs_->setOwner(nullptr);
    }
    hook_.uninstall();
    closeWindow();
    tearDownLogging();
}

void Win32Container::processEvents(EventTarget& project) {
    WispWindowSDL::processEvents(project);
    if (watch_.running()) {
        if (watch_.poll()) {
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
    // The hook only noted the presses (it may have run inside any of the calls above); they
    // reach the application here, at one fixed point of the pass.
    std::vector<uint16_t> presses = hook_.takePresses();
    if (!watch_.running()) {
        return;
    }
    for (uint16_t virtualKey : presses) {
        if (std::optional<int32_t> sdlKey = sdlKeyForVirtKey(virtualKey)) {
            project.desktopKeyPressed(*sdlKey);
        }
    }
}

void Win32Container::executeCommand(const std::string& executable, const std::string& command) {
    if (watch_.running()) {
        throw std::runtime_error("DOSBox is still running");
    }
    watch_.adopt(launcher_.startCommandLine(executable, command));
}

void Win32Container::sendKeyEvent(const ButtonMap& mappedButton, bool /*up*/, bool /*useDummy*/,
                                  bool recorded) {
    if ((recorded || mappedButton.type != ControlType::KEY) && !injectionWarned_) {
        injectionWarned_ = true;
        writeLog("Controller input cannot be sent to DOSBox yet; use the keyboard in the game");
    }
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
