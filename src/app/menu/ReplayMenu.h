#pragma once

#include "app/menu/MenuList.h"
#include "app/menu/WispMenu.h"
#include "gamedata/Replay.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace wisp {

// The Replay tab: the game's replay files, the details of the highlighted one, and the
// playback of a chosen or (attract mode) a random replay.
//
// The game opens the replay from inside DOSBox, so only files with a DOS name (at most eight
// characters, then ".rec") can be played. Other replays, and replays whose events cannot be
// read to the end, are still listed, in red, with a note that says why they cannot be
// played. The list keeps only what it shows of each replay, not its events.
class ReplayMenu : public WispMenu {
public:
    // Reads the replays of the game folder when one is set.
    explicit ReplayMenu(MenuContext& parts);

    void render(WispWindow& window, int frame) override;
    void reset() override { list_.reset(); }

    // Rebuilds the list from the ".rec" files of `folder` (not its subfolders), in file-name
    // order. Files without a whole replay header are left out without a message.
    void loadReplays(const std::filesystem::path& folder);

    void up() override { list_.step(-1, static_cast<int>(replays_.size())); }
    void down() override { list_.step(1, static_cast<int>(replays_.size())); }
    // Plays the highlighted replay. Nothing happens when it cannot be played.
    void select() override;
    // A replay of the list by its index.
    bool pointAt(int row) override {
        list_.select(row);
        return true;
    }
    // Plays one of the playable replays, chosen at random; nothing when there is none.
    void randomReplay();
    // Whether randomReplay has anything to play.
    bool hasPlayableReplay() const;

    // The name under which the game can open `replay`: its file name when the replay lies
    // in the game folder, has a DOS name and was read without a problem; nothing otherwise.
    std::optional<std::string> playablePath(const Replay& replay) const;

    const std::vector<Replay>& replays() const { return replays_; }
    int32_t selected() const { return list_.selected(); }

    // Seeds the random choice of attract mode, for repeatable runs.
    void seedRandom(uint32_t seed) { random_.seed(seed); }

    // Replays start only once the game's SETUP.CFG has been read.
    static constexpr std::string_view noSetupNote =
        "Replays cannot play yet: the game's SETUP.CFG is missing, run the game once";
    // What the tab says while the game folder holds no replay.
    static constexpr std::string_view noReplaysNotSaving =
        "Replays of your games appear here. Turn on \"Save Replays\" in Settings,\n"
        "Wisp Project Settings, and the next games are kept.";
    static constexpr std::string_view noReplaysSaving =
        "Replays of your games appear here. \"Save Replays\" is on: the next games\nare kept.";
    static constexpr std::string_view unplayableNote =
        "DOS cannot open this file: rename it to 8 letters or digits at most, then .rec";

private:
    void play(const Replay& replay);

    std::vector<Replay> replays_;
    MenuList list_;
    std::mt19937 random_;
};

// A DOS 8.3 replay name: one to eight letters, digits or _ - ! # $ ( ) @ { } ~, then ".rec"
// in any case.
bool isDosReplayName(std::string_view name);

// A file time (milliseconds since 1970 UTC) as local date and time:
// 2024-03-07T09:05, with ":SS" added when the seconds or milliseconds are not zero and
// ".mmm" when the milliseconds are not zero.
std::string replayTimeText(int64_t timestamp);

} // namespace wisp
