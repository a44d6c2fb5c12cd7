#pragma once

#include "dosbox/DosBoxVersion.h"

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace wisp {

class Backdrop;
class ExtraSettings;
class WispConf;

// Asks the DOSBox the settings name what it is ("--version", run without a shell and without
// a window, for a bounded time and a bounded answer) and sets "Is DOSBox Staging?" to match,
// telling the player on the backdrop. The question runs off the loop's thread: a DOSBox may
// take seconds to answer (Staging for Windows about 3.5 s under Wine), while the window goes
// on. A program that does not answer like any DOSBox (it fails, or names none) is still kept,
// and the player is told so. Changes nothing and says nothing when the program cannot be asked
// (a launcher, a Windows program under another system, one still busy at the time limit),
// names a DOSBox that is neither emulator, is the one for which the player set the switch by
// hand, or is no longer the one the settings name when the answer comes.
class DosBoxRecognition {
public:
    // How long a DOSBox may take to answer: well beyond the slowest seen (Staging under Wine).
    static constexpr std::chrono::milliseconds kVersionTimeLimit{15000};

    DosBoxRecognition() = default;
    // Waits for a question still running (it ends by the time limit at the latest).
    ~DosBoxRecognition();
    DosBoxRecognition(const DosBoxRecognition&) = delete;
    DosBoxRecognition& operator=(const DosBoxRecognition&) = delete;

    // Asks the DOSBox the settings name now; called whenever the DOSBox path is set or
    // changed. An answer still due for an earlier one is dropped when it comes.
    void start(const WispConf& conf);
    // On the loop's thread: takes an answer that has come, setting the switch and telling the
    // player. Whether one was taken.
    bool poll(WispConf& conf, ExtraSettings& extra, Backdrop& backdrop);
    // Whether a question is still running.
    bool busy() const;

    // What a program answered.
    struct Answer {
        std::string path;
        DosBoxKind kind = DosBoxKind::Unknown;
        // Set when the program could not be run.
        std::optional<std::string> failure;
    };

private:
    static Answer ask(std::string path);

    std::future<Answer> pending_;
    // Questions whose answers are no longer wanted, still running.
    std::vector<std::future<Answer>> dropped_;
};

// Remembers that the player set "Is DOSBox Staging?" by hand for the DOSBox the settings
// name now.
void keepStagingChoice(const WispConf& conf, ExtraSettings& extra);

} // namespace wisp
