#pragma once

#include "platform/Network.h"
#include "platform/ProcessMemory.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wisp {

// What the player is told when the UDP port of a hosted game cannot be taken here, and what
// to change.
std::string udpPortProblemMessage(uint16_t port, const UdpBinding::Outcome& outcome);

// The addresses an opponent can join this machine's game at, as ADDRESS:PORT. When the
// machine has no address but its loopback, the loopback one, which serves a second DOSBox on
// this machine only.
std::vector<std::string> joinAddresses(const std::vector<std::string>& ipv4Addresses, uint16_t port);

// `memory` for reading only: every write is refused (an error code, nothing written).
std::unique_ptr<ProcessMemory> readOnlyProcessMemory(ProcessMemory& memory);

} // namespace wisp
