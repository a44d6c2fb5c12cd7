/*
 * Drives a Training object over faked process memory and a clock that moves only when told, and
 * checks the memory it writes, the inputs it records and plays back, and the slot files it keeps.
 * The first fixture fills in two pilots and two fighters in a worn state; the second adds a
 * temporary slot directory and player 2's bindings. Recording stamps inputs with the clock's
 * offset, a stop adds releases for whatever is still held, and playback hands out at most one due
 * input per doDummyPlayback call. Tests therefore steer everything through the clock and the order
 * of calls. Slot tests also build a second Training on the same directory to stand for the next
 * program start.
 */
#include "gamelink/Training.h"
#include "GamelinkTestSupport.h"
#include "fakes/ManualClock.h"
#include "fakes/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <map>

namespace wisp {
namespace {

using test::kEntry;

// Pilot addresses are relative to kEntry and reach Training through the two pointers the fixture
// pokes, so a test can spoil one pointer and leave the other intact.
constexpr int64_t kP1 = 0x300000;
constexpr int64_t kP2 = 0x310000;
// No pointer is poked for these two: they are fixed distances from kEntry, which is why a bad
// pilot pointer does not affect them.
constexpr int64_t p1Har = 0x215038;
constexpr int64_t p2Har = 0x220038;

// Only the code and the name vary; the remaining fields are the same for each key made here.
InputBinding key(int32_t code, const char* name) {
    return InputBinding{ControlType::KEY, -1, code, std::string(name), -1, 0};
}

class TrainingTest : public ::testing::Test {
protected:
    // Starts both sides worn so that each write of a reset shows: health 12 where 200 is expected,
    // stun 999 where 0 is expected, animation 3 where 11 is expected. The 200 at 0x10A is the
    // amount a refill is expected to bring 0x108 up to. Poking does not count as a write, so the
    // write lists begin empty.
    TrainingTest() {
        m.process.poke32(kEntry + 0x1F7978, kP1);
        m.process.poke32(kEntry + 0x1F797C, kP2);
        for (int64_t pilot : {kP1, kP2}) {
            m.process.poke16(kEntry + pilot + 0x108, 12);
            m.process.poke16(kEntry + pilot + 0x10A, 200);
        }
        for (int64_t har : {p1Har, p2Har}) {
            m.process.poke32(kEntry + har + 0x88, 999);
            m.process.poke(kEntry + har + 0x4C, std::array<uint8_t, 1>{3});
        }
    }
    // Playback passes from the clock's now until `until`, one per millisecond; the inputs
    // returned with the millisecond each came out.
    std::vector<std::pair<int64_t, RecordedInput>> play(int64_t until) {
        std::vector<std::pair<int64_t, RecordedInput>> out;
        // The clock advances only when nothing came out, so inputs due in the same millisecond get
        // the same stamp. On return it stands at `until` + 1. In a mode that starts new rounds the
        // recording must take some time, or an input would be due at each call and the loop would
        // not end.
        while (clock.nowMillis() <= until) {
            if (auto in = training.doDummyPlayback(clock.nowMillis())) {
                out.emplace_back(clock.nowMillis(), *in);
            } else {
                clock.advance(1);
            }
        }
        return out;
    }

