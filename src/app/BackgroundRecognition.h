#pragma once

#include "dosbox/DosBoxRecognition.h"

#include <future>
#include <optional>
#include <vector>

namespace wisp {

class Backdrop;
class ExtraSettings;
class WispConf;

// Asks the DOSBox the settings name what it is (recogniseDosBox) off the loop's thread: a
// DOSBox may take seconds to answer (Staging for Windows about 3.5 s under Wine), while the
// window goes on. The answer is taken on the loop's thread, into the settings and onto the
// backdrop; an answer for a program no longer the one the settings name is dropped.
class BackgroundRecognition {
public:
    BackgroundRecognition() = default;
    // Waits for a question still running (it ends by the profiles' time limit at the latest).
    ~BackgroundRecognition();
    BackgroundRecognition(const BackgroundRecognition&) = delete;
    BackgroundRecognition& operator=(const BackgroundRecognition&) = delete;

    // Asks the DOSBox the settings name now (AskWhen::NOW: it was just chosen or found),
    // or only when it was never asked or has changed since (AskWhen::IF_CHANGED). An answer still
    // due for an earlier question is dropped when it comes.
    void start(const WispConf& conf, const ExtraSettings& extra, AskWhen when = AskWhen::NOW);
    // On the loop's thread: takes an answer that has come. Whether one was taken.
    bool poll(WispConf& conf, ExtraSettings& extra, Backdrop& backdrop);
    // Whether a question is still running.
    bool busy() const;

private:
    std::future<DosBoxAnswer> pending_;
    // Questions whose answers are no longer wanted, still running.
    std::vector<std::future<DosBoxAnswer>> dropped_;
};

} // namespace wisp
