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
    const int normal = fonts().bigFontNormal;
    Case cases[] = {
        {0,
         "-c \"file0001 two_player\"",
         GameMenu::State::GAME,
         {text("One Must Fall 2097", normal, 208, 144)}},
        {1,
         "-c \"file0001 two_player\"",
         GameMenu::State::TRAINING,
         {text("F1", normal, 120, 100), text("Reset left side", normal, 280, 100),
          text("Looking for the game in DOSBox's memory", fonts().smallFontGray, 120, 276)}},
        {2,
         "-c \"file0001 advanced\"",
         GameMenu::State::GAME,
         {text("One Must Fall 2097", normal, 208, 144)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        session.commands.clear();
        for (int i = 0; i < GameMenu::itemCount() && menu().gameMenu().selectedIndex() != c.item; ++i) {
            press(kDown);
        }
        press(kEnter);
        ASSERT_EQ(session.commands.size(), 1u);
        EXPECT_NE(lastCommand().find(c.piece), std::string::npos) << lastCommand();
        EXPECT_EQ(menu().gameMenu().currentState(), c.state);
        EXPECT_EQ(project->games().trainingMode(), c.state == GameMenu::State::TRAINING);
        const auto& drawn = frame(0);
        for (const Draw& d : c.shown) {
            EXPECT_TRUE(has(drawn, d)) << d.text;
        }
        EXPECT_FALSE(hasText(drawn, "Two Player Versus"));
        project->dosBoxFinished();
        EXPECT_EQ(menu().gameMenu().currentState(), GameMenu::State::MENU);
        // The selection stays on the line that started the game: Enter starts the same again.
        EXPECT_EQ(menu().gameMenu().selectedIndex(), c.item);
        EXPECT_TRUE(hasText(frame(0), "Two Player Versus"));
        press(kEnter);
        EXPECT_NE(lastCommand().find(c.piece), std::string::npos) << lastCommand();
        EXPECT_EQ(menu().gameMenu().currentState(), c.state);
        project->dosBoxFinished();
    }
}

// The top of the training panel's line with `label` (drawn at 280), or -1.
int panelLineY(const std::vector<Draw>& drawn, std::string_view label, int font) {
    for (const auto& d : drawn) {
        if (d.text == label && d.x == 280 && d.id == font) {
            return d.y;
        }
    }
    return -1;
}

// Every training action has its line, its key on the left, in the table's order, the last one
// well above the health lines at 276.
TEST_F(GameMenuTest, TrainingPanelListsEveryActionWithItsKey) {
    start();
    press(kDown, 1);
    press(kEnter);
    const auto& drawn = frame(0);
    const int normal = fonts().bigFontNormal;
    int above = -1;
    for (const TrainingActionRow& row : trainingActions) {
        SCOPED_TRACE(std::string(row.name));
        const int y = panelLineY(drawn, row.panelLabel, normal);
        ASSERT_GE(y, 0);
        EXPECT_TRUE(has(drawn, text(std::string(row.defaultKeyName), normal, 120, y)));
        EXPECT_GT(y, above);
        above = y;
    }
    EXPECT_EQ(panelLineY(drawn, trainingActions.front().panelLabel, normal), 100);
    EXPECT_LE(above, 255);
    project->dosBoxFinished();
}

// A link that reports a fixed picture of the game.
class StatusLink : public GameLink {
public:
    GameStatus shown;
    bool match = false;
    bool isMatchStarted() override { return match; }
    bool notResponding() const override { return shown.link == LinkState::NOT_RESPONDING; }
    GameStatus status() override { return shown; }
};

TEST_F(GameMenuTest, LivePanelShowsWhatTheGameDoes) {
    auto owned = std::make_unique<StatusLink>();
    StatusLink& link = *owned;
    start({}, std::move(owned));
    // A reset bound to a pad shows the pad's name, not a fixed F key.
    InputBinding pad{ControlType::BUTTON, 0, 0, "Joy 0 Button 3", 3, 1};
    project->wispConf().trainingConfig().set(TrainingAction::RESET_CENTER, pad);
    project->wispConf().setP1Name("CRYSTAL");
    project->wispConf().setP2Name("");
    project->wispConf().setEnhancement(2);
    const MenuFonts& f = fonts();

    auto drawnFrame = [&] {
        clock.advance(20);
        project->runPass();
        return frame(0);
    };
    struct Case {
        int item; // on the play tab
        bool located, match, recording, playing;
        size_t recorded, position;
        std::vector<Draw> shown;
    };
    const Case cases[] = {
        {1,
         false,
         false,
         false,
         false,
         0,
         0,
         {text("Nothing recorded for the dummy yet", f.smallFontYellow, 120, 40),
          text("Slot 2    1 [.] 3  .  .  .  .  .    Playback a random slot each time", f.smallFontSand, 120,
               56),
          text("Health not kept full", f.smallFontSand, 120, 70),
          text("Looking for the game in DOSBox's memory", f.smallFontGray, 120, 276)}},
        {1,
         true,
         true,
         true,
         false,
         7,
         0,
         {text("Recording the dummy  7 inputs", f.smallFontRed, 120, 40),
          text("Health kept full", f.smallFontSand, 120, 70),
          text("training/slot-5 cannot be read", f.smallFontRed, 300, 70),
          text("Player 1  Health 200 of 250   Stun 0", f.smallFontSand, 120, 276),
          text("Player 2  Health 37 of 250   Stun 1234", f.smallFontSand, 120, 292)}},
        {1,
         true,
         true,
         false,
         true,
         7,
         3,
         {text("Dummy playing slot 3  input 3 of 7", f.smallFontYellow, 120, 40)}},
        {1,
         true,
         false,
         false,
         false,
         7,
         0,
         {text("Dummy recording ready  7 inputs  2.5 s", f.smallFontYellow, 120, 40),
          text("In the game's menus", f.smallFontGray, 120, 276)}},
        {0,
         true,
         true,
         false,
         false,
         0,
         0,
         {text("Pilot 1  CRYSTAL", f.smallFontSand, 208, 180),
          text("Pilot 2  the game's own pilot", f.smallFontSand, 208, 196),
          text("Enhancement  2", f.smallFontSand, 208, 212), text("Fight!", f.smallFontGray, 208, 236)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        link.shown = GameStatus{};
        link.shown.currentSlot = 1;
        link.shown.filledSlots = 0b101;
        link.shown.playbackMode = "random";
        link.shown.keepHealth = c.recording;
        link.shown.slotProblem = c.recording ? "training/slot-5 cannot be read" : "";
        link.shown.located = c.located;
        link.shown.matchRunning = c.match;
        link.shown.fighters = {FighterStatus{200, 250, 0}, FighterStatus{37, 250, 1234}};
        link.shown.recording = c.recording;
        link.shown.trainingOn = c.recording ? 1U << static_cast<unsigned>(TrainingAction::RECORD) |
                                                  1U << static_cast<unsigned>(TrainingAction::KEEP_HEALTH)
                                            : 0;
        link.shown.playing = c.playing;
        link.shown.recordedInputs = c.recorded;
        link.shown.playbackPosition = c.position;
        link.shown.recordingMillis = 2540;
        link.shown.playingSlot = c.playing ? 2 : -1;
        link.match = c.match;
        for (int i = 0; i < GameMenu::itemCount() && menu().gameMenu().selectedIndex() != c.item; ++i) {
            press(kDown);
        }
        press(kEnter);
        const auto& drawn = drawnFrame();
        for (const Draw& d : c.shown) {
            EXPECT_TRUE(has(drawn, d)) << d.text;
        }
        if (c.item == 1) {
            // A reset bound to a pad shows the pad's name, not a fixed F key; record and keep
            // health say what pressing them does now.
            const int reset = panelLineY(drawn, "Reset center", f.bigFontNormal);
            EXPECT_TRUE(has(drawn, text("Joy 0 Button 3", f.bigFontNormal, 120, reset)));
            EXPECT_GE(panelLineY(drawn, c.recording ? "Stop recording" : "Record dummy", f.bigFontNormal), 0);
            EXPECT_GE(panelLineY(drawn, c.recording ? "Stop keeping health full" : "Keep health full",
                                 f.bigFontNormal),
                      0);
        }
        project->dosBoxFinished();
    }
}

// A DOSBox that is not responding: every panel says so and offers to end it, by Enter (or a
// pad's button that stands for it) or a click on the line; any other key still goes to DOSBox.
TEST_F(GameMenuTest, ADosBoxNotRespondingIsOfferedToBeEnded) {
    auto owned = std::make_unique<StatusLink>();
    StatusLink& link = *owned;
    start({}, std::move(owned));
    const MenuFonts& f = fonts();
    struct Case {
        int row; // of the play tab's list
        int x, y;
        bool click;
    };
    const Case cases[] = {
        {1, 120, 276, false}, // training
        {0, 208, 236, true},  // versus
        {8, 36, 290, false},  // hosting a network game
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        link.shown = GameStatus{};
        link.shown.located = true;
        link.shown.matchRunning = true;
        // A game's end leaves the selection on the line that started it.
        ASSERT_TRUE(menu().gameMenu().pointAt(c.row));
        press(kEnter);
        ASSERT_TRUE(project->games().running());
        link.shown.link = LinkState::NOT_RESPONDING;
        // The panel draws what the last frame read.
        for (int pass = 0; pass < 2; ++pass) {
            clock.advance(20);
            project->runPass();
        }
        const auto& drawn = frame(0);
        EXPECT_TRUE(has(drawn, text("DOSBox is not responding", f.smallFontRed, c.x, c.y)));
        EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](const Draw& d) {
            return d.text == "End DOSBox" && d.x == c.x && d.y == c.y + 30 && d.id != f.bigFontShadow;
        }));

        press(kDown);
        EXPECT_EQ(session.endRequests, 0);
        if (c.click) {
            project->pointerPressed(1, std::pair{c.x + 10, c.y + 36});
        } else {
            press(kEnter);
        }
        EXPECT_EQ(session.endRequests, 1);
        session.endRequests = 0;
        project->dosBoxFinished();
    }
}