    // Members are built in this order and each refers to earlier ones, so the order must stay.
    // Training is built before the constructor body pokes the memory, so it has to read the pilot
    // pointers when an action runs, not when it is created.
    test::TempDir dir;
    WispConf settings{dir / "wispcfg.json"};
    test::LocatedMemory m;
    GameRecords records{m.memory};
    ScreenHooks hooks{m.memory, records, settings};
    // Starting at 10000 instead of 0 keeps a clock time from being mistaken for an offset within a
    // recording.
    test::ManualClock clock{10000};
    Training training{m.memory, records, hooks, clock};
};

// p1X and p2X are the places with the usual sides, read as 32-bit values at fighter + 0xA8.
// Sixteen bits would not do: the right preset uses 0x10E00 and 0x12C00.
struct PresetCase {
    TrainingAction action;
    uint32_t p1X, p2X;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PresetCase; otherwise failures show the raw bytes of the parameter instead of the action's name.
void PrintTo(const PresetCase& c, std::ostream* os) {
    *os << trainingActionRow(c.action).name;
}

// TrainingTest already derives from testing::Test, so only the parameter interface is added;
// deriving from TestWithParam as well would bring in a second Test base.
class PresetTest : public TrainingTest, public ::testing::WithParamInterface<PresetCase> {};

TEST_P(PresetTest, AResetPutsBothFightersAtThePresetWithFullHealth) {
    training.act(GetParam().action);
    EXPECT_EQ(m.process.peek32(kEntry + p1Har + 0xA8), GetParam().p1X);
    EXPECT_EQ(m.process.peek32(kEntry + p2Har + 0xA8), GetParam().p2X);
    // Height, stun and animation are the same for all presets; only the places at 0xA8 depend on
    // the case.
    for (int64_t har : {p1Har, p2Har}) {
        EXPECT_EQ(m.process.peek32(kEntry + har + 0xAC), 0xBE00u);
        EXPECT_EQ(m.process.peek32(kEntry + har + 0x88), 0u);
        EXPECT_EQ(m.process.peek(kEntry + har + 0x4C, 1)[0], 11);
    }
    for (int64_t pilot : {kP1, kP2}) {
        EXPECT_EQ(m.process.peek16(kEntry + pilot + 0x108), 200);
    }
    // The order of the writes: health, stun, animation, then heights and places.
    std::vector<int64_t> order;
    for (const auto& w : m.emulatedWrites()) {
        order.push_back(w.first);
    }
    // Comparing the whole list also catches an extra or repeated write, and one that finishes
    // player 1 before starting on player 2. The addresses are relative to kEntry, so they compare
    // directly with the constants above.
    EXPECT_EQ(order,
              (std::vector<int64_t>{kP1 + 0x108, kP2 + 0x108, p1Har + 0x88, p2Har + 0x88, p1Har + 0x4C,
                                    p2Har + 0x4C, p1Har + 0xAC, p2Har + 0xAC, p1Har + 0xA8, p2Har + 0xA8}));
}

// Swap Sides: each reset puts player 1 where player 2 would stand and player 2 where player 1
// would, at the same height and with full health; pressed again, the usual sides come back.
TEST_P(PresetTest, WithSidesSwappedEachFighterStandsWhereTheOtherWould) {
    // Takes the places expected for player 1 and player 2, in that order; height and health must
    // be the same whichever way round the fighters stand.
    auto expectPlaces = [&](uint32_t p1X, uint32_t p2X) {
        EXPECT_EQ(m.process.peek32(kEntry + p1Har + 0xA8), p1X);
        EXPECT_EQ(m.process.peek32(kEntry + p2Har + 0xA8), p2X);
        for (int64_t har : {p1Har, p2Har}) {
            EXPECT_EQ(m.process.peek32(kEntry + har + 0xAC), 0xBE00u);
        }
        for (int64_t pilot : {kP1, kP2}) {
            EXPECT_EQ(m.process.peek16(kEntry + pilot + 0x108), 200);
        }
    };
    EXPECT_FALSE(training.isOn(TrainingAction::SWAP_SIDES));
    training.act(TrainingAction::SWAP_SIDES);
    EXPECT_TRUE(training.isOn(TrainingAction::SWAP_SIDES));
    EXPECT_TRUE(m.process.writes.empty()) << "swapping writes nothing until a reset";
    training.act(GetParam().action);
    // With the left preset, player 1 is now expected at 0x3219 and player 2 at 0x1400.
    expectPlaces(GetParam().p2X, GetParam().p1X);

    // The sides stay swapped from one DOSBox run to the next.
    training.stopActivity();
    EXPECT_TRUE(training.sidesSwapped());
    training.act(TrainingAction::SWAP_SIDES);
    EXPECT_FALSE(training.isOn(TrainingAction::SWAP_SIDES));
    // The first reset left both at 200, so health is lowered again; without this the second check
    // of health would pass even if the reset wrote none.
    for (int64_t pilot : {kP1, kP2}) {
        m.process.poke16(kEntry + pilot + 0x108, 12);
    }
    training.act(GetParam().action);
    expectPlaces(GetParam().p1X, GetParam().p2X);
}

TEST_F(TrainingTest, SwappedSidesCanBeSetAsTheyWereKept) {
    // Unlike act, which flips the state, setOn gives it a value, which is what restoring a kept
    // setting needs.
    training.setOn(TrainingAction::SWAP_SIDES, true);
    EXPECT_TRUE(training.sidesSwapped());
    training.resetCenter();
    // The center preset is 0x6E00 for player 1 and 0xD200 for player 2, here exchanged.
    EXPECT_EQ(m.process.peek32(kEntry + p1Har + 0xA8), 0xD200u);
    EXPECT_EQ(m.process.peek32(kEntry + p2Har + 0xA8), 0x6E00u);
    training.setOn(TrainingAction::SWAP_SIDES, false);
    EXPECT_FALSE(training.sidesSwapped());
}

// Both TEST_P bodies above run once for each of these three cases, six tests in all. The fighters
// stand 0x1E19 apart on the left, 0x6400 in the center and 0x1E00 on the right.
INSTANTIATE_TEST_SUITE_P(Presets, PresetTest,
                         ::testing::Values(PresetCase{TrainingAction::RESET_LEFT, 0x1400, 0x3219},
                                           PresetCase{TrainingAction::RESET_CENTER, 0x6E00, 0xD200},
                                           PresetCase{TrainingAction::RESET_RIGHT, 0x10E00, 0x12C00}));

TEST_F(TrainingTest, AResetWithABadPilotPointerLeavesThatPilotAlone) {
    // A null pointer must cost only its own pilot the health write; player 2 is still expected to
    // be refilled.
    m.process.poke32(kEntry + 0x1F7978, 0);
    training.resetCenter();
    EXPECT_EQ(m.process.peek16(kEntry + kP2 + 0x108), 200);
    for (const auto& w : m.emulatedWrites()) {
        // Following the null pointer would write health at 0 + 0x108, which lies below 0x200; the
        // addresses a reset is meant to write are all far above it.
        EXPECT_GE(w.first, 0x200);
    }
}

TEST_F(TrainingTest, RecordedInputsPlayBackAtTheirOffsetsOnePerPass) {
    InputBinding a = key(97, "a"), b = key(98, "b"), c = key(99, "c");
    training.act(TrainingAction::RECORD);
    EXPECT_TRUE(training.recordingActive());
    EXPECT_TRUE(training.dummyActive());
    training.recordInput(a, false);
    clock.advance(500);
    training.recordInput(b, false);
    clock.advance(1000);
    // A release whose press was not recorded is kept as it came, and the stop adds nothing more
    // for c.
    training.recordInput(c, true);
    clock.advance(777);

    // Playback pressed while recording ends the recording first. The count of 5 is the three
    // recorded inputs plus the releases of a and b.
    std::string printed = test::printedBy([&] { training.act(TrainingAction::PLAYBACK); });
    EXPECT_EQ(printed, "Playback, 5 recorded inputs\n");
    EXPECT_FALSE(training.recordingActive());
    EXPECT_FALSE(training.dummyActive());
    int64_t start = clock.nowMillis();
    // The first input has offset 0, so it is due at the moment playback starts.
    EXPECT_EQ(training.nextDummyInputDue(), start);

    std::vector<std::pair<int64_t, RecordedInput>> out;
    printed = test::printedBy([&] { out = play(start + 3000); });
    // The recording ended with a and b held: their releases were added at the stop.
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0], std::make_pair(start, RecordedInput{a, false, 0}));
    EXPECT_EQ(out[1], std::make_pair(start + 500, RecordedInput{b, false, 500}));
    EXPECT_EQ(out[2], std::make_pair(start + 1500, RecordedInput{c, true, 1500}));
    // The stop came at 500 + 1000 + 777 = 2277 ms. Added releases share that time and follow the
    // order of the presses, a before b.
    EXPECT_EQ(out[3], std::make_pair(start + 2277, RecordedInput{a, true, 2277}));
    EXPECT_EQ(out[4], std::make_pair(start + 2277, RecordedInput{b, true, 2277}));
    EXPECT_EQ(printed, "Playback finished\n");
    // An index of -1 and no due time together mean that nothing is playing and no release is
    // waiting.
    EXPECT_EQ(training.dummyPlaybackIndex(), -1);
    EXPECT_EQ(training.nextDummyInputDue(), std::nullopt);
}

TEST_F(TrainingTest, InputsDueTogetherComeOutOnConsecutivePassesAndNeverEarly) {
    training.toggleDummyRecording();
    training.recordInput(key(97, "a"), false);
    training.recordInput(key(97, "a"), true);
    clock.advance(40);
    training.recordInput(key(98, "b"), false);
    training.toggleDummyRecording();
    training.recordingPlayback();
    int64_t start = clock.nowMillis();
    EXPECT_FALSE(training.doDummyPlayback(start - 1));
    EXPECT_TRUE(training.doDummyPlayback(start));
    // One pass hands out one input, so the due time stays at `start` until the release of a has
    // come out too, and only then moves on to b at 40.
    EXPECT_EQ(training.nextDummyInputDue(), start);
    EXPECT_TRUE(training.doDummyPlayback(start));
    EXPECT_EQ(training.nextDummyInputDue(), start + 40);
    EXPECT_FALSE(training.doDummyPlayback(start + 39));
    EXPECT_TRUE(training.doDummyPlayback(start + 40));
}

TEST_F(TrainingTest, PlaybackTwiceRestartsFromTheFirstInput) {
    training.toggleDummyRecording();
    training.recordInput(key(97, "a"), false);
    clock.advance(100);
    training.recordInput(key(98, "b"), false);
    // Starting playback ends the recording by itself, so no separate stop is needed here.
    training.recordingPlayback();
    EXPECT_TRUE(training.doDummyPlayback(clock.nowMillis()));
    clock.advance(50);
    // At this point a has been pressed and b, due at 100, has not, so there is a single release to
    // make up for.
    training.recordingPlayback();
    // The first playback's a is let go before the second begins.
    EXPECT_EQ(training.doDummyPlayback(clock.nowMillis()), (RecordedInput{key(97, "a"), true, 0}));
    auto again = training.doDummyPlayback(clock.nowMillis());
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, (RecordedInput{key(97, "a"), false, 0}));
}

