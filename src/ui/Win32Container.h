#pragma once

#ifdef _WIN32

#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Process.h"
#include "ui/DosBoxLink.h"
#include "ui/WispWindowSDL.h"

#include <memory>

namespace wisp {

// The window object of the Windows desktop: the SDL window plus the operations that need
// the operating system (log redirection, the DOSBox process and its memory, the thread's
// message queue, dialogs, key injection).
//
// Controller input reaches DOSBox as keys sent with SendInput (KeyInjector decides which);
// key presses anywhere on the desktop are seen on a thread of their own (Win32KeyWatch), so
// that nothing this thread does can hold them up; they reach the application at one fixed
// point of each pass, and their arrival ends the loop's wait.
class Win32Container : public WispWindowSDL {
public:
    // `dialogs` defaults to the desktop's own dialogs.
    explicit Win32Container(std::unique_ptr<Dialogs> dialogs = nullptr);
    ~Win32Container() override;

    bool init() override;
    void destroy() override;

    // Events, then the DOSBox watch (its memory while it runs, its end once), then whatever
    // else waits in the thread's message queue, then the desktop's key presses (reported
    // only while DOSBox runs).
    void processEvents(EventTarget& project) override;
    void waitForEvents(int timeoutMillis) override;
    // Starts `executable` with `command` as its Windows command line, exactly as given.
    void executeCommand(const std::string& executable, const std::string& command) override;
    void sendKeyEvent(const ButtonMap& mappedButton, bool up, bool useDummy, bool recorded = false) override;
    void setJoystickEnabled(bool joyEnabled) override;
    void createJoyToKeyMappings(const WispConf& conf) override;
    void setInputRecorder(InputRecorder* recorder) override;
    std::vector<std::string> inputProblems() const override;
    std::optional<std::array<uint8_t, 3>> showColorChooser(const std::string& prompt) override;
    std::string showFileChooser(const std::string& start, const std::string& prompt,
                                const std::string& filter, const std::string& filterDesc) override;
    std::string showFolderChooser(const std::string& start, const std::string& prompt) override;
    std::string showTextInput(const std::string& title, const std::string& prompt,
                              const std::string& initial = {}) override;

    bool dosBoxRunning() const { return link_.processWatch().running(); }
    int dosBoxPid() const { return link_.processWatch().pid(); }
    // The injection rules and their tables; null before init().
    KeyInjector* keyInjector() { return link_.keyInjector(); }
    bool keyWatchWorks() { return link_.keyWatch() != nullptr && link_.keyWatch()->problems().empty(); }

protected:
    void deviceRemoved(SDL_JoystickID instanceId) override;

private:
    bool destroyed_ = false;
    // Set while desktop keys wait; owned by the key watch.
    HANDLE keyWake_ = nullptr;
    // SDL's window, while our procedure sees its messages first.
    HWND subclassed_ = nullptr;
    std::unique_ptr<Dialogs> dialogs_;
    Win32Dialogs* desktopDialogs_ = nullptr;
    Win32ProcessLauncher launcher_;
    DosBoxLink link_;
};

} // namespace wisp

#endif
