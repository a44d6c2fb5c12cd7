/*
 * Checks splitting a Windows command line into arguments and quoting one argument so that
 * splitting restores it. Fixed examples pin the splitter first; the quoting test then uses it to
 * undo the quoting.
 */
#include "dosbox/WindowsCommandLine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace wisp {
namespace {

using Args = std::vector<std::string>;

struct ParseCase {
    const char* line;
    Args expected;
};

// The argument rules as Microsoft documents them for its C runtime.
const ParseCase parseCases[] = {
    {R"(prog "a b c" d e)", {"prog", "a b c", "d", "e"}},
    {R"(prog "ab\"c" "\\" d)", {"prog", "ab\"c", "\\", "d"}},
    {R"(prog a\\\b d"e f"g h)", {"prog", R"(a\\\b)", "de fg", "h"}},
    {R"(prog a\\\"b c d)", {"prog", R"(a\"b)", "c", "d"}},
    {R"(prog a\\\\"b c" d e)", {"prog", R"(a\\b c)", "d", "e"}},
    {R"(prog a"b"" c d)", {"prog", "ab\" c d"}},
    {"prog \t a\t\"\"  ", {"prog", "a", ""}},
    {R"("C:\Program Files\x.exe" \"y\")", {R"(C:\Program Files\x.exe)", "\"y\""}},
    {R"(C:\dir\x.exe\ arg)", {R"(C:\dir\x.exe\)", "arg"}},
    {"", {""}},
};

TEST(WindowsCommandLineTest, SplitsLikeWindowsPrograms) {
    // Even an empty line yields one empty argument, the program's name.
    for (const ParseCase& c : parseCases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(parseWindowsCommandLine(c.line), c.expected);
    }
}

TEST(WindowsCommandLineTest, QuotedArgumentsComeBackUnchanged) {
    const std::string texts[] = {"",
                                 "plain",
                                 "two words",
                                 "tab\there",
                                 R"(mount c "C:\Games\OMF")",
                                 R"(C:\)",
                                 R"(\\server\share\)",
                                 R"(ends with quote")",
                                 R"(a\"b)",
                                 R"(a\\"b\\\)",
                                 "\"\"\"",
                                 "line\nbreak"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::string quoted = quoteWindowsArgument(text);
        // The word after the argument shows that the quoting closes properly; an open quotation
        // would swallow it. Empty text must still count as an argument.
        EXPECT_EQ(parseWindowsCommandLine("prog " + quoted + " next"), (Args{"prog", text, "next"}));
    }
    EXPECT_EQ(quoteWindowsArgument(R"(mount c "C:\Games\OMF")"), R"("mount c \"C:\Games\OMF\"")");
    // The final backslash is doubled because it stands before the closing quotation mark, which a
    // single one would escape. The backslash after C: stays single, since no quotation mark
    // follows it.
    EXPECT_EQ(quoteWindowsArgument(R"(C:\dir\)"), R"("C:\dir\\")");
}

} // namespace
} // namespace wisp