TEST_F(GameMenuTest, TrainingPanelShowsBothPlayersLastInputs) {
    start();
    press(kDown, 1);
    press(kEnter);
    ASSERT_TRUE(project->games().trainingMode());
    const InputBinding p1Up = project->wispConf().p1Config().up();
    project->handleInput(p1Up, false);
    // Player 2's W typed into DOSBox, seen by the desktop key watch.
    project->desktopKeyPressed(119);
    EXPECT_TRUE(hasText(frame(0), "Inputs 1  \u2191+"));
    EXPECT_TRUE(hasText(frame(0), "Inputs 2  \u2191+"));
    int32_t pressed = project->frameCount();
    for (int i = 0; i < 12; ++i) {
        clock.advance(17);
        project->runPass();
    }
    project->handleInput(p1Up, true);
    project->desktopKeyReleased(119);
    std::string held = std::to_string(project->frameCount() - pressed);
    const auto& drawn = frame(0);
    EXPECT_TRUE(hasText(drawn, "Inputs 1  \u2191 " + held));
    EXPECT_TRUE(hasText(drawn, "Inputs 2  \u2191 " + held));
    project->dosBoxFinished();
}

TEST_F(GameMenuTest, HighlightWrapsAtOnce) {
    start();
    // The line drawn last is the colour of pilot 2.
    press(kUp);
    EXPECT_EQ(menu().gameMenu().selectedIndex(), 7);
    EXPECT_EQ(fontOf(frame(0), "Pilot 2 Color"), fonts().bigFontHighlight1);
    press(kDown);
    EXPECT_EQ(fontOf(frame(0), "Two Player Versus"), fonts().bigFontHighlight1);
}