// However a recording ends, whatever it left pressed is released at the stop time; the dummy
// never holds a key past its recording.
TEST_F(TrainingTest, ARecordingStoppedWhileInputsAreHeldEndsWithTheirReleases) {
    // Each entry is one way of ending the same recording; all three must leave identical inputs.
    const std::pair<const char*, std::function<void()>> stops[] = {
        {"record pressed again", [&] { training.toggleDummyRecording(); }},
        {"playback pressed", [&] { test::printedBy([&] { training.recordingPlayback(); }); }},
        {"DOSBox ended", [&] { training.stopActivity(); }},
    };
    InputBinding w = key(119, "w"), a = key(97, "a"), tab = key(9, "Tab");
    for (const auto& [name, stop] : stops) {
        SCOPED_TRACE(name);
        // Clears what the previous round left behind: after "playback pressed" a playback is still
        // running.
        training.stopActivity();
        training.toggleDummyRecording();
        training.recordInput(w, false);
        clock.advance(100);
        training.recordInput(tab, false);
        training.recordInput(w, true);
        clock.advance(100);
        training.recordInput(a, false);
        clock.advance(250);
        stop();
        EXPECT_FALSE(training.recordingActive());
        EXPECT_FALSE(training.dummyActive());
        // w was released at 100, so only tab and a are still held at the stop. Their releases come
        // in press order at 100 + 100 + 250 = 450.
        EXPECT_EQ(training.recordedInputs(), (std::vector<RecordedInput>{{w, false, 0},
                                                                         {tab, false, 100},
                                                                         {w, true, 100},
                                                                         {a, false, 200},
                                                                         {tab, true, 450},
                                                                         {a, true, 450}}));
    }
}

