#pragma once

#include <cstdint>
#include <memory>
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

} // namespace wisp
