/*
 * Asks the router over UPnP to forward a UDP port to this machine, keeps the forwarding alive and
 * removes it at the end. Each RouterPortMapping runs its work on its own thread, while other
 * threads read status() and call release(); the mutex guards the status and the released flag they
 * share. A memo file records the forwarding while it may exist, so that removeLeftover can clear
 * it after a run that ended early. A forwarding is deleted only if its client address and
 * description still match.
 */
#include "net/RouterPortMapping.h"

#include "net/IpxProbe.h"
#include "platform/Log.h"

#include <array>
#include <charconv>
#include <fstream>
#include <sstream>

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>

namespace wisp {

std::optional<uint32_t> parseDottedIpv4(std::string_view text) {
    uint32_t address = 0;
    size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != '.') {
                return std::nullopt;
            }
            ++at;
        }
        size_t start = at;
        // Takes up to four digits, one more than allowed, so that an overlong part shows up as
        // length 4 and is refused below.
        while (at < text.size() && at - start < 4 && text[at] >= '0' && text[at] <= '9') {
            ++at;
        }
        size_t length = at - start;
        if (length == 0 || length > 3 || (length > 1 && text[start] == '0')) {
            return std::nullopt;
        }
        unsigned value = 0;
        std::from_chars(text.data() + start, text.data() + at, value);
        if (value > 255) {
            return std::nullopt;
        }
        address = address << 8 | value;
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    return address;
}

bool isPublicIpv4(uint32_t a) {
    struct Range {
        uint32_t base;
        int bits;
    };
    // Each base must have zeros below its prefix, or the comparison could never match. The prefix
    // length must be at least 1, because shifting a 32-bit value by 32 is undefined.
    static constexpr Range notPublic[] = {
        {0x00000000, 8},  {0x0A000000, 8},  {0x64400000, 10}, {0x7F000000, 8},  {0xA9FE0000, 16},
        {0xAC100000, 12}, {0xC0000000, 24}, {0xC0000200, 24}, {0xC0A80000, 16}, {0xC6120000, 15},
        {0xC6336400, 24}, {0xCB007100, 24}, {0xE0000000, 3},
    };
    for (const Range& r : notPublic) {
        uint32_t mask = ~uint32_t{0} << (32 - r.bits);
        if ((a & mask) == r.base) {
            return false;
        }
    }
    return true;
}

RouterStatus statusOf(RouterStatus::Stage stage) {
    RouterStatus status;
    status.stage = stage;
    return status;
}

std::string routerStatusText(const RouterStatus& s, uint16_t port) {
    const std::string udp = "UDP port " + std::to_string(port);
    const std::string manual = "Forward " + udp + " to this machine in your router's settings.";
    using Stage = RouterStatus::Stage;
    // With no default case, the compiler can warn when a new stage has no text here.
    switch (s.stage) {
    case Stage::ASKING:
        return "Asking your router (UPnP) to forward " + udp + "...";
    case Stage::MAPPED:
        return "Your router forwards " + udp + " to this machine (UPnP, renewed while the game runs).";
    case Stage::ALREADY:
        return "Your router already forwards " + udp + " to this machine.";
    case Stage::NO_ROUTER:
        return "No router answered to UPnP. " + manual;
    case Stage::NOT_CONNECTED:
        return "Your router says it is not connected to the internet. " + manual;
    case Stage::PRIVATE_OUTSIDE:
        if (s.externalAddress.empty() || s.externalAddress == "0.0.0.0") {
            return "Your router has no public address of its own (your provider shares one, NAT): no "
                   "forwarding can help. Let the other player host.";
        }
        return "Your router's outside address " + s.externalAddress +
               " is private: your provider shares it (NAT), no forwarding can help. Let the other player "
               "host.";
    case Stage::TAKEN:
        return "Your router forwards " + udp + " to another machine (" + s.otherMachine +
               "). Choose another Network Port, or change it in the router.";
    case Stage::REFUSED:
        return "Your router refused to forward " + udp + " (" + s.detail + "). " + manual;
    case Stage::REMOVED:
        return "The router's forwarding of " + udp + " was removed.";
    }
    return {};
}

// parseRememberedMapping reads this back and checks the header and both words, so the two must
// change together.
std::string rememberedMappingText(const RememberedMapping& m) {
    return "wisp router forwarding\nport " + std::to_string(m.port) + "\nclient " + dottedIpv4(m.client) +
           "\n";
}