TEST_F(GameMenuTest, EnhancementCyclesAndShowsAtOnce) {
    start();
    press(kDown, 5); // past the network row
    ASSERT_EQ(menu().gameMenu().selectedIndex(), 3);
    for (int expected : {1, 2, 3, 0, 1}) {
        press(kEnter);
        EXPECT_EQ(project->wispConf().enhancement(), expected);
        EXPECT_EQ(menu().currentState(), MainMenu::State::MENU);
        const auto& drawn = frame(0);
        expectLine(drawn, std::to_string(expected), 360, 144, fonts().bigFontHighlight1);
        EXPECT_TRUE(has(drawn, text("Enable enhancements, some robots benefit more than others!",
                                    fonts().smallFontGray, 28, 302)));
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
        // An emptied field confirmed empties the name: the game's own is used.
        {5, {""}, {}, "Pilot Name: Player 2 Name?", "Set P2 Pilot Name     Leave Blank For Defaults\n"},
        // A cancelled colour dialog keeps that colour and ends the boxes; the line shows all
        // three, a colour never chosen as the game's own.
        {6,
         {},
         {std::array<uint8_t, 3>{255, 128, 0}, std::nullopt, std::array<uint8_t, 3>{0, 0, 255}},
         "Primary Color,Secondary Color",
         "Set P1 Pilot Color    Leave Blank For Defaults\nFF8000, game's own, game's own"},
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
        while (menu().gameMenu().selectedIndex() != c.item) {
            press(kDown);
        }
        press(kEnter);
        std::string asked;
        for (const auto& d : window.dialogs) {
            asked += (asked.empty() ? "" : ",") + d;
        }
        EXPECT_EQ(asked, c.dialogs);
        EXPECT_EQ(menu().currentState(), MainMenu::State::MENU);
        EXPECT_TRUE(has(frame(0), text(c.help, fonts().smallFontGray, 28, 302)));
    }
    EXPECT_EQ(project->wispConf().p1Name(), "Zed");
    EXPECT_EQ(project->wispConf().p2Name(), "");
}

