/*
 * Checks whether an IPX tunnel server answers, and words the failure for the player. The host name
 * is resolved, a socket opened, and the registration packet sent at fixed intervals until an
 * acknowledgement arrives or the last wait ends. The outcome and any system message travel in an
 * IpxProbeResult, which joinCheckProblem turns into text.
 */
#include "net/IpxProbe.h"

#include "platform/Network.h"

#include <chrono>

namespace wisp {

std::string dottedIpv4(uint32_t a) {
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." +
           std::to_string((a >> 8) & 0xFF) + "." + std::to_string(a & 0xFF);
}

IpxProbeResult probeIpxServer(const std::string& host, uint16_t port, IpxProbeTiming timing) {
    using Clock = std::chrono::steady_clock;
    IpxProbeResult result;
    std::string error;
    std::optional<uint32_t> address = resolveIpv4(host, error);
    if (!address) {
        result.outcome = IpxProbeResult::Outcome::UNRESOLVED;
        result.systemMessage = error;
        return result;
    }
    result.server = {*address, port};
    std::unique_ptr<UdpSocket> socket = UdpSocket::open(error);
    if (!socket) {
        result.outcome = IpxProbeResult::Outcome::FAILED;
        result.systemMessage = error;
        return result;
    }
    const auto packet = ipxRegistrationPacket();
    const auto start = Clock::now();
    Clock::time_point lastSent;
    bool sentAny = false;
    for (int attempt = 0; attempt < timing.attempts; ++attempt) {
        // Send times count from the common start, so delays do not add up. With 4 attempts 750 ms
        // apart, sends fall due at 0, 750, 1500 and 2250 ms and the last wait ends at 3000 ms.
        const auto sendAt = start + std::chrono::milliseconds(attempt * timing.intervalMillis);
        const auto waitUntil = sendAt + std::chrono::milliseconds(timing.intervalMillis);
        if (socket->sendTo(*address, port, packet)) {
            lastSent = Clock::now();
            sentAny = true;
        }
        // Keeps listening after a datagram that is not the acknowledgement, but only for what is
        // left of this interval.
        for (auto now = Clock::now(); now < waitUntil; now = Clock::now()) {
            // Rounded up, so that a remainder of 0.4 ms becomes a wait of 1 ms and not of 0, which
            // could spin.
            int left =
                static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(waitUntil - now).count());
            std::optional<UdpSocket::Datagram> reply = socket->receive(left);
            if (!reply) {
                continue;
            }
            if (auto seen = acceptIpxRegistrationAck(result.server, {reply->fromAddress, reply->fromPort},
                                                     reply->bytes)) {
                // Answers to earlier registrations that were slow count from the last one sent:
                // the figure is never larger than the true delay.
                result.outcome = IpxProbeResult::Outcome::ANSWERED;
                result.seenAs = *seen;
                result.roundTripMillis = static_cast<int>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastSent).count());
                return result;
            }
        }
    }
    // One successful send is enough to leave the outcome at its default, NO_ANSWER. FAILED here
    // means that every attempt to send was turned down.
    if (!sentAny) {
        result.outcome = IpxProbeResult::Outcome::FAILED;
        result.systemMessage = "this machine could not send to " + dottedIpv4(*address);
    }
    return result;
}

std::string joinCheckProblem(const IpxProbeResult& result, const std::string& host, uint16_t port) {
    const std::string where = host + ":" + std::to_string(port);
    switch (result.outcome) {
    case IpxProbeResult::Outcome::ANSWERED:
        // Empty text means there is no problem to show.
        return {};
    case IpxProbeResult::Outcome::UNRESOLVED:
        return "The address " + host + " cannot be found (" + result.systemMessage +
               "). Check how it is written, or ask the host for the numbers (like 203.0.113.7).";
    case IpxProbeResult::Outcome::FAILED:
        return "This machine cannot send to " + where + ": " + result.systemMessage + ".";
    case IpxProbeResult::Outcome::NO_ANSWER:
        break;
    }
    return "Nothing answered at " + where +
           ". The host must start the network game first. Over the internet the host's router must "
           "forward UDP port " +
           std::to_string(port) + " to the host's machine (or allow UPnP, which Wisp then uses).";
}

} // namespace wisp
