#include "platform/win32/Win32ProcessMemory.h"

#include "Win32TestSupport.h"
#include "gamelink/EmulatorSearch.h"
#include "platform/win32/Win32Process.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace wisp {
namespace {

using test::childProgram;
using test::ProcessGuard;
using test::ScopedVariable;
using test::waitForEnd;

constexpr uint64_t kBlockSize = 0x1001000;

// The stand-in emulator's read-write blocks of exactly the emulated memory's size.
std::vector<MemoryRegion> emulatedBlocks(ProcessMemory& memory) {
    std::vector<MemoryRegion> found;
    for (const MemoryRegion& r : memory.regions()) {
        if (r.size == kBlockSize && r.allocationProtect == PAGE_READWRITE) {
            found.push_back(r);
        }
    }
    return found;
}

class Win32ProcessMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScopedVariable mode("WISP_CHILD_MODE", "emulator");
        child_ = launcher_.start({}, childProgram().string());
        guard_ = std::make_unique<ProcessGuard>(child_->pid());
        // The handle CreateProcessW gave, as the program uses it.
        memory_ = std::make_unique<Win32ProcessMemory>(static_cast<Win32ChildProcess&>(*child_).handle());
        ASSERT_TRUE(memory_->isOpen()) << memory_->openError();
        // The block exists once the child has written its marker.
        for (int i = 0; i < 1000; ++i) {
            auto blocks = emulatedBlocks(*memory_);
            std::array<uint8_t, 4> marker{};
            if (blocks.size() == 1 && memory_->read(blocks[0].base + 32, marker) == 0 &&
                std::string(marker.begin(), marker.end()) == "WISP") {
                block_ = blocks[0];
                return;
            }
            Sleep(10);
        }
        FAIL() << "the stand-in's emulated memory never appeared";
    }

    Win32ProcessLauncher launcher_;
    std::unique_ptr<ChildProcess> child_;
    std::unique_ptr<ProcessGuard> guard_;
    std::unique_ptr<Win32ProcessMemory> memory_;
    MemoryRegion block_;
};

TEST_F(Win32ProcessMemoryTest, EmulatedMemoryIsOneReadWriteRegionOfItsExactSize) {
    EXPECT_TRUE(block_.readable);
    EXPECT_TRUE(block_.writable);
    EXPECT_EQ(block_.allocationProtect, PAGE_READWRITE);
    // Regions come in address order without overlaps.
    auto regions = memory_->regions();
    for (size_t i = 1; i < regions.size(); ++i) {
        EXPECT_GE(regions[i].base, regions[i - 1].base + regions[i - 1].size);
    }
    std::array<uint8_t, 8> date{};
    ASSERT_EQ(memory_->read(block_.base + 32 + 0xFFFF5, date), 0);
    EXPECT_EQ(std::string(date.begin(), date.end()), "01/01/92");
    // What the log says of the block, at a find.
    char expected[200];
    std::snprintf(
        expected, sizeof expected,
        "region 0x%llx size 0x1001000 committed private protect 0x4; allocation 0x%llx protect 0x4, "
        "the address at +0x20",
        static_cast<unsigned long long>(block_.base), static_cast<unsigned long long>(block_.base));
    EXPECT_EQ(memory_->describeRegion(block_.base + 32), expected);
}

TEST_F(Win32ProcessMemoryTest, EmulatorSearchFindsEmulatedAddressZeroAt32PastTheRegion) {
    EXPECT_EQ(findEmulatedMemory(*memory_), block_.base + 32);
    EmulatedMemorySearch search;
    EXPECT_EQ(search.attempt(*memory_), block_.base + 32);
}

TEST_F(Win32ProcessMemoryTest, WrittenBytesAreSeenByTheProcess) {
    // The stand-in exits with the byte at emulated 0x101 once 0x100 is set: write both at once.
    const std::array<uint8_t, 2> command{1, 42};
    ASSERT_EQ(memory_->write(block_.base + 32 + 0x100, command), 0);
    std::array<uint8_t, 2> back{};
    EXPECT_EQ(memory_->read(block_.base + 32 + 0x100, back), 0);
    EXPECT_EQ(waitForEnd(*child_), 42);
}

TEST_F(Win32ProcessMemoryTest, FailuresReportTheSystemsErrorCodes) {
    std::array<uint8_t, 16> bytes{};
    // Nothing is mapped at address 0.
    EXPECT_EQ(memory_->read(0, bytes), ERROR_NOACCESS);
    EXPECT_NE(memory_->write(0, bytes), 0);
    auto regions = memory_->regions();
    // The program's own image starts with a read-only header.
    const MemoryRegion* readOnly = nullptr;
    for (const MemoryRegion& r : regions) {
        if (r.readable && !r.writable) {
            readOnly = &r;
            break;
        }
    }
    ASSERT_NE(readOnly, nullptr);
    EXPECT_EQ(memory_->read(readOnly->base, bytes), 0);
    EXPECT_EQ(memory_->write(readOnly->base, bytes), ERROR_ACCESS_DENIED);
    // Empty transfers succeed without touching anything.
    EXPECT_EQ(memory_->read(0, std::span<uint8_t>()), 0);
}