// However a playback ends, what it pressed and did not yet release is released first, before
// anything else is played; DOSBox ending needs no release (the key injection let go of every
// key), and nothing more comes.
TEST_F(TrainingTest, EveryEndOfAPlaybackReleasesWhatItPressed) {
    InputBinding w = key(119, "w"), a = key(97, "a");
    // Holds w and a together from 0 to 1000 ms, so that a playback stopped early has two keys to
    // let go.
    training.toggleDummyRecording();
    training.recordInput(w, false);
    training.recordInput(a, false);
    clock.advance(1000);
    training.recordInput(w, true);
    training.recordInput(a, true);
    training.toggleDummyRecording();

    struct End {
        const char* name;
        std::function<void()> end;
        std::vector<RecordedInput> first; // what the next passes hand out
        bool recording;
    };
    // In the first case the made-up releases are followed by the new round's two presses at offset
    // 0; the recorded releases, due at 1000, do not appear because the clock stands still. In the
    // last case only the releases come, as there is nothing left to play.
    const End ends[] = {
        {"played back again",
         [&] { test::printedBy([&] { training.recordingPlayback(); }); },
         {{w, true, 0}, {a, true, 0}, {w, false, 0}, {a, false, 0}},
         false},
        {"DOSBox ended", [&] { training.stopActivity(); }, {}, false},
        // Last: it replaces the recording.
        {"a new recording", [&] { training.toggleDummyRecording(); }, {{w, true, 0}, {a, true, 0}}, true},
    };
    for (const End& e : ends) {
        SCOPED_TRACE(e.name);
        // Ends the playback left over from the previous case without leaving releases due, so each
        // case starts from the same state with the recording intact.
        training.stopActivity();
        test::printedBy([&] { training.recordingPlayback(); });
        int64_t now = clock.nowMillis();
        // Two passes press both w and a, so both are down when the end under test happens.
        EXPECT_TRUE(training.doDummyPlayback(now));
        EXPECT_TRUE(training.doDummyPlayback(now));
        e.end();
        // A waiting release must also show up in the due time, or a caller that sleeps until then
        // would let the key go late.
        EXPECT_EQ(training.nextDummyInputDue().has_value(), !e.first.empty());
        std::vector<RecordedInput> out;
        // Eight passes are more than the longest expected list of four, so surplus inputs would be
        // caught as well.
        for (int pass = 0; pass < 8; ++pass) {
            if (auto in = training.doDummyPlayback(now)) {
                out.push_back(*in);
            }
        }
        EXPECT_EQ(out, e.first);
        EXPECT_EQ(training.recordingActive(), e.recording);
    }
}

