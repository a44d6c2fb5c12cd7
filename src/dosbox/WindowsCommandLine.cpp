/*
 * Writes and reads Windows command lines. Both directions count a whole run of backslashes before
 * acting on it, because its meaning depends on whether a quotation mark follows. What
 * quoteWindowsArgument returns reads back unchanged as an argument after the program name,
 * provided a blank or the end of the line follows it.
 */
#include "dosbox/WindowsCommandLine.h"

#include "platform/PlainText.h"

#include <cstddef>

namespace wisp {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

std::string quoteWindowsArgument(std::string_view text) {
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : text) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // The doubled run stands for the backslashes and the extra one escapes the mark: a\"b
            // comes out as a\\\"b.
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

std::vector<std::string> parseWindowsCommandLine(std::string_view line) {
    std::vector<std::string> args;
    size_t i = 0;

    // The program name.
    std::string program;
    if (i < line.size() && line[i] == '"') {
        ++i;
        while (i < line.size() && line[i] != '"') {
            program += line[i++];
        }
        if (i < line.size()) {
            ++i;
        }
    } else {
        while (i < line.size() && !isBlank(line[i])) {
            program += line[i++];
        }
    }
    // Added even when the line is empty, so the result has at least one element.
    args.push_back(std::move(program));

    while (true) {
        while (i < line.size() && isBlank(line[i])) {
            ++i;
        }
        if (i >= line.size()) {
            break;
        }
        std::string arg;
        bool quoted = false;
        while (i < line.size()) {
            char c = line[i];
            if (c == '\\') {
                size_t run = 0;
                while (i < line.size() && line[i] == '\\') {
                    ++run;
                    ++i;
                }
                // After an even run the mark is left for the next pass, which toggles quoting;
                // after an odd run it is consumed here as text.
                if (i < line.size() && line[i] == '"') {
                    arg.append(run / 2, '\\');
                    if (run % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(run, '\\');
                }
                continue;
            }
            if (c == '"') {
                // Outside quotes a pair opens and closes at once, so "" standing alone gives an
                // empty argument.
                if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            if (!quoted && isBlank(c)) {
                break;
            }
            arg += c;
            ++i;
        }
        args.push_back(std::move(arg));
    }
    return args;
}

} // namespace wisp
