#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace wisp {

// An IPv4 address in dotted form, exactly four numbers 0 to 255 without leading zeros; host
// order. Anything else (a router's answer is outside input) is nothing.
std::optional<uint32_t> parseDottedIpv4(std::string_view text);

// Whether an address can be reached from the internet: not private, shared (the providers'
// NAT, 100.64.0.0/10), loopback, link-local, documentation, benchmarking, multicast or
// reserved.
bool isPublicIpv4(uint32_t address);

// Where the game's UDP port stands at the router, as the host's panel shows it.
struct RouterStatus {
    enum class Stage {
        ASKING,          // looking for the router, asking it
        MAPPED,          // forwarded to this machine by UPnP, lease renewed while the game runs
        ALREADY,         // already forwarded to this machine by someone else (left as it is)
        NO_ROUTER,       // no UPnP router answered
        NOT_CONNECTED,   // the router says it is not connected to the internet
        PRIVATE_OUTSIDE, // the router's own outside address is private: the provider's NAT
        TAKEN,           // the port is forwarded to another machine
        REFUSED,         // the router refused the forwarding
        REMOVED,         // the forwarding was removed again
    };
    Stage stage = Stage::ASKING;
    std::string externalAddress; // dotted, checked; empty when unknown
    std::string otherMachine;    // TAKEN: the machine it goes to, checked
    std::string detail;          // REFUSED: the router's error in words
};

RouterStatus statusOf(RouterStatus::Stage stage);

// The host's words for a status: one or two lines; empty while there is nothing to say.
std::string routerStatusText(const RouterStatus& status, uint16_t port);

// What was forwarded, kept on disk until it is removed, so that a start after a crash can
// remove it.
struct RememberedMapping {
    uint16_t port = 0;
    uint32_t client = 0; // this machine's address on the router's side
    bool operator==(const RememberedMapping&) const = default;
};
std::string rememberedMappingText(const RememberedMapping& mapping);
std::optional<RememberedMapping> parseRememberedMapping(std::string_view text);

// The forwarding of the hosted game's UDP port (the same port outside and inside, UDP only)
// by the router, through UPnP IGD. Works on a thread of its own: construction and status()
// never wait for the router. Destruction removes the forwarding and waits for that.
class RouterPortMapping {
public:
    static constexpr int leaseSeconds = 3600;
    static constexpr int discoverMillis = 2000;
    static constexpr std::string_view description = "Wisp - One Must Fall 2097 network game";

    // Asks for `port` to be forwarded, remembering it in `memoFile`, once `earlier` (an
    // earlier forwarding or removal, released) has finished.
    static std::unique_ptr<RouterPortMapping> forward(uint16_t port, std::filesystem::path memoFile,
                                                      std::unique_ptr<RouterPortMapping> earlier = nullptr);
    // Removes a forwarding that `memoFile` remembers from an earlier run (when it still goes
    // to this machine and is Wisp's), then the file. Nothing when there is no file.
    static std::unique_ptr<RouterPortMapping> removeLeftover(std::filesystem::path memoFile);

    ~RouterPortMapping();
    RouterPortMapping(const RouterPortMapping&) = delete;
    RouterPortMapping& operator=(const RouterPortMapping&) = delete;

    RouterStatus status() const;
    uint16_t port() const { return port_; }
    // Removes the forwarding on the thread, without waiting.
    void release();

private:
    RouterPortMapping(uint16_t port, std::filesystem::path memoFile, bool leftover);
    void run();
    void setStatus(RouterStatus status);
    bool waitForRelease(int seconds);

    uint16_t port_;
    std::filesystem::path memoFile_;
    bool leftover_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
    RouterStatus status_;
    std::unique_ptr<RouterPortMapping> earlier_;
    std::thread thread_;
};

} // namespace wisp
