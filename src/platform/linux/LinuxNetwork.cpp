#include "platform/Network.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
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

} // namespace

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
    int error = errno;
    if (fd >= 0) {
        ::close(fd);
    }
    outcome.systemError = error;
    outcome.systemMessage = std::strerror(error);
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
