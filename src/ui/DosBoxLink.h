#pragma once

#include "input/KeyInjector.h"
#include "platform/KeySender.h"
#include "platform/KeyWatch.h"
#include "platform/ProcessMemory.h"
#include "platform/ProcessWatch.h"
#include "ui/WispWindow.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wisp {

// What each desktop's window does around the DOSBox process, whatever the system: the watch
// on each pass (DOSBox's memory while it runs, its end once), the desktop's key presses
// (handed on only while DOSBox runs), and the keys injected for pads and the training dummy,
// every one of them let go when its pad goes, controllers are switched off, DOSBox ends or
// the window closes. The system gives the launcher, the memory access, the key sender and
// the key watch.
class DosBoxLink {
public:
    // The memory access to the started DOSBox (on Windows, from the handle its start gave).
    using MemoryFor = std::function<std::unique_ptr<ProcessMemory>(ChildProcess& dosbox)>;

    DosBoxLink(std::unique_ptr<ProcessLauncher> launcher, MemoryFor memoryFor);

    // The key sender (the injection rules come with it) and the desktop key watch; either
    // may come later than the other or not at all.
    void setKeySender(std::unique_ptr<KeySender> sender);
    void setKeyWatch(std::unique_ptr<KeyWatch> watch);
    // Lets every held key go and drops the sender, the rules and the watch.
    void close();

    // Polls DOSBox: `dosBoxRunning` with its memory while it runs; when it has ended, every
    // held key is let go and `dosBoxFinished` is called, once.
    void watchDosBox(EventTarget& project);
    // The desktop's key presses since the last call, to `project` while DOSBox runs; presses
    // while no DOSBox runs are nobody's, and so are the keys this link itself just sent (for
    // a pad or the dummy): those are not the player's.
    void handDesktopKeys(EventTarget& project);

    ProcessWatch& processWatch() { return watch_; }
    const ProcessWatch& processWatch() const { return watch_; }
    KeyInjector* keyInjector() { return injector_.get(); }
    KeyWatch* keyWatch() { return keyWatch_.get(); }

    // Nothing is sent while no DOSBox runs: the keys would go to whatever window has the focus.
    void sendKeyEvent(const ButtonMap& mappedButton, bool up, bool useDummy, bool recorded);
    void controllersSwitchedOff();
    void deviceRemoved(int32_t instanceId);
    void createJoyToKeyMappings(const WispConf& conf);
    void setInputRecorder(InputRecorder* recorder);
    // The sender's, the watch's and the rules' problems, each text once.
    std::vector<std::string> inputProblems() const;

    // How long a key this link sent waits to be seen by the desktop watch.
    static constexpr std::chrono::milliseconds kSentKeyMemory{1000};

private:
    struct SentKey {
        WatchedKey key;
        std::chrono::steady_clock::time_point at;
    };
    // Sends through the system's sender and notes what went out.
    class NotingSender;

    // Whether `key` is one this link sent; such a note is used up.
    bool sentByUs(const WatchedKey& key);

    MemoryFor memoryFor_;
    ProcessWatch watch_;
    // The running DOSBox's memory, for the game link.
    std::unique_ptr<ProcessMemory> dosboxMemory_;
    std::unique_ptr<KeySender> sender_;
    std::unique_ptr<KeySender> notingSender_;
    std::deque<SentKey> sent_;
    std::unique_ptr<KeyWatch> keyWatch_;
    std::unique_ptr<KeyInjector> injector_;
    InputRecorder* recorder_ = nullptr;
};

} // namespace wisp
