/*
 * Stands between the DOSBox process, the system's key sender and the desktop key watch. Keys to
 * inject go from the injector through NotingSender, which records them in sent_, to the sender;
 * handDesktopKeys checks the watched keys against those notes, so an injected key does not come
 * back as the player's. The injector and the noting sender use the object below them by reference,
 * so they are taken down from the top, after the held keys are released through them.
 */
#include "ui/DosBoxLink.h"

#include <algorithm>

namespace wisp {

class DosBoxLink::NotingSender : public KeySender {
public:
    NotingSender(KeySender& inner, std::deque<SentKey>& notes) : inner_(inner), notes_(notes) {}

    bool sendKey(int32_t sdlKey, bool up) override {
        // A key that did not go out leaves no note; one would hide the player's own press of that
        // key.
        if (!inner_.sendKey(sdlKey, up)) {
            return false;
        }
        // Where no watch reads them back, the oldest notes make room.
        if (notes_.size() >= kMaxNotes) {
            notes_.pop_front();
        }
        notes_.push_back({{sdlKey, up}, std::chrono::steady_clock::now()});
        return true;
    }
    void prepare(const std::vector<int32_t>& sdlKeys) override { inner_.prepare(sdlKeys); }
    bool canSend(int32_t sdlKey) const override { return inner_.canSend(sdlKey); }
    std::vector<std::string> problems() const override { return inner_.problems(); }

private:
    static constexpr size_t kMaxNotes = 256;
    KeySender& inner_;
    std::deque<SentKey>& notes_;
};

DosBoxLink::DosBoxLink(std::unique_ptr<ProcessLauncher> launcher, MemoryFor memoryFor)
    : memoryFor_(std::move(memoryFor)), watch_(std::move(launcher)) {}

void DosBoxLink::setKeySender(std::unique_ptr<KeySender> sender) {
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
        // recorder_ outlives the injectors, so a recorder set before there is a sender still
        // reaches the new injector.
        injector_->setInputRecorder(recorder_);
    }
}

void DosBoxLink::setKeyWatch(std::unique_ptr<KeyWatch> watch) {
    keyWatch_ = std::move(watch);
}

void DosBoxLink::close() {
    if (injector_) {
        injector_->releaseAll();
    }
    injector_.reset();
    notingSender_.reset();
    sender_.reset();
    sent_.clear();
    keyWatch_.reset();
}

void DosBoxLink::watchDosBox(EventTarget& project) {
    if (!watch_.running()) {
        return;
    }
    if (auto status = watch_.poll()) {
        // Nothing stays pressed after DOSBox: the desktop would get the held keys.
        if (injector_) {
            injector_->releaseAll();
        }
        // Dropped with its process: the next run gets a fresh access below, where one is made only
        // when this is empty.
        dosboxMemory_.reset();
        // A failure is reported first; dosBoxFinished follows either way.
        if (auto report = reportDosBoxEnd({*status, watch_.lastRunTime(), watch_.lastOutput()})) {
            project.dosBoxFailed(*report);
        }
        project.dosBoxFinished();
        return;
    }
    if (!dosboxMemory_) {
        dosboxMemory_ = memoryFor_(*watch_.child());
    }
    project.dosBoxRunning(*dosboxMemory_);
}

void DosBoxLink::handDesktopKeys(EventTarget& project) {
    if (!keyWatch_) {
        return;
    }
    // Taken before the running check, so keys typed without DOSBox are discarded and do not pile
    // up for the next run.
    std::vector<WatchedKey> keys = keyWatch_->takeKeys();
    if (!watch_.running()) {
        return;
    }
    for (const WatchedKey& key : keys) {
        if (sentByUs(key)) {
            continue;
        }
        if (key.up) {
            project.desktopKeyReleased(key.sdlKey);
        } else {
            project.desktopKeyPressed(key.sdlKey);
        }
    }
}

bool DosBoxLink::sentByUs(const WatchedKey& key) {
    auto now = std::chrono::steady_clock::now();
    // Notes are in sending order, so the first one young enough ends the clearing. A note from 0
    // ms still matches at 1000 ms and is gone at 1001.
    while (!sent_.empty() && now - sent_.front().at > kSentKeyMemory) {
        sent_.pop_front();
    }
    auto at = std::find_if(sent_.begin(), sent_.end(), [&](const SentKey& s) { return s.key == key; });
    if (at == sent_.end()) {
        return false;
    }
    // One note hides one event: if a pad and the player both press the same key, one press is
    // dropped and the other reaches the project.
    sent_.erase(at);
    return true;
}

void DosBoxLink::sendKeyEvent(const ButtonMap& mappedButton, bool up, bool useDummy, bool recorded) {
    if (injector_ && watch_.running()) {
        injector_->sendKeyEvent(mappedButton, up, useDummy, recorded);
    }
}

void DosBoxLink::controllersSwitchedOff() {
    if (injector_) {
        injector_->releaseControllers();
    }
}

void DosBoxLink::deviceRemoved(int32_t instanceId) {
    if (injector_) {
        injector_->releaseController(instanceId);
    }
}

void DosBoxLink::createJoyToKeyMappings(const WispConf& conf) {
    if (injector_) {
        injector_->createJoyToKeyMappings(conf);
    }
}

void DosBoxLink::setInputRecorder(InputRecorder* recorder) {
    recorder_ = recorder;
    if (injector_) {
        injector_->setInputRecorder(recorder);
    }
}

std::vector<std::string> DosBoxLink::inputProblems() const {
    std::vector<std::string> problems;
    // Keeps the order of first appearance: sender, then watch, then rules.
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
