/*
 * Converts a dummy recording to its text form and back, and names the file of a slot. Writing does
 * no checking, while parsing checks each line against the ones before it and throws at the first
 * fault, so no partial recording is returned. What is written reads back equal only if its actions
 * and times keep the parser's rules.
 */
#include "gamelink/DummySlot.h"

#include "platform/Bytes.h"

#include <algorithm>
#include <charconv>

namespace wisp {

std::string dummySlotText(const std::vector<DummyAction>& inputs) {
    std::string text(dummySlotHeader);
    text += '\n';
    for (const DummyAction& input : inputs) {
        text += input.up ? "release " : "press ";
        text += input.action;
        text += ' ';
        text += std::to_string(input.millis);
        text += '\n';
    }
    return text;
}

std::vector<DummyAction> parseDummySlot(std::string_view text) {
    std::vector<DummyAction> inputs;
    size_t lineNumber = 0;
    // Throws every time, so the code after each `fail` call can rely on the condition it tested.
    // `lineNumber` is captured by reference and therefore names the current line, counted from 1.
    auto fail = [&](const std::string& why) {
        throw FormatError("Dummy recording, line " + std::to_string(lineNumber) + ": " + why);
    };
    bool headerSeen = false;
    while (!text.empty()) {
        ++lineNumber;
        size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            fail("the file does not end with a line break");
        }
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (!headerSeen) {
            // The match is exact, so a trailing space or carriage return is refused too.
            if (line != dummySlotHeader) {
                fail("not a dummy recording of a version this program reads");
            }
            headerSeen = true;
            continue;
        }
        size_t first = line.find(' ');
        // The line must hold exactly two spaces. In "press up 0" they stand at 5 and 8, which
        // gives "press", "up" and "0"; a third space is an error.
        size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
        if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) {
            fail("expected \"press\" or \"release\", an action and a time");
        }
        std::string_view kind = line.substr(0, first);
        std::string_view action = line.substr(first + 1, second - first - 1);
        std::string_view time = line.substr(second + 1);
        if (kind != "press" && kind != "release") {
            fail("expected \"press\" or \"release\"");
        }
        if (std::find(dummyActions.begin(), dummyActions.end(), action) == dummyActions.end()) {
            fail("unknown action \"" + std::string(action) + "\"");
        }
        int64_t millis = -1;
        auto [at, error] = std::from_chars(time.data(), time.data() + time.size(), millis);
        // `from_chars` stops at the first character that is no digit, so "250x" is caught by
        // comparing `at` with the end. It does accept a minus sign, hence the test for negatives.
        if (error != std::errc{} || at != time.data() + time.size() || time.empty() || millis < 0 ||
            millis > maxDummyRecordingMillis) {
            fail("the time is not whole milliseconds within ten minutes");
        }
        // Equal times pass, so several inputs may share one millisecond.
        if (!inputs.empty() && millis < inputs.back().millis) {
            fail("the time goes back");
        }
        inputs.push_back({std::string(action), kind == "release", millis});
    }
    // Reached without a header only when the text had no lines at all; a header alone yields an
    // empty recording.
    if (!headerSeen) {
        fail("the file is empty");
    }
    return inputs;
}

std::filesystem::path dummySlotPath(const std::filesystem::path& settingsFolder, int slotIndex) {
    // Slot indexes count from 0 but file names from 1, so index 0 is "slot-1".
    return settingsFolder / "training" / ("slot-" + std::to_string(slotIndex + 1));
}

} // namespace wisp
