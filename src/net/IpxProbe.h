#pragma once

#include "net/IpxTunnelPackets.h"

#include <cstdint>
#include <string>

namespace wisp {

// What came of checking, before DOSBox starts, that a host's IPX tunnel server answers.
struct IpxProbeResult {
    enum class Outcome {
        ANSWERED,   // the server acknowledged a registration
        NO_ANSWER,  // nothing came back in time
        UNRESOLVED, // the name has no IPv4 address
        FAILED,     // this machine could not send (no socket, no route)
    };
    Outcome outcome = Outcome::NO_ANSWER;
    int roundTripMillis = 0;   // from the registration that was answered to its answer
    Ipv4Endpoint server;       // where it was sent
    Ipv4Endpoint seenAs;       // this machine as the server saw it
    std::string systemMessage; // the system's words for UNRESOLVED and FAILED
};

// How many registrations the check sends and how far apart: the last wait ends at
// attempts × intervalMillis.
struct IpxProbeTiming {
    int attempts = 4;
    int intervalMillis = 750;
};

// Sends DOSBox's registration to `host`:`port` until the server acknowledges it or the time
// is up. Blocks up to about attempts × intervalMillis plus the name's look-up: run it off the
// window's thread. Each acknowledged registration holds one of the server's client slots
// (DOSBox 0.74 has 16 and never frees one), so it stops at the first answer.
IpxProbeResult probeIpxServer(const std::string& host, uint16_t port, IpxProbeTiming timing = {});

// "a.b.c.d" of an address in host order.
std::string dottedIpv4(uint32_t address);

// What the joining player is told about a check that was not answered, in words: the
// address, that the host's game must run first, and that the host's router must forward
// the UDP port (or allow UPnP).
std::string joinCheckProblem(const IpxProbeResult& result, const std::string& host, uint16_t port);

} // namespace wisp
