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
    static bool ready = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ready;
}

std::string winsockMessage(int error) {
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length > 0 && text != nullptr ? toUtf8(std::wstring_view(text, length))
                                                        : "Winsock error " + std::to_string(error);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    return message;
}

class Win32UdpBinding : public UdpBinding {
public:
    explicit Win32UdpBinding(SOCKET socket) : socket_(socket) {}
    ~Win32UdpBinding() override { closesocket(socket_); }

private:
    SOCKET socket_;
};

} // namespace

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

std::vector<std::string> localIpv4Addresses() {
    std::vector<std::string> out;
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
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
        for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr; unicast = unicast->Next) {
            const sockaddr* sa = unicast->Address.lpSockaddr;
            if (sa == nullptr || sa->sa_family != AF_INET) {
                continue;
            }
            const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
            uint32_t a = ntohl(in->sin_addr.s_addr);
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