// Memory of this very process, laid out for reads in many pieces: 80 KiB with a pattern, its
// third page made unreadable for this program (Wine reads it all the same).
class Win32ReadManyTest : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = static_cast<uint8_t*>(
            VirtualAlloc(nullptr, memorySize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        ASSERT_NE(base_, nullptr);
        for (size_t i = 0; i < memorySize; ++i) {
            base_[i] = static_cast<uint8_t>(i * 7 + i / 4096);
        }
        DWORD old = 0;
        ASSERT_TRUE(VirtualProtect(base_ + 2 * pageSize, pageSize, PAGE_NOACCESS, &old));
    }
    void TearDown() override { VirtualFree(base_, 0, MEM_RELEASE); }

    uint64_t at(size_t offset) const { return reinterpret_cast<uintptr_t>(base_) + offset; }
    std::vector<uint8_t> expected(size_t offset, size_t size) const {
        return std::vector<uint8_t>(base_ + offset, base_ + offset + size);
    }

    static constexpr size_t pageSize = 4096;
    static constexpr size_t memorySize = 80 * 1024;
    uint8_t* base_ = nullptr;
    Win32ProcessMemory memory_{GetCurrentProcess()};
};

TEST_F(Win32ReadManyTest, PiecesComeBackWhereverTheyLie) {
    struct Place {
        size_t offset;
        size_t size;
    };
    // Out of address order, overlapping, next to each other, across the unreadable page
    // (which a span would take in), and far apart.
    const std::vector<Place> places = {{3 * pageSize + 5, 8},
                                       {10, 8},
                                       {14, 16},
                                       {pageSize - 4, 8},
                                       {100, 1},
                                       {64 * 1024, 32},
                                       {3 * pageSize, 4096},
                                       {2 * pageSize - 1, 1}};
    std::vector<std::vector<uint8_t>> out;
    std::vector<ReadPiece> pieces;
    for (const Place& p : places) {
        out.emplace_back(p.size, 0xEE);
    }
    for (size_t i = 0; i < places.size(); ++i) {
        pieces.push_back({at(places[i].offset), out[i].data(), places[i].size});
    }
    ASSERT_EQ(memory_.readMany(pieces), 0);
    for (size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(out[i], expected(places[i].offset, places[i].size)) << "piece at " << places[i].offset;
    }

    // A piece where nothing is mapped (the first pages of the address space) fails the whole
    // call, alone or in a span with others.
    std::array<uint8_t, 4> bytes{};
    std::array<uint8_t, 4> more{};
    for (std::vector<ReadPiece> bad :
         {std::vector<ReadPiece>{{at(10), out[1].data(), 8}, {16, bytes.data(), 4}},
          std::vector<ReadPiece>{{16, bytes.data(), 4}, {64, more.data(), 4}}}) {
        EXPECT_EQ(memory_.readMany(bad), ERROR_NOACCESS);
    }
}

// With a listing budget each call walks on from where the last stopped and, once a walk has
// ended, answers the whole of it.
TEST(Win32ProcessMemoryListing, ABudgetedListingEndsAsTheWholeOne) {
    Win32ProcessMemory whole(GetCurrentProcess());
    Win32ProcessMemory budgeted(GetCurrentProcess());
    budgeted.setListingBudget(std::chrono::microseconds(0));
    const std::vector<MemoryRegion> all = whole.regions();
    ASSERT_GT(all.size(), 10u);
    // A step or two a call: the first calls answer the part walked so far.
    size_t before = 0;
    for (int i = 0; i < 5; ++i) {
        size_t now = budgeted.regions().size();
        EXPECT_GE(now, before);
        EXPECT_LE(now, 1u + static_cast<size_t>(i));
        before = now;
    }
    // A walk steps over each region and each gap between them once.
    std::vector<MemoryRegion> listed;
    for (size_t i = 0; i < 4 * all.size() + 20; ++i) {
        listed = budgeted.regions();
    }
    // This process may have mapped or freed a little meanwhile.
    ASSERT_GE(listed.size() + 5, all.size());
    ASSERT_LE(listed.size(), all.size() + 5);
    EXPECT_EQ(listed.front().base, all.front().base);
    for (size_t i = 1; i < listed.size(); ++i) {
        EXPECT_GE(listed[i].base, listed[i - 1].base + listed[i - 1].size);
    }
}

TEST(Win32ProcessMemoryErrors, MissingHandleHasNoRegionsAndFailsEveryTransfer) {
    Win32ProcessMemory memory(nullptr);
    EXPECT_FALSE(memory.isOpen());
    EXPECT_EQ(memory.openError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(memory.regions().empty());
    EXPECT_EQ(memory.lastError(), ERROR_INVALID_HANDLE);
    std::array<uint8_t, 4> bytes{};
    EXPECT_NE(memory.read(0x10000, bytes), 0);
    EXPECT_NE(memory.write(0x10000, bytes), 0);
}

// A handle that may only ask about the process (as a DOSBox of another user would give)
// lists nothing, and says why.
TEST(Win32ProcessMemoryErrors, HandleWithoutTheRightsToReadListsNothingAndSaysWhy) {
    ScopedVariable mode("WISP_CHILD_MODE", "sleep");
    ScopedVariable millis("WISP_CHILD_MILLIS", "10000");
    Win32ProcessLauncher launcher;
    auto child = launcher.start({}, childProgram().string());
    ProcessGuard guard(child->pid());
    HANDLE limited = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(child->pid()));
    ASSERT_NE(limited, nullptr);
    Win32ProcessMemory memory(limited);
    CloseHandle(limited); // the memory works through a copy of its own
    ASSERT_TRUE(memory.isOpen());
    EXPECT_TRUE(memory.regions().empty());
    EXPECT_EQ(memory.lastError(), ERROR_ACCESS_DENIED);
    std::array<uint8_t, 4> bytes{};
    EXPECT_EQ(memory.read(0x10000, bytes), ERROR_ACCESS_DENIED);
}

} // namespace
} // namespace wisp
