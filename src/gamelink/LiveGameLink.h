#pragma once

#include "gamelink/EmulatorMemory.h"
#include "gamelink/EmulatorSearch.h"
#include "gamelink/GameLink.h"
#include "gamelink/GameRecords.h"
#include "gamelink/ScreenHooks.h"
#include "gamelink/Training.h"
#include "platform/Clock.h"
#include "settings/ExtraSettings.h"
#include "settings/WispConf.h"

namespace wisp {

// The link to the game running in DOSBox: finds the emulated machine's memory, answers the
// screen probes from it, writes the pilots' names, colours and enhancement on the game's
// screens, and runs training mode.
class LiveGameLink : public GameLink {
public:
    // `settings`, `clock` and `extra` (when given: where the dummy's playback mode and the
    // training states kept from one start to the next are)
    // must outlive the link. The search runs once per frame until it succeeds; each attempt
    // looks at a bounded part of DOSBox's memory. The dummy's slots are read from beside the
    // settings file.
    LiveGameLink(WispConf& settings, Clock& clock, ExtraSettings* extra = nullptr);

    // How long the search goes on before the player is told that the game is not found.
    static constexpr int64_t notFoundAfterMillis = 10000;
    // How often a located machine is checked to be still where it was found: an emulator may
    // set up its memory anew while starting (DOSBox Staging does) and leave the first place.
    static constexpr int64_t recheckMillis = 100;
    // How long the search waits, once the machine has left its place, before it looks through
    // DOSBox's memory again. DOSBox frees the machine's memory on its way out, and under Wine a
    // look at the regions of a process (VirtualQueryEx) at the moment that process ends hangs
    // both for good. DOSBox 0.74-3 for Windows under Wine ended about a second after its
    // machine had gone, four and a half on a machine under heavy load; an emulator that set its
    // memory up anew is found this much later, before it would be taken not to be responding.
    static constexpr int64_t searchAgainAfterMillis = 8000;
    // How long a located machine's clock (the BIOS tick count, 18.2 ticks a second) may stand
    // still, or the machine stay gone from DOSBox's memory, before DOSBox is taken not to be
    // responding.
    static constexpr int64_t notRespondingAfterMillis = 10000;
    static constexpr uint32_t biosTickCount = 0x46C;

    std::optional<uint64_t> locate(ProcessMemory& memory) override;
    void frameStarted() override { memory_.beginFrame(); }
    void frameEnded() override { memory_.endFrame(); }
    bool located() const override { return memory_.located(); }
    bool notResponding() const override { return notResponding_; }
    void processStarted(bool throughLauncher) override;
    void processEnded() override;

    bool isMatchStarted() override { return records_.isMatchStarted(); }
    bool isVsScreen() override { return records_.isVsScreen(); }
    // Also remembered for the selection hook, which the loop calls right after.
    bool isHarSelect() override;

    void vsScreenStarted() override { hooks_.vsScreenStarted(); }
    void matchStarted() override { hooks_.matchStarted(); }
    void duringMatch() override;
    void duringVs() override { hooks_.duringVs(); }
    void duringSelect() override { hooks_.duringSelect(harSelect_); }

    void trainingStarted() override;
    // Also keeps the playback mode and the states of actions kept in "wispextra.json".
    void trainingAction(TrainingAction action) override;
    bool dummyActive() const override { return training_.dummyActive(); }
    bool recordingActive() const override { return training_.recordingActive(); }
    void recordInput(const InputBinding& mappedButton, bool up) override {
        training_.recordInput(mappedButton, up);
    }
    std::optional<RecordedInput> doDummyPlayback(int64_t nowMillis) override {
        return training_.doDummyPlayback(nowMillis);
    }
    std::optional<int64_t> nextDummyInputDue() const override { return training_.nextDummyInputDue(); }

    std::optional<uint8_t> readByte(uint32_t address) override;
    void writeByte(uint32_t address, uint8_t value) override;

    GameStatus status() override;

    EmulatorMemory& memory() { return memory_; }
    GameRecords& records() { return records_; }
    ScreenHooks& hooks() { return hooks_; }
    Training& training() { return training_; }

    static std::string_view playbackModeName(PlaybackMode mode);

private:
    WispConf& settings_;
    ExtraSettings* extra_;
    Clock& clock_;
    EmulatedMemorySearch search_;
    bool throughLauncher_ = false;
    // When this run's first search attempt was made.
    std::optional<int64_t> searchSince_;
    // When the located machine was last seen in its place.
    int64_t seenInPlace_ = 0;
    // When the machine was found gone from its place, and where it had been, until the search
    // looks again.
    struct Departure {
        int64_t at = 0;
        uint64_t entry = 0;
    };
    std::optional<Departure> left_;
    bool notFoundLogged_ = false;
    // Whether DOSBox still answers: the machine's clock as last read, when the machine last
    // showed life (found, or its clock moved; nothing before the first find of a run), and
    // whether it is now taken not to be responding.
    std::optional<uint32_t> lastTicks_;
    std::optional<int64_t> aliveAt_;
    bool notResponding_ = false;
    // Reads the located machine's clock at `entry` and notes life when it moved.
    void watchClock(ProcessMemory& memory, uint64_t entry, int64_t now);
    // Logs and notes a change of whether DOSBox is responding, as of `now`.
    void judgeResponding(int64_t now);
    void forgetLife();
    EmulatorMemory memory_;
    GameRecords records_;
    ScreenHooks hooks_;
    Training training_;
    bool harSelect_ = false;
};

} // namespace wisp
