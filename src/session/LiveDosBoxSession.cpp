/*
 * Runs one DOSBox session by joining a process watch, a key injector and a desktop key watch. Each
 * poll first looks after the process, then hands on desktop keys. Injected keys pass from the
 * injector through NotingSender to the real sender, leaving notes in sent_; the desktop key pass
 * uses these to tell the session's own keys from the player's. The injector, the sender and the
 * key watch may each be absent, and the methods then skip that part.
 */
#include "session/LiveDosBoxSession.h"

#include "dosbox/WindowsCommandLine.h"
#include "platform/Log.h"
#include "session/SystemParts.h"

#include <algorithm>

namespace wisp {

class LiveDosBoxSession::NotingSender : public KeySender {
public:
    // Both references are borrowed: the inner sender and the note queue must outlive this object.
    NotingSender(KeySender& inner, std::deque<SentKey>& notes) : inner_(inner), notes_(notes) {}

    bool sendKey(int32_t sdlKey, bool up) override {
        // Only keys that really went out are noted; a note for a failed send could later swallow
        // the player's own press of that key.
        if (!inner_.sendKey(sdlKey, up)) {
            return false;
        }
        // Where no watch reads them back, the oldest notes make room.
        if (notes_.size() >= maxNotes) {
            notes_.pop_front();
        }
        notes_.push_back({{sdlKey, up}, std::chrono::steady_clock::now()});
        return true;
    }
    void prepare(const std::vector<int32_t>& sdlKeys) override { inner_.prepare(sdlKeys); }
    bool canSend(int32_t sdlKey) const override { return inner_.canSend(sdlKey); }
    std::vector<std::string> problems() const override { return inner_.problems(); }

private:
    static constexpr size_t maxNotes = 256;
    KeySender& inner_;
    std::deque<SentKey>& notes_;
};

LiveDosBoxSession::LiveDosBoxSession(std::unique_ptr<ProcessLauncher> launcher, MemoryFor memoryFor)
    : memoryFor_(memoryFor ? std::move(memoryFor) : MemoryFor(&systemProcessMemory)),
      watch_(launcher ? std::move(launcher) : systemProcessLauncher()) {}

LiveDosBoxSession::~LiveDosBoxSession() {
    close();
}

void LiveDosBoxSession::openSystemKeys() {
    // The sender first: what it lets go of at its start (keys an earlier run left down) is no
    // news for the watch.
    setKeySender(systemKeySender());
    setKeyWatch(systemKeyWatch());
}

void LiveDosBoxSession::start(const std::string& executable, const std::string& commandLine) {
    // The same line on every system: where an argument vector is wanted it is split by
    // Windows' own rules, so that DOSBox sees the same arguments. No shell is involved.
    watch_.startLine(commandLine, parseWindowsCommandLine(commandLine), executable);
}

void LiveDosBoxSession::poll(SessionListener& listener) {
    // The process goes first: when this step finds that DOSBox has ended, the key step below sees
    // no running process and hands nothing on.
    watchDosBox(listener);
    handDesktopKeys(listener);
}

void LiveDosBoxSession::setKeySender(std::unique_ptr<KeySender> sender) {
    // The old injector must let go of its keys while its sender still exists. The teardown then
    // runs from user to used: the injector refers to the noting sender, which refers to the real
    // one.
    if (injector_) {
        injector_->releaseAll();
    }
    injector_.reset();
    notingSender_.reset();
    sent_.clear();
    sender_ = std::move(sender);
    if (sender_) {
        notingSender_ = std::make_unique<NotingSender>(*sender_, sent_);
        injector_ = std::make_unique<KeyInjector>(*notingSender_);
    }
}

void LiveDosBoxSession::setKeyWatch(std::unique_ptr<KeyWatch> watch) {
    keyWatch_ = std::move(watch);
}

// May be called repeatedly: later calls find null parts and do nothing. The destructor relies on
// this after an explicit close.
void LiveDosBoxSession::close() {
    if (injector_) {
        injector_->releaseAll();
    }
    injector_.reset();
    notingSender_.reset();
    sender_.reset();
    sent_.clear();
    keyWatch_.reset();
}

void LiveDosBoxSession::watchDosBox(SessionListener& listener) {
    if (!watch_.running()) {
        return;
    }
    if (auto status = watch_.poll()) {
        // Nothing stays pressed after DOSBox: the desktop would get the held keys.
        if (injector_) {
            injector_->releaseAll();
        }
        dosboxMemory_.reset();
        auto report = reportDosBoxEnd({*status, watch_.lastRunTime(), watch_.lastOutput()});
        // A requested end usually looks like a failure by its status, so the flag suppresses that
        // report. It is cleared before dosBoxFinished, so a run started from that callback does
        // not inherit it.
        if (report && !endRequested_) {
            listener.dosBoxFailed(*report);
        }
        endRequested_ = false;
        listener.dosBoxFinished();
        return;
    }
    // Opened on the first pass that finds DOSBox running and kept until its end, so the listener
    // gets the same object throughout a run.
    if (!dosboxMemory_) {
        dosboxMemory_ = memoryFor_(*watch_.child());
    }
    listener.dosBoxRunning(*dosboxMemory_);
}

void LiveDosBoxSession::handDesktopKeys(SessionListener& listener) {
    if (!keyWatch_) {
        return;
    }
    // Taken even when no DOSBox runs, so that keys pressed in between are not handed on during the
    // next run.
    std::vector<WatchedKey> keys = keyWatch_->takeKeys();
    if (!watch_.running()) {
        return;
    }
    for (const WatchedKey& key : keys) {
        if (sentByUs(key)) {
            continue;
        }
        if (key.up) {
            listener.desktopKeyReleased(key.sdlKey);
        } else {
            listener.desktopKeyPressed(key.sdlKey);
        }
    }
}

bool LiveDosBoxSession::sentByUs(const WatchedKey& key) {
    auto now = std::chrono::steady_clock::now();
    // Notes are added in time order, so the expired ones are at the front. A note exactly 1000 ms
    // old still counts; at 1001 ms it is dropped.
    while (!sent_.empty() && now - sent_.front().at > sentKeyMemory) {
        sent_.pop_front();
    }
    auto at = std::find_if(sent_.begin(), sent_.end(), [&](const SentKey& s) { return s.key == key; });
    if (at == sent_.end()) {
        return false;
    }
    // One note accounts for one event. If the session sends a press and the watch sees it 40 ms
    // later, the note is used up; the player's own press of that key at 200 ms is then reported.
    // Presses and releases have separate notes.
    sent_.erase(at);
    return true;
}

std::optional<InputBinding> LiveDosBoxSession::sendKeyEvent(const InputBinding& mappedButton, bool up,
                                                            bool useDummy, bool recorded) {
    if (injector_ && watch_.running()) {
        return injector_->sendKeyEvent(mappedButton, up, useDummy, recorded);
    }
    return std::nullopt;
}

void LiveDosBoxSession::controllersSwitchedOff() {
    if (injector_) {
        injector_->releaseControllers();
    }
}

void LiveDosBoxSession::deviceRemoved(int32_t instanceId) {
    if (injector_) {
        injector_->releaseController(instanceId);
    }
}

void LiveDosBoxSession::createJoyToKeyMappings(const WispConf& conf) {
    if (injector_) {
        injector_->createJoyToKeyMappings(conf);
    }
}

void LiveDosBoxSession::endDosBox() {
    if (!watch_.running()) {
        return;
    }
    // The flag is set only when the end succeeded; otherwise a later crash would go unreported.
    // Held keys and the memory are dealt with by the poll that sees the process gone.
    if (watch_.end()) {
        endRequested_ = true;
        writeLog("DOSBox is ended at the player's request");
    } else {
        writeLog("DOSBox could not be ended");
    }
}

std::string LiveDosBoxSession::outputTail() const {
    const ChildProcess* dosbox = watch_.child();
    return dosbox ? dosbox->lastOutput() : std::string();
}

std::vector<std::string> LiveDosBoxSession::inputProblems() const {
    std::vector<std::string> problems;
    // Keeps first-seen order, with the sender's problems before the watch's and the injector's.
    // The linear search is enough for such short lists.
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

} // namespace wisp
