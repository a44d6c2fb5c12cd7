#pragma once

#include "platform/Dialogs.h"
#include "platform/ProcessMemory.h"
#include "platform/ProcessWatch.h"
#include "ui/WispWindowSDL.h"

#include <memory>

namespace wisp {

// The window object of the Linux desktop: the SDL window plus the operations that need the
// operating system (log redirection, processes, dialogs, key injection).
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
    std::optional<std::array<uint8_t, 3>> showColorChooser(const std::string& prompt) override;
    std::string showFileChooser(const std::string& start, const std::string& prompt,
                                const std::string& filter, const std::string& filterDesc) override;
    std::string showFolderChooser(const std::string& start, const std::string& prompt) override;
    std::string showTextInput(const std::string& title, const std::string& prompt) override;

    bool dosBoxRunning() const { return watch_.running(); }

private:
    bool destroyed_ = false;
    // The running DOSBox's memory, for the game link.
    std::unique_ptr<ProcessMemory> dosboxMemory_;
    bool injectionWarned_ = false;
    std::unique_ptr<Dialogs> dialogs_;
    ProcessWatch watch_;
};

} // namespace wisp