TEST_F(TrainingTest, RecordDuringPlaybackStopsItAndStartsAnEmptyRecording) {
    training.toggleDummyRecording();
    training.recordInput(key(97, "a"), false);
    // Nothing has been handed out yet when recording is pressed, so no release is owed and the new
    // recording starts empty.
    training.recordingPlayback();
    training.toggleDummyRecording();
    EXPECT_EQ(training.dummyPlaybackIndex(), -1);
    EXPECT_TRUE(training.recordingActive());
    EXPECT_TRUE(training.recordedInputs().empty());
    EXPECT_EQ(training.lastTimestamp(), clock.nowMillis());
    training.toggleDummyRecording();
    EXPECT_FALSE(training.recordingActive());
    EXPECT_FALSE(training.dummyActive());
}

TEST_F(TrainingTest, PlaybackWithoutARecordingEndsAtOnce) {
    std::string printed = test::printedBy([&] {
        training.recordingPlayback();
        EXPECT_EQ(training.doDummyPlayback(clock.nowMillis()), std::nullopt);
        EXPECT_EQ(training.doDummyPlayback(clock.nowMillis()), std::nullopt);
    });
    // The finishing message is expected once although two passes follow: the second finds playback
    // already over.
    EXPECT_EQ(printed, "Playback, 0 recorded inputs\nPlayback finished\n");
    EXPECT_EQ(training.dummyPlaybackIndex(), -1);
}

// --- Slots, their files, playback modes, health kept full ---

// Player 2's default keys, as the dummy's inputs arrive.
const InputBinding kP2Up = getDefaultP2Config().get("up");
// These come from the same default configuration the slot fixture gives Training, so they are
// saved as the actions up, left and punch.
const InputBinding kP2Left = getDefaultP2Config().get("left");
const InputBinding kP2Punch = getDefaultP2Config().get("punch");

class TrainingSlotsTest : public TrainingTest {
protected:
    // Slot files name actions, not keys, so the bindings are set before loading to give those
    // names their inputs. The temporary directory keeps one test's slot files from reaching
    // another.
    TrainingSlotsTest() {
        training.setDummyBindings(getDefaultP2Config());
        training.loadSlots(dir.path());
    }
    // Records `inputs` (press at 0, release 100 ms later, one after the other) in the current
    // slot and stops.
    void recordPresses(std::initializer_list<InputBinding> inputs) {
        // For two inputs this gives press 0, release 100, press 150, release 250, with the stop at
        // 300. The stop always comes 50 ms after the last release, so nothing is held and no
        // releases are added.
        training.toggleDummyRecording();
        for (const InputBinding& input : inputs) {
            training.recordInput(input, false);
            clock.advance(100);
            training.recordInput(input, true);
            clock.advance(50);
        }
        training.toggleDummyRecording();
    }
    // Slots count from 0 here, while file names and messages count from 1: slot 2 is slot-3.
    std::filesystem::path slotFile(int slot) { return dummySlotPath(dir.path(), slot); }
};

TEST_F(TrainingSlotsTest, EightSlotsEachKeepTheirOwnRecordingAndWrapAround) {
    recordPresses({kP2Up});
    training.nextSlot();
    EXPECT_EQ(training.currentSlot(), 1);
    EXPECT_TRUE(training.recordedInputs().empty());
    recordPresses({kP2Left, kP2Punch});
    // From slot 1, seven steps make 8, which wraps to 0.
    for (int i = 0; i < 7; ++i) {
        training.nextSlot();
    }
    EXPECT_EQ(training.currentSlot(), 0) << "after slot 8 comes slot 1";
    EXPECT_EQ(training.recordedInputs(), (std::vector<RecordedInput>{{kP2Up, false, 0}, {kP2Up, true, 100}}));
    EXPECT_EQ(training.slotInputs(1).size(), 4u);

    // The binding moves on; recording stops first and is kept.
    training.act(TrainingAction::RECORD);
    training.recordInput(kP2Left, false);
    training.act(TrainingAction::NEXT_SLOT);
    EXPECT_FALSE(training.recordingActive());
    EXPECT_EQ(training.currentSlot(), 1);
    // The interrupted recording replaces the earlier one in slot 0, the slot it was begun in, not
    // the slot just selected. The clock has not moved, so the added release is at 0.
    EXPECT_EQ(training.slotInputs(0), (std::vector<RecordedInput>{{kP2Left, false, 0}, {kP2Left, true, 0}}));
}

