/*
 * Tests the search for the host address at which a DOSBox process holds emulated address 0. Fake
 * processes are built from mappings, and placeMachine writes the marks the search recognises; the
 * layouts vary the mappings or spoil single marks to show what is accepted. The later tests use
 * EmulatedMemorySearch directly, which keeps its position between attempts, and count the pieces
 * read, because one attempt may look at only a bounded number of pages.
 */
#include "gamelink/EmulatorSearch.h"
#include "GamelinkTestSupport.h"
#include "dosbox/EmulatorProfile.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <string>

namespace wisp {
namespace {

using test::FakeProcessMemory;

constexpr uint64_t kLow = 0x55e791e9f000;
constexpr uint64_t kHigh = 0x7fcbe5ca2000;

// The build function adds to the mappings the test has already made, and an expected value of none
// means that the search must find nothing.
struct Layout {
    std::string name;
    std::function<void(FakeProcessMemory&)> build;
    std::optional<uint64_t> expected;
};

void PrintTo(const Layout& layout, std::ostream* os) {
    *os << layout.name;
}

class SearchLayoutTest : public ::testing::TestWithParam<Layout> {};

TEST_P(SearchLayoutTest, FindsTheMachineOnlyWhereItReallyIs) {
    FakeProcessMemory process;
    // Some of what else a DOSBox process holds.
    process.addRegion(0x400000, 0x2000, true, false);
    // This mapping is larger than the 0x1000000 bytes of a machine, so size alone does not rule it
    // out and the search has to look inside it.
    process.addRegion(kLow, 0x2e1d000);
    process.addRegion(0x7fff00000000, 0x21000);
    GetParam().build(process);
    EXPECT_EQ(findEmulatedMemory(process), GetParam().expected);
    // Searching must leave the process as it was, so it may only read.
    EXPECT_TRUE(process.writes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SearchLayoutTest,
    ::testing::Values(Layout{"WindowsRegion",
                             [](FakeProcessMemory& p) {
                                 p.addRegion(kHigh, 0x1001000, true, true, 4);
                                 p.placeMachine(kHigh + 32);
                             },
                             kHigh + 32},
                      Layout{"Dosbox074MergedMapping",
                             [](FakeProcessMemory& p) {
                                 // The machine starts at 0x603010 and ends at 0x1603010, leaving
                                 // 0xFF0 bytes of the mapping, so it has to be found far from the
                                 // start of the mapping.
                                 p.addRegion(kHigh, 0x1604000);
                                 p.placeMachine(kHigh + 0x603010);
                             },
                             kHigh + 0x603010},
                      Layout{"Dosbox074OwnMapping",
                             [](FakeProcessMemory& p) {
                                 p.addRegion(kHigh, 0x1001000);
                                 p.placeMachine(kHigh + 16);
                             },
                             kHigh + 16},
                      Layout{"SplitIntoNeighbouringMappings",
                             [](FakeProcessMemory& p) {
                                 // The machine runs from 0x400010 to 0x1400010 and crosses the
                                 // border at 0x800000. Neither mapping holds it alone, so
                                 // adjoining mappings have to count as one span.
                                 p.addRegion(kHigh, 0x800000);
                                 p.addRegion(kHigh + 0x800000, 0x1000000);
                                 p.placeMachine(kHigh + 0x400010);
                             },
                             kHigh + 0x400010},
                      Layout{"MappingTooSmall",
                             [](FakeProcessMemory& p) {
                                 // The mapping is as long as the emulated memory, but the machine
                                 // begins 16 bytes in and would end 16 bytes past it.
                                 p.addRegion(kHigh, 0x1000000);
                                 p.placeMachine(kHigh + 16);
                             },
                             std::nullopt},
                      Layout{"NotWritable",
                             [](FakeProcessMemory& p) {
                                 p.addRegion(kHigh, 0x1001000, true, false, 4);
                                 p.placeMachine(kHigh + 32);
                             },
                             std::nullopt},
                      Layout{"NeighbourNotWritable",
                             [](FakeProcessMemory& p) {
                                 p.addRegion(kHigh, 0x800000);
                                 // Only the second mapping lacks write access, which shows that
                                 // the whole span must be writable and not just the part where the
                                 // machine begins.
                                 p.addRegion(kHigh + 0x800000, 0x1000000, true, false);
                                 p.placeMachine(kHigh + 0x400010);
                             },
                             std::nullopt},
                      Layout{"StrayDateWithoutTheOtherMark",
                             [](FakeProcessMemory& p) {
                                 p.addRegion(kHigh, 0x1604000);
                                 // The date and the two bytes around it are in place, but the word
                                 // at 0x413 is not, and the date alone must not be enough.
                                 p.pokeText(kHigh + 0x10 + 0xFFFF5, "01/01/92");
                                 p.poke(kHigh + 0x10 + 0xFFFF0, std::array<uint8_t, 1>{0xEA});
                                 p.poke(kHigh + 0x10 + 0xFFFFE, std::array<uint8_t, 1>{0xFC});
                             },
                             std::nullopt},
                      Layout{"StrayCopyBeforeTheMachine",
                             [](FakeProcessMemory& p) {
                                 p.addRegion(kHigh, 0x1604000);
                                 p.placeMachine(kHigh + 0x10);
                                 // Clearing the word at 0x413 turns the first complete machine
                                 // into a stray copy. The search must go past it and answer the
                                 // one at 0x603010.
                                 p.poke16(kHigh + 0x10 + 0x413, 0);
                                 p.placeMachine(kHigh + 0x603010);
                             },
                             kHigh + 0x603010},
                      Layout{"DateNotYetWritten",
                             [](FakeProcessMemory& p) {
                                 p.addRegion(kHigh, 0x1604000);
                                 // This is the reverse of the stray date: the word at 0x413 holds
                                 // 640, but no date has been written.
                                 p.poke16(kHigh + 0x603010 + 0x413, 640);
                             },
                             std::nullopt},
                      Layout{"SharedMapping",
                             [](FakeProcessMemory& p) {
                                 // The size and the place of the machine match the merged mapping
                                 // that is found above, so the last argument alone makes the
                                 // difference.
                                 p.addRegion(kHigh, 0x1604000, true, true, -1, true);
                                 p.placeMachine(kHigh + 0x603010);
                             },
                             std::nullopt},
                      Layout{"MachineInTheHeap",
                             [](FakeProcessMemory& p) { p.placeMachine(kLow + 0x1234010); },
                             kLow + 0x1234010}),
    [](const auto& info) { return info.param.name; });

// Wherever an emulator's profile says its memory lies, on any system, the search finds it.
TEST(EmulatorSearchTest, EveryProfilesMemoryLayoutIsFound) {
    for (const EmulatorProfile& profile : allEmulatorProfiles()) {
        for (const MemoryLayout& layout : profile.memory) {
            SCOPED_TRACE(std::string(profile.name) +
                         (profile.system == HostSystem::WINDOWS ? ", Windows" : ", Linux") + ", offset " +
                         std::to_string(layout.entryOffset));
            FakeProcessMemory process;
            process.addRegion(kLow, 0x2e1d000);
            // A region size of 0 means that the profile gives none, and the test then uses a
            // mapping of 0x1604000 bytes.
            const uint64_t size = layout.regionSize != 0 ? layout.regionSize : 0x1604000;
            process.addRegion(kHigh, size, true, true, 4);
            process.placeMachine(kHigh + layout.entryOffset);
            EXPECT_EQ(findEmulatedMemory(process), kHigh + layout.entryOffset);
        }
    }
}

TEST(EmulatorSearchTest, AMachineBootingIsFoundOnALaterAttempt) {
    FakeProcessMemory process;
    process.addRegion(kHigh, 0x1604000);
    // A failed search is no final answer: the same process gives the address once the marks are
    // there.
    EXPECT_EQ(findEmulatedMemory(process), std::nullopt);
    process.placeMachine(kHigh + 0x603010);
    EXPECT_EQ(findEmulatedMemory(process), kHigh + 0x603010);
}

TEST(EmulatorSearchTest, AMachineAtTheTopOfItsMappingIsFoundWithOneSmallBatch) {
    FakeProcessMemory process;
    process.addRegion(kLow, 0x2e1d000);
    process.addRegion(kHigh, 0x1604000);
    // Page 0x603000 is the highest one from which a machine starting 16 bytes in still fits the
    // mapping of 0x1604000 bytes. That makes it one of the likely pages, which are read first.
    process.placeMachine(kHigh + 0x603010);
    EmulatedMemorySearch search;
    EXPECT_EQ(search.attempt(process), kHigh + 0x603010);
    EXPECT_EQ(process.regionCalls, 1);
    // The top and bottom pages of both mappings, then the far mark.
    EXPECT_EQ(process.readManyCalls, 2);
    EXPECT_EQ(process.piecesRead, 5u);
}

TEST(EmulatorSearchTest, EachAttemptLooksAtABoundedSliceAndGoesRound) {
    FakeProcessMemory process;
    process.addRegion(kLow, 0x2e1d000);
    process.addRegion(kHigh, 0x1604000);
    // Pages of the two mappings where a machine could begin.
    const size_t pages = (0x2e1d000 - 0x1000000) / 0x1000 + (0x1604000 - 0x1000000) / 0x1000;
    const size_t budget = 500;
    process.placeMachine(kLow + 0x1234010);
    EmulatedMemorySearch search(budget);
    std::optional<uint64_t> found;
    size_t attempts = 0;
    // The limit of 40 attempts, about two rounds, ends the loop if the search never finds the
    // machine.
    while (!found && attempts < 2 * (pages / budget + 2)) {
        size_t before = process.piecesRead;
        found = search.attempt(process);
        ++attempts;
        // The likely pages (four), the slice and at most one far mark.
        EXPECT_LE(process.piecesRead - before, budget + 4 + 1);
    }
    EXPECT_EQ(found, kLow + 0x1234010);
    // One round must be enough, as the machine was in place before the first attempt.
    EXPECT_LE(attempts, pages / budget + 1);
    EXPECT_TRUE(process.writes.empty());

    // Placed where the round has already passed: found when it comes round again.
    FakeProcessMemory later;
    later.addRegion(kLow, 0x2e1d000);
    EmulatedMemorySearch again(budget);
    // These attempts move the search along while the mapping is still empty; only then is the
    // machine placed, 16 bytes into page 100.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(again.attempt(later), std::nullopt);
    }
    later.placeMachine(kLow + 0x1000 * 100 + 16);
    std::optional<uint64_t> second;
    // The limit of 20 attempts is still worked out from both mappings. This process has only the
    // larger one, whose 7709 pages need 16 slices, so a whole further round fits.
    for (size_t i = 0; i < pages / budget + 2 && !second; ++i) {
        second = again.attempt(later);
    }
    EXPECT_EQ(second, kLow + 0x1000 * 100 + 16);
}

TEST(EmulatorSearchTest, NoRegionsMeansNotFound) {
    FakeProcessMemory process;
    EXPECT_EQ(findEmulatedMemory(process), std::nullopt);
}

} // namespace
} // namespace wisp
