#include "MenuTestSupport.h"

#include "gamedata/OmfFont.h"
#include "platform/PlainText.h"

namespace wisp::menutest {
namespace {

// Up and Down visit a menu's lines in the order the screen shows them: top to bottom, and
// left to right along a row of two.
class MenuOrderTest : public MenuTest {
protected:
    struct Place {
        int y = 0;
        int x = 0;
        auto operator<=>(const Place&) const = default;
    };

    // Where the line `label` is drawn: its leftmost left-aligned draw outside the shadow.
    std::optional<Place> placeOf(const std::vector<Draw>& drawn, const std::string& label) {
        std::optional<Place> place;
        for (const Draw& d : drawn) {
            if (d.kind == Draw::Kind::TEXT && d.text == label && d.align == TextAlignment::LEFT &&
                d.id != fonts().bigFontShadow && (!place || d.x < place->x)) {
                place = Place{d.y, d.x};
            }
        }
        return place;
    }

    void addReplays() {
        addReplay("A.REC", {}, 60000);
        addReplay("B.REC", {}, 120000);
        addReplay("C.REC", {}, 180000);
    }

    // The highlighted line: the highest, then leftmost, left-aligned text in the first
    // highlight colour (the chosen tab below the menu is highlighted too).
    std::string highlighted(const std::vector<Draw>& drawn) {
        const Draw* found = nullptr;
        for (const Draw& d : drawn) {
            if (d.kind == Draw::Kind::TEXT && d.id == fonts().bigFontHighlight1 &&
                d.align == TextAlignment::LEFT &&
                (found == nullptr || Place{d.y, d.x} < Place{found->y, found->x})) {
                found = &d;
            }
        }
        return found == nullptr ? std::string("(none)") : found->text;
    }
};

struct MenuCase {
    const char* menu;
    std::vector<InputBinding> open; // from the Play tab
    std::vector<std::string> lines; // as drawn, top to bottom, left to right
};

// Every menu with its lines; the replay list needs the three replays of addReplays.
std::vector<MenuCase> menuCases() {
    // The training actions' labels in their Controls rows.
    auto trainingControlsLines = [] {
        std::vector<std::string> lines;
        for (int row = 0; const TrainingActionRow* action = trainingActionAtControlsRow(row); ++row) {
            lines.emplace_back(action->controlsLabel);
        }
        return lines;
    };
    return {
        {"Play",
         {},
         {"Two Player Versus", "Training Mode", "Normal Start", "Host Network Game", "Join Network Game",
          "Enhancement", "Pilot 1 Name", "Pilot 2 Name", "Pilot 1 Color", "Pilot 2 Color"}},
        {"Controls",
         {kRight},
         {"Set Controllers", "Player 1 Controls", "Player 2 Controls", "Training Mode Controls"}},
        {"Player 1 Controls",
         {kRight, kDown, kEnter},
         {"Up", "Down", "Left", "Right", "Punch", "Kick", "Menu"}},
        {"Player 2 Controls",
         {kRight, kDown, kDown, kEnter},
         {"Up", "Down", "Left", "Right", "Punch", "Kick", "Menu"}},
        {"Training Mode Controls", {kRight, kUp, kEnter}, trainingControlsLines()},
        {"Replay", {kRight, kRight}, {"1970-01-01T00:01", "1970-01-01T00:02", "1970-01-01T00:03"}},
        {"Settings", {kLeft}, {"Wisp Project Settings", "OMF2097 Settings", "DOSBox Settings"}},
        {"Wisp Project Settings",
         {kLeft, kEnter},
         {"DOSBox location", "OMF location", "Joystick Support", "Save Replays", "Attract Mode",
          "Full Screen", "Scaling"}},
        {"OMF2097 Settings",
         {kLeft, kDown, kEnter},
         {"Run Setup", "Hyper Mode", "Rehit Mode", "Stage Hazards", "Game Speed", "Player 1 Power",
          "Player 2 Power"}},
        {"DOSBox Settings",
         {kLeft, kUp, kEnter},
         {"Is DOSBox Staging?", "Use My DOSBox Settings", "Custom DOSBox Conf Path", "Network Port",
          "Open Router Port (UPnP)"}},
    };
}

TEST_F(MenuOrderTest, DownAndUpVisitTheLinesInTheOrderTheyAreDrawn) {
    addReplays();
    for (const MenuCase& c : menuCases()) {
        SCOPED_TRACE(c.menu);
        project.reset();
        start();
        for (const InputBinding& key : c.open) {
            press(key);
            frame(0);
        }
        const std::vector<Draw> drawn = frame(0);
        // The table is the order on screen.
        std::optional<Place> before;
        for (const std::string& line : c.lines) {
            std::optional<Place> place = placeOf(drawn, line);
            ASSERT_TRUE(place) << line << " is not drawn";
            if (before) {
                EXPECT_LT(*before, *place) << line << " is drawn before the line above it in the table";
            }
            before = place;
        }
        // A list opens on its first line; Down goes through it and round, Up comes back.
        EXPECT_EQ(highlighted(drawn), c.lines.front());
        for (size_t i = 1; i <= c.lines.size(); ++i) {
            press(kDown);
            EXPECT_EQ(highlighted(frame(0)), c.lines[i % c.lines.size()]) << "Down " << i;
        }
        for (size_t i = c.lines.size(); i-- > 0;) {
            press(kUp);
            EXPECT_EQ(highlighted(frame(0)), c.lines[i]) << "Up to line " << i;
        }
    }
}

// The item numbers stay: six Downs from the top of the Play tab reach "Pilot 1 Name" (the
// network row counts where it is drawn), and Enter there asks for player 1's name.
TEST_F(MenuOrderTest, TheLineReachedIsTheOneSelected) {
    start();
    press(kDown, 6);
    frame(0);
    window.textAnswers = {std::nullopt};
    press(kEnter);
    EXPECT_EQ(window.dialogs, std::vector<std::string>{"Pilot Name: Player 1 Name?"});
}

// Each line of a help text ends inside the window, measured in the small font it is drawn in.
TEST_F(MenuOrderTest, HelpTextsFitTheWindow) {
    addReplays();
    for (const MenuCase& c : menuCases()) {
        SCOPED_TRACE(c.menu);
        project.reset();
        start();
        project->wispConf().setP1Name("Strassenkampfer Zu");
        project->wispConf().setP2Name("Strassenkampfer Zu");
        for (const InputBinding& key : c.open) {
            press(key);
            frame(0);
        }
        const OmfFont* font = fonts().smallFont();
        ASSERT_NE(font, nullptr);
        for (size_t i = 0; i < c.lines.size(); ++i) {
            for (const Draw& d : frame(0)) {
                if (d.kind != Draw::Kind::TEXT || d.id != fonts().smallFontGray) {
                    continue;
                }
                size_t begin = 0;
                while (begin <= d.text.size()) {
                    size_t end = std::min(d.text.find('\n', begin), d.text.size());
                    const std::string line = d.text.substr(begin, end - begin);
                    int width = 0;
                    for (size_t pos = 0; pos < line.size();) {
                        const OmfFont::GlyphRun run = font->glyphsFor(nextCodePoint(line, pos));
                        for (size_t g = 0; g < run.count; ++g) {
                            width += 2 * run.glyphs[g].w;
                        }
                    }
                    EXPECT_LE(d.x + width, 640) << "\"" << line << "\" on line " << c.lines[i];
                    begin = end + 1;
                }
            }
            press(kDown);
        }
    }
}

// An empty Replay tab says that there are none yet and how the next games are kept.
TEST_F(MenuOrderTest, AnEmptyReplayTabSaysHowReplaysAreKept) {
    for (bool saving : {false, true}) {
        SCOPED_TRACE(saving);
        project.reset();
        start();
        project->wispConf().setSaveReplays(saving);
        press(kRight, 2);
        const auto& drawn = frame(0);
        expectLine(drawn, "No replays yet", 36, 40, fonts().bigFontNormal);
        EXPECT_TRUE(has(
            drawn, text(std::string(saving ? ReplayMenu::noReplaysSaving : ReplayMenu::noReplaysNotSaving),
                        fonts().smallFontGray, 28, 302)));
    }
}

} // namespace
} // namespace wisp::menutest