// The dialog stores a name as the game will show it; one with a character the game cannot
// show is refused with a message and the old name stays.
TEST_F(GameMenuTest, PilotNamesAreStoredAsTheGameShowsThem) {
    start();
    struct Case {
        const char* name;
        std::string typed;
        std::string stored;
        std::string popup; // empty for none
    } cases[] = {
        {"letters with plain forms", "J\xC3\xBCrgen Gro\xC3\x9F", "Jurgen Gross", ""},
        // Cut, and the player is told.
        {"too long after folding",
         "Stra\xC3\x9F"
         "enk\xC3\xA4mpfer Z\xC3\xBCrich",
         "Strassenkampfer Zu",
         "Pilot name shortened|The game keeps 18 letters of a pilot name: \"Strassenkampfer Zurich\" is "
         "stored as "
         "\"Strassenkampfer Zu\"."},
        {"a letter without a plain form", "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", "Strassenkampfer Zu",
         "Pilot name not changed|The game cannot show \"\xD0\x98\""},
    };
    while (menu().gameMenu().selectedIndex() != 4) {
        press(kDown);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        popups.clear();
        window.textAnswers.assign({c.typed});
        press(kEnter);
        EXPECT_EQ(project->wispConf().p1Name(), c.stored);
        EXPECT_EQ(popups.size(), c.popup.empty() ? 0u : 1u);
        if (!c.popup.empty() && !popups.empty()) {
            EXPECT_EQ(popups.front().rfind(c.popup, 0), 0u) << popups.front();
        }
        EXPECT_TRUE(has(frame(0), text("Set P1 Pilot Name     Leave Blank For Defaults\n" + c.stored,
                                       fonts().smallFontGray, 28, 302)));
    }
}

