/*
 * Sends and receives UDP datagrams over IPv4, holds a UDP port, resolves host names and lists the
 * machine's own addresses. Numeric addresses and ports cross the interface in host byte order and
 * are swapped where a sockaddr_in is filled or read. A bound descriptor passes into an object
 * whose destructor closes it, so the port stays taken as long as that object lives. Failed system
 * calls come back as return values, with the reason as text where the caller can act on it.
 */
#include "platform/Network.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wisp {

namespace {

class LinuxUdpBinding : public UdpBinding {
public:
    explicit LinuxUdpBinding(int fd) : fd_(fd) {}
    ~LinuxUdpBinding() override { ::close(fd_); }

private:
    int fd_;
};

class LinuxUdpSocket : public UdpSocket {
public:
    explicit LinuxUdpSocket(int fd) : fd_(fd) {}
    ~LinuxUdpSocket() override { ::close(fd_); }

    uint16_t localPort() const override {
        sockaddr_in own{};
        socklen_t length = sizeof own;
        // The kernel chose the port during bind, so it has to be asked; 0 stands for a failed
        // query.
        return ::getsockname(fd_, reinterpret_cast<sockaddr*>(&own), &length) == 0 ? ntohs(own.sin_port) : 0;
    }

    bool sendTo(uint32_t address, uint16_t port, std::span<const uint8_t> bytes) override {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(address);
        // A datagram leaves whole or not at all, so a count other than the full length is a
        // failure.
        return ::sendto(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
                        sizeof to) == static_cast<ssize_t>(bytes.size());
    }

    std::optional<Datagram> receive(int timeoutMillis) override {
        pollfd p{fd_, POLLIN, 0};
        // A negative timeout waits without limit and 0 only looks. A poll error, an interrupting
        // signal included, counts as nothing received.
        if (::poll(&p, 1, timeoutMillis) <= 0) {
            return std::nullopt;
        }
        Datagram d;
        // The largest payload delivered here: recvfrom cuts a longer datagram to this size.
        d.bytes.resize(2048);
        sockaddr_in from{};
        socklen_t length = sizeof from;
        // Linux can report a socket readable and then drop the datagram for a bad checksum;
        // MSG_DONTWAIT keeps that from blocking past the timeout.
        ssize_t n = ::recvfrom(fd_, d.bytes.data(), d.bytes.size(), MSG_DONTWAIT,
                               reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0 || from.sin_family != AF_INET) {
            // An ICMP "port unreachable" shows as an error on the next receive: nothing came.
            return std::nullopt;
        }
        d.bytes.resize(static_cast<size_t>(n));
        d.fromAddress = ntohl(from.sin_addr.s_addr);
        d.fromPort = ntohs(from.sin_port);
        return d;
    }

private:
    int fd_;
};

} // namespace

std::unique_ptr<UdpSocket> UdpSocket::open(std::string& error) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    sockaddr_in any{};
    any.sin_family = AF_INET;
    // Port 0 and the zeroed address ask the kernel for a free port on all interfaces.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<LinuxUdpSocket>(fd);
}

std::optional<uint32_t> resolveIpv4(const std::string& host, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    int result = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (result != 0 || found == nullptr) {
        // EAI_SYSTEM means that the real cause is in errno; other codes have their own texts.
        error = result == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(result);
        return std::nullopt;
    }
    // The first address wins. The AF_INET hint is what makes this cast valid.
    uint32_t address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(found);
    return address;
}

UdpBinding::Outcome UdpBinding::bind(uint16_t port) {
    Outcome outcome;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            outcome.binding = std::make_unique<LinuxUdpBinding>(fd);
            return outcome;
        }
    }
    // Reached when either socket or bind failed. The copy is taken before close, which may
    // overwrite errno.
    int error = errno;
    if (fd >= 0) {
        ::close(fd);
    }
    outcome.systemError = error;
    outcome.systemMessage = std::strerror(error);
    // For example, a port below 1024 without the needed privilege typically gives EACCES, and so
    // DENIED.
    outcome.problem = error == EADDRINUSE                 ? UdpBindProblem::IN_USE
                      : error == EACCES || error == EPERM ? UdpBindProblem::DENIED
                                                          : UdpBindProblem::OTHER;
    return outcome;
}

std::vector<std::string> localIpv4Addresses() {
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return out;
    }
    for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        // An interface can come without an address, so the null test must stand before sa_family
        // is read.
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_UP) == 0 ||
            (a->ifa_flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) {
            out.emplace_back(text);
        }
    }
    ::freeifaddrs(list);
    return out;
}

} // namespace wisp
