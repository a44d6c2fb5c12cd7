#include "dosbox/IpxServerJoins.h"

#include <algorithm>

namespace wisp {

namespace {

constexpr std::string_view connect = "IPXSERVER: Connect from ";

// Four decimal numbers up to 255 with dots between, nothing else.
bool dottedQuad(std::string_view text) {
    int parts = 0;
    size_t i = 0;
    while (i <= text.size()) {
        size_t digits = 0;
        int value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
            value = value * 10 + (text[i] - '0');
            ++digits;
            ++i;
        }
        if (digits == 0 || digits > 3 || value > 255) {
            return false;
        }
        ++parts;
        if (i == text.size()) {
            return parts == 4;
        }
        if (text[i] != '.' || parts == 4) {
            return false;
        }
        ++i;
    }
    return false;
}

} // namespace

std::string IpxServerJoins::connectAddress(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.remove_suffix(1);
    }
    size_t at = line.find(connect);
    if (at == std::string_view::npos) {
        return {};
    }
    std::string_view address = line.substr(at + connect.size());
    return dottedQuad(address) ? std::string(address) : std::string();
}

std::vector<std::string> IpxServerJoins::read(std::string_view tail) {
    // The registrations in the tail's whole lines; the last line may still be being written.
    std::vector<std::string> seen;
    size_t begin = 0;
    for (size_t end = tail.find('\n'); end != std::string_view::npos; end = tail.find('\n', begin)) {
        std::string address = connectAddress(tail.substr(begin, end - begin));
        if (!address.empty()) {
            seen.push_back(std::move(address));
        }
        begin = end + 1;
    }
    // The tail starts somewhere inside what was read before: the longest run of registrations
    // that ends the ones known and starts the ones seen is the same lines read again.
    size_t overlap = std::min(seen.size(), connects_.size());
    while (overlap > 0 && !std::equal(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(overlap),
                                      connects_.end() - static_cast<std::ptrdiff_t>(overlap))) {
        --overlap;
    }
    std::vector<std::string> fresh;
    for (size_t i = overlap; i < seen.size(); ++i) {
        connects_.push_back(seen[i]);
        if (connects_.size() == 1) {
            continue; // the host's own DOSBox
        }
        if (std::find(joined_.begin(), joined_.end(), seen[i]) == joined_.end()) {
            joined_.push_back(seen[i]);
            fresh.push_back(seen[i]);
        }
    }
    return fresh;
}

} // namespace wisp