TEST_F(TrainingSlotsTest, ARecordingIsWrittenAsPlayerTwosActionsAndReadAtTheNextStart) {
    training.nextSlot();
    recordPresses({kP2Up, kP2Punch});
    // The format is a header line, then one line per input with press or release, the action and
    // the offset in milliseconds. Punch begins at 150 because the helper waits 50 ms after each
    // release.
    EXPECT_EQ(test::readText(slotFile(1)), "wisp-dummy-slot 1\npress up 0\nrelease up 100\n"
                                           "press punch 150\nrelease punch 250\n");
    EXPECT_FALSE(std::filesystem::exists(slotFile(0)));

    // A second Training on the same directory plays the part of the next program start, so what it
    // knows must have come from the file.
    Training again{m.memory, records, hooks, clock};
    again.setDummyBindings(getDefaultP2Config());
    again.loadSlots(dir.path());
    EXPECT_EQ(again.slotInputs(1), training.slotInputs(1));
    EXPECT_TRUE(again.slotInputs(0).empty());
    EXPECT_EQ(again.slotProblem(1), "");
}

// Recordings belong to actions, not keys: a recording made with the default key for up must come
// back as whatever input up is bound to now.
TEST_F(TrainingSlotsTest, ARecordingPlaysWithTheBindingsPlayerTwoHasNow) {
    recordPresses({kP2Up});
    BindingMap changed = getDefaultP2Config();
    InputBinding pad{ControlType::HAT, 1, 0, "Joy 1 Hat 0 Up", 0, 1};
    changed.set("up", pad);

    // Read from the file with the new bindings...
    Training again{m.memory, records, hooks, clock};
    again.setDummyBindings(changed);
    again.loadSlots(dir.path());
    EXPECT_EQ(again.slotInputs(0), (std::vector<RecordedInput>{{pad, false, 0}, {pad, true, 100}}));
    // ...and in memory when the bindings change while the program runs.
    training.setDummyBindings(changed);
    EXPECT_EQ(training.slotInputs(0), again.slotInputs(0));
    // Saved again as the same action.
    recordPresses({pad});
    EXPECT_EQ(test::readText(slotFile(0)), "wisp-dummy-slot 1\npress up 0\nrelease up 100\n");
}

TEST_F(TrainingSlotsTest, AnUnreadableSlotFileIsNamedAndLeftAloneUntilThatSlotIsRecorded) {
    // Nothing has been recorded yet, so the slot directory is created here before the file is
    // written.
    std::filesystem::create_directories(slotFile(2).parent_path());
    // The header is valid but 119 is not the name of an action, so the line cannot be turned into
    // an input.
    test::writeText(slotFile(2), "wisp-dummy-slot 1\npress 119 0\n");
    Training again{m.memory, records, hooks, clock};
    again.loadSlots(dir.path());
    EXPECT_EQ(again.slotProblem(2), "training/slot-3 cannot be read");
    EXPECT_TRUE(again.slotInputs(2).empty());

    // Recording in slot 0 must not touch the bad file of slot 2. Only a recording made in slot 2
    // itself replaces the file and clears the problem.
    again.toggleDummyRecording();
    again.recordInput(kP2Up, false);
    again.toggleDummyRecording();
    EXPECT_EQ(test::readText(slotFile(2)), "wisp-dummy-slot 1\npress 119 0\n");
    again.nextSlot();
    again.nextSlot();
    again.toggleDummyRecording();
    again.recordInput(kP2Up, false);
    again.toggleDummyRecording();
    EXPECT_EQ(again.slotProblem(2), "");
    EXPECT_EQ(test::readText(slotFile(2)), "wisp-dummy-slot 1\npress up 0\nrelease up 0\n");
}

TEST_F(TrainingSlotsTest, ARecordingCutShortByDosBoxEndingIsKeptWithItsReleases) {
    training.toggleDummyRecording();
    training.recordInput(kP2Up, false);
    clock.advance(300);
    training.recordInput(kP2Punch, false);
    clock.advance(200);
    training.stopActivity();
    // Both keys were held when DOSBox ended at 300 + 200 = 500, so both releases are saved with
    // that offset.
    EXPECT_EQ(test::readText(slotFile(0)),
              "wisp-dummy-slot 1\npress up 0\npress punch 300\nrelease up 500\nrelease punch 500\n");
}

