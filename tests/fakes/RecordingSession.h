#pragma once

#include "session/DosBoxSession.h"
#include "settings/InputBinding.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace wisp::test {

// A DOSBox that never runs and remembers everything asked of it: the command lines it was
// to start, the keys it was to send, the tables built for pads.
class RecordingSession : public DosBoxSession {
public:
    struct SentKey {
        InputBinding button;
        bool up = false;
        bool useDummy = false;
        bool recorded = false;
    };

    void start(const std::string& executable, const std::string& command) override {
        if (failStarts) {
            throw std::runtime_error(*failStarts);
        }
        commands.emplace_back(executable, command);
        environments.push_back(startEnvironment);
    }
    bool running() const override { return false; }
    void poll(SessionListener& listener) override {
        if (onPoll) {
            onPoll(listener);
        }
    }
    std::optional<InputBinding> sendKeyEvent(const InputBinding& mappedButton, bool up, bool useDummy,
                                             bool recorded) override {
        sentKeys.push_back({mappedButton, up, useDummy, recorded});
        return useDummy ? asDummy : std::nullopt;
    }
    void createJoyToKeyMappings(const WispConf& /*conf*/) override { ++joyToKeyMappingsBuilt; }
    void controllersSwitchedOff() override { ++controllersReleased; }
    void deviceRemoved(int32_t instanceId) override { removedDevices.push_back(instanceId); }
    std::vector<std::string> inputProblems() const override { return problems; }
    std::string outputTail() const override { return output; }
    WakeSource* wakeSource() override { return nullptr; }
    void close() override { ++closeCalls; }
    void endDosBox() override { ++endRequests; }
    int endRequests = 0;

    // Run on each poll (to report DOSBox's end or desktop keys).
    std::function<void(SessionListener&)> onPoll;
    // When set, every start fails with this message, as a process that cannot be created.
    std::optional<std::string> failStarts;

    std::vector<std::pair<std::string, std::string>> commands;
    // The extra environment each start was given, in order.
    std::vector<std::vector<std::string>> environments;
    std::vector<std::string> startEnvironment;
    void setStartEnvironment(std::vector<std::string> entries) override {
        startEnvironment = std::move(entries);
    }
    std::vector<SentKey> sentKeys;
    // What an input sent as the dummy's becomes.
    std::optional<InputBinding> asDummy;
    int joyToKeyMappingsBuilt = 0;
    std::vector<std::string> problems;
    // What DOSBox has printed so far.
    std::string output;
    int controllersReleased = 0;
    std::vector<int32_t> removedDevices;
    int closeCalls = 0;
};

} // namespace wisp::test
