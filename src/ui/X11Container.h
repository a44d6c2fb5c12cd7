#pragma once

#include "platform/Dialogs.h"
#include "ui/DosBoxLink.h"
#include "ui/WispWindowSDL.h"

#include <memory>
#include <vector>

struct _XDisplay;

namespace wisp {

// The window object of the Linux desktop: the SDL window plus the operations that need the
// operating system (log redirection, processes, dialogs, key injection).
//
// Controller input reaches DOSBox as keys sent with XTest (KeyInjector decides which); key
// presses anywhere on the desktop are watched with XInput2 for the training mode. Both use
// X connections of their own; the loop's wait wakes on the watch's connection as well as
// on SDL's. Every key sent and still held is released when its pad goes away, controllers
// are switched off, DOSBox ends or the window is destroyed.
class X11Container : public WispWindowSDL {
public:
    // `dialogs` and `launcher` default to zenity and real child processes.
    explicit X11Container(std::unique_ptr<Dialogs> dialogs = nullptr,
                          std::unique_ptr<ProcessLauncher> launcher = nullptr);
    ~X11Container() override;

    bool init() override;
    void destroy() override;

    void processEvents(EventTarget& project) override;
    void executeCommand(const std::string& executable, const std::string& command) override;
    void sendKeyEvent(const ButtonMap& mappedButton, bool up, bool useDummy, bool recorded = false) override;
    void setJoystickEnabled(bool joyEnabled) override;
    void createJoyToKeyMappings(const WispConf& conf) override;
    void setInputRecorder(InputRecorder* recorder) override;
    std::vector<std::string> inputProblems() const override;
    void waitForEvents(int timeoutMillis) override;
    std::optional<std::array<uint8_t, 3>> showColorChooser(const std::string& prompt) override;
    std::string showFileChooser(const std::string& start, const std::string& prompt,
                                const std::string& filter, const std::string& filterDesc) override;
    std::string showFolderChooser(const std::string& start, const std::string& prompt) override;
    std::string showTextInput(const std::string& title, const std::string& prompt,
                              const std::string& initial = {}) override;

    bool dosBoxRunning() const { return link_.processWatch().running(); }
    // The running DOSBox's process id; -1 when none runs.
    int dosBoxPid() const { return link_.processWatch().pid(); }
    // The injection rules and their tables; null before init().
    KeyInjector* keyInjector() { return link_.keyInjector(); }

protected:
    void deviceRemoved(SDL_JoystickID instanceId) override;

private:
    bool destroyed_ = false;
    // SDL's own X connection, watched together with the key watch's; -1 when unknown.
    int sdlFd_ = -1;
    _XDisplay* sdlDisplay_ = nullptr;
    // The open pads' device files, looked up for padFilesFor_ open pads.
    std::vector<int> padFiles_;
    size_t padFilesFor_ = 0;
    std::unique_ptr<Dialogs> dialogs_;
    DosBoxLink link_;
};

} // namespace wisp
