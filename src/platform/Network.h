#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace wisp {

// Why a UDP port could not be taken.
enum class UdpBindProblem {
    NONE,
    IN_USE, // another socket holds the port
    DENIED, // this user may not use the port (below 1024 on Linux without privileges)
    OTHER,
};

// A UDP socket bound to a port on every IPv4 address of this machine, as DOSBox's IPX
// server binds it; closed when destroyed.
class UdpBinding {
public:
    struct Outcome {
        std::unique_ptr<UdpBinding> binding; // set when the port was taken
        UdpBindProblem problem = UdpBindProblem::NONE;
        int systemError = 0;       // errno or the Winsock error
        std::string systemMessage; // the system's words for it
    };

    static Outcome bind(uint16_t port);

    virtual ~UdpBinding() = default;

protected:
    UdpBinding() = default;
};

// This machine's IPv4 addresses in dotted form, of interfaces that are up, loopback left out.
// Empty when there are none or they cannot be listed.
std::vector<std::string> localIpv4Addresses();

// A UDP socket on a port the system picks, on every IPv4 address, for short exchanges with one
// other machine; closed when destroyed. Addresses are IPv4 in host order.
class UdpSocket {
public:
    struct Datagram {
        uint32_t fromAddress = 0;
        uint16_t fromPort = 0;
        std::vector<uint8_t> bytes;
    };

    // Nothing when no socket can be had; `error` then says why.
    static std::unique_ptr<UdpSocket> open(std::string& error);
    // The port the system gave it.
    virtual uint16_t localPort() const = 0;

    virtual ~UdpSocket() = default;
    // Whether the system took the datagram.
    virtual bool sendTo(uint32_t address, uint16_t port, std::span<const uint8_t> bytes) = 0;
    // The next datagram, waiting at most `timeoutMillis`; nothing when none came (datagrams of
    // more than 2048 bytes are cut there).
    virtual std::optional<Datagram> receive(int timeoutMillis) = 0;

protected:
    UdpSocket() = default;
};

// The first IPv4 address of `host` (dotted or a name the system resolves). Nothing when it has
// none; `error` then holds the system's words.
std::optional<uint32_t> resolveIpv4(const std::string& host, std::string& error);

} // namespace wisp
