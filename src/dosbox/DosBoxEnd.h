#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wisp {

// How a DOSBox run ended, as the process watch saw it.
struct DosBoxEnd {
    // The exit status (128 plus the signal for one ended by a signal; -1 when unknown).
    int status = 0;
    std::chrono::milliseconds ranFor{0};
    // The end of what DOSBox printed (its standard output and error, or on Windows the
    // stdout.txt and stderr.txt beside it); may be cut anywhere, may hold any bytes.
    std::string output;
};

// A DOSBox that ends sooner than this after its start did not run a game: it failed to start.
inline constexpr std::chrono::seconds quickDosBoxEnd{5};

// What the player is told about a DOSBox that ended badly.
struct DosBoxEndReport {
    // "DOSBox ended after 0.4 seconds with status 1"
    std::string headline;
    // Its last lines, newest last, in printable ASCII; empty when it said nothing.
    std::vector<std::string> lastWords;

    // One line for the log: the headline and every last word.
    std::string logLine() const;
    // The lines for the window, each at most `width` characters: the headline, then what
    // DOSBox said last.
    std::vector<std::string> windowLines(size_t width) const;
};

// Nothing for a DOSBox that ran for a while and ended with status 0, the way a game ends;
// a report for one that ended within quickDosBoxEnd of its start or with any other status.
std::optional<DosBoxEndReport> reportDosBoxEnd(const DosBoxEnd& end);

// The last `maxLines` non-blank lines of `output`, with control and non-ASCII bytes made
// '?' (tabs become spaces), surrounding blanks trimmed and each cut to `maxChars`.
std::vector<std::string> lastLinesOf(std::string_view output, size_t maxLines, size_t maxChars);

} // namespace wisp
