/*
 * Drives the key configuration menu through simulated presses and checks the drawn text, the menu
 * states and the stored bindings. A test opens a set from the Controls list, picks a row and
 * presses Enter, which puts the menu into a waiting state where the next press becomes the
 * binding. Two state machines are followed together: the main menu's state tells whether a set is
 * open, and the key menu's own state tells which kind of set it is or that a capture is pending.
 * Presses depend on the current selection, so their order matters.
 */
#include "MenuTestSupport.h"

namespace wisp::menutest {
namespace {

using KState = KeyConfigMenu::KeyConfigState;

class KeyConfigMenuTest : public MenuTest {
protected:
    KeyConfigMenu& keys() { return menu().keyConfigMenu(); }
    // Opens entry `entry` of the Controls list.
    void openEntry(int entry) {
        // Counts from the menu's starting position: one step right to the Controls tab, then down
        // from entry 0. Entries 1 and 2 are the player sets and 3 is training; entry 0 opens
        // nothing.
        press(kRight);
        press(kDown, entry);
        press(kEnter);
    }
    const std::string awaitHint = "Press any key, gamepad, or joystick input.";
    const std::string rowHint = "Select to change this input.  The current mapping is shown on the right.";
};

TEST_F(KeyConfigMenuTest, ListUnderTheControlsTab) {
    start();
    press(kRight);
    const auto& drawn = frame(0);
    expectLine(drawn, "Set Controllers", 36, 40, fonts().bigFontHighlight1);
    expectLine(drawn, "Player 1 Controls", 36, 66, fonts().bigFontNormal);
    expectLine(drawn, "Player 2 Controls", 36, 92, fonts().bigFontNormal);
    expectLine(drawn, "Training Mode Controls", 36, 118, fonts().bigFontNormal);
    EXPECT_TRUE(has(drawn, text("Set your in-game controls.", fonts().smallFontGray, 28, 302)));
    // "Set Controllers" opens nothing.
    press(kEnter);
    EXPECT_EQ(menu().currentState(), MainMenu::State::MENU);
    EXPECT_EQ(keys().currentState(), KState::MENU);
    // The selection is still on the first entry, so one step up wraps to the last.
    press(kUp);
    EXPECT_EQ(fontOf(frame(0), "Training Mode Controls"), fonts().bigFontHighlight1);
}

TEST_F(KeyConfigMenuTest, PlayerSetOpensOnItsFirstRowAndCapturesTheNextPress) {
    start();
    openEntry(1);
    ASSERT_EQ(menu().currentState(), MainMenu::State::KEYCONFIG1);
    ASSERT_EQ(keys().currentState(), KState::CONFIGURE);
    // A copy, not a reference, because it is checked again after frame(60) has been drawn.
    auto drawn = frame(0);
    // Rows are 26 pixels apart, except that "Menu" sits at 222 instead of 196, leaving a blank row
    // after "Kick".
    struct Row {
        const char* label;
        const char* value;
        int y;
    } rows[] = {{"Up", "Up", 40},        {"Down", "Down", 66},     {"Left", "Left", 92},
                {"Right", "Right", 118}, {"Punch", "Return", 144}, {"Kick", "Right Shift", 170},
                {"Menu", "Escape", 222}};
    for (const Row& r : rows) {
        int font = std::string(r.label) == "Up" ? fonts().bigFontHighlight1 : fonts().bigFontNormal;
        expectLine(drawn, r.label, 36, r.y, font);
        expectLine(drawn, r.value, 180, r.y, font);
    }
    EXPECT_TRUE(has(drawn, text(rowHint, fonts().smallFontGray, 28, 302)));

    // Up from "Up" wraps to "Menu".
    press(kUp);
    EXPECT_EQ(fontOf(frame(0), "Menu"), fonts().bigFontHighlight1);

    // Kick: the value turns into a red "?" until the next press, a pad button here.
    press(kUp);
    frame(0);
    press(kEnter);
    EXPECT_EQ(keys().currentState(), KState::AWAIT);
    drawn = frame(0);
    expectLine(drawn, "?", 180, 170, fonts().bigFontRed);
    // The colour of the "?" depends on the frame number: plain red at frame 0, lighter at frame
    // 60.
    EXPECT_EQ(fontOf(frame(60), "?"), fonts().bigFontRedLighter);
    EXPECT_TRUE(has(drawn, text(awaitHint, fonts().smallFontGray, 28, 302)));
    // The old binding is replaced as soon as the capture starts, not when the new input arrives.
    EXPECT_EQ(project->wispConf().p1Config().kick(), KeyConfigMenu::placeholder());

    press(padButton(3));
    EXPECT_EQ(keys().currentState(), KState::CONFIGURE);
    EXPECT_EQ(project->wispConf().p1Config().kick(), padButton(3));
    drawn = frame(0);
    expectLine(drawn, "Joy 0 Button 3", 180, 170, fonts().bigFontHighlight1);
    expectLine(drawn, "Kick", 36, 170, fonts().bigFontHighlight1);
}

TEST_F(KeyConfigMenuTest, EveryPressIsTakenAsTheBindingEscapeIncluded) {
    start();
    struct Case {
        int entry; // 1, 2: player sets; 3: training
        int row;
        InputBinding input;
        std::function<InputBinding(WispConf&)> stored;
    } cases[] = {
        {1, 6, kEscape, [](WispConf& c) { return c.p1Config().esc(); }},
        {2, 0, kEnter, [](WispConf& c) { return c.p2Config().up(); }},
        {2, 3, hat(8), [](WispConf& c) { return c.p2Config().right(); }},
        {3, 0, stick(1, -1), [](WispConf& c) { return c.trainingConfig().get(TrainingAction::RECORD); }},
        {3, 2, kEscape, [](WispConf& c) { return c.trainingConfig().get(TrainingAction::RESET_CENTER); }},
        {3, 4, padButton(1), [](WispConf& c) { return c.trainingConfig().get(TrainingAction::RESET_RIGHT); }},
        {3, 5, hat(4), [](WispConf& c) { return c.trainingConfig().get(TrainingAction::NEXT_SLOT); }},
        {3, 6, kEnter, [](WispConf& c) { return c.trainingConfig().get(TrainingAction::PLAYBACK_MODE); }},
        {3, 7, padButton(2), [](WispConf& c) { return c.trainingConfig().get(TrainingAction::KEEP_HEALTH); }},
    };
    // The settings carry over from case to case; only the menu is reset. Navigation keeps working
    // after Enter or Escape has been bound, since the menu reads those keys itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "entry " << c.entry << " row " << c.row);
        // The previous round ends inside the Controls list, while openEntry counts from the
        // starting position.
        menu().reset();
        openEntry(c.entry);
        // Walks upwards from row 0 and relies on wrapping: in a player set of seven rows, row 6
        // takes one press and row 3 takes four. A row number outside the set would make this loop
        // endless.
        while (keys().selectedIndex() != c.row) {
            press(kUp);
            frame(0);
        }
        press(kEnter);
        press(c.input);
        EXPECT_EQ(c.stored(project->wispConf()), c.input);
        // Still in the set: Escape was a binding, not a way out.
        EXPECT_EQ(menu().currentState(), MainMenu::State::KEYCONFIG1);
        // The main menu reports KEYCONFIG1 for all three sets, so only this inner state tells
        // training from a player set.
        EXPECT_EQ(keys().currentState(), c.entry == 3 ? KState::TRAININGCONFIG : KState::CONFIGURE);
        // With no capture pending, the same key now leaves the set.
        press(kEscape);
        EXPECT_EQ(menu().currentState(), MainMenu::State::MENU);
    }
}

TEST_F(KeyConfigMenuTest, TrainingSet) {
    start();
    openEntry(3);
    ASSERT_EQ(keys().currentState(), KState::TRAININGCONFIG);
    const auto& drawn = frame(0);
    // Eight rows at an even 26 pixels, from 40 to 40 + 7 * 26 = 222. Values start at x 300 here,
    // against 180 in the player sets.
    struct Row {
        const char* label;
        const char* value;
        int y;
    } rows[] = {{"Dummy Record", "F4", 40},   {"Dummy Playback", "F5", 66},   {"Reset", "F2", 92},
                {"Reset (Left)", "F1", 118},  {"Reset (Right)", "F3", 144},   {"Next Dummy Slot", "F6", 170},
                {"Playback Mode", "F7", 196}, {"Keep Health Full", "F8", 222}};
    for (const Row& r : rows) {
        int font = std::string(r.label) == "Dummy Record" ? fonts().bigFontHighlight1 : fonts().bigFontNormal;
        expectLine(drawn, r.label, 36, r.y, font);
        expectLine(drawn, r.value, 300, r.y, font);
    }
}

TEST_F(KeyConfigMenuTest, LeavingASetChecksTheBindings) {
    start();
    openEntry(1);
    // Punch gets the key that Kick already has.
    press(kDown, 4);
    press(kEnter);
    press(InputBinding{ControlType::KEY, -1, 303, "Right Shift"});
    // Capturing a duplicate raises no error by itself; the check runs when the set is left.
    EXPECT_TRUE(project->wispConf().errors().empty());
    // Leaving from row 5 comes back to the entry the set was opened from.
    press(kDown);
    press(kEscape);
    EXPECT_EQ(menu().currentState(), MainMenu::State::MENU);
    // Compares the whole list, so one shared key must give exactly one message.
    EXPECT_EQ(project->wispConf().errors(), std::vector<std::string>{"Duplicate inputs detected"});
    EXPECT_EQ(fontOf(frame(0), "Player 1 Controls"), fonts().bigFontHighlight1);
}

TEST_F(KeyConfigMenuTest, APendingCaptureIsSavedAsThePlaceholder) {
    start();
    openEntry(2);
    press(kDown, 2);
    press(kEnter); // row 2, "Left"
    // Ends the program while row 2 still waits for its input, which writes the settings out in
    // that state.
    project->onEnd();
    // A second settings object reads the file back, so the check covers what was saved and not
    // just what is in memory. The earlier "Left" binding is not restored.
    WispConf saved(dir / "wispcfg.json");
    EXPECT_EQ(saved.p2Config().left(), KeyConfigMenu::placeholder());
}

} // namespace
} // namespace wisp::menutest
