/*
 * Feeds single lines in the format of Linux's /proc maps files to parseMapsLine and checks the
 * region it fills in. One parameterized test serves both kinds of case: accepted lines have their
 * fields compared, while for rejected ones the false result is enough.
 */
#include "platform/linux/LinuxProcessMemory.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace wisp {
namespace {

struct MapsCase {
    std::string line;
    bool parsed;
    // The size is the end address minus the start: 00400000-00452000 gives 0x52000.
    uint64_t base, size;
    bool readable, writable;
};

// gtest finds this by its name and shows the line itself when a case fails, instead of raw bytes.
void PrintTo(const MapsCase& c, std::ostream* os) {
    *os << '"' << c.line << '"';
}

class MapsLineTest : public ::testing::TestWithParam<MapsCase> {};

TEST_P(MapsLineTest, ReadsAddressesAndRights) {
    MemoryRegion region;
    ASSERT_EQ(parseMapsLine(GetParam().line.c_str(), region), GetParam().parsed);
    if (!GetParam().parsed) {
        return;
    }
    EXPECT_EQ(region.base, GetParam().base);
    EXPECT_EQ(region.size, GetParam().size);
    EXPECT_EQ(region.readable, GetParam().readable);
    EXPECT_EQ(region.writable, GetParam().writable);
    EXPECT_EQ(region.allocationProtect, -1);
    // Derived from the line, so the cases need no field for it.
    EXPECT_EQ(region.shared, GetParam().line.find("rw-s") != std::string::npos);
}

// Rejected are an empty line, one without addresses, a range that ends before it starts and one
// without rights.
INSTANTIATE_TEST_SUITE_P(
    Lines, MapsLineTest,
    ::testing::Values(
        MapsCase{"7f84282fc000-7f8429900000 rw-p 00000000 00:00 0 \n", true, 0x7f84282fc000, 0x1604000, true,
                 true},
        MapsCase{"55e791e9f000-55e794cbc000 rw-p 00000000 00:00 0                          [heap]\n", true,
                 0x55e791e9f000, 0x2e1d000, true, true},
        MapsCase{"00400000-00452000 r-xp 00000000 08:02 173521      /usr/bin/dosbox\n", true, 0x400000,
                 0x52000, true, false},
        MapsCase{"7f0000000000-7f0002000000 rw-s 00000000 00:05 1234  /dev/dri/card0\n", true, 0x7f0000000000,
                 0x2000000, true, true},
        MapsCase{"7ffd1000-7ffd2000 ---p 00000000 00:00 0\n", true, 0x7ffd1000, 0x1000, false, false},
        MapsCase{"ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0  [vsyscall]", true,
                 0xffffffffff600000, 0x1000, false, false},
        MapsCase{"", false, 0, 0, false, false}, MapsCase{"garbage line\n", false, 0, 0, false, false},
        MapsCase{"2000-1000 rw-p 00000000 00:00 0\n", false, 0, 0, false, false},
        MapsCase{"1000-2000\n", false, 0, 0, false, false}));

} // namespace
} // namespace wisp