std::optional<RememberedMapping> parseRememberedMapping(std::string_view text) {
    // The memo is an ordinary file that could hold anything, so no more than its first 256
    // characters are looked at.
    std::istringstream in{std::string(text.substr(0, 256))};
    std::string header, portWord, clientWord, clientText;
    unsigned port = 0;
    // The port is read into a wider type so that 70000 is refused here instead of wrapping to 4464
    // in 16 bits.
    if (!std::getline(in, header) || header != "wisp router forwarding" || !(in >> portWord >> port) ||
        portWord != "port" || port == 0 || port > 65535 || !(in >> clientWord >> clientText) ||
        clientWord != "client") {
        return std::nullopt;
    }
    std::optional<uint32_t> client = parseDottedIpv4(clientText);
    if (!client) {
        return std::nullopt;
    }
    return RememberedMapping{static_cast<uint16_t>(port), *client};
}

std::unique_ptr<RouterPortMapping> RouterPortMapping::forward(uint16_t port, std::filesystem::path memoFile,
                                                              std::unique_ptr<RouterPortMapping> earlier) {
    auto mapping =
        std::unique_ptr<RouterPortMapping>(new RouterPortMapping(port, std::move(memoFile), false));
    // Only tells the earlier mapping to stop, without waiting for it. The wait happens on the new
    // thread, which keeps slow router calls away from the caller.
    if (earlier) {
        earlier->release();
    }
    // Handed over before the thread starts, because the first thing run() does is to destroy it.
    mapping->earlier_ = std::move(earlier);
    // The raw pointer stays valid for the thread's whole life, since the destructor joins the
    // thread before the members go.
    mapping->thread_ = std::thread([m = mapping.get()] { m->run(); });
    return mapping;
}

std::unique_ptr<RouterPortMapping> RouterPortMapping::removeLeftover(std::filesystem::path memoFile) {
    std::error_code ec;
    // Without a memo no thread is started and the caller gets null. A failed check counts as no
    // memo.
    if (!std::filesystem::exists(memoFile, ec)) {
        return nullptr;
    }
    auto mapping = std::unique_ptr<RouterPortMapping>(new RouterPortMapping(0, std::move(memoFile), true));
    mapping->thread_ = std::thread([m = mapping.get()] { m->run(); });
    return mapping;
}

RouterPortMapping::RouterPortMapping(uint16_t port, std::filesystem::path memoFile, bool leftover)
    : port_(port), memoFile_(std::move(memoFile)), leftover_(leftover) {}

RouterPortMapping::~RouterPortMapping() {
    // Release must come before the join, or a thread in its renewal wait would go on renewing and
    // the join would not return. The join can still take as long as the router calls under way.
    release();
    if (thread_.joinable()) {
        thread_.join();
    }
}

