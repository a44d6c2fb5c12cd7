/*
 * Provides IPv4 UDP over Winsock: sockets that send and receive datagrams, exclusive holds on a
 * port, name lookup and a list of the machine's own addresses. Opening a socket, binding a port
 * and looking up a name first make sure that Winsock is started. Numeric addresses and ports are
 * in host byte order on the outside and are converted right at the system calls. A socket handle
 * belongs to the object it is handed to, which closes it on destruction; until then the function
 * that made it must close it on failure.
 */
#include "platform/Network.h"

// Winsock's headers come before windows.h (which iphlpapi.h brings in).
#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>

#include "platform/win32/WinText.h"

namespace wisp {

namespace {

// Winsock is started once for the program's life.
bool winsockReady() {
    // The initialiser of a local static runs once, even with several threads calling. A failed
    // start is remembered too and not tried again.
    static bool ready = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ready;
}

// Gives the system's text for an error code, or the bare number when there is none, without the
// line break that such texts end with.
std::string winsockMessage(int error) {
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length > 0 && text != nullptr ? toUtf8(std::wstring_view(text, length))
                                                        : "Winsock error " + std::to_string(error);
    // FormatMessageW allocated the text; after a failed call the pointer is still null, which
    // LocalFree accepts.
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    return message;
}

// Holds a port simply by keeping the bound socket open; destroying the object gives the port up.
class Win32UdpBinding : public UdpBinding {
public:
    explicit Win32UdpBinding(SOCKET socket) : socket_(socket) {}
    ~Win32UdpBinding() override { closesocket(socket_); }

private:
    SOCKET socket_;
};

class Win32UdpSocket : public UdpSocket {
public:
    explicit Win32UdpSocket(SOCKET socket) : socket_(socket) {}
    ~Win32UdpSocket() override { closesocket(socket_); }

    // Asks the system, since open() leaves the choice of port to it. 0 means that the question
    // failed.
    uint16_t localPort() const override {
        sockaddr_in own{};
        int length = sizeof own;
        return ::getsockname(socket_, reinterpret_cast<sockaddr*>(&own), &length) == 0 ? ntohs(own.sin_port)
                                                                                       : 0;
    }

    // The address is a number in host order: 0x7F000001 is 127.0.0.1. True means that Windows took
    // the whole datagram, not that it arrived.
    bool sendTo(uint32_t address, uint16_t port, std::span<const uint8_t> bytes) override {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(address);
        return ::sendto(socket_, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                        0, reinterpret_cast<const sockaddr*>(&to),
                        sizeof to) == static_cast<int>(bytes.size());
    }

