/*
 * Turns the way a DOSBox run ended into a short report for the player, or into nothing when the
 * run looks normal. reportDosBoxEnd decides whether to report and takes the last printed lines
 * through lastLinesOf. The resulting DosBoxEndReport then words itself either as one log line or
 * as a few lines cut to the window's width.
 */
#include "dosbox/DosBoxEnd.h"

#include <cstdio>

namespace wisp {

namespace {

constexpr size_t lastLines = 4;
constexpr size_t lineChars = 200;

std::string seconds(std::chrono::milliseconds ms) {
    char text[32];
    // One decimal, rounded: 400 ms reads "0.4", and 4960 ms reads "5.0" although it still counts
    // as quick.
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(ms.count()) / 1000.0);
    return text;
}

std::string cut(const std::string& line, size_t width) {
    if (line.size() <= width) {
        return line;
    }
    // With no room for text before the dots, the line is cut without them. Otherwise the dots
    // count towards the width: 250 characters at width 200 keep 197.
    if (width <= 3) {
        return line.substr(0, width);
    }
    return line.substr(0, width - 3) + "...";
}

} // namespace

std::vector<std::string> lastLinesOf(std::string_view output, size_t maxLines, size_t maxChars) {
    std::vector<std::string> lines;
    size_t end = output.size();
    // Walks backwards from the end, so the work stops once enough lines are found, however long
    // the output is.
    while (end > 0 && lines.size() < maxLines) {
        size_t begin = output.find_last_of("\r\n", end - 1);
        begin = begin == std::string_view::npos ? 0 : begin + 1;
        std::string line;
        for (char c : output.substr(begin, end - begin)) {
            auto byte = static_cast<unsigned char>(c);
            line += byte == '\t' ? ' ' : (byte < 0x20 || byte >= 0x7F) ? '?' : c;
        }
        size_t first = line.find_first_not_of(' ');
        // Blank lines do not count towards maxLines. This also drops the empty piece between the
        // two characters of a "\r\n" and the one after a final line break.
        if (first != std::string::npos) {
            line = line.substr(first, line.find_last_not_of(' ') - first + 1);
            // Lines are found newest first, so each goes in at the front to leave the newest last.
            lines.insert(lines.begin(), cut(line, maxChars));
        }
        // Steps over the line break itself; a line that began at 0 was the first, which ends the
        // loop.
        end = begin == 0 ? 0 : begin - 1;
    }
    return lines;
}

std::optional<DosBoxEndReport> reportDosBoxEnd(const DosBoxEnd& end) {
    // Exactly five seconds is no longer quick: 5000 ms with status 0 gives no report, 4999 ms
    // does.
    const bool quick = end.ranFor < quickDosBoxEnd;
    if (!quick && end.status == 0) {
        return std::nullopt;
    }
    DosBoxEndReport report;
    report.headline = "DOSBox ended after " + seconds(end.ranFor) + " seconds with ";
    report.headline +=
        end.status == -1 ? std::string("an unknown status") : "status " + std::to_string(end.status);
    report.lastWords = lastLinesOf(end.output, lastLines, lineChars);
    return report;
}

std::string DosBoxEndReport::logLine() const {
    std::string line = headline;
    if (lastWords.empty()) {
        return line + "; it printed nothing";
    }
    line += "; its last words:";
    for (const std::string& word : lastWords) {
        line += " | " + word;
    }
    return line;
}

std::vector<std::string> DosBoxEndReport::windowLines(size_t width) const {
    std::vector<std::string> lines{cut(headline, width)};
    if (!lastWords.empty()) {
        // Only the newest line is shown, and the words before it count towards the width.
        lines.push_back(cut("DOSBox said: " + lastWords.back(), width));
    }
    return lines;
}

} // namespace wisp
