/*
 * Checks the host and port a player types and turns them into a NetworkEndpoint. parseJoinAddress
 * trims the text, splits it at its one colon, lets parseNetworkPort read what follows and
 * isValidNetworkHost judge what comes before. Rejected text raises std::invalid_argument; where
 * the message quotes that text, shown cleans and shortens it first.
 */
#include "dosbox/NetworkAddress.h"

#include <stdexcept>

namespace wisp {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The player's text as it can be shown in a message: control characters become '?', and a
// very long text is cut.
std::string shown(std::string_view text) {
    constexpr size_t maxShown = 60;
    std::string out;
    for (char c : text.substr(0, maxShown)) {
        // Without the cast, a signed char would make the bytes of UTF-8 letters negative, hence
        // below 0x20, and turn them into '?'.
        auto u = static_cast<unsigned char>(c);
        out += u < 0x20 || u == 0x7F ? '?' : c;
    }
    if (text.size() > maxShown) {
        out += "...";
    }
    return out;
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// True for an empty host as well, which isValidIpv4 then refuses for its empty part.
bool isDottedNumbers(std::string_view host) {
    for (char c : host) {
        if (!isDigit(c) && c != '.') {
            return false;
        }
    }
    return true;
}

bool isValidIpv4(std::string_view host) {
    int parts = 0;
    size_t start = 0;
    while (true) {
        size_t dot = host.find('.', start);
        std::string_view part =
            host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Three digits at most keep `value` at 999 or less, so it cannot overflow. A leading zero
        // is refused because some address parsers read it as octal, making 010 mean 8.
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) {
            return false;
        }
        int value = 0;
        for (char c : part) {
            if (!isDigit(c)) {
                return false;
            }
            value = value * 10 + (c - '0');
        }
        // A fifth part stops the loop here; too few, as in "10.1", fail the comparison after it.
        if (value > 255 || ++parts > 4) {
            return false;
        }
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    return parts == 4;
}

bool isValidHostName(std::string_view host) {
    if (host.empty() || host.size() > 253) {
        return false;
    }
    size_t start = 0;
    while (true) {
        size_t dot = host.find('.', start);
        std::string_view label =
            host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // The empty test comes first because front() and back() need a character. It also refuses
        // a leading, doubled or trailing dot.
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
            return false;
        }
        for (char c : label) {
            if (!isLetter(c) && !isDigit(c) && c != '-') {
                return false;
            }
        }
        if (dot == std::string_view::npos) {
            return true;
        }
        start = dot + 1;
    }
}

constexpr const char* addressHelp =
    "Enter the host as ADDRESS or ADDRESS:PORT: an IPv4 address (such as 192.168.1.20) or a host name "
    "(letters, digits, dots and hyphens), and a port from 1 to 65535 (such as 192.168.1.20:21300).";

} // namespace

uint16_t parseNetworkPort(std::string_view text) {
    // Five digits give at most 99999, so the range test sees the true number: "70000" is refused
    // instead of wrapping to 4464.
    bool digitsOnly = !text.empty() && text.size() <= 5;
    uint32_t value = 0;
    for (char c : text) {
        digitsOnly = digitsOnly && isDigit(c);
        if (digitsOnly) {
            value = value * 10 + static_cast<uint32_t>(c - '0');
        }
    }
    if (!digitsOnly || value < 1 || value > 65535) {
        throw std::invalid_argument("\"" + shown(text) +
                                    "\" is not a network port. A port is a number from 1 to 65535.");
    }
    return static_cast<uint16_t>(value);
}

bool isValidNetworkHost(std::string_view host) {
    return isDottedNumbers(host) ? isValidIpv4(host) : isValidHostName(host);
}

NetworkEndpoint parseJoinAddress(std::string_view text, uint16_t defaultPort) {
    std::string_view trimmed = trimBlanks(text);
    if (trimmed.empty()) {
        throw std::invalid_argument(std::string("No address was given. ") + addressHelp);
    }
    std::string_view host = trimmed;
    uint16_t port = defaultPort;
    if (size_t colon = trimmed.find(':'); colon != std::string_view::npos) {
        // A second colon marks an IPv6 form such as "::1", which gets a message of its own.
        if (trimmed.find(':', colon + 1) != std::string_view::npos) {
            throw std::invalid_argument(
                "\"" + shown(trimmed) +
                "\" is not an address Wisp can use: DOSBox connects over IPv4 only. " + addressHelp);
        }
        host = trimmed.substr(0, colon);
        // parseNetworkPort would quote only the port, so its message is replaced by one with the
        // whole address. "host:" lands here too, as an empty port is refused.
        try {
            port = parseNetworkPort(trimmed.substr(colon + 1));
        } catch (const std::invalid_argument&) {
            throw std::invalid_argument("\"" + shown(trimmed) +
                                        "\" does not end in a port from 1 to 65535. " + addressHelp);
        }
    }
    if (!isValidNetworkHost(host)) {
        throw std::invalid_argument("\"" + shown(trimmed) + "\" is not a network address. " + addressHelp);
    }
    // Only `defaultPort` can bring a 0 here, since parseNetworkPort returns at least 1.
    if (port == 0) {
        throw std::invalid_argument("No port was given. " + std::string(addressHelp));
    }
    return {std::string(host), port};
}

} // namespace wisp
