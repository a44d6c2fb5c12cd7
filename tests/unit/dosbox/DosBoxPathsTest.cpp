/*
 * Checks how a path is put into a form DOSBox can read. pathForDosBox keeps a path that fits the
 * code page and otherwise falls back on the short names supplied by the shared table `system`. It
 * returns two spellings, one for the command line and one for the configuration file, and throws
 * when no name fits.
 */
#include "dosbox/DosBoxPaths.h"

#include "DosboxTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

#include <stdexcept>
#include <string>

namespace wisp {
namespace {

// Letters such as d and e directly after a \x escape would be read as more hex digits, which is
// why some literals below are split.
struct PathCase {
    const char* name;
    std::string path;
    std::string commandLine;
    std::string inFile;
};

// GoogleTest finds this by its name and prints the case's name instead of the raw bytes of the
// struct.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

class DosBoxPathsTest : public ::testing::TestWithParam<PathCase> {};

// Pairs a long path with the short name given for it. The last entry answers with the same unfit
// name, for the refusal test.
const test::Latin1Paths system{{
    {"C:\\Spiele\\\xD0\x96\xD0\xB0\xD1\x80", "C:\\Spiele\\C65B~1"},
    {"C:\\\xCE\xA9 work", "C:\\WORK~1"},
    // A short name that itself does not fit is no help.
    {"C:\\\xE6\x97\xA5\xE6\x9C\xAC", "C:\\\xE6\x97\xA5\xE6\x9C\xAC"},
}};

TEST_P(DosBoxPathsTest, DosBoxGetsANameItCanRead) {
    const PathCase& c = GetParam();
    DosBoxPath path = pathForDosBox("The game folder", c.path, system);
    EXPECT_EQ(path.commandLine, c.commandLine);
    EXPECT_EQ(path.inFile, c.inFile);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DosBoxPathsTest,
    ::testing::Values(PathCase{"Ascii", "C:\\Games\\OMF 2097", "C:\\Games\\OMF 2097", "C:\\Games\\OMF 2097"},
                      // In the code page: kept; the file gets the code page's byte, the command line UTF-8.
                      PathCase{"LetterOfTheCodePage",
                               "C:\\Spiele\\M\xC3\xBC"
                               "de",
                               "C:\\Spiele\\M\xC3\xBC"
                               "de",
                               "C:\\Spiele\\M\xFC"
                               "de"},
                      PathCase{"LetterOutsideTheCodePage", "C:\\Spiele\\\xD0\x96\xD0\xB0\xD1\x80",
                               "C:\\Spiele\\C65B~1", "C:\\Spiele\\C65B~1"},
                      // A file not made yet: its folder's short name and its own.
                      PathCase{"NewFileInAFolderOutsideTheCodePage", "C:\\\xCE\xA9 work\\omf.conf",
                               "C:\\WORK~1\\omf.conf", "C:\\WORK~1\\omf.conf"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DosBoxPathsRefusalTest, NoNameThatFitsIsToldWithThePath) {
    // The first path has a short name that does not fit either; the second has no entry in the
    // table, nor has its folder.
    for (const std::string path : {"C:\\\xE6\x97\xA5\xE6\x9C\xAC", "D:\\\xCE\xA9\\omf.conf"}) {
        try {
            pathForDosBox("The game folder", path, system);
            ADD_FAILURE() << path << " was accepted";
        } catch (const std::invalid_argument& e) {
            const std::string message = e.what();
            // rfind with position 0 can match only at the start, so this checks that the message
            // begins with the label and the path.
            EXPECT_EQ(message.rfind("The game folder \"" + path + "\" cannot be given to DOSBox", 0), 0u)
                << message;
            EXPECT_NE(message.find("short name"), std::string::npos) << message;
        }
    }
}

} // namespace
} // namespace wisp