// The name box opens with the name in use; Cancel changes nothing, while OK on an emptied
// field gives the game's own name back.
TEST_F(GameMenuTest, CancelledNameBoxKeepsTheNameItStartedWith) {
    start();
    project->wispConf().setP2Name("Jurgen");
    while (menu().gameMenu().selectedIndex() != 5) {
        press(kDown);
    }
    struct Case {
        const char* name;
        std::optional<std::string> answer;
        std::optional<std::string> stored;
        const char* initial;
    } cases[] = {
        {"cancelled", std::nullopt, "Jurgen", "Jurgen"},
        {"confirmed unchanged", "Jurgen", "Jurgen", "Jurgen"},
        {"emptied and confirmed", "", "", "Jurgen"},
        {"cancelled with no name", std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.textInitials.clear();
        window.textAnswers = {c.answer};
        press(kEnter);
        EXPECT_EQ(window.textInitials, std::vector<std::string>{c.initial});
        EXPECT_EQ(project->wispConf().p2Name(), c.stored);
    }
    EXPECT_TRUE(popups.empty());
    // What is kept reaches the settings file.
    project->wispConf().save();
    EXPECT_NE(test::readText((dir / "wispcfg.json").string()).find("\"p2name\": \"\""), std::string::npos);
}

// Each colour box opens at the colour in use; the menu shows the three colours as squares
// after their hex text.
TEST_F(GameMenuTest, ColourBoxesStartAtTheCurrentColoursWhichTheMenuShowsAsSquares) {
    start();
    project->wispConf().p1Colors() = {"FF8000", "203040", "10A0F0"};
    while (menu().gameMenu().selectedIndex() != 6) {
        press(kDown);
    }
    window.colorAnswers = {std::array<uint8_t, 3>{255, 128, 0}, std::array<uint8_t, 3>{1, 2, 3},
                           std::array<uint8_t, 3>{0x10, 0xA0, 0xF0}};
    press(kEnter);
    EXPECT_EQ(window.colorInitials,
              (std::vector<std::array<uint8_t, 3>>{{255, 128, 0}, {0x20, 0x30, 0x40}, {0x10, 0xA0, 0xF0}}));
    EXPECT_EQ(project->wispConf().p1Colors(), (std::vector<std::string>{"FF8000", "010203", "10A0F0"}));

    const auto& drawn = frame(0);
    std::vector<std::array<uint8_t, 3>> squares;
    std::vector<int> xs;
    for (const Draw& d : drawn) {
        if (d.kind != Draw::Kind::IMAGE || d.id < 0 || static_cast<size_t>(d.id) >= window.textures.size()) {
            continue;
        }
        const auto& t = window.textures[static_cast<size_t>(d.id)];
        if (t.width != 6 || t.height != 6) {
            continue;
        }
        // The middle pixel holds the colour, the edge is light grey.
        const size_t middle = (3 * 6 + 3) * 4;
        squares.push_back({t.pixels[middle], t.pixels[middle + 1], t.pixels[middle + 2]});
        EXPECT_EQ(t.pixels[0], 0xC0);
        EXPECT_GT(d.y, 302);
        xs.push_back(d.x);
    }
    EXPECT_EQ(squares, (std::vector<std::array<uint8_t, 3>>{{255, 128, 0}, {1, 2, 3}, {0x10, 0xA0, 0xF0}}));
    ASSERT_EQ(xs.size(), 3u);
    EXPECT_LT(xs[0], xs[1]);
    EXPECT_LT(xs[1], xs[2]);
    // Past the end of the hex text (22 letters of at least 4 pixels).
    EXPECT_GT(xs[0], 28 + 22 * 4);
    // Away from the colour items there are none.
    press(kUp);
    for (const Draw& d : frame(0)) {
        if (d.kind == Draw::Kind::IMAGE && d.id >= 0 && static_cast<size_t>(d.id) < window.textures.size()) {
            EXPECT_NE(window.textures[static_cast<size_t>(d.id)].width, 6);
        }
    }
}

} // namespace
} // namespace wisp::menutest