    // Waits at most timeoutMillis; 0 only looks, and a negative value waits without limit.
    // Timeouts and errors both give nothing.
    std::optional<Datagram> receive(int timeoutMillis) override {
        WSAPOLLFD p{};
        p.fd = socket_;
        p.events = POLLRDNORM;
        if (WSAPoll(&p, 1, timeoutMillis) <= 0) {
            return std::nullopt;
        }
        Datagram d;
        // A datagram longer than this makes Winsock's recvfrom fail, so it is dropped rather than
        // handed on cut short.
        d.bytes.resize(2048);
        sockaddr_in from{};
        int length = sizeof from;
        int n = ::recvfrom(socket_, reinterpret_cast<char*>(d.bytes.data()), static_cast<int>(d.bytes.size()),
                           0, reinterpret_cast<sockaddr*>(&from), &length);
        // A length of 0 is no error: an empty datagram is handed on with empty bytes.
        if (n < 0 || from.sin_family != AF_INET) {
            return std::nullopt;
        }
        d.bytes.resize(static_cast<size_t>(n));
        d.fromAddress = ntohl(from.sin_addr.s_addr);
        d.fromPort = ntohs(from.sin_port);
        return d;
    }

private:
    SOCKET socket_;
};

} // namespace

std::unique_ptr<UdpSocket> UdpSocket::open(std::string& error) {
    if (!winsockReady()) {
        error = "Windows' network functions (Winsock) could not be started";
        return nullptr;
    }
    SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) {
        error = winsockMessage(WSAGetLastError());
        return nullptr;
    }
    // Windows reports an ICMP "port unreachable" as a reset on the next receive; off, the
    // socket simply waits on.
    constexpr DWORD sioUdpConnreset = 0x9800000C; // SIO_UDP_CONNRESET
    BOOL off = FALSE;
    DWORD returned = 0;
    WSAIoctl(s, sioUdpConnreset, &off, sizeof off, nullptr, 0, &returned, nullptr, nullptr);
    // Port 0 and address 0 let Windows pick a free port on all interfaces. Binding at once gives
    // localPort() an answer before anything is sent.
    sockaddr_in any{};
    any.sin_family = AF_INET;
    if (::bind(s, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        error = winsockMessage(WSAGetLastError());
        closesocket(s);
        return nullptr;
    }
    return std::make_unique<Win32UdpSocket>(s);
}

// Gives the first IPv4 address found for a name or a dotted address, in host order. The call
// blocks while the lookup runs, and error is written only on failure.
std::optional<uint32_t> resolveIpv4(const std::string& host, std::string& error) {
    if (!winsockReady()) {
        error = "Windows' network functions (Winsock) could not be started";
        return std::nullopt;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    int result = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (result != 0 || found == nullptr) {
        // getaddrinfo returns its error code directly, so WSAGetLastError() is not asked here.
        error = winsockMessage(result != 0 ? result : WSAHOST_NOT_FOUND);
        return std::nullopt;
    }
    uint32_t address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return address;
}

// The outcome holds either the binding or a problem with the system's code and text; when Winsock
// did not start there is no code to store.
UdpBinding::Outcome UdpBinding::bind(uint16_t port) {
    Outcome outcome;
    if (!winsockReady()) {
        outcome.problem = UdpBindProblem::OTHER;
        outcome.systemMessage = "Windows' network functions (Winsock) could not be started";
        return outcome;
    }
    SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s != INVALID_SOCKET) {
        // Without this Windows lets a second socket share a port that another holds.
        BOOL exclusive = TRUE;
        setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
                   sizeof exclusive);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        if (::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            outcome.binding = std::make_unique<Win32UdpBinding>(s);
            return outcome;
        }
    }
    // Serves a failed socket() as well as a failed bind(), and is read before closesocket(), which
    // could replace the thread's last error.
    int error = WSAGetLastError();
    if (s != INVALID_SOCKET) {
        closesocket(s);
    }
    outcome.systemError = error;
    outcome.systemMessage = winsockMessage(error);
    outcome.problem = error == WSAEADDRINUSE ? UdpBindProblem::IN_USE
                      : error == WSAEACCES   ? UdpBindProblem::DENIED
                                             : UdpBindProblem::OTHER;
    return outcome;
}

// Lists the IPv4 addresses of the adapters that are up, as dotted text and without loopback; empty
// when the system gives no list.
std::vector<std::string> localIpv4Addresses() {
    std::vector<std::string> out;
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // When the buffer is too small, the call writes the size it needs into size and the next round
    // uses that. The need can grow again between two calls, so there is more than one retry, but
    // an end after three attempts.
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(
            AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER, nullptr,
            reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR) {
        return out;
    }
    for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
         adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp || adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK) {
            continue;
        }
        // One adapter can carry several addresses.
        for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr; unicast = unicast->Next) {
            const sockaddr* sa = unicast->Address.lpSockaddr;
            if (sa == nullptr || sa->sa_family != AF_INET) {
                continue;
            }
            const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
            uint32_t a = ntohl(in->sin_addr.s_addr);
            // Drops 127.x.x.x on adapters that are not of the loopback type as well.
            if ((a >> 24) == 127) {
                continue;
            }
            out.push_back(std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." +
                          std::to_string((a >> 8) & 0xFF) + "." + std::to_string(a & 0xFF));
        }
    }
    return out;
}

} // namespace wisp
