#include "app/NetworkGame.h"

#include "app/WispProject.h"
#include "app/menu/MainMenu.h"
#include "dosbox/NetworkAddress.h"
#include "platform/Dialogs.h"
#include "platform/Log.h"

#include <stdexcept>

namespace wisp {

namespace {

constexpr const char* hostTitle = "Cannot host the network game";
constexpr const char* joinTitle = "Cannot join the network game";

class ReadOnlyProcessMemory : public ProcessMemory {
public:
    explicit ReadOnlyProcessMemory(ProcessMemory& inner) : inner_(inner) {}
    std::vector<MemoryRegion> regions() override { return inner_.regions(); }
    int read(uint64_t address, std::span<uint8_t> out) override { return inner_.read(address, out); }
    int write(uint64_t /*address*/, std::span<const uint8_t> /*in*/) override { return refused; }
    int readMany(std::span<const ReadPiece> pieces) override { return inner_.readMany(pieces); }

    // The code of a refused write: "permission denied" on both systems' scales (EACCES is 13,
    // ERROR_ACCESS_DENIED 5); any non-zero code means the write did not happen.
    static constexpr int refused = 13;

private:
    ProcessMemory& inner_;
};

} // namespace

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

bool WispProject::startNetworkHost(std::optional<uint16_t> port) {
    const uint16_t chosen = port.value_or(static_cast<uint16_t>(extraSettings_.get(networkPortSetting)));
    {
        // Taken and let go at once: DOSBox binds the same port moments later.
        UdpBinding::Outcome outcome = UdpBinding::bind(chosen);
        if (!outcome.binding) {
            writeLog("UDP port " + std::to_string(chosen) + " cannot be bound: " + outcome.systemMessage);
            showErrorPopup(hostTitle, udpPortProblemMessage(chosen, outcome));
            return false;
        }
    }
    hostAddresses_ = localIpv4Addresses();
    if (!startNetwork(IpxTunnel{true, {}, chosen})) {
        return false;
    }
    networkChecks_->hostStarted(chosen, extraSettings_.get(routerUpnpSetting) != 0);
    return true;
}

bool WispProject::startNetworkJoin(std::optional<std::string> address) {
    if (!address) {
        try {
            address =
                window().showTextInput("Join Network Game", "Address of the host, as ADDRESS or ADDRESS:PORT",
                                       extraSettings_.get(lastJoinAddressSetting));
        } catch (const DialogUnavailable& e) {
            dialogUnavailable(e);
            return false;
        }
        if (address->empty()) {
            return false; // cancelled
        }
    }
    NetworkEndpoint endpoint;
    try {
        endpoint = parseJoinAddress(*address, static_cast<uint16_t>(extraSettings_.get(networkPortSetting)));
    } catch (const std::invalid_argument& e) {
        showErrorPopup(joinTitle, e.what());
        return false;
    }
    hostAddresses_.clear();
    if (networkChecks_->takeCleared(endpoint)) {
        return startNetwork(IpxTunnel{false, endpoint.host, endpoint.port});
    }
    const bool portGiven = address->find(':') != std::string::npos;
    extraSettings_.set(lastJoinAddressSetting,
                       portGiven ? endpoint.host + ":" + std::to_string(endpoint.port) : endpoint.host);
    // DOSBox waits only five seconds for the host, then runs without a network and nobody is
    // told why: the way is checked first, off the window's thread.
    networkChecks_->beginJoinCheck(endpoint);
    return false;
}

void WispProject::pollNetworkChecks() {
    if (auto endpoint = networkChecks_->pollJoinCheck()) {
        startCheckedJoin(*endpoint);
    }
}

void WispProject::joinCheckInput(const ButtonMap& input) {
    if (auto command = toMenuInput(input)) {
        if (auto endpoint = networkChecks_->joinCheckInput(*command)) {
            startCheckedJoin(*endpoint);
        }
    }
}

void WispProject::startCheckedJoin(const NetworkEndpoint& endpoint) {
    const std::string address = endpoint.host + ":" + std::to_string(endpoint.port);
    try {
        mainMenu_->startOnPlayTab([&] { mainMenu_->gameMenu().joinNetworkGame(address); });
    } catch (const std::exception& e) {
        showErrorPopup(joinTitle, e.what());
    }
}

NetworkPanelExtras WispProject::networkPanelExtras() const {
    if (!networkGame_) {
        return {};
    }
    return networkGame_->serve ? networkChecks_->hostExtras() : networkChecks_->joinExtras();
}

bool WispProject::startNetwork(const IpxTunnel& tunnel) {
    writeOmfConfig(true);
    networkGame_ = tunnel;
    try {
        launch(false, std::nullopt, wispConf_.userConf(), wispConf_.saveReplays(), "advanced", tunnel);
    } catch (...) {
        networkGame_.reset();
        throw;
    }
    writeLog(tunnel.serve ? "Hosting a network game on UDP port " + std::to_string(tunnel.port)
                          : "Joining the network game at " + tunnel.host + ":" + std::to_string(tunnel.port));
    return true;
}

void WispProject::updateNetworkGameState() {
    GameLink& link = *gameLink_;
    matchStarted_ = link.isMatchStarted();
    vsScreen_ = link.isVsScreen();
    harSelect_ = !vsScreen_ && !matchStarted_ && link.isHarSelect();
    gameStatus_ = link.status();
}

} // namespace wisp
