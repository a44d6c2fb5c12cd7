#include "ui/DosBoxLink.h"

#include <algorithm>

namespace wisp {

DosBoxLink::DosBoxLink(std::unique_ptr<ProcessLauncher> launcher, MemoryFor memoryFor)
    : memoryFor_(std::move(memoryFor)), watch_(std::move(launcher)) {}

void DosBoxLink::setKeySender(std::unique_ptr<KeySender> sender) {
    if (injector_) {
        injector_->releaseAll();
    }
    injector_.reset();
    sender_ = std::move(sender);
    if (sender_) {
        injector_ = std::make_unique<KeyInjector>(*sender_);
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
    sender_.reset();
    keyWatch_.reset();
}

void DosBoxLink::watchDosBox(EventTarget& project) {
    if (!watch_.running()) {
        return;
    }
    if (watch_.poll()) {
        // Nothing stays pressed after DOSBox: the desktop would get the held keys.
        if (injector_) {
            injector_->releaseAll();
        }
        dosboxMemory_.reset();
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
    std::vector<WatchedKey> keys = keyWatch_->takeKeys();
    if (!watch_.running()) {
        return;
    }
    for (const WatchedKey& key : keys) {
        if (!key.up) {
            project.desktopKeyPressed(key.sdlKey);
        }
    }
}

void DosBoxLink::sendKeyEvent(const ButtonMap& mappedButton, bool up, bool useDummy, bool recorded) {
    if (injector_) {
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