TEST_F(TrainingSlotsTest, ARecordingEndsAtTenMinutes) {
    training.toggleDummyRecording();
    training.recordInput(kP2Up, false);
    // While recording, the due time is the limit itself, so a caller that waits for the next due
    // input also wakes in time to end the recording.
    EXPECT_EQ(training.nextDummyInputDue(), clock.nowMillis() + maxDummyRecordingMillis);
    // The pass comes 40 ms late, yet the added release must be stamped with the limit and not with
    // the time of the pass.
    clock.advance(maxDummyRecordingMillis + 40);
    EXPECT_EQ(training.doDummyPlayback(clock.nowMillis()), std::nullopt);
    EXPECT_FALSE(training.recordingActive());
    EXPECT_FALSE(training.dummyActive());
    EXPECT_EQ(training.recordedInputs(),
              (std::vector<RecordedInput>{{kP2Up, false, 0}, {kP2Up, true, maxDummyRecordingMillis}}));
}

TEST_F(TrainingSlotsTest, RepeatPlaysTheSlotAgainUntilStopped) {
    recordPresses({kP2Up});
    training.act(TrainingAction::PLAYBACK_MODE);
    EXPECT_EQ(training.playbackMode(), PlaybackMode::REPEAT);
    training.recordingPlayback();
    int64_t start = clock.nowMillis();
    auto out = play(start + 400);
    // Each round: press at 0, release at 100 (the recording ran 150 ms).
    ASSERT_GE(out.size(), 6u);
    EXPECT_EQ(out[0].second, (RecordedInput{kP2Up, false, 0}));
    EXPECT_EQ(out[1].second, (RecordedInput{kP2Up, true, 100}));
    EXPECT_EQ(out[2].second, (RecordedInput{kP2Up, false, 0}));
    // The next round begins in the same millisecond as the last input of the round before, at 100.
    // The 50 ms between that release and the stop are not played as a pause, so the second release
    // falls at 200.
    EXPECT_EQ(out[2].first, start + 100);
    EXPECT_EQ(out[3].first, start + 200);
    EXPECT_GE(training.dummyPlaybackIndex(), 0);
    // The playback key stops it; what it held is let go.
    std::string printed = test::printedBy([&] { training.act(TrainingAction::PLAYBACK); });
    EXPECT_EQ(printed, "Playback finished\n");
    EXPECT_EQ(training.playingSlot(), -1);
    EXPECT_FALSE(training.recordingActive());
    // Releases made up when playback ends are handed out but not added to the recording, which
    // keeps its two inputs.
    EXPECT_EQ(training.recordedInputs().size(), 2u);
}

TEST_F(TrainingSlotsTest, RandomModeNeverPlaysAnEmptySlotAndPlaysEveryFilledOne) {
    // Slots 1, 3 and 6 hold recordings of different lengths.
    std::map<size_t, int> slotByLength;
    for (int slot = 0; slot < Training::slotCount; ++slot) {
        if (slot == 0 || slot == 2 || slot == 5) {
            training.toggleDummyRecording();
            // Slots 0, 2 and 5 get one, three and six press and release pairs. The clock does not
            // move, so all offsets are 0 and whole rounds can be played in one millisecond.
            for (int i = 0; i <= slot; ++i) {
                training.recordInput(kP2Left, false);
                training.recordInput(kP2Left, true);
            }
            training.toggleDummyRecording();
        }
        training.nextSlot();
    }
    training.nextSlot(); // the current slot (2) is empty
    training.setPlaybackMode(PlaybackMode::RANDOM);
    // A fixed seed makes the draws repeat from run to run, so the counts checked at the end cannot
    // fail by chance.
    training.seedRandom(20260101);
    std::map<int, int> rounds;
    training.recordingPlayback();
    for (int round = 0; round < 300; ++round) {
        int slot = training.playingSlot();
        ASSERT_TRUE(slot == 0 || slot == 2 || slot == 5) << "round " << round << " slot " << slot;
        ++rounds[slot];
        // Play the round out: every input of it, then the next round has begun.
        for (size_t i = 0; i < training.slotInputs(slot).size(); ++i) {
            ASSERT_TRUE(training.doDummyPlayback(clock.nowMillis()));
        }
    }
    EXPECT_EQ(rounds.size(), 3u);
    for (const auto& [slot, count] : rounds) {
        // An even share of 300 rounds would be 100 per slot; more than 50 leaves room for uneven
        // draws but catches a slot that is hardly ever chosen.
        EXPECT_GT(count, 50) << "slot " << slot;
    }
}

