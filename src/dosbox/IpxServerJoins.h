#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wisp {

// Who has connected to the IPX server of the hosting DOSBox, read from what DOSBox prints:
// "IPXSERVER: Connect from A.B.C.D", one line per registration. The host's own DOSBox
// registers first (from this machine); every later registration is the other side: the
// joining DOSBox, or the joining program's check of the way to the host.
class IpxServerJoins {
public:
    // `tail`: the end of DOSBox's output so far. The output only grows, so earlier lines may
    // have left the tail and the ones still in it have been read before; only whole lines
    // count. Returns the addresses that joined for the first time with this read.
    std::vector<std::string> read(std::string_view tail);

    // The addresses the other side connected from, in the order they came, each once.
    const std::vector<std::string>& joined() const { return joined_; }

    // The address in one line of DOSBox's output when it reports a registration; empty
    // otherwise (a reconnection, another line, a malformed address).
    static std::string connectAddress(std::string_view line);

private:
    // Every registration read so far, in order, the host's own first.
    std::vector<std::string> connects_;
    std::vector<std::string> joined_;
};

} // namespace wisp
