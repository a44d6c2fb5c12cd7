#include "ui/X11Container.h"

#include "dosbox/WindowsCommandLine.h"
#include "platform/Log.h"
#include "platform/linux/LinuxProcess.h"
#include "platform/linux/LinuxProcessMemory.h"
#include "platform/linux/ZenityDialogs.h"
#include "settings/ButtonMap.h"

#include <stdexcept>

namespace wisp {

X11Container::X11Container(std::unique_ptr<Dialogs> dialogs, std::unique_ptr<ProcessLauncher> launcher)
    : dialogs_(dialogs ? std::move(dialogs) : std::make_unique<ZenityDialogs>()),
      watch_(launcher ? std::move(launcher) : std::make_unique<LinuxProcessLauncher>()) {}

X11Container::~X11Container() {
    destroy();
}

bool X11Container::init() {
    setUpLogging();
    return WispWindowSDL::init();
}

void X11Container::destroy() {
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    closeWindow();
    tearDownLogging();
}

void X11Container::processEvents(EventTarget& project) {
    WispWindowSDL::processEvents(project);
    if (!watch_.running()) {
        return;
    }
    if (watch_.poll()) {
        project.dosBoxFinished();
        dosboxMemory_.reset();
        return;
    }
    if (!dosboxMemory_) {
        dosboxMemory_ = std::make_unique<LinuxProcessMemory>(watch_.pid());
    }
    project.dosBoxRunning(*dosboxMemory_);
}

void X11Container::executeCommand(const std::string& executable, const std::string& command) {
    // The same line Windows would be given, split by Windows' own rules, so that DOSBox sees
    // the same arguments on both systems. No shell is involved.
    std::vector<std::string> argv = parseWindowsCommandLine(command);
    watch_.start(argv, executable);
}

void X11Container::sendKeyEvent(const ButtonMap& mappedButton, bool /*up*/, bool /*useDummy*/,
                                bool recorded) {
    // Keyboard keys reach DOSBox by themselves. Controller and recorded inputs need keys
    // injected into DOSBox's window, which this build cannot do yet: say so once.
    if ((recorded || mappedButton.type != ControlType::KEY) && !injectionWarned_) {
        injectionWarned_ = true;
        writeLog("Controller input cannot be sent to DOSBox on Linux yet; use the keyboard in the game");
    }
}

std::optional<std::array<uint8_t, 3>> X11Container::showColorChooser(const std::string& prompt) {
    return dialogs_->showColorChooser(prompt);
}

std::string X11Container::showFileChooser(const std::string& start, const std::string& prompt,
                                          const std::string& filter, const std::string& filterDesc) {
    return dialogs_->showFileChooser(start, prompt, filter, filterDesc);
}

std::string X11Container::showFolderChooser(const std::string& start, const std::string& prompt) {
    return dialogs_->showFolderChooser(start, prompt);
}

std::string X11Container::showTextInput(const std::string& title, const std::string& prompt) {
    return dialogs_->showTextInput(title, prompt);
}

} // namespace wisp