TEST_F(TrainingSlotsTest, RandomModeWithoutAnyRecordingEndsAtOnce) {
    training.setPlaybackMode(PlaybackMode::RANDOM);
    std::string printed = test::printedBy([&] {
        training.recordingPlayback();
        EXPECT_EQ(training.doDummyPlayback(clock.nowMillis()), std::nullopt);
    });
    EXPECT_EQ(printed, "Playback, 0 recorded inputs\nPlayback finished\n");
    EXPECT_EQ(training.dummyPlaybackIndex(), -1);
}

TEST_F(TrainingSlotsTest, ThePlaybackModeCyclesThroughItsThreeWays) {
    std::vector<PlaybackMode> seen;
    // Playback starts in ONCE, so the first press gives REPEAT, and the fourth shows the cycle
    // closing.
    for (int i = 0; i < 4; ++i) {
        training.act(TrainingAction::PLAYBACK_MODE);
        seen.push_back(training.playbackMode());
    }
    EXPECT_EQ(seen, (std::vector<PlaybackMode>{PlaybackMode::REPEAT, PlaybackMode::RANDOM, PlaybackMode::ONCE,
                                               PlaybackMode::REPEAT}));
}

TEST_F(TrainingTest, HealthComesBackOnceStunHasBeenZeroForHalfASecond) {
    training.act(TrainingAction::KEEP_HEALTH);
    ASSERT_TRUE(training.keepHealth());
    auto hp = [&](int64_t pilot) { return m.process.peek16(kEntry + pilot + 0x108); };
    m.process.poke32(kEntry + p1Har + 0x88, 40); // player 1 stunned
    m.process.poke32(kEntry + p2Har + 0x88, 0);
    int64_t t = clock.nowMillis();
    training.keepHealthStep(t);
    // Two seconds pass between the steps, but player 1's stun is still 40, so only player 2
    // qualifies. Stun is tracked for each player separately.
    training.keepHealthStep(t + 2000);
    EXPECT_EQ(hp(kP1), 12) << "still stunned";
    EXPECT_EQ(hp(kP2), 200) << "player 2: stun 0 for two seconds";

    m.process.poke32(kEntry + p1Har + 0x88, 0);
    // The half second counts from the first step that sees stun at 0, here t + 3000. At t + 3499
    // it is one millisecond short, at t + 3500 it is complete.
    training.keepHealthStep(t + 3000);
    training.keepHealthStep(t + 3499);
    EXPECT_EQ(hp(kP1), 12);
    training.keepHealthStep(t + 3500);
    EXPECT_EQ(hp(kP1), 200);

    // A new hit: its stun starts the half second again.
    m.process.poke16(kEntry + kP1 + 0x108, 150);
    // This step must not refill, although stun has read 0 since t + 3000; if it did, the 150
    // checked at t + 5000 would be gone.
    training.keepHealthStep(t + 4000);
    m.process.poke32(kEntry + p1Har + 0x88, 5);
    training.keepHealthStep(t + 4400);
    m.process.poke32(kEntry + p1Har + 0x88, 0);
    // Zero is seen again at t + 4600, so t + 5000 is 400 ms in and t + 5100 is the full 500.
    training.keepHealthStep(t + 4600);
    training.keepHealthStep(t + 5000);
    EXPECT_EQ(hp(kP1), 150);
    training.keepHealthStep(t + 5100);
    EXPECT_EQ(hp(kP1), 200);

    // Off: nothing is written.
    training.act(TrainingAction::KEEP_HEALTH);
    m.process.poke16(kEntry + kP1 + 0x108, 150);
    training.keepHealthStep(t + 6000);
    training.keepHealthStep(t + 9000);
    EXPECT_EQ(hp(kP1), 150);
}

TEST_F(TrainingTest, HealthKeepingWritesNothingThroughAPilotPointerOutsideTheMemory) {
    training.setKeepHealth(true);
    // Adding 0x108 to this pointer in 32 bits wraps round to 8, so a check made after the addition
    // could take it for a valid address.
    m.process.poke32(kEntry + 0x1F7978, 0xFFFFFF00);
    // Both stuns are 0 so that both players qualify for a refill; player 1 must be left out
    // because of the pointer and not because of stun.
    m.process.poke32(kEntry + p1Har + 0x88, 0);
    m.process.poke32(kEntry + p2Har + 0x88, 0);
    m.process.writes.clear();
    training.keepHealthStep(clock.nowMillis());
    training.keepHealthStep(clock.nowMillis() + 1000);
    for (const auto& write : m.emulatedWrites()) {
        EXPECT_EQ(write.first, kP2 + 0x108) << "only player 2's health is written";
    }
    EXPECT_EQ(m.process.peek16(kEntry + kP2 + 0x108), 200);
}

} // namespace
} // namespace wisp
