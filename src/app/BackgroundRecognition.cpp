/*
 * Runs the DOSBox question on another thread and hands its answer to the loop. A call to start
 * leaves at most one wanted future in pending_ and parks a superseded one in dropped_; poll later
 * empties pending_ and applies the answer if the path still matches.
 */
#include "app/BackgroundRecognition.h"

#include "app/Backdrop.h"
#include "platform/Log.h"
#include "settings/WispConf.h"

#include <algorithm>
#include <chrono>

namespace wisp {

namespace {

// Validity comes first because waiting on an empty future is undefined; the zero wait makes this a
// check that never blocks.
bool ready(const std::future<DosBoxAnswer>& answer) {
    return answer.valid() && answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

} // namespace

BackgroundRecognition::~BackgroundRecognition() = default;

void BackgroundRecognition::start(const WispConf& conf, const ExtraSettings& extra, AskWhen when) {
    // Overwriting a running std::async future would block until it finished, so it is moved aside,
    // and below only finished ones are erased.
    if (pending_.valid()) {
        dropped_.push_back(std::move(pending_));
    }
    std::erase_if(dropped_, [](const std::future<DosBoxAnswer>& answer) { return ready(answer); });
    std::optional<DosBoxQuestion> question = dosBoxQuestion(conf, extra, when);
    if (!question) {
        return;
    }
    writeLog("Asking " + question->path + " which DOSBox it is");
    pending_ = std::async(std::launch::async, &askDosBox, std::move(*question));
}

bool BackgroundRecognition::busy() const {
    return pending_.valid() && !ready(pending_);
}

bool BackgroundRecognition::poll(WispConf& conf, ExtraSettings& extra, Backdrop& backdrop) {
    if (!ready(pending_)) {
        return false;
    }
    // get() leaves pending_ empty, so an answer is taken once.
    const DosBoxAnswer answer = pending_.get();
    if (conf.dosboxPath() != answer.question.path) {
        return true; // another program was chosen meanwhile: its own answer counts
    }
    if (std::optional<std::string> notice = takeDosBoxAnswer(conf, extra, answer)) {
        backdrop.addNotice(*notice);
    }
    return true;
}

} // namespace wisp
