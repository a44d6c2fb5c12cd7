/*
 * Drives a LiveGameLink against fake process memory and a clock moved by hand, so that hours of
 * waiting or a vanished emulator cost no real time. A test usually fills the fake memory with poke
 * calls, marks an emulated machine with placeMachine, and calls locate until the link holds an
 * address; hooks and probes then work relative to that address. What the link did is judged from
 * the recorded writes, the bytes left in memory, its status and the captured log. The later tests
 * step the clock to the exact limits for giving up, searching again and reporting a silent DOSBox.
 */
#include "gamelink/LiveGameLink.h"
#include "GamelinkTestSupport.h"
#include "fakes/ManualClock.h"
#include "fakes/TestSupport.h"
#include "platform/Log.h"
#include "platform/SystemError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace wisp {
namespace {

constexpr uint64_t kBase = 0x7fcbe5ca2000;
// Where the emulated machine's address 0 lies inside the mapping. With a mapping of 0x1604000
// bytes, 0x1000FF0 remain from here on, enough for the machine's 0x1000000.
constexpr uint64_t kEntry = kBase + 0x603010;

class LiveGameLinkTest : public ::testing::Test {
protected:
    // Prepares the game's data but not the machine's marks, so a test that leaves out placeMachine
    // has a block of the right size in which nothing can be found. The two pointers lead to the
    // pilot records, and the value at 0x2460F0 makes the versus screen appear to be showing.
    // Values set by poke do not count as writes of the link.
    LiveGameLinkTest() {
        process.addRegion(kBase, 0x1604000);
        process.poke32(kEntry + 0x1F7978, 0x300000);
        process.poke32(kEntry + 0x1F797C, 0x310000);
        process.poke32(kEntry + 0x2460F0, 0x82838283);
        settings.setP1Name("Alice");
    }
    test::TempDir dir;
    WispConf settings{dir / "wispcfg.json"};
    test::ManualClock clock{1000};
    test::FakeProcessMemory process;
    // Declared last because it works on the settings, clock and process above it; members are
    // destroyed in reverse order, so the link goes first.
    LiveGameLink link{settings, clock};
};

TEST_F(LiveGameLinkTest, NothingIsReadOrWrittenBeforeTheMachineIsFound) {
    EXPECT_EQ(link.locate(process), std::nullopt);
    EXPECT_FALSE(link.located());
    EXPECT_FALSE(link.isVsScreen());
    link.vsScreenStarted();
    link.trainingStarted();
    link.trainingAction(TrainingAction::RESET_CENTER);
    // Before a machine is located a write is dropped without an error, and a read answers with
    // nullopt instead of a made-up zero.
    link.writeByte(0x1F77C6, 10);
    EXPECT_EQ(link.readByte(0x1F77C6), std::nullopt);
    EXPECT_TRUE(process.writes.empty());
    EXPECT_FALSE(link.status().located);
}

TEST_F(LiveGameLinkTest, OneRunFromLocatingToTheProcesssEnd) {
    process.placeMachine(kEntry);
    // The address is returned only by the call that finds the machine. A later nullopt therefore
    // does not mean that it was lost; located() answers that.
    EXPECT_EQ(link.locate(process), kEntry);
    EXPECT_TRUE(link.located());
    // Once found, later calls of the frame loop do not search again.
    int listed = process.regionCalls;
    EXPECT_EQ(link.locate(process), std::nullopt);
    EXPECT_EQ(process.regionCalls, listed);

    EXPECT_TRUE(link.isVsScreen());
    link.vsScreenStarted();
    // The first pilot pointer holds 0x300000 and the name starts 4 bytes into the record, hence
    // 0x300004. The sixth byte checks that the rest of the name field is filled with zeros.
    EXPECT_EQ(process.peek(kEntry + 0x300004, 6), (std::vector<uint8_t>{'A', 'l', 'i', 'c', 'e', 0}));

    link.processEnded();
    EXPECT_FALSE(link.located());
    // Drops the writes made while the link was still attached, so that the check below sees only
    // what comes after the process ended.
    process.writes.clear();
    link.vsScreenStarted();
    EXPECT_TRUE(process.writes.empty());
}

// An emulator may set its memory up anew while starting (DOSBox Staging was seen to): once the
// first place loses the machine's marks nothing more is written there, and the search finds
// the machine where it went. DOSBox also frees the machine's memory on its way out: the search
// gives it the time to end before it looks through DOSBox's memory again.
TEST_F(LiveGameLinkTest, AMachineThatMovesIsFollowedAndItsOldPlaceLeftAlone) {
    constexpr uint64_t kSecondBase = 0x7fcbf0000000;
    // The second place differs from the first in its offset within the mapping too: 0x10 instead
    // of 0x603010. A link that kept the old offset and changed only the base would miss it.
    constexpr uint64_t kSecondEntry = kSecondBase + 0x10;
    process.placeMachine(kEntry);
    ASSERT_EQ(link.locate(process), kEntry);

    // Still in place: checked now and then, never searched for again.
    int listed = process.regionCalls;
    // Each step is long enough for a check of the known place to be due. The unchanged regionCalls
    // shows that this check manages without listing the process's memory.
    for (int i = 0; i < 5; ++i) {
        clock.advance(LiveGameLink::recheckMillis);
        EXPECT_EQ(link.locate(process), std::nullopt);
    }
    EXPECT_EQ(process.regionCalls, listed);
    EXPECT_TRUE(link.located());

    // The emulator moves the machine: the old place is overwritten, the new one filled.
    process.poke(kEntry + 0xFFFF0, std::vector<uint8_t>(16, 0));
    process.addRegion(kSecondBase, 0x1002000);
    process.placeMachine(kSecondEntry);
    // The pilot pointers and the versus mark have to exist at the new place as well, since the
    // link reads them relative to the new entry once it has followed the machine.
    process.poke32(kSecondEntry + 0x1F7978, 0x300000);
    process.poke32(kSecondEntry + 0x1F797C, 0x310000);
    process.poke32(kSecondEntry + 0x2460F0, 0x82838283);
    clock.advance(LiveGameLink::recheckMillis);
    // Called before the capture starts, so that anything it still prints stays out of the text
    // examined below.
    flushRepeatedLine();
    ::testing::internal::CaptureStdout();
    // This call notices the loss. It gives up the old address at once but does not search yet, so
    // located() is false from here until the wait is over.
    EXPECT_EQ(link.locate(process), std::nullopt);
    EXPECT_FALSE(link.located());
    listed = process.regionCalls;
    // Walks up to one step before the limit. With the 8 s named in the log that is 79 steps, or
    // 7900 ms; the single advance after the loop makes it 8000 and lets the search begin.
    for (int64_t waited = 100; waited < LiveGameLink::searchAgainAfterMillis; waited += 100) {
        clock.advance(100);
        EXPECT_EQ(link.locate(process), std::nullopt);
    }
    EXPECT_EQ(process.regionCalls, listed) << "DOSBox's memory was listed before it had the time to end";
    clock.advance(100);
    std::optional<uint64_t> found;
    // The search may take several calls, so the result is collected over up to 20 of them. The
    // bound turns a machine that is not found into a failed check instead of an endless loop.
    for (int i = 0; i < 20 && !found; ++i) {
        found = link.locate(process);
        clock.advance(10);
    }
    EXPECT_EQ(found, kSecondEntry);
    // The log tells where the machine was and what became of its place, and where it is now.
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(
        log.find("The emulated machine is no longer where it was found (its ROM's last bytes there are now "
                 "00000000000000000000000000000000); searching again in 8 s unless DOSBox ends"),
        std::string::npos)
        << log;
    // The log gives address 0 in decimal, as std::to_string does, but the mapping and the offset
    // in hexadecimal. The offset is the entry less the mapping's start, here 0x603010.
    EXPECT_NE(log.find("DOSBox runs on without its emulated machine; searching again (address 0 at " +
                       std::to_string(kEntry) +
                       ": mapping 0x7fcbe5ca2000 size 0x1604000 rw, the address at "
                       "+0x603010)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("The emulated machine was found in DOSBox's memory (address 0 at " +
                       std::to_string(kSecondEntry) +
                       ": mapping 0x7fcbf0000000 size 0x1002000 rw, the address at "
                       "+0x10)"),
              std::string::npos)
        << log;
    ASSERT_TRUE(link.located());

    process.writes.clear();
    EXPECT_TRUE(link.isVsScreen());
    link.vsScreenStarted();
    // Without this check the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(process.writes.empty());
    for (const auto& write : process.writes) {
        // The first mapping ends at 0x7fcbe72a6000, well below the second one's start, so this one
        // comparison tells the two places apart.
        EXPECT_GE(write.address, kSecondBase) << "written at the machine's old place";
    }
    EXPECT_EQ(process.peek(kSecondEntry + 0x300004, 6), (std::vector<uint8_t>{'A', 'l', 'i', 'c', 'e', 0}));
}

// Gone without a trace (its memory unmapped, so no read succeeds): nothing is written either.
TEST_F(LiveGameLinkTest, AMachineWhosePlaceCannotBeReadIsNoLongerWritten) {
    process.placeMachine(kEntry);
    ASSERT_EQ(link.locate(process), kEntry);
    process.failReads = EFAULT;
    // The known place is checked only at intervals. Without this step the link could still believe
    // in its old address when locate is called.
    clock.advance(LiveGameLink::recheckMillis);
    EXPECT_EQ(link.locate(process), std::nullopt);
    EXPECT_FALSE(link.located());
    process.writes.clear();
    link.vsScreenStarted();
    link.writeByte(0x1F77C6, 10);
    EXPECT_TRUE(process.writes.empty());
}

TEST_F(LiveGameLinkTest, TheSelectionHookUsesTheProbesLastAnswer) {
    process.placeMachine(kEntry);
    ASSERT_TRUE(link.locate(process));
    // With the frame counter at 59 the next duringSelect is the 60th frame, on which the name and
    // colours are due to be written again. The empty write list then results from the probe's
    // answer and not from the counter.
    link.hooks().setSkipForTest(59);
    process.poke32(kEntry + 0x15E310, 0);
    // The probe is called for its effect as well as its answer: duringSelect takes no argument
    // here and goes by what isHarSelect saw last. Calling the hook without a fresh probe would use
    // an old answer.
    EXPECT_FALSE(link.isHarSelect());
    link.duringSelect();
    EXPECT_TRUE(process.writes.empty());
    // The counter moves on even when nothing is written, so it has to be put back to 59 for the
    // second half.
    link.hooks().setSkipForTest(59);
    // The probe looks at the sign bit: 0x80000001 counts as the selection screen, while the 0 used
    // above does not.
    process.poke32(kEntry + 0x15E310, 0x80000001);
    EXPECT_TRUE(link.isHarSelect());
    link.duringSelect();
    EXPECT_EQ(process.peek(kEntry + 0x300004, 5), (std::vector<uint8_t>{'A', 'l', 'i', 'c', 'e'}));
}

// The secret selection: a player's "down" on the selection screen turns that player's
// selection of 5 into 10; not on the versus screen, nor in a match.
struct SecretCase {
    // Counted from 0; PrintTo adds 1 for the reader.
    int player;
    uint8_t p1Selection, p2Selection;
    uint32_t vsMark;
    uint8_t p1After, p2After;
};

// GoogleTest finds this function by the argument's type, so it has to stay in the same namespace
// as SecretCase. The selections are converted to int because a uint8_t would be printed as a
// character.
void PrintTo(const SecretCase& c, std::ostream* os) {
    *os << "player " << c.player + 1 << ", selections " << int(c.p1Selection) << "/" << int(c.p2Selection)
        << (c.vsMark != 0 ? " on the versus screen" : "");
}

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SecretTest : public LiveGameLinkTest, public ::testing::WithParamInterface<SecretCase> {};

TEST_P(SecretTest, DownKeyTurnsSelectionFiveIntoTen) {
    const SecretCase& c = GetParam();
    process.placeMachine(kEntry);
    ASSERT_TRUE(link.locate(process));
    process.poke(kEntry + 0x1F77C6, std::array<uint8_t, 1>{c.p1Selection});
    process.poke(kEntry + 0x1F4CDE, std::array<uint8_t, 1>{c.p2Selection});
    // The fixture leaves the versus mark set, which would block the change in each case; a case
    // with 0 clears it.
    process.poke32(kEntry + 0x2460F0, c.vsMark);
    link.selectionDown(c.player);
    EXPECT_EQ(process.peek(kEntry + 0x1F77C6, 1)[0], c.p1After);
    EXPECT_EQ(process.peek(kEntry + 0x1F4CDE, 1)[0], c.p2After);
}

// In the first two cases both players stand on 5 and only the one who pressed gets 10. The third
// shows that a 4 stays, and the fourth that the versus mark alone keeps the 5.
INSTANTIATE_TEST_SUITE_P(Cases, SecretTest,
                         ::testing::Values(SecretCase{0, 5, 5, 0, 10, 5}, SecretCase{1, 5, 5, 0, 5, 10},
                                           SecretCase{0, 4, 5, 0, 4, 5},
                                           SecretCase{0, 5, 5, 0x82838283, 5, 5}));

TEST_F(LiveGameLinkTest, SecretSelectionWritesNothingDuringAMatch) {
    process.placeMachine(kEntry);
    ASSERT_TRUE(link.locate(process));
    // Clears the fixture's versus mark, so that the running match is the only thing left to hold
    // the write back.
    process.poke32(kEntry + 0x2460F0, 0);
    // A nonzero value in this field of player 1's record is what counts as a running match.
    process.poke32(kEntry + 0x215038 + 0xF8, 0x220038);
    process.poke(kEntry + 0x1F77C6, std::array<uint8_t, 1>{5});
    process.writes.clear();
    link.selectionDown(0);
    EXPECT_TRUE(process.writes.empty());
}

TEST_F(LiveGameLinkTest, SecretSelectionBytesAndStatus) {
    process.placeMachine(kEntry);
    ASSERT_TRUE(link.locate(process));
    process.poke(kEntry + 0x1F77C6, std::array<uint8_t, 1>{5});
    EXPECT_EQ(link.readByte(0x1F77C6), 5);
    link.writeByte(0x1F77C6, 10);
    EXPECT_EQ(process.peek(kEntry + 0x1F77C6, 1)[0], 10);
    // An address beyond the emulated memory gives nullopt; it is not added to the entry and read
    // from elsewhere in the process.
    EXPECT_EQ(link.readByte(0xFFFFFFFF), std::nullopt);

    // Fills the fields behind FighterStatus: hit points at 0x108 and their maximum at 0x10A in the
    // pilot record, both 16 bits wide, and the stun value at 0x88 in the robot record. Different
    // numbers throughout make a mix-up of players or fields visible.
    process.poke16(kEntry + 0x300000 + 0x108, 150);
    process.poke16(kEntry + 0x300000 + 0x10A, 200);
    process.poke16(kEntry + 0x310000 + 0x108, 90);
    process.poke16(kEntry + 0x310000 + 0x10A, 180);
    process.poke32(kEntry + 0x215038 + 0x88, 7);
    process.poke32(kEntry + 0x220038 + 0x88, 9);
    process.poke32(kEntry + 0x215038 + 0xF8, 0x220038);
    link.trainingStarted();
    link.trainingAction(TrainingAction::RECORD);
    // The input is recorded 300 ms after the recording began, and that distance, not the clock's
    // time, is what is stored with it.
    clock.advance(300);
    link.recordInput(InputBinding{}, false);
    // Cleared right before status(), so that the check further down proves that asking for the
    // status writes nothing to the game.
    process.writes.clear();

    GameStatus status = link.status();
    EXPECT_TRUE(status.located);
    EXPECT_TRUE(status.matchRunning);
    EXPECT_EQ(status.fighters[0], (FighterStatus{150, 200, 7}));
    EXPECT_EQ(status.fighters[1], (FighterStatus{90, 180, 9}));
    EXPECT_TRUE(status.recording);
    EXPECT_FALSE(status.playing);
    EXPECT_EQ(status.recordedInputs, 1u);
    EXPECT_EQ(status.recordingMillis, 300);
    EXPECT_TRUE(process.writes.empty());

    // Starting playback also ends the recording that is still running. That stop adds a release
    // for the input still held, so two inputs are played although only one was recorded.
    link.trainingAction(TrainingAction::PLAYBACK);
    status = link.status();
    EXPECT_TRUE(status.playing);
    EXPECT_EQ(status.playbackPosition, 0u);
    // Recorded times count from the start of playback: an input stored at 300 is due 300 ms from
    // now.
    EXPECT_EQ(link.nextDummyInputDue(), clock.nowMillis() + 300);
    EXPECT_TRUE(link.doDummyPlayback(clock.nowMillis() + 300));
    // The release that the stop added for the input left pressed.
    EXPECT_EQ(link.doDummyPlayback(clock.nowMillis() + 300), (RecordedInput{InputBinding{}, true, 300}));
    EXPECT_FALSE(link.status().playing);
}

// Swapped sides are kept in "wispextra.json": the next start of the program begins with them.
TEST_F(LiveGameLinkTest, SwappedSidesAreKeptForTheNextStart) {
    const std::filesystem::path extraFile = ExtraSettings::besideSettings(settings.location());
    // trainingOn holds one bit for each action, at the position of the action's enum value.
    const uint32_t swapBit = 1U << static_cast<unsigned>(TrainingAction::SWAP_SIDES);
    {
        // The block ends the life of both the settings object and the link, so the next start can
        // learn of the swap only from the file.
        ExtraSettings extra(extraFile);
        LiveGameLink first{settings, clock, &extra};
        EXPECT_EQ(first.status().trainingOn & swapBit, 0U);
        first.trainingAction(TrainingAction::SWAP_SIDES);
        EXPECT_NE(first.status().trainingOn & swapBit, 0U);
    }
    EXPECT_NE(test::readText(extraFile).find("\"swapSides\": 1"), std::string::npos)
        << test::readText(extraFile);
    {
        ExtraSettings extra(extraFile);
        LiveGameLink second{settings, clock, &extra};
        EXPECT_TRUE(second.training().sidesSwapped());
        second.trainingAction(TrainingAction::SWAP_SIDES);
        EXPECT_FALSE(second.training().sidesSwapped());
    }
    // A third start is needed because switching back must be saved too; the second link's own
    // answer would not show that.
    ExtraSettings extra(extraFile);
    LiveGameLink third{settings, clock, &extra};
    EXPECT_FALSE(third.training().sidesSwapped());
}

// While the game is not found the panel says it is looking; after ten seconds of looking it
// says, once, what the search saw.
TEST(LiveGameLinkStatusTest, AGameNeverFoundIsReportedWithWhatWasSeen) {
    // One reason for not finding the game: setUp shapes the fake memory, throughLauncher is passed
    // to processStarted, and why is the exact text expected in the status.
    struct Case {
        const char* name;
        std::function<void(test::FakeProcessMemory&)> setUp;
        bool throughLauncher;
        std::string why;
    };
    // The two cases with a 0x200000 block differ only in the launcher flag, which shows that the
    // launcher is named as the reason before the block size is. Refused reads need a block of full
    // size, so that there is something to read.
    const Case cases[] = {
        {"nothing listed", [](test::FakeProcessMemory&) {}, false,
         "DOSBox's memory cannot be read: no reason given"},
        {"reads refused",
         [](test::FakeProcessMemory& p) {
             p.addRegion(kBase, 0x1604000);
             p.failReads = EPERM;
         },
         false, "DOSBox's memory cannot be read: " + systemErrorText(EPERM)},
        {"only small blocks", [](test::FakeProcessMemory& p) { p.addRegion(kBase, 0x200000); }, false,
         "No block of DOSBox's memory has the emulated machine's size"},
        {"a launcher", [](test::FakeProcessMemory& p) { p.addRegion(kBase, 0x200000); }, true,
         "The program started is not DOSBox itself (a launcher script, Flatpak or Snap)"},
        {"no marks", [](test::FakeProcessMemory& p) { p.addRegion(kBase, 0x1604000); }, false,
         "The emulated machine's BIOS marks are not in DOSBox's memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        WispConf settings{dir / "wispcfg.json"};
        test::ManualClock clock{1000};
        test::FakeProcessMemory process;
        c.setUp(process);
        LiveGameLink link{settings, clock};
        link.processStarted(c.throughLauncher);
        EXPECT_EQ(link.status().link, LinkState::LOOKING);
        // Nine passes bring the clock to 9 s after the start, and the locate after the loop still
        // reports LOOKING. One more second reaches the limit of ten, and the next locate changes
        // the state to NOT_FOUND.
        for (int second = 0; second < 9; ++second) {
            link.locate(process);
            clock.advance(1000);
        }
        link.locate(process);
        EXPECT_EQ(link.status().link, LinkState::LOOKING);
        clock.advance(1000);
        link.locate(process);
        GameStatus status = link.status();
        EXPECT_EQ(status.link, LinkState::NOT_FOUND);
        EXPECT_EQ(status.notFoundWhy, c.why);
        EXPECT_FALSE(status.located);

        // Found after all: the panel says so, and the next run looks afresh.
        process.failReads = 0;
        // The new block starts 0x4000000 above kBase, beyond the end of the largest block a case
        // may have added, so the two do not overlap.
        process.addRegion(kBase + 0x4000000, 0x1604000);
        process.placeMachine(kBase + 0x4000000 + 0x10);
        // The clock stands still here, so the search has to get ahead by calls alone, even after
        // it has reported NOT_FOUND.
        while (!link.located()) {
            link.locate(process);
        }
        EXPECT_EQ(link.status().link, LinkState::FOUND);
        link.processEnded();
        link.processStarted(false);
        EXPECT_EQ(link.status().link, LinkState::LOOKING);
    }
}

// Once found, DOSBox must show life: its machine's clock (the BIOS tick count) moves, or the
// machine is found again after it left its place. Ten seconds without, the link says DOSBox is
// not responding (once in the log); the first sign of life takes that back.
TEST(LiveGameLinkLifeTest, ADosBoxWithoutSignOfLifeForTenSecondsIsNotResponding) {
    // What stops during the run: nothing, the tick count, or the memory holding the machine's
    // marks.
    enum class Still { NOTHING, CLOCK, MEMORY };
    struct Case {
        const char* name;
        Still still;
        int64_t forMillis;
        bool notResponding;
        const char* logged;
    };
    // 9800 ms is two passes short of the ten seconds and 10000 ms reaches them exactly, so each
    // kind of standstill is tried on both sides of the limit.
    const Case cases[] = {
        {"running", Still::NOTHING, 30000, false, ""},
        {"clock still, not for long", Still::CLOCK, 9800, false, ""},
        {"clock still", Still::CLOCK, 10000, true,
         "DOSBox is not responding: the emulated machine's clock has stood still for 10 s\n"},
        {"memory gone, not for long", Still::MEMORY, 9800, false, ""},
        {"memory gone", Still::MEMORY, 10000, true,
         "DOSBox is not responding: the emulated machine's memory has been gone for 10 s\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        WispConf settings{dir / "wispcfg.json"};
        test::ManualClock clock{1000};
        test::FakeProcessMemory process;
        process.addRegion(kBase, 0x1604000);
        process.placeMachine(kEntry);
        LiveGameLink link{settings, clock};
        link.processStarted(false);
        ASSERT_EQ(link.locate(process), kEntry);
        uint32_t ticks = 1234;
        // One pass of the loop every 100 ms; the emulated clock ticks about every 55 ms.
        auto run = [&](int64_t millis, Still still) {
            for (int64_t t = 0; t < millis; t += LiveGameLink::recheckMillis) {
                clock.advance(LiveGameLink::recheckMillis);
                if (still != Still::CLOCK) {
                    ticks += 2;
                }
                // Written in the MEMORY case too, where the count goes on moving at a place that
                // has lost its marks. That must not pass for a sign of life.
                process.poke32(kEntry + LiveGameLink::biosTickCount, ticks);
                link.locate(process);
            }
        };
        // Three seconds of normal running put the last sign of life at the end of this run, so the
        // time in forMillis counts from there.
        run(3000, Still::NOTHING);
        if (c.still == Still::MEMORY) {
            process.poke(kEntry + 0xFFFF0, std::vector<uint8_t>(16, 0));
        }
        flushRepeatedLine();
        ::testing::internal::CaptureStdout();
        run(c.forMillis, c.still);
        EXPECT_EQ(link.notResponding(), c.notResponding);
        // NOT_RESPONDING takes precedence over the other states. Short of the limit, lost memory
        // shows as LOOKING, while a clock that merely stands still leaves the machine FOUND.
        EXPECT_EQ(link.status().link, c.notResponding            ? LinkState::NOT_RESPONDING
                                      : c.still == Still::MEMORY ? LinkState::LOOKING
                                                                 : LinkState::FOUND);
        const std::string log = ::testing::internal::GetCapturedStdout();
        if (*c.logged != '\0') {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        } else {
            EXPECT_EQ(log.find("not responding"), std::string::npos) << log;
        }

        // DOSBox moves again: the message goes.
        process.placeMachine(kEntry);
        ::testing::internal::CaptureStdout();
        // In the MEMORY cases the wait before a new search is over by now, so these 20 passes are
        // enough to find the machine again at its old address.
        run(2000, Still::NOTHING);
        EXPECT_FALSE(link.notResponding());
        EXPECT_EQ(link.status().link, LinkState::FOUND);
        const std::string after = ::testing::internal::GetCapturedStdout();
        // Compares two truth values: the line must appear if the standstill was reported before,
        // and must be missing if it was not.
        EXPECT_EQ(after.find("DOSBox is responding again") != std::string::npos, c.notResponding) << after;

        // A run that ends forgets it all.
        run(c.forMillis, Still::CLOCK);
        link.processEnded();
        EXPECT_FALSE(link.notResponding());
    }
}

// Never before the machine was first found: that is the search's own message.
TEST_F(LiveGameLinkTest, NotRespondingNeedsAMachineFoundFirst) {
    link.processStarted(false);
    // Thirty seconds are three times the limit. The fixture's block has no marks, so the link gets
    // as far as NOT_FOUND without ever having an address.
    for (int second = 0; second < 30; ++second) {
        link.locate(process);
        clock.advance(1000);
    }
    EXPECT_FALSE(link.notResponding());
    EXPECT_EQ(link.status().link, LinkState::NOT_FOUND);
}

} // namespace
} // namespace wisp
