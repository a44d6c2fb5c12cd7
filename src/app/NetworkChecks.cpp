/*
 * Looks after the router's port forwarding for a host and the probe of a host before joining, and
 * turns the state of both into panel text. A join starts with beginJoinCheck(); pollJoinCheck()
 * then has to be called repeatedly, as it only looks whether the probe has finished. An answer
 * hands the endpoint back, while a failure leaves the choice to joinCheckInput(). Both ways of
 * clearing an endpoint also note it in cleared_ for takeCleared().
 */
#include "app/NetworkChecks.h"

#include "platform/Log.h"

#include <chrono>

namespace wisp {

namespace {

// Lines of at most `width` characters, broken at spaces.
std::vector<std::string> wrapped(const std::string& text, size_t width) {
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        // The 1 is the joining space. At width 10, "the host is away" becomes "the host" and "is
        // away", because 8 + 1 + 2 is 11. A single word longer than the width is not cut but gets
        // a line of its own.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace

// The leftover is looked up through the member, as the parameter has been moved from by then;
// routerMemo_ must therefore stay declared before router_.
NetworkChecks::NetworkChecks(std::filesystem::path routerMemo)
    : probe_([](const std::string& host, uint16_t port) { return probeIpxServer(host, port); }),
      routerMemo_(std::move(routerMemo)), router_(RouterPortMapping::removeLeftover(routerMemo_)) {}

NetworkChecks::~NetworkChecks() = default; // the futures wait for their probes

void NetworkChecks::hostStarted(uint16_t port, bool ask) {
    routerAsked_ = ask;
    if (ask) {
        // The previous mapping is handed over to the new one, so router_ holds one mapping at a
        // time.
        router_ = RouterPortMapping::forward(port, routerMemo_, std::move(router_));
    }
}

void NetworkChecks::gameEnded() {
    if (router_) {
        router_->release();
    }
}

NetworkPanelExtras NetworkChecks::hostExtras() const {
    NetworkPanelExtras extras;
    // A game hosted without asking shows nothing about the router, even if router_ still holds a
    // mapping from before.
    if (!routerAsked_ || !router_) {
        return extras;
    }
    RouterStatus status = router_->status();
    using Stage = RouterStatus::Stage;
    if (status.stage == Stage::MAPPED || status.stage == Stage::ALREADY) {
        extras.externalAddress = status.externalAddress;
    }
    extras.routerLines = wrapped(routerStatusText(status, router_->port()), 76);
    extras.forwarded = status.stage == Stage::MAPPED || status.stage == Stage::ALREADY;
    extras.forwardingHopeless = status.stage == Stage::PRIVATE_OUTSIDE;
    extras.forwardingAdvised = status.stage == Stage::NO_ROUTER || status.stage == Stage::NOT_CONNECTED ||
                               status.stage == Stage::REFUSED;
    return extras;
}

void NetworkChecks::beginJoinCheck(const NetworkEndpoint& endpoint) {
    endpoint_ = endpoint;
    step_ = Step::CHECKING;
    result_.reset();
    roundTrip_.reset();
    choice_ = 0;
    // Overwriting the future of an unfinished std::async task waits for that task, which would
    // hold up the caller. Setting it aside lets the new probe start at once; pollJoinCheck()
    // discards it when it is done.
    if (pending_.valid()) {
        abandoned_.push_back(std::move(pending_));
    }
    pending_ = std::async(std::launch::async, probe_, endpoint.host, endpoint.port);
    writeLog("Checking the way to " + endpoint.host + ":" + std::to_string(endpoint.port));
}

std::optional<NetworkEndpoint> NetworkChecks::pollJoinCheck() {
    std::erase_if(abandoned_, [](const std::future<IpxProbeResult>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    // After a cancel the step is no longer CHECKING, so a late answer stays unread in pending_
    // until the next check sets it aside.
    if (step_ != Step::CHECKING || !pending_.valid() ||
        pending_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return std::nullopt;
    }
    result_ = pending_.get();
    if (result_->outcome == IpxProbeResult::Outcome::ANSWERED) {
        writeLog("The host answered in " + std::to_string(result_->roundTripMillis) + " ms");
        // Leaving CHECKING makes this the one call that returns the endpoint for this check.
        step_ = Step::NONE;
        roundTrip_ = result_->roundTripMillis;
        cleared_ = endpoint_;
        return endpoint_;
    }
    writeLog(joinCheckProblem(*result_, endpoint_.host, endpoint_.port));
    step_ = Step::FAILED;
    return std::nullopt;
}

std::optional<NetworkEndpoint> NetworkChecks::joinCheckInput(MenuInput input) {
    if (step_ == Step::CHECKING) {
        if (input == MenuInput::CANCEL) {
            // The probe ends by itself within its few seconds; its answer is dropped.
            step_ = Step::NONE;
        }
        return std::nullopt;
    }
    if (step_ != Step::FAILED) {
        return std::nullopt;
    }
    switch (input) {
    case MenuInput::UP:
    case MenuInput::DOWN:
        // With two choices, up and down both just switch: 0 becomes 1 and 1 becomes 0.
        choice_ = 1 - choice_;
        break;
    case MenuInput::CANCEL:
        step_ = Step::NONE;
        break;
    case MenuInput::SELECT:
        if (choice_ == 0) {
            beginJoinCheck(endpoint_);
            return std::nullopt;
        }
        step_ = Step::NONE;
        cleared_ = endpoint_;
        return endpoint_;
    default:
        break;
    }
    return std::nullopt;
}

// A clearance is good for one use and for the same endpoint; a different endpoint leaves it in
// place.
bool NetworkChecks::takeCleared(const NetworkEndpoint& endpoint) {
    if (cleared_ && *cleared_ == endpoint) {
        cleared_.reset();
        return true;
    }
    return false;
}

std::vector<NetworkPanelLine> NetworkChecks::joinCheckLines() const {
    using Look = NetworkPanelLine::Look;
    constexpr int left = 36;
    const std::string where = endpoint_.host + ":" + std::to_string(endpoint_.port);
    std::vector<NetworkPanelLine> lines;
    lines.push_back({"Joining a network game", Look::TITLE, left, 36});
    if (step_ == Step::CHECKING) {
        lines.push_back({"Checking the way to " + where + " ...", Look::TEXT, left, 70});
        lines.push_back({"DOSBox starts once the host answers.", Look::HINT, left, 96});
        return lines;
    }
    int y = 70;
    for (const std::string& line :
         wrapped(joinCheckProblem(result_.value_or(IpxProbeResult{}), endpoint_.host, endpoint_.port), 76)) {
        lines.push_back({line, Look::TEXT, left, y});
        y += 16;
    }
    // y follows the number of wrapped lines: two lines at 70 and 86 put the choices at 116 and 140
    // and the hint at 174.
    y += 14;
    lines.push_back({"Try Again", choice_ == 0 ? Look::ADDRESS : Look::TITLE, left + 24, y});
    lines.push_back({"Start Anyway", choice_ == 1 ? Look::ADDRESS : Look::TITLE, left + 24, y + 24});
    lines.push_back({"Escape goes back to the menu.", Look::HINT, left, y + 58});
    return lines;
}

NetworkPanelExtras NetworkChecks::joinExtras() const {
    NetworkPanelExtras extras;
    // Stays empty after "Start Anyway", since beginJoinCheck() resets it and only an answer sets
    // it.
    extras.roundTripMillis = roundTrip_;
    return extras;
}

} // namespace wisp
