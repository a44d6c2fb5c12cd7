/*
 * Tests typed access to the emulated memory on top of a fake process that records its transfers.
 * An EmulatorMemory is attached to a process and a host entry address, adds emulated addresses to
 * that entry, and keeps the last value of each width in a cell, which is what a read answers when
 * no transfer succeeds. Detaching ends a run, and attaching again starts one with fresh error
 * reports and no remembered frame places. Between beginFrame and endFrame, reads can be served
 * from one batch.
 */
#include "GamelinkTestSupport.h"
#include "platform/SystemError.h"

#include <gtest/gtest.h>

#include <ostream>

#include <array>

namespace wisp {
namespace {

using test::kEntry;
using test::LocatedMemory;
using test::printedBy;
using Bytes = std::vector<uint8_t>;

TEST(EmulatorMemoryTest, BeforeLocatingReadsAnswerTheCellAndWritesOnlyChangeIt) {
    test::FakeProcessMemory process;
    process.addRegion(test::kHostBase, 0x1001000);
    // These nines would show up in the reads below if anything reached the process before attach.
    process.poke(kEntry + 0x100, std::array<uint8_t, 4>{9, 9, 9, 9});
    EmulatorMemory memory;
    EXPECT_FALSE(memory.located());
    EXPECT_EQ(memory.readMemoryByte(0x100), 0);
    EXPECT_EQ(memory.readMemoryInt(0x100), 0u);

    // The three widths have separate cells: after the int write comes last, the byte still reads
    // 0x42 and the short 0x1234.
    memory.writeMemoryByte(0x100, 0x42);
    memory.writeMemoryShort(0x100, 0x1234);
    memory.writeMemoryInt(0x100, 0xCAFEBABE);
    EXPECT_EQ(memory.readMemoryByte(0x100), 0x42);
    EXPECT_EQ(memory.readMemoryShort(0x100), 0x1234);
    EXPECT_EQ(memory.readMemoryInt(0x100), 0xCAFEBABEu);
    EXPECT_TRUE(process.writes.empty());
    EXPECT_EQ(process.readCalls + process.readManyCalls, 0);
}

TEST(EmulatorMemoryTest, ReadsAreLittleEndianAtTheEmulatedAddress) {
    LocatedMemory m;
    // The lowest address holds the lowest byte, so 83 82 reads as the short 0x8283. The int read
    // also leaves its value in the int cell.
    m.process.poke(kEntry + 0x2460F0, std::array<uint8_t, 4>{0x83, 0x82, 0x83, 0x82});
    EXPECT_EQ(m.memory.readMemoryByte(0x2460F0), 0x83);
    EXPECT_EQ(m.memory.readMemoryShort(0x2460F0), 0x8283);
    EXPECT_EQ(m.memory.readMemoryInt(0x2460F0), 0x82838283u);
    EXPECT_EQ(m.memory.intCell(), 0x82838283u);
}

TEST(EmulatorMemoryTest, WritesGoLittleEndianToTheEmulatedAddress) {
    LocatedMemory m;
    m.memory.writeMemoryByte(10, 0xAB);
    m.memory.writeMemoryShort(20, 0xBE00);
    m.memory.writeMemoryInt(30, 0x00010E00);
    using W = std::pair<int64_t, Bytes>;
    // Each value must go out as a single transfer of its full width; 0x00010E00 becomes the bytes
    // 00 0E 01 00.
    EXPECT_EQ(m.emulatedWrites(),
              (std::vector<W>{{10, {0xAB}}, {20, {0x00, 0xBE}}, {30, {0x00, 0x0E, 0x01, 0x00}}}));
}

// The limit is the size of the field: shorter text is padded with zeros, longer text is cut, and
// text that fills the field gets no terminator.
struct StringCase {
    std::string text;
    size_t limit;
    Bytes field;
};

void PrintTo(const StringCase& c, std::ostream* os) {
    *os << '"' << c.text << "\" limit " << c.limit;
}

class WriteStringTest : public ::testing::TestWithParam<StringCase> {};

TEST_P(WriteStringTest, FillsExactlyTheFieldOneByteAtATime) {
    LocatedMemory m;
    m.memory.writeMemoryString(0x500, GetParam().text, GetParam().limit);
    // The sizes must match before the loop starts, since it indexes the expected field by the
    // number of writes.
    ASSERT_EQ(m.process.writes.size(), GetParam().field.size());
    for (size_t i = 0; i < m.process.writes.size(); ++i) {
        EXPECT_EQ(m.process.writes[i].address, kEntry + 0x500 + i);
        EXPECT_EQ(m.process.writes[i].bytes, Bytes{GetParam().field[i]}) << i;
    }
}

// "ABC" in a field of 8 gains five zeros, and in a field of 2 keeps only 41 42. The limit counts
// bytes, so the two-byte UTF-8 character takes two places.
INSTANTIATE_TEST_SUITE_P(Cases, WriteStringTest,
                         ::testing::Values(StringCase{"ABC", 8, {0x41, 0x42, 0x43, 0, 0, 0, 0, 0}},
                                           StringCase{"ABC", 2, {0x41, 0x42}}, StringCase{"", 3, {0, 0, 0}},
                                           StringCase{"ABCD", 4, {0x41, 0x42, 0x43, 0x44}},
                                           StringCase{"\xC3\xA9", 4, {0xC3, 0xA9, 0, 0}}));

TEST(EmulatorMemoryTest, WriteMemoryPutsEachByteAtTheNextAddress) {
    LocatedMemory m;
    m.memory.writeMemory(0x700, Bytes{1, 2, 3});
    using W = std::pair<int64_t, Bytes>;
    EXPECT_EQ(m.emulatedWrites(), (std::vector<W>{{0x700, {1}}, {0x701, {2}}, {0x702, {3}}}));
}

struct BoundsCase {
    int64_t address;
    size_t size;
    bool allowed;
};

void PrintTo(const BoundsCase& c, std::ostream* os) {
    *os << c.size << " bytes at 0x" << std::hex << c.address;
}

class BoundsTest : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(BoundsTest, AccessesOutsideTheEmulatedMemoryNeverReachTheProcess) {
    LocatedMemory m;
    // The bytes just past the emulated memory belong to DOSBox itself.
    m.process.addRegion(test::kHostBase + 0x1001000, 0x1000);
    const auto [address, size, allowed] = GetParam();
    Bytes value(size, 0x5A);
    std::string printed = printedBy([&] {
        // The write comes first so that an allowed read gives the value back, while a refused read
        // must leave the 0x11 filling of the buffer untouched.
        m.memory.writeMemoryValue(address, value);
        Bytes out(size, 0x11);
        m.memory.readMemoryValue(address, out);
        EXPECT_EQ(out, allowed ? value : Bytes(size, 0x11));
    });
    EXPECT_EQ(m.process.writes.size(), allowed ? 1u : 0u);
    EXPECT_EQ(printed.find("outside the emulated memory") != std::string::npos, !allowed) << printed;
}

// The emulated memory is 0x1000000 bytes long. Four bytes at 0xFFFFFC end exactly at its end and
// are allowed, but from 0xFFFFFD they would run one byte over. For INT64_MAX, address plus size
// does not fit the signed type, so the check must hold without relying on that sum.
INSTANTIATE_TEST_SUITE_P(Cases, BoundsTest,
                         ::testing::Values(BoundsCase{0, 4, true}, BoundsCase{0xFFFFFF, 1, true},
                                           BoundsCase{0xFFFFFC, 4, true}, BoundsCase{0xFFFFFF, 2, false},
                                           BoundsCase{0xFFFFFD, 4, false}, BoundsCase{0x1000000, 1, false},
                                           BoundsCase{-1, 1, false}, BoundsCase{-4, 4, false},
                                           BoundsCase{INT64_MAX, 1, false}));

TEST(EmulatorMemoryTest, ARefusedAccessIsReportedOncePerRun) {
    LocatedMemory m;
    std::string printed = printedBy([&] {
        m.memory.writeMemoryByte(0x1000000, 1);
        m.memory.writeMemoryByte(-5, 1);
        m.memory.readMemoryInt(0x2000000);
    });
    // The first and last places of the word coincide, so the three refusals, two writes and one
    // read, share one message.
    EXPECT_EQ(printed.find("outside"), printed.rfind("outside")) << printed;
    // Attaching again begins a new run, in which the same refusal is reported afresh.
    m.memory.detach();
    m.memory.attach(m.process, kEntry);
    printed = printedBy([&] { m.memory.writeMemoryByte(0x1000000, 1); });
    EXPECT_NE(printed.find("outside"), std::string::npos);
}

// A failed transfer is logged in the system's words once per direction and cause in a run (a
// DOSBox that has ended fails every read of a frame the same way), and keeps the cell.
TEST(EmulatorMemoryTest, FailedTransfersAreLoggedOncePerCauseAndKeepTheCell) {
    LocatedMemory m;
    m.process.poke32(kEntry + 0x40, 77);
    // This successful read puts 77 into the int cell, the value that each failing int read below
    // must answer.
    EXPECT_EQ(m.memory.readMemoryInt(0x40), 77u);
    m.process.failReads = 14;
    std::string printed = printedBy([&] {
        // The addresses differ but the direction and error number do not, so all seventeen
        // failures give one line.
        for (int i = 0; i < 17; ++i) {
            EXPECT_EQ(m.memory.readMemoryInt(0x44 + i), 77u);
        }
        m.process.failReads = 3;
        for (int i = 0; i < 17; ++i) {
            m.memory.readMemoryByte(0x44 + i);
        }
        m.process.failWrites = 5;
        m.memory.writeMemoryShort(0x44, 3);
        m.memory.writeMemoryShort(0x46, 4);
    });
    EXPECT_EQ(printed, "Could not read DOSBox's memory: " + systemErrorText(14) + "\n" +
                           "Could not read DOSBox's memory: " + systemErrorText(3) + "\n" +
                           "Could not write to DOSBox's memory: " + systemErrorText(5) + "\n");
    // The cell takes the value even though the write failed, so it holds the 4 of the second
    // write.
    EXPECT_EQ(m.memory.shortCell(), 4);
    // The next run reports again.
    m.memory.detach();
    m.memory.attach(m.process, kEntry);
    // The fake still fails reads with error 3, which the earlier run had already reported.
    printed = printedBy([&] { m.memory.readMemoryByte(0x44); });
    EXPECT_EQ(printed, "Could not read DOSBox's memory: " + systemErrorText(3) + "\n");
}

TEST(EmulatorMemoryTest, AfterTheProcessEndedNothingIsReadOrWritten) {
    LocatedMemory m;
    m.memory.detach();
    EXPECT_FALSE(m.memory.located());
    EXPECT_EQ(m.memory.entryPointer(), 0u);
    m.memory.writeMemoryInt(0x10, 1);
    EXPECT_TRUE(m.process.writes.empty());
}

// A frame's reads come from one batched transfer of the places the frame before read: fresh
// values, its own writes seen, a new place read directly, and everything read directly again
// between frames or when the batch fails.
TEST(EmulatorMemoryTest, AFrameReadsThePlacesOfTheFrameBeforeInOneTransfer) {
    LocatedMemory m;
    m.process.poke32(kEntry + 0x100, 7);
    m.process.poke16(kEntry + 0x200, 8);
    auto frameReads = [&] {
        return std::pair{m.memory.readMemoryInt(0x100), m.memory.readMemoryShort(0x200)};
    };
    m.memory.beginFrame(); // the first frame learns its places
    EXPECT_EQ(frameReads(), std::pair(7u, uint16_t{8}));
    m.memory.endFrame();
    // With no places learned yet, each of the two reads is a transfer of its own.
    EXPECT_EQ(m.process.readCalls, 2);

    m.process.poke32(kEntry + 0x100, 70); // the game moves on between frames
    m.process.readCalls = 0;
    m.memory.beginFrame();
    // The batch is fetched by beginFrame itself, before the frame asks for anything, with one
    // piece for each of the two places.
    EXPECT_EQ(m.process.readManyCalls, 1);
    EXPECT_EQ(m.process.piecesRead, 2u);
    EXPECT_EQ(frameReads(), std::pair(70u, uint16_t{8}));
    // The value 0xABCD puts CD at 0x1FF and AB at 0x200. The batched short was 08 00, so it
    // becomes AB 00 and reads as 0x00AB; without patching the batch, the frame would still see 8.
    m.memory.writeMemoryShort(0x1FF, 0xABCD); // overlaps the short's first byte
    EXPECT_EQ(m.memory.readMemoryShort(0x200), 0x00AB);
    EXPECT_EQ(m.memory.readMemoryByte(0x300), 0); // new to the frames
    // The counter was reset before the frame, so this one call is the read at 0x300; the batched
    // places cost none.
    EXPECT_EQ(m.process.readCalls, 1);
    m.memory.endFrame();

    m.process.poke32(kEntry + 0x100, 71);
    // The batch fetched 70 for this place, so answering 71 shows that its values are not used
    // after endFrame.
    EXPECT_EQ(m.memory.readMemoryInt(0x100), 71u) << "between frames";
    EXPECT_EQ(m.process.readCalls, 2);

    // A failed batch: each read goes on its own and reports its error.
    m.process.failReads = 3;
    m.memory.beginFrame();
    std::string printed = printedBy([&] { m.memory.readMemoryInt(0x100); });
    EXPECT_EQ(printed, "Could not read DOSBox's memory: " + systemErrorText(3) + "\n");
    m.memory.endFrame();
    m.process.failReads = 0;

    // A new run forgets the places of the last.
    m.memory.detach();
    m.memory.attach(m.process, kEntry);
    m.process.readManyCalls = 0;
    // With no remembered places there is nothing to batch, so beginFrame makes no transfer.
    m.memory.beginFrame();
    EXPECT_EQ(m.process.readManyCalls, 0);
    m.memory.endFrame();
}

} // namespace
} // namespace wisp