RouterStatus RouterPortMapping::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void RouterPortMapping::release() {
    {
        // The flag is set under the mutex, so a waiter cannot test it, miss the notification and
        // then sleep through its full time. Calling this again is harmless.
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    wake_.notify_all();
}

void RouterPortMapping::setStatus(RouterStatus status) {
    // Logged before the lock is taken, so that readers of status() do not wait for the log.
    writeLog(routerStatusText(status, port_));
    std::lock_guard lock(mutex_);
    status_ = std::move(status);
}

bool RouterPortMapping::waitForRelease(int seconds) {
    std::unique_lock lock(mutex_);
    // True as soon as the mapping is released, also when that happened before the call; false when
    // the time ran out. The predicate keeps a spurious wake-up from ending the wait.
    return wake_.wait_for(lock, std::chrono::seconds(seconds), [&] { return released_; });
}

namespace {

// The router found on the network, its description freed when done.
struct Router {
    UPNPUrls urls{};
    IGDdatas data{};
    bool found = false;
    int igd = 0;
    std::optional<uint32_t> local; // this machine's address towards it, checked

    Router() {
        int error = 0;
        UPNPDev* devices = upnpDiscover(RouterPortMapping::discoverMillis, nullptr, nullptr, 0, 0, 2, &error);
        if (devices == nullptr) {
            return;
        }
        std::array<char, 64> lan{};
        igd = UPNP_GetValidIGD(devices, &urls, &data, lan.data(), static_cast<int>(lan.size()));
        // The list is needed only for choosing the device; urls and data are filled separately and
        // outlive it.
        freeUPNPDevlist(devices);
        // The library answers 1 for a connected gateway and 2 for one that reports no connection.
        // Both count as found, and run() tells them apart through igd.
        found = igd == 1 || igd == 2;
        if (igd != 0) {
            lan.back() = '\0';
            local = parseDottedIpv4(lan.data());
        }
    }
    ~Router() {
        // Tests igd and not found: a device that is no gateway also gives a nonzero result and has
        // its URLs filled in, so they must be freed too.
        if (igd != 0) {
            FreeUPNPUrls(&urls);
        }
    }
    // A copy would free the same URLs twice.
    Router(const Router&) = delete;
    Router& operator=(const Router&) = delete;

    const char* control() const { return urls.controlURL; }
    const char* service() const { return data.first.servicetype; }

    struct Entry {
        std::optional<uint32_t> client; // checked; nothing when the router's text is not an address
        std::string description;
    };
    // The forwarding of `port` (UDP, from any remote host), if there is one.
    std::optional<Entry> entry(uint16_t port) const {
        std::array<char, 40> client{}, inPort{}, lease{}, enabled{};
        std::array<char, 80> desc{};
        const std::string ext = std::to_string(port);
        if (UPNP_GetSpecificPortMappingEntry(control(), service(), ext.c_str(), "UDP", nullptr, client.data(),
                                             inPort.data(), desc.data(), enabled.data(),
                                             lease.data()) != UPNPCOMMAND_SUCCESS) {
            // Covers a failed request as well as a port with no forwarding; callers cannot tell
            // the two apart.
            return std::nullopt;
        }
        client.back() = '\0';
        desc.back() = '\0';
        return Entry{parseDottedIpv4(client.data()), desc.data()};
    }
};

std::string upnpErrorText(int code) {
    const char* text = strupnperror(code);
    std::string out;
    // The router's words are shown: printable ASCII only, and not too many.
    for (const char* p = text; p != nullptr && *p != '\0' && out.size() < 60; ++p) {
        // Bytes from 0x80 up become '?' whether char is signed or not: as negative values they
        // fail the first test, as positive ones the second.
        out += (*p >= 0x20 && *p < 0x7F) ? *p : '?';
    }
    // The code is always appended, so a null or empty text still gives something like "error 501".
    return (out.empty() ? "error" : out) + " " + std::to_string(code);
}

} // namespace

void RouterPortMapping::run() {
    // Waits until the earlier mapping's thread has finished its own clean-up. If both use the same
    // memo file, a later clean-up would delete the memo written below.
    earlier_.reset();
    if (leftover_) {
        std::string text;
        {
            // The inner block closes the file before it is removed, which Windows would otherwise
            // refuse. An unreadable file gives empty text, which does not parse.
            std::ifstream in(memoFile_);
            std::ostringstream all;
            all << in.rdbuf();
            text = all.str();
        }
        std::optional<RememberedMapping> memo = parseRememberedMapping(text);
        if (memo) {
            Router router;
            if (router.found) {
                auto entry = router.entry(memo->port);
                // Only Wisp's own forwarding to this machine goes.
                if (entry && entry->client == memo->client && entry->description == description) {
                    const std::string ext = std::to_string(memo->port);
                    int r = UPNP_DeletePortMapping(router.control(), router.service(), ext.c_str(), "UDP",
                                                   nullptr);
                    writeLog("Removed the router's forwarding of UDP port " + ext +
                             " left from an earlier run" +
                             (r == UPNPCOMMAND_SUCCESS ? "" : ": " + upnpErrorText(r)));
                }
            }
        }
        // The memo goes whatever happened above, even if it did not parse or no router was found,
        // so a leftover is tried once.
        std::error_code ec;
        std::filesystem::remove(memoFile_, ec);
        return;
    }

    const std::string ext = std::to_string(port_);
    Router router;
    using Stage = RouterStatus::Stage;
    // The local address is needed as well, since it is the target of the forwarding and the mark
    // by which an existing one is recognised.
    if (!router.found || !router.local) {
        setStatus(statusOf(Stage::NO_ROUTER));
        return;
    }
    RouterStatus status;
    std::array<char, 40> outside{};
    std::optional<uint32_t> address;
    if (UPNP_GetExternalIPAddress(router.control(), router.service(), outside.data()) ==
        UPNPCOMMAND_SUCCESS) {
        outside.back() = '\0';
        address = parseDottedIpv4(outside.data());
    }
    if (!address || !isPublicIpv4(*address)) {
        // No public address of its own (miniupnpd, for one, names none then): forwarding
        // there cannot reach this machine from the internet.
        status.stage = Stage::PRIVATE_OUTSIDE;
        status.externalAddress = address && *address != 0 ? dottedIpv4(*address) : "";
        setStatus(status);
        return;
    }
    status.externalAddress = dottedIpv4(*address);
    // Reached only when the router named a public address; without one, the stage above has
    // already been reported.
    if (router.igd != 1) {
        status.stage = Stage::NOT_CONNECTED;
        setStatus(status);
        return;
    }
    if (auto entry = router.entry(port_)) {
        // A client text that was not an address leaves the optional empty, which never equals the
        // local address and so counts as taken.
        if (entry->client == router.local) {
            // Forwarded here already (by hand, or by another program): left as it is.
            status.stage = entry->description == description ? Stage::MAPPED : Stage::ALREADY;
        } else {
            status.stage = Stage::TAKEN;
            status.otherMachine = entry->client ? dottedIpv4(*entry->client) : "an unknown address";
            setStatus(status);
            return;
        }
        // Wisp's own forwarding, perhaps left from an earlier run, does not return here. It goes
        // on to add(), which requests it afresh, and is then renewed and removed like a new one.
        if (status.stage == Stage::ALREADY) {
            setStatus(status);
            return;
        }
    }
    const std::string client = dottedIpv4(*router.local);
    const std::string desc(description);
    const std::string lease = std::to_string(leaseSeconds);
    // Used for the first request and for each renewal. The outside and inside ports are the same,
    // and the null remote host admits any sender.
    auto add = [&] {
        int r = UPNP_AddPortMapping(router.control(), router.service(), ext.c_str(), ext.c_str(),
                                    client.c_str(), desc.c_str(), "UDP", nullptr, lease.c_str());
        if (r == 725) { // OnlyPermanentLeasesSupported: removed by Wisp all the same
            // A lease of "0" asks for a forwarding without an end.
            r = UPNP_AddPortMapping(router.control(), router.service(), ext.c_str(), ext.c_str(),
                                    client.c_str(), desc.c_str(), "UDP", nullptr, "0");
        }
        return r;
    };
    // Remembered before asking, so that a crash in between still leads to its removal.
    {
        // The block closes the file, and so flushes it, before the router is asked.
        std::ofstream memo(memoFile_, std::ios::trunc);
        memo << rememberedMappingText({port_, *router.local});
    }
    int result = add();
    if (result != UPNPCOMMAND_SUCCESS) {
        // Nothing was added, so there is nothing for a later run to remove.
        std::error_code ec;
        std::filesystem::remove(memoFile_, ec);
        // 718 is UPnP's ConflictInMappingEntry: the port is in use although the query above did
        // not show it. The error names no machine, hence the general wording.
        status.stage = result == 718 ? Stage::TAKEN : Stage::REFUSED;
        status.otherMachine = "another machine";
        status.detail = upnpErrorText(result);
        setStatus(status);
        return;
    }
    status.stage = Stage::MAPPED;
    writeLog("The router forwards UDP port " + ext + " to " + client + " (outside address " +
             status.externalAddress + ")");
    setStatus(status);
    // Renewed at half the lease until released.
    while (!waitForRelease(leaseSeconds / 2)) {
        // A failed renewal is only logged. The status stays MAPPED and the next try comes after
        // another half lease.
        if (int r = add(); r != UPNPCOMMAND_SUCCESS) {
            writeLog("Renewing the router's forwarding failed: " + upnpErrorText(r));
        }
    }
    // Asked again because the entry may have changed hands while the game ran; one that now
    // belongs to another machine or program is left alone.
    auto entry = router.entry(port_);
    if (entry && entry->client == router.local && entry->description == description) {
        UPNP_DeletePortMapping(router.control(), router.service(), ext.c_str(), "UDP", nullptr);
    }
    std::error_code ec;
    std::filesystem::remove(memoFile_, ec);
    status.stage = Stage::REMOVED;
    setStatus(status);
}

} // namespace wisp
