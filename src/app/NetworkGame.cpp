/*
 * Helpers for a network game: wording for a UDP port that could not be bound, the list of
 * addresses to join at, and a wrapper that lets process memory be read but not written. They keep
 * no state between calls. The wrapper is handed out as a plain ProcessMemory, so its holder reads
 * through it as usual and gets an error code for a write.
 */
#include "app/NetworkGame.h"

#include "dosbox/NetworkAddress.h"
#include "platform/Dialogs.h"
#include "platform/Log.h"

#include <stdexcept>

namespace wisp {

namespace {

class ReadOnlyProcessMemory : public ProcessMemory {
public:
    // Holds a reference, not a copy: the wrapped memory must outlive this object.
    explicit ReadOnlyProcessMemory(ProcessMemory& inner) : inner_(inner) {}
    std::vector<MemoryRegion> regions() override { return inner_.regions(); }
    int read(uint64_t address, std::span<uint8_t> out) override { return inner_.read(address, out); }
    int write(uint64_t /*address*/, std::span<const uint8_t> /*in*/) override { return refused; }
    int readMany(std::span<const ReadPiece> pieces) override { return inner_.readMany(pieces); }
    std::string describeRegion(uint64_t address) override { return inner_.describeRegion(address); }

    // The code of a refused write: "permission denied" on both systems' scales (EACCES is 13,
    // ERROR_ACCESS_DENIED 5); any non-zero code means the write did not happen.
    static constexpr int refused = 13;

private:
    ProcessMemory& inner_;
};

} // namespace

// NONE gives an empty text. IN_USE and DENIED have their own wording, and the rest falls to the
// system's message and error number after the switch.
std::string udpPortProblemMessage(uint16_t port, const UdpBinding::Outcome& outcome) {
    const std::string udp = "UDP port " + std::to_string(port);
    const std::string change = "Choose another Network Port (1024 to 65535) in Settings, DOSBox Settings.";
    switch (outcome.problem) {
    case UdpBindProblem::NONE:
        return {};
    case UdpBindProblem::IN_USE:
        return udp + " is already in use on this machine, perhaps by another DOSBox. Close the program that "
                     "uses it, or choose another Network Port (1024 to 65535) in Settings, DOSBox Settings.";
    case UdpBindProblem::DENIED:
        // Port 80 gets the note about administrator rights, port 5000 just a full stop.
        return "This machine does not let Wisp use " + udp +
               (port < 1024 ? " (ports below 1024 need administrator rights). " : ". ") + change;
    case UdpBindProblem::OTHER:
        break;
    }
    return udp + " cannot be used: " + outcome.systemMessage + " (error " +
           std::to_string(outcome.systemError) + "). " + change;
}

std::vector<std::string> joinAddresses(const std::vector<std::string>& ipv4Addresses, uint16_t port) {
    std::vector<std::string> out;
    for (const std::string& address : ipv4Addresses) {
        out.push_back(address + ":" + std::to_string(port));
    }
    if (out.empty()) {
        out.push_back("127.0.0.1:" + std::to_string(port));
    }
    return out;
}

std::unique_ptr<ProcessMemory> readOnlyProcessMemory(ProcessMemory& memory) {
    return std::make_unique<ReadOnlyProcessMemory>(memory);
}

} // namespace wisp
