#pragma once

#include "app/menu/NetworkPanel.h"
#include "app/menu/WispMenu.h"
#include "dosbox/NetworkAddress.h"
#include "net/IpxProbe.h"
#include "net/RouterPortMapping.h"

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wisp {

// What a network game needs beside DOSBox: the host's router asked to forward the game's
// port, and the way to the host checked before the joiner's DOSBox starts. Both run off the
// window's thread; the window polls them.
class NetworkChecks {
public:
    using Probe = std::function<IpxProbeResult(const std::string& host, uint16_t port)>;

    // `routerMemo` remembers a forwarding until it is removed; one left by a crash is removed
    // now.
    explicit NetworkChecks(std::filesystem::path routerMemo);
    ~NetworkChecks();

    // Hosting: asks the router to forward `port` (when `ask`), else forgets the last answer.
    void hostStarted(uint16_t port, bool ask);
    // DOSBox ended: the forwarding is removed, without waiting.
    void gameEnded();
    // What the host's panel shows of the router.
    NetworkPanelExtras hostExtras() const;

    // Joining: the probe used (the real one unless a test sets another).
    void setProbe(Probe probe) { probe_ = std::move(probe); }
    // Starts checking `endpoint`; DOSBox waits for the answer.
    void beginJoinCheck(const NetworkEndpoint& endpoint);
    // Whether a check runs or its failure is shown (the window then shows its lines and
    // passes menu input here).
    bool joinCheckShown() const { return step_ != Step::NONE; }
    // Called on each pass: the endpoint to start DOSBox for once the host answered.
    std::optional<NetworkEndpoint> pollJoinCheck();
    // Menu input while the check is shown: the endpoint to start DOSBox for when the player
    // chose to start anyway.
    std::optional<NetworkEndpoint> joinCheckInput(MenuInput input);
    // Whether DOSBox may start for `endpoint` now (checked, or started anyway); once.
    bool takeCleared(const NetworkEndpoint& endpoint);
    std::vector<NetworkPanelLine> joinCheckLines() const;
    // What the joiner's panel shows of the check.
    NetworkPanelExtras joinExtras() const;

private:
    enum class Step { NONE, CHECKING, FAILED };
    Probe probe_;
    std::filesystem::path routerMemo_;
    std::unique_ptr<RouterPortMapping> router_;
    bool routerAsked_ = false;

    Step step_ = Step::NONE;
    NetworkEndpoint endpoint_;
    std::future<IpxProbeResult> pending_;
    // Checks the player left before they ended: each ends within its few seconds.
    std::vector<std::future<IpxProbeResult>> abandoned_;
    std::optional<IpxProbeResult> result_;
    int choice_ = 0; // 0: try again, 1: start anyway
    std::optional<NetworkEndpoint> cleared_;
    std::optional<int> roundTrip_;
};

} // namespace wisp
