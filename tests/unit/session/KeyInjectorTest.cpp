/*
 * Checks how the pad and keyboard inputs of two players become key events for DOSBox, with a
 * recording sender in place of a real keyboard. A test puts a Layout into a WispConf, has the
 * injector build its tables from it, sends press and release events and compares what the sender
 * recorded. Pad inputs go out as spare letter keys that no other binding uses, handed out in a
 * fixed order, so the expected SDL key numbers follow from the layout. Without
 * createJoyToKeyMappings there are no tables and a pad event is dropped. The last test checks the
 * same keys against the mapper file that DOSBoxConf writes.
 */
#include "session/KeyInjector.h"

#include "dosbox/DOSBoxConf.h"
#include "dosbox/KeyTables.h"
#include "fakes/TestSupport.h"
#include "settings/WispConf.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace wisp {
namespace {

using test::TempDir;

// One event as the sender got it. The defaulted comparison lets EXPECT_EQ match whole vectors, so
// an extra, missing or reordered event fails a test just as a wrong key does.
struct SentKey {
    int32_t key;
    bool up;
    bool operator==(const SentKey&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so a mismatch prints as "press 98" and not
// as raw bytes.
std::ostream& operator<<(std::ostream& out, const SentKey& k) {
    return out << (k.up ? "release " : "press ") << k.key;
}

SentKey press(int32_t key) {
    return {key, false};
}
SentKey release(int32_t key) {
    return {key, true};
}

// Records what would have been typed; keys in `missing` have no key on this keyboard.
class RecordingSender : public KeySender {
public:
    bool sendKey(int32_t sdlKey, bool up) override {
        // A refused key leaves no entry in `sent`, so a test sees a missing key as silence.
        if (!canSend(sdlKey)) {
            return false;
        }
        sent.push_back({sdlKey, up});
        return true;
    }
    bool canSend(int32_t sdlKey) const override { return missing.count(sdlKey) == 0; }
    std::vector<std::string> problems() const override { return {}; }

    std::vector<SentKey> sent;
    std::set<int32_t> missing;
};

// A keyboard binding has no pad and no button, hence -1 in both places; the pad bindings below put
// 0 in the key's place.
InputBinding key(int32_t sdlKey, const char* name) {
    return InputBinding{ControlType::KEY, -1, sdlKey, std::string(name), -1, 0};
}
InputBinding button(int32_t pad, int32_t id) {
    return InputBinding{
        ControlType::BUTTON, pad, 0, "Joy " + std::to_string(pad) + " Button " + std::to_string(id), id, 0};
}
InputBinding hat(int32_t pad, int32_t direction) {
    return InputBinding{
        ControlType::HAT, pad, 0, "Joy " + std::to_string(pad) + " Hat 0 " + std::to_string(direction), 0,
        direction};
}

// The players' bindings by action name; unnamed actions keep the default keys.
using Layout = std::map<std::string, InputBinding>;

// Player 1's six game actions on pad 0, player 2 on the default keys.
Layout p1OnPad() {
    // Hat directions are single bits: up 1, right 2, down 4, left 8. Esc is not in the layout, so
    // it keeps its default key.
    return {{"p1.up", hat(0, 1)},    {"p1.down", hat(0, 4)},     {"p1.left", hat(0, 8)},
            {"p1.right", hat(0, 2)}, {"p1.punch", button(0, 0)}, {"p1.kick", button(0, 1)}};
}

// Sets just the actions the layout names. A second layout on the same conf would keep what the
// first one set elsewhere, so a clean start needs another WispConf.
void applyLayout(WispConf& conf, const Layout& layout) {
    for (const auto& [name, binding] : layout) {
        // "p1.up" splits at fixed places into "p1" and "up", skipping the dot. A prefix other than
        // p1 goes to player 2.
        std::string player = name.substr(0, 2);
        std::string action = name.substr(3);
        (player == "p1" ? conf.p1Config() : conf.p2Config()).set(action, binding);
    }
}

class KeyInjectorTest : public ::testing::Test {
protected:
    // The injector builds its tables from the conf it is handed, so the layout has to be in there
    // first.
    void use(const Layout& layout) {
        applyLayout(conf, layout);
        injector.createJoyToKeyMappings(conf);
    }
    // What one press and release of `input` sends.
    std::vector<SentKey> tap(const InputBinding& input, bool useDummy = false, bool recorded = false) {
        // Events of earlier calls are dropped, so the result holds this tap alone. It is returned
        // as a copy, which later events do not change.
        sender.sent.clear();
        injector.sendKeyEvent(input, false, useDummy, recorded);
        injector.sendKeyEvent(input, true, useDummy, recorded);
        return sender.sent;
    }

    // The order of these members matters: conf's file lies in dir and injector is built on sender,
    // so dir and sender must be constructed first and destroyed last.
    TempDir dir;
    WispConf conf{dir / "wispcfg.json"};
    RecordingSender sender;
    KeyInjector injector{sender};
};

TEST_F(KeyInjectorTest, PlayerOnePadActionsAreSentAsTheSpareKeysBToH) {
    use(p1OnPad());
    Layout layout = p1OnPad();
    // SDL numbers the letters from a = 97. A (97) and D (100) are default keys of player 2, so the
    // pool starts at B (98) and goes from C (99) straight to E (101).
    const std::pair<const char*, int32_t> expected[] = {{"p1.up", 98},     {"p1.down", 99},
                                                        {"p1.left", 101},  {"p1.right", 102},
                                                        {"p1.punch", 103}, {"p1.kick", 104}};
    for (const auto& [action, spare] : expected) {
        EXPECT_EQ(tap(layout[action]), (std::vector<SentKey>{press(spare), release(spare)})) << action;
    }
    EXPECT_TRUE(injector.problems().empty());
}

TEST_F(KeyInjectorTest, TablesFollowTheRulesForEachLayout) {
    struct Case {
        const char* name;
        Layout layout;
        std::vector<std::pair<InputBinding, int32_t>> mapping;
    };
    Layout escOnKeyB = p1OnPad();
    escOnKeyB["p1.esc"] = key(98, "B");
    Layout escOnPad = p1OnPad();
    escOnPad["p1.esc"] = button(0, 7);
    Layout shared = {{"p1.punch", button(0, 0)}, {"p1.kick", button(0, 0)}};
    Layout bothOnPads = p1OnPad();
    // The copies belong to pad 1 and get a name of their own, so they differ from player 1's
    // inputs. "p1.up" without its first two characters is ".up", which gives "p2.up".
    for (auto [action, binding] : p1OnPad()) {
        binding.controlId = 1;
        binding.name = "P2 " + *binding.name;
        bothOnPads["p2" + action.substr(2)] = binding;
    }
    // The lists fix the order of the mapping as well as the keys: esc, then player 1's actions,
    // then player 2's, with up, down, left, right, punch and kick in that order.
    const Case cases[] = {
        {"keyboard only", {}, {}},
        // A keyboard esc on B takes B out of the pool like the game keys do.
        {"esc on the keyboard",
         escOnKeyB,
         {{hat(0, 1), 99},
          {hat(0, 4), 101},
          {hat(0, 8), 102},
          {hat(0, 2), 103},
          {button(0, 0), 104},
          {button(0, 1), 105}}},
        // The pad's esc takes the first spare key.
        {"esc on the pad",
         escOnPad,
         {{button(0, 7), 98},
          {hat(0, 1), 99},
          {hat(0, 4), 101},
          {hat(0, 8), 102},
          {hat(0, 2), 103},
          {button(0, 0), 104},
          {button(0, 1), 105}}},
        // One pad input for two actions: each takes a key (B, then C), the later one is kept.
        {"shared pad input", shared, {{button(0, 0), 99}}},
        // With player 2 on a pad too, A, W, S and D are free again.
        {"both players on pads",
         bothOnPads,
         {{hat(0, 1), 97},
          {hat(0, 4), 98},
          {hat(0, 8), 99},
          {hat(0, 2), 100},
          {button(0, 0), 101},
          {button(0, 1), 102},
          {bothOnPads["p2.up"], 103},
          {bothOnPads["p2.down"], 104},
          {bothOnPads["p2.left"], 105},
          {bothOnPads["p2.right"], 106},
          {bothOnPads["p2.punch"], 107},
          {bothOnPads["p2.kick"], 108}}},
    };
    // Separate settings, sender and injector per case keep one layout's bindings and keys out of
    // the next.
    for (const Case& c : cases) {
        TempDir caseDir;
        WispConf caseConf(caseDir / "wispcfg.json");
        applyLayout(caseConf, c.layout);
        RecordingSender caseSender;
        KeyInjector caseInjector(caseSender);
        caseInjector.createJoyToKeyMappings(caseConf);
        EXPECT_EQ(caseInjector.inputToKeyMapping(), c.mapping) << c.name;
    }
}

// The same W is tried live, with the dummy switched on, and as a recorded input being played back.
// A live press already arrives through the keyboard, so sending it again would double it; a
// recorded one has no other way in.
TEST_F(KeyInjectorTest, KeyboardBindingsAreInjectedOnlyWhenRecorded) {
    use(p1OnPad());
    InputBinding w = key(119, "W");
    EXPECT_TRUE(tap(w).empty()) << "a live key reaches DOSBox by itself";
    EXPECT_TRUE(tap(w, true).empty()) << "not one of player 1's bindings";
    EXPECT_EQ(tap(w, false, true), (std::vector<SentKey>{press(119), release(119)}));
    // Escape cannot be injected: no key on the injection table.
    EXPECT_TRUE(tap(key(27, "Escape"), false, true).empty());
}

TEST_F(KeyInjectorTest, DummyGetsPlayerTwosKeyOrSpareKey) {
    use(p1OnPad());
    // Player 2's punch is Left Shift.
    EXPECT_EQ(tap(button(0, 0), true), (std::vector<SentKey>{press(304), release(304)}));
    EXPECT_TRUE(tap(key(27, "Escape"), true).empty()) << "esc has no dummy counterpart";

    TempDir otherDir;
    WispConf other(otherDir / "wispcfg.json");
    Layout layout = p1OnPad();
    layout["p2.punch"] = button(1, 5);
    applyLayout(other, layout);
    // A second call replaces the tables of the first: the same pad button gave 304 above and gives
    // 105 now.
    injector.createJoyToKeyMappings(other);
    // Player 2's pad punch has the seventh spare key: B C E F G H, then I.
    EXPECT_EQ(tap(button(0, 0), true), (std::vector<SentKey>{press(105), release(105)}));
}

TEST_F(KeyInjectorTest, TellsWhichDummyInputAPlayersInputBecame) {
    use(p1OnPad());
    const InputBinding dummyPunch = key(304, "Left Shift");
    // The result is player 2's binding that the input was turned into, on press and release alike.
    // An empty optional means that nothing was turned into the dummy's input.
    EXPECT_EQ(injector.sendKeyEvent(button(0, 0), false, true, false), dummyPunch);
    EXPECT_EQ(injector.sendKeyEvent(button(0, 0), true, true, false), dummyPunch);
    // The player's own input, and the dummy's played-back one, are not turned into the dummy's.
    EXPECT_EQ(injector.sendKeyEvent(button(0, 1), false, false, false), std::nullopt);
    EXPECT_EQ(injector.sendKeyEvent(dummyPunch, false, false, true), std::nullopt);
    // Nor is a live keyboard key, which reaches DOSBox by itself.
    EXPECT_EQ(injector.sendKeyEvent(key(13, "Return"), false, true, false), std::nullopt);
}

TEST_F(KeyInjectorTest, UnknownInputsAreDropped) {
    use(p1OnPad());
    InputBinding replugged = button(0, 0);
    replugged.controlId = 3; // the same button after the pad got a new instance id
    replugged.name = "Joy 3 Button 0";
    // The lookup does not go by the button number alone, so tables built for pad 0 have no entry
    // for this button on pad 3.
    EXPECT_TRUE(tap(replugged).empty());
    EXPECT_TRUE(tap(button(0, 9)).empty());

    KeyInjector empty(sender);
    sender.sent.clear();
    empty.sendKeyEvent(button(0, 0), false, false, false);
    EXPECT_TRUE(sender.sent.empty()) << "no tables before DOSBox's memory is found";
}

TEST_F(KeyInjectorTest, HeldKeyIsPressedOnceAndReleasedOnce) {
    use(p1OnPad());
    // The second press finds 98 already held by this input and sends nothing; the second release
    // finds nothing held. If the repeat counted as another holder, one release would leave the key
    // down.
    injector.sendKeyEvent(hat(0, 1), false, false, false);
    injector.sendKeyEvent(hat(0, 1), false, false, false);
    injector.sendKeyEvent(hat(0, 1), true, false, false);
    injector.sendKeyEvent(hat(0, 1), true, false, false);
    EXPECT_EQ(sender.sent, (std::vector<SentKey>{press(98), release(98)}));
    EXPECT_TRUE(injector.heldKeys().empty());
}

TEST_F(KeyInjectorTest, ReleaseEndsThePressEvenWhenTheDummyWasSwitchedMeanwhile) {
    use(p1OnPad());
    // The press goes out as player 2's 304. The release comes without the dummy flag, which by the
    // tables alone would mean 103, so the injector has to go by what this input pressed, or Left
    // Shift would stay down.
    injector.sendKeyEvent(button(0, 0), false, true, false);
    injector.sendKeyEvent(button(0, 0), true, false, false);
    EXPECT_EQ(sender.sent, (std::vector<SentKey>{press(304), release(304)}));
}

TEST_F(KeyInjectorTest, HeldKeysAreReleasedWhenTheirSourceGoesAway) {
    Layout layout = p1OnPad();
    // Punch on pad 1 gets I (105), the next spare key after player 1's six, so both pads have a
    // key to hold.
    layout["p2.punch"] = button(1, 0);
    use(layout);
    struct Case {
        const char* name;
        std::function<void(KeyInjector&)> action;
        std::vector<SentKey> released;
        std::vector<int32_t> stillHeld;
    };
    // Four keys are held before the action: 98 and 103 from pad 0, 105 from pad 1 and 119 from the
    // playback. In each case `released` and `stillHeld` divide these four between them.
    const Case cases[] = {
        {"pad 0 removed",
         [](KeyInjector& i) { i.releaseController(0); },
         {release(98), release(103)},
         {105, 119}},
        {"pad 1 removed", [](KeyInjector& i) { i.releaseController(1); }, {release(105)}, {98, 103, 119}},
        {"controllers off",
         [](KeyInjector& i) { i.releaseControllers(); },
         {release(98), release(103), release(105)},
         {119}},
        {"DOSBox ended",
         [](KeyInjector& i) { i.releaseAll(); },
         {release(98), release(103), release(105), release(119)},
         {}},
    };
    for (const Case& c : cases) {
        // Lets go of what the previous case left held, such as 119 after the first; otherwise the
        // presses below would find their keys down already. `sent` is cleared before the action,
        // so these releases do not count.
        injector.releaseAll();
        injector.sendKeyEvent(hat(0, 1), false, false, false);
        injector.sendKeyEvent(button(0, 0), false, false, false);
        injector.sendKeyEvent(button(1, 0), false, false, false);
        injector.sendKeyEvent(key(119, "W"), false, false, true); // the dummy's playback
        sender.sent.clear();
        c.action(injector);
        EXPECT_EQ(sender.sent, c.released) << c.name;
        EXPECT_EQ(injector.heldKeys(), c.stillHeld) << c.name;
        // The source's own release later sends nothing more.
        sender.sent.clear();
        injector.sendKeyEvent(hat(0, 1), true, false, false);
        injector.sendKeyEvent(button(1, 0), true, false, false);
        // When pad 1 was removed, pad 0's hat is still held and its release of 98 here is right.
        // So the loop looks for releases that the action had already sent instead of expecting
        // silence.
        for (const SentKey& k : sender.sent) {
            EXPECT_TRUE(std::find(c.released.begin(), c.released.end(), k) == c.released.end())
                << c.name << ": released twice: " << k;
        }
    }
}

TEST_F(KeyInjectorTest, TwoInputsOnOneKeyHoldItUntilBothAreLetGo) {
    use(p1OnPad());
    // The dummy's punch and the recorded Left Shift share player 2's key.
    injector.sendKeyEvent(button(0, 0), false, true, false);
    // The pad's press already holds 304, so this one adds a second holder without sending
    // anything. The key goes up when the last holder lets go.
    injector.sendKeyEvent(key(304, "Left Shift"), false, false, true);
    injector.sendKeyEvent(button(0, 0), true, true, false);
    EXPECT_EQ(sender.sent, (std::vector<SentKey>{press(304)}));
    injector.sendKeyEvent(key(304, "Left Shift"), true, false, true);
    EXPECT_EQ(sender.sent, (std::vector<SentKey>{press(304), release(304)}));
}

TEST_F(KeyInjectorTest, ActionsThatCannotReachTheGameAreNamed) {
    // The key must be missing before use() builds the tables. Down is second in line for a spare
    // key and so falls on C; it is not moved to another key but reported, and its tap sends
    // nothing.
    sender.missing = {99}; // C is not on this keyboard
    use(p1OnPad());
    EXPECT_EQ(injector.problems(), (std::vector<std::string>{"P1 down: pad key missing on keyboard"}));
    EXPECT_TRUE(tap(hat(0, 4)).empty());
}

// Mirrors the order in which the injector hands out spare keys. A Layout is sorted by name and
// cannot replace it: there p1.kick comes before p1.punch, while the injector assigns kick after
// punch.
const std::vector<std::string> kAssignmentOrder = {"p1.esc",   "p2.esc",   "p1.up",    "p1.down", "p1.left",
                                                   "p1.right", "p1.punch", "p1.kick",  "p2.up",   "p2.down",
                                                   "p2.left",  "p2.right", "p2.punch", "p2.kick"};

// The mapper file DOSBox reads and the injection must agree: every pad binding is injected
// as exactly the host key the mapper file binds to its game action.
TEST_F(KeyInjectorTest, InjectedKeysAreTheKeysTheMapperFileBinds) {
    Layout escOnPad = p1OnPad();
    escOnPad["p1.esc"] = button(0, 7);
    escOnPad["p2.esc"] = key(98, "B");
    Layout shared = p1OnPad();
    shared["p1.kick"] = button(0, 0);
    Layout bothOnPads = p1OnPad();
    for (auto [action, binding] : p1OnPad()) {
        binding.controlId = 1;
        bothOnPads["p2" + action.substr(2)] = binding;
    }
    const std::pair<const char*, Layout> layouts[] = {
        {"player 1 on a pad", p1OnPad()},
        {"esc on pad and keyboard", escOnPad},
        {"shared pad input", shared},
        {"both players on pads", bothOnPads},
        {"training keys among the spare keys", p1OnPad()},
    };
    // Training keys that the spare-key pool would otherwise hand out first.
    const std::vector<int32_t> trainingOnSpares = {98, 99, 101};
    // Event names of the mapper file's lines, by action.
    const std::map<std::string, std::string> lineOf = {
        {"p1.up", "key_up"},       {"p1.down", "key_down"},   {"p1.left", "key_left"},
        {"p1.right", "key_right"}, {"p1.punch", "key_enter"}, {"p1.kick", "key_rshift"},
        {"p2.up", "key_w"},        {"p2.down", "key_x"},      {"p2.left", "key_a"},
        {"p2.right", "key_d"},     {"p2.punch", "key_tab"},   {"p2.kick", "key_lctrl"},
        {"p1.esc", "key_esc"},     {"p2.esc", "key_esc"}};
    for (const auto& [name, layout] : layouts) {
        TempDir caseDir;
        WispConf caseConf(caseDir / "wispcfg.json");
        applyLayout(caseConf, layout);
        bool trainingCase = std::string(name) == "training keys among the spare keys";
        // These have to be set before the mapper file is written and the tables are built, because
        // both take the training keys from caseConf.
        if (trainingCase) {
            caseConf.trainingConfig().set(TrainingAction::RESET_LEFT, key(98, "B"));
            caseConf.trainingConfig().set(TrainingAction::RECORD, key(99, "C"));
            caseConf.trainingConfig().set(TrainingAction::PLAYBACK, key(101, "E"));
        }
        DOSBoxConf([](const auto&) { return false; }, caseDir.path())
            .writeDosboxMapperFile(classicMapperKeyNumbers(), caseConf.getBoundInputs(true),
                                   caseConf.trainingKeys());
        std::map<std::string, std::vector<int32_t>> lines;
        std::istringstream text(test::readText(caseDir / "omfMap.map"));
        for (std::string line; std::getline(text, line);) {
            std::istringstream words(line);
            std::string event;
            words >> event;
            // A line such as key_up "key 98" splits at the spaces into key_up, "key and 98". The
            // number still carries the closing quote, where std::stoi stops. A line with several
            // keys adds them all to its event.
            for (std::string word; words >> word;) {
                if (word == "\"key") {
                    std::string number;
                    words >> number;
                    lines[event].push_back(std::stoi(number));
                }
            }
        }
        RecordingSender caseSender;
        KeyInjector caseInjector(caseSender);
        caseInjector.createJoyToKeyMappings(caseConf);
        for (const auto& [action, binding] : layout) {
            // A live keyboard binding sends nothing, so there would be no event to compare.
            if (binding.type == ControlType::KEY) {
                continue;
            }
            caseSender.sent.clear();
            caseInjector.sendKeyEvent(binding, false, false, false);
            caseInjector.sendKeyEvent(binding, true, false, false);
            // An ASSERT, because sent[0] is read below and an empty list has no first element.
            ASSERT_EQ(caseSender.sent.size(), 2u) << name << " " << action;
            // A pad input bound to several actions reaches the last of them in assignment
            // order (its key replaced the earlier ones'); the key sent is on that line.
            std::string reached = action;
            // With punch and kick both on button 0, `reached` becomes p1.punch and is then
            // replaced by p1.kick, so the key sent must be on the key_rshift line.
            for (const std::string& other : kAssignmentOrder) {
                auto it = layout.find(other);
                if (it != layout.end() && it->second == binding) {
                    reached = other;
                }
            }
            // Events name the keys the game receives, not those on the host: player 2's punch is
            // Left Shift (304) on the keyboard but belongs to key_tab. A line absent from the file
            // gives an empty list here, which fails the check below.
            const std::vector<int32_t>& bound = lines[lineOf.at(reached)];
            EXPECT_NE(std::find(bound.begin(), bound.end(), caseSender.sent[0].key), bound.end())
                << name << " " << action << " sent " << caseSender.sent[0].key;
            if (trainingCase) {
                EXPECT_EQ(std::find(trainingOnSpares.begin(), trainingOnSpares.end(), caseSender.sent[0].key),
                          trainingOnSpares.end())
                    << action << " was given a training key";
            }
        }
    }
}

} // namespace
} // namespace wisp
