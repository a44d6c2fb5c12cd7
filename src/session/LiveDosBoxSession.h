#pragma once

#include "platform/KeySender.h"
#include "platform/KeyWatch.h"
#include "platform/ProcessMemory.h"
#include "platform/ProcessWatch.h"
#include "session/DosBoxSession.h"
#include "session/KeyInjector.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wisp {

// The running DOSBox, whatever the system: the watch on each poll (DOSBox's memory while it
// runs, its end once), the desktop's key presses (handed on only while DOSBox runs, never the
// keys this session sent itself), and the keys injected for pads and the training dummy. The
// system gives the launcher, the memory access, the key sender and the key watch
// (SystemParts.h); tests give their own.
class LiveDosBoxSession : public DosBoxSession {
public:
    // The memory access to the started DOSBox (on Windows, from the handle its start gave).
    using MemoryFor = std::function<std::unique_ptr<ProcessMemory>(ChildProcess& dosbox)>;

    // Null parts are the system's own.
    explicit LiveDosBoxSession(std::unique_ptr<ProcessLauncher> launcher = nullptr,
                               MemoryFor memoryFor = nullptr);
    ~LiveDosBoxSession() override;
    LiveDosBoxSession(const LiveDosBoxSession&) = delete;
    LiveDosBoxSession& operator=(const LiveDosBoxSession&) = delete;

    // The system's key watch and key sender, once the program's window exists.
    void openSystemKeys();
    // The key sender (the injection rules come with it) and the desktop key watch; either
    // may come later than the other or not at all.
    void setKeySender(std::unique_ptr<KeySender> sender);
    void setKeyWatch(std::unique_ptr<KeyWatch> watch);

    // DosBoxSession
    void start(const std::string& executable, const std::string& commandLine) override;
    void setStartEnvironment(std::vector<std::string> entries) override {
        watch_.setExtraEnvironment(std::move(entries));
    }
    bool running() const override { return watch_.running(); }
    void poll(SessionListener& listener) override;
    std::optional<InputBinding> sendKeyEvent(const InputBinding& mappedButton, bool up, bool useDummy,
                                             bool recorded) override;
    void createJoyToKeyMappings(const WispConf& conf) override;
    void controllersSwitchedOff() override;
    void deviceRemoved(int32_t instanceId) override;
    // The sender's, the watch's and the rules' problems, each text once.
    std::vector<std::string> inputProblems() const override;
    std::string outputTail() const override;
    void endDosBox() override;
    WakeSource* wakeSource() override { return keyWatch_.get(); }
    // Lets every held key go and drops the sender, the rules and the watch.
    void close() override;

    // The two halves of poll().
    void watchDosBox(SessionListener& listener);
    void handDesktopKeys(SessionListener& listener);

    // The running DOSBox's process id; -1 when none runs.
    int pid() const { return watch_.pid(); }
    ProcessWatch& processWatch() { return watch_; }
    KeyInjector* keyInjector() { return injector_.get(); }
    KeyWatch* keyWatch() { return keyWatch_.get(); }

    // How long a key this session sent waits to be seen by the desktop watch.
    static constexpr std::chrono::milliseconds sentKeyMemory{1000};

private:
    struct SentKey {
        WatchedKey key;
        std::chrono::steady_clock::time_point at;
    };
    // Sends through the system's sender and notes what went out.
    class NotingSender;

    // Whether `key` is one this session sent; such a note is used up.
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
    // The running DOSBox was ended on request: its end is no failure.
    bool endRequested_ = false;
};

} // namespace wisp
