#pragma once

#include "dosbox/DosBoxEnd.h"
#include "platform/ProcessMemory.h"
#include "settings/InputBinding.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wisp {

class WakeSource;
class WispConf;

// What the running DOSBox tells the application, from DosBoxSession::poll.
class SessionListener {
public:
    virtual ~SessionListener() = default;
    // On every pass while the DOSBox process runs, with its memory (valid until
    // dosBoxFinished).
    virtual void dosBoxRunning(ProcessMemory& memory) = 0;
    // DOSBox has ended; called once per run.
    virtual void dosBoxFinished() = 0;
    // Before dosBoxFinished, when DOSBox failed: it ended at once or with a failure status.
    virtual void dosBoxFailed(const DosBoxEndReport& /*report*/) {}
    // A key pressed anywhere on the desktop while DOSBox runs, as an SDL 1.2 key number (the
    // first in table order when several share the key). Keys the session itself sent are
    // never reported.
    virtual void desktopKeyPressed(int32_t sdlKey) = 0;
    // Its release, likewise.
    virtual void desktopKeyReleased(int32_t /*sdlKey*/) {}
};

// The one DOSBox the program runs: starting it, watching it, its memory, the keys injected
// for pads and the training dummy, and the desktop's key presses while it runs. Every key
// held for a pad or the dummy is let go when its pad goes, controllers are switched off,
// DOSBox ends or the session closes.
class DosBoxSession {
public:
    virtual ~DosBoxSession() = default;

    // Starts `executable` without waiting; `commandLine` is the whole Windows-style command
    // line whose first word is the program name (split by Windows' own rules where the
    // system wants an argument vector). Throws "Could not start program ..." or while DOSBox
    // still runs.
    virtual void start(const std::string& executable, const std::string& commandLine) = 0;
    // "NAME=value" entries DOSBox gets in its environment at its next starts, on top of this
    // program's own (such as where its window opens). NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void setStartEnvironment(std::vector<std::string> /*entries*/) {}
    virtual bool running() const = 0;
    // Polls DOSBox and the desktop keys: `dosBoxRunning` with its memory while it runs; when
    // it has ended, every held key is let go and `dosBoxFinished` is called, once; then the
    // desktop's key presses since the last poll, while DOSBox runs.
    virtual void poll(SessionListener& listener) = 0;

    // One input for the game (see KeyInjector::sendKeyEvent); the binding sent on the dummy's
    // behalf, if any. Nothing is sent while no DOSBox runs: the keys would go to whatever
    // window has the focus.
    virtual std::optional<InputBinding> sendKeyEvent(const InputBinding& mappedButton, bool up, bool useDummy,
                                                     bool recorded) = 0;
    // Builds the tables that turn controller bindings into injected keys (the same spare keys
    // the mapper file binds); once per DOSBox run.
    virtual void createJoyToKeyMappings(const WispConf& conf) = 0;
    // Lets go of the keys held for controllers: all of them, or one device's.
    virtual void controllersSwitchedOff() = 0;
    virtual void deviceRemoved(int32_t instanceId) = 0;
    // Why pad input cannot reach the game here, in words for the player; empty when it can.
    virtual std::vector<std::string> inputProblems() const = 0;
    // The end of what the running DOSBox has printed so far (a few KiB, any bytes); empty
    // when none runs or its output is not kept.
    virtual std::string outputTail() const { return {}; }
    // Ends the running DOSBox at once (the player asked to); its end is reported by poll as
    // any end is, yet not as a failure.
    virtual void endDosBox() {}

    // What the loop's wait must also wake for (the desktop key watch); null when nothing.
    virtual WakeSource* wakeSource() = 0;
    // Lets every held key go and stops watching the desktop's keys.
    virtual void close() = 0;
};

} // namespace wisp
