#include "MenuTestSupport.h"

namespace wisp::menutest {
namespace {

class GameMenuTest : public MenuTest {};

TEST_F(GameMenuTest, StartsEachWayAndShowsWhatRuns) {
    struct Case {
        int item;
        const char* piece;
        GameMenu::State state;
        std::vector<Draw> shown;
    };
    start();
    const int normal = fonts().bigFont_normal;
    Case cases[] = {
        {0,
         "-c \"file0001 two_player\"",
         GameMenu::State::GAME,
         {text("One Must Fall 2097", normal, 208, 144)}},
        {1,
         "-c \"file0001 two_player\"",
         GameMenu::State::TRAINING,
         {text("F1  Reset left side", normal, 208, 118), text("F2  Reset center", normal, 208, 144),
          text("F3  Reset right side", normal, 208, 170)}},
        {2,
         "-c \"file0001 advanced\"",
         GameMenu::State::GAME,
         {text("One Must Fall 2097", normal, 208, 144)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        window.commands.clear();
        press(kDown, c.item);
        press(kEnter);
        ASSERT_EQ(window.commands.size(), 1u);
        EXPECT_NE(lastCommand().find(c.piece), std::string::npos) << lastCommand();
        EXPECT_EQ(menu().gameMenu().currentState(), c.state);
        EXPECT_EQ(project->trainingMode(), c.state == GameMenu::State::TRAINING);
        const auto& drawn = frame(0);
        for (const Draw& d : c.shown) {
            EXPECT_TRUE(has(drawn, d)) << d.text;
        }
        EXPECT_FALSE(hasText(drawn, "Two Player Versus"));
        project->dosBoxFinished();
        EXPECT_EQ(menu().gameMenu().currentState(), GameMenu::State::MENU);
        EXPECT_EQ(menu().gameMenu().selectedIndex(), 0);
    }
}

TEST_F(GameMenuTest, HighlightWrapsOnTheNextFrame) {
    start();
    press(kUp);
    // Not drawn yet: nothing is highlighted, and select does nothing.
    press(kEnter);
    EXPECT_TRUE(window.commands.empty());
    EXPECT_TRUE(window.dialogs.empty());
    EXPECT_EQ(menu().currentState(), MainMenu::State::MENU);

    EXPECT_EQ(fontOf(frame(0), "Pilot 2 Color"), fonts().bigFont_highlight1);
    EXPECT_EQ(menu().gameMenu().selectedIndex(), 7);
    press(kDown);
    EXPECT_EQ(fontOf(frame(0), "Two Player Versus"), fonts().bigFont_highlight1);
}

TEST_F(GameMenuTest, EnhancementCyclesAndShowsAtOnce) {
    start();
    press(kDown, 3);
    for (int expected : {1, 2, 3, 0, 1}) {
        press(kEnter);
        EXPECT_EQ(project->wispConf().enhancement(), expected);
        EXPECT_EQ(menu().currentState(), MainMenu::State::MENU);
        const auto& drawn = frame(0);
        expectLine(drawn, std::to_string(expected), 360, 144, fonts().bigFont_highlight1);
        EXPECT_TRUE(has(drawn, text("Enable enhancements, some robots benefit more than others!",
                                    fonts().smallFont_gray, 28, 302)));
    }
}

TEST_F(GameMenuTest, PilotPromptsAndTheirHelpLines) {
    start();
    struct Case {
        int item;
        std::vector<std::string> text;
        std::vector<std::optional<std::array<uint8_t, 3>>> colors;
        std::string dialogs;
        std::string help;
    } cases[] = {
        {4, {"Zed"}, {}, "Pilot Name: Player 1 Name?", "Set P1 Pilot Name     Leave Blank For Defaults\nZed"},
        // A cancelled name dialog empties the name.
        {5, {""}, {}, "Pilot Name: Player 2 Name?", "Set P2 Pilot Name     Leave Blank For Defaults\n"},
        // A cancelled colour dialog keeps that colour; the line shows all three.
        {6,
         {},
         {std::array<uint8_t, 3>{255, 128, 0}, std::nullopt, std::array<uint8_t, 3>{0, 0, 255}},
         "Primary Color,Secondary Color,Tertiary Color",
         "Set P1 Pilot Color    Leave Blank For Defaults\nFF8000, 000000, 0000FF"},
        {7,
         {},
         {std::array<uint8_t, 3>{0, 255, 0}, std::array<uint8_t, 3>{1, 2, 3},
          std::array<uint8_t, 3>{16, 32, 48}},
         "Primary Color,Secondary Color,Tertiary Color",
         "Set P2 Pilot Color    Leave Blank For Defaults\n00FF00, 010203, 102030"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        window.dialogs.clear();
        window.textAnswers.assign(c.text.begin(), c.text.end());
        window.colorAnswers.assign(c.colors.begin(), c.colors.end());
        press(kDown, c.item - menu().gameMenu().selectedIndex());
        press(kEnter);
        std::string asked;
        for (const auto& d : window.dialogs) {
            asked += (asked.empty() ? "" : ",") + d;
        }
        EXPECT_EQ(asked, c.dialogs);
        EXPECT_EQ(menu().currentState(), MainMenu::State::MENU);
        EXPECT_TRUE(has(frame(0), text(c.help, fonts().smallFont_gray, 28, 302)));
    }
    EXPECT_EQ(project->wispConf().p1Name(), "Zed");
    EXPECT_EQ(project->wispConf().p2Name(), "");
}

} // namespace
} // namespace wisp::menutest
