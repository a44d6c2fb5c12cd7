// What a new player meets in the first minutes: the tab row and its lists with keys and the
// pointer, the lines at the bottom of the screen, the game settings that cannot open yet, the
// colour boxes, and the host's address on the clipboard.
#include "MenuTestSupport.h"

#include "app/NetworkGame.h"
#include "app/menu/NetworkPanel.h"
#include "gamedata/OmfFont.h"
#include "platform/PlainText.h"

#include <algorithm>
#include <cctype>
#include <deque>

namespace wisp::menutest {
namespace {

using State = MainMenu::State;

constexpr uint16_t hostPort = 39217;

class FirstMinutesTest : public MenuTest {
protected:
    // Draws one whole frame as the main loop does (menus and the lines at the bottom).
    const std::vector<Draw>& wholeFrame() {
        project->renderFrame();
        return window.frames.back();
    }
    // The middle of a selectable line as drawn last, or nothing.
    std::optional<std::pair<int, int>> lineMiddle(const WispMenu& menu, int row) {
        for (const MenuLines::Line& line : project->menuContext().lines.lines()) {
            if (line.menu == &menu && line.row == row) {
                return std::pair{line.x + line.w / 2, line.y + line.h / 2};
            }
        }
        return std::nullopt;
    }
    void click(std::pair<int, int> at) {
        project->pointerMoved(at.first, at.second);
        project->pointerPressed(1, at);
    }
};

// Escape in a tab's list goes back to the tab row; only there does it ask to quit.
TEST_F(FirstMinutesTest, EscapeLeavesTheListBeforeItAsksToQuit) {
    const char* quit = "Quit Wisp?  Select (Enter, or the pad's first button) quits.\nAny other input stays.";
    struct Case {
        const char* what;
        std::vector<InputBinding> before;
        bool inList;
    } cases[] = {
        {"on the tab row at the start", {}, false},
        {"down into the Play list", {kDown}, true},
        {"up into the Play list", {kUp}, true},
        {"into the list, then to another tab", {kDown, kRight}, false},
        {"on another tab, then into its list", {kRight, kRight, kDown}, true},
        {"a pad's stick down into the list", {stick(1, 1)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        project.reset();
        start();
        bool quitChosen = false;
        menu().setQuitAction([&] { quitChosen = true; });
        for (const InputBinding& b : c.before) {
            press(b);
        }
        EXPECT_EQ(menu().inList(), c.inList);
        const int tab = menu().selectedIndex();
        press(kEscape);
        if (c.inList) {
            EXPECT_FALSE(menu().inList());
            EXPECT_FALSE(menu().quitAsked()) << "one Escape from the list asked to quit";
            EXPECT_FALSE(hasText(frame(0), quit));
            EXPECT_EQ(menu().selectedIndex(), tab);
            press(kEscape);
        }
        EXPECT_TRUE(menu().quitAsked());
        EXPECT_TRUE(hasText(frame(0), quit));
        press(kEnter);
        EXPECT_TRUE(quitChosen);
    }
}

// A click on a tab's name shows the tab and runs nothing, however the pointer and the keys
// went between the list and the tabs before; a click on a line runs that line.
TEST_F(FirstMinutesTest, AClickOnATabRunsNothingAndAClickOnALineRunsIt) {
    enum class Step { POINT_TAB_PLAY, POINT_TAB_SETTINGS, POINT_LINE, KEY_DOWN, KEY_RIGHT, KEY_LEFT, FRAME };
    struct Case {
        const char* what;
        std::vector<Step> before;
        int clickedTab;
    } cases[] = {
        {"Play, at the start", {}, 0},
        {"Settings from Play", {}, 3},
        {"Play after a line of the list was pointed at", {Step::POINT_LINE, Step::FRAME}, 0},
        {"Play after Down in the list", {Step::KEY_DOWN, Step::FRAME}, 0},
        {"Settings after the pointer went over the list", {Step::POINT_LINE, Step::POINT_TAB_SETTINGS}, 3},
        {"Play after Right and Left", {Step::KEY_RIGHT, Step::FRAME, Step::KEY_LEFT, Step::FRAME}, 0},
        {"Play from Settings, the pointer over both tabs",
         {Step::POINT_TAB_SETTINGS, Step::FRAME, Step::POINT_TAB_PLAY, Step::FRAME, Step::POINT_LINE},
         0},
        {"Settings, its list shown, twice", {Step::POINT_TAB_SETTINGS, Step::FRAME}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        project.reset();
        start();
        session.commands.clear();
        frame(0);
        for (Step s : c.before) {
            switch (s) {
            case Step::POINT_TAB_PLAY:
            case Step::POINT_TAB_SETTINGS: {
                auto at = lineMiddle(menu(), s == Step::POINT_TAB_PLAY ? 0 : 3);
                ASSERT_TRUE(at);
                project->pointerMoved(at->first, at->second);
                break;
            }
            case Step::POINT_LINE: {
                // The second line of the list drawn last, whichever tab it belongs to.
                for (const MenuLines::Line& line : project->menuContext().lines.lines()) {
                    if (line.menu != &menu() && line.row == 1) {
                        project->pointerMoved(line.x + 2, line.y + 2);
                        break;
                    }
                }
                break;
            }
            case Step::KEY_DOWN:
                press(kDown);
                break;
            case Step::KEY_RIGHT:
                press(kRight);
                break;
            case Step::KEY_LEFT:
                press(kLeft);
                break;
            case Step::FRAME:
                frame(0);
                break;
            }
        }
        auto tab = lineMiddle(menu(), c.clickedTab);
        ASSERT_TRUE(tab);
        click(*tab);
        click(*tab);
        EXPECT_EQ(menu().selectedIndex(), c.clickedTab);
        EXPECT_EQ(menu().currentState(), State::MENU);
        EXPECT_EQ(menu().configMenu().currentState(), ConfigMenu::State::MENU);
        EXPECT_FALSE(menu().inList());
        EXPECT_TRUE(session.commands.empty()) << lastCommand();
        EXPECT_TRUE(window.dialogs.empty()) << window.dialogs.front();
    }

    // A click on a line runs it.
    project.reset();
    start();
    frame(0);
    auto training = lineMiddle(menu().gameMenu(), 1);
    ASSERT_TRUE(training);
    click(*training);
    EXPECT_NE(lastCommand().find("two_player"), std::string::npos);
    EXPECT_EQ(menu().gameMenu().currentState(), GameMenu::State::TRAINING);
}

// A list drawn in the last frame but no longer shown (a tab chosen since, by a key or the
// pointer, before the next frame) takes no click: the click runs nothing of either tab.
TEST_F(FirstMinutesTest, AClickOnALineOfAListNoLongerShownRunsNothing) {
    for (bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "tab changed by a key" : "tab changed by the pointer");
        project.reset();
        start();
        session.commands.clear();
        frame(0);
        auto versus = lineMiddle(menu().gameMenu(), 0);
        ASSERT_TRUE(versus);
        if (byKey) {
            press(kLeft);
        } else {
            auto settings = lineMiddle(menu(), 4);
            ASSERT_TRUE(settings);
            project->pointerMoved(settings->first, settings->second);
        }
        ASSERT_EQ(menu().selectedIndex(), 4);
        // No frame between: the lines are those of the Play tab.
        project->pointerPressed(1, versus);
        EXPECT_EQ(menu().currentState(), State::MENU);
        EXPECT_EQ(menu().configMenu().currentState(), ConfigMenu::State::MENU);
        EXPECT_TRUE(session.commands.empty()) << lastCommand();
    }
}

// The lines at the bottom never lie on each other or on the menus' help and hints, whatever
// combination of problems and notices there is, measured in the fonts they are drawn in.
TEST_F(FirstMinutesTest, TheLinesAtTheBottomNeverOverlap) {
    struct Case {
        const char* what;
        int errors;
        bool folderAdvice;
        int notices;
        std::vector<InputBinding> keys; // where the menus stand
    } cases[] = {
        {"first start: game folder unset, DOSBox found and recognised", 1, false, 2, {}},
        {"first start, on the program's settings (a pad's hint)", 1, false, 2, {kLeft, kEnter, hat(4)}},
        {"everything unset, on the program's settings", 2, false, 3, {kLeft, kEnter, kDown}},
        {"a wrong game folder with its advice", 1, true, 1, {}},
        {"a wrong game folder with its advice, a pad's hint", 1, true, 2, {kLeft, kEnter, hat(4)}},
        {"on a colour line after a pad",
         0,
         false,
         2,
         {hat(4), hat(4), hat(4), hat(4), hat(4), hat(4), hat(4), hat(4)}},
        {"many notices on the Controls tab", 0, false, 6, {kRight}},
        {"the quit question", 2, true, 3, {kEscape}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        project.reset();
        start({.dosbox = c.errors < 2});
        const MenuFonts& f = fonts();
        if (c.errors >= 1) {
            project->wispConf().setOmfPath(c.folderAdvice ? (dir / "elsewhere").string() : "");
            if (c.folderAdvice) {
                fs::create_directories(dir / "elsewhere" / "OMF2097");
                writeFileAtomic(dir / "elsewhere" / "OMF2097" / "FILE0001.EXE", std::string_view("MZ"));
            }
        }
        project->backdrop().clearNotices();
        for (int i = 0; i < c.notices; ++i) {
            project->backdrop().addNotice(i == 0
                                              ? "Classic DOSBox found: Is DOSBox Staging? set to No"
                                              : "Using DOSBox found at /usr/bin/dosbox " + std::to_string(i));
        }
        project->wispConf().checkErrors();
        for (const InputBinding& key : c.keys) {
            press(key);
        }
        const std::vector<Draw> drawn = wholeFrame();
        struct Box {
            std::string text;
            int x, y, w, h;
        };
        std::vector<Box> boxes;
        for (const Draw& d : drawn) {
            if (d.kind != Draw::Kind::TEXT || d.y < 300 || d.id == f.bigFontShadow) {
                continue;
            }
            const bool big = d.id == f.bigFontNormal || d.id == f.bigFontRed || d.id == f.bigFontHighlight1 ||
                             d.id == f.bigFontHighlight2 || d.id == f.bigFontRedLighter;
            const OmfFont* font = big ? f.bigFont() : f.smallFont();
            ASSERT_NE(font, nullptr);
            class Measure : public OmfFontRenderer {
            public:
                explicit Measure(const OmfFont& font) : font_(font) {}
                const OmfFont& font() const override { return font_; }
                float scale() const override { return 2.0F; }
                void drawCharacter(const OmfFont::Glyph&, char32_t, int, int, float) override {}

            private:
                const OmfFont& font_;
            } measure(*font);
            auto [w, h] = measure.getTextDimensions(d.text);
            // The letters without the gap under the last line; the big font's shadow lies two
            // pixels lower.
            boxes.push_back(
                {d.text, d.align == TextAlignment::RIGHT ? d.x - w : d.x, d.y, w, h - 2 + (big ? 2 : 0)});
        }
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_LE(boxes[i].y + boxes[i].h, 400) << boxes[i].text << " runs off the bottom";
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const Box& a = boxes[i];
                const Box& b = boxes[j];
                const bool apart =
                    a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
                EXPECT_TRUE(apart) << "\"" << a.text << "\" at " << a.y << " and \"" << b.text << "\" at "
                                   << b.y;
            }
        }
        // The settings problems are never the ones left out.
        for (const std::string& error : project->wispConf().errors()) {
            EXPECT_TRUE(hasText(drawn, error)) << error;
        }
    }
}

// The hint that a box of the desktop needs a mouse or keyboard is for a pad's player only.
TEST_F(FirstMinutesTest, TheHintAboutBoxesOfTheDesktopFollowsPadInputOnly) {
    const std::string hint =
        "The location is chosen in a box of the desktop: this needs a mouse or keyboard.";
    start();
    press(kLeft);
    press(kEnter); // Wisp Project Settings, on "DOSBox location"
    ASSERT_EQ(menu().configMenu().currentState(), ConfigMenu::State::WISPCONF);
    EXPECT_FALSE(hasText(frame(0), hint)) << "shown to a keyboard's player";
    press(hat(4));
    EXPECT_TRUE(hasText(frame(0), hint)) << "not shown after a pad's input";
    // The mouse's wheel gives the keyboard's commands.
    project->pointerWheel(1);
    EXPECT_FALSE(hasText(frame(0), hint)) << "shown to a mouse's player";
}

// The paths drawn over the moon stand on a dark backing that covers them.
TEST_F(FirstMinutesTest, PathsStandOnADarkBacking) {
    start();
    press(kLeft);
    press(kEnter);
    const std::vector<Draw> drawn = frame(0);
    const std::string path = reversedText(project->wispConf().omfPath());
    auto at = std::find_if(drawn.begin(), drawn.end(), [&](const Draw& d) { return d.text == path; });
    ASSERT_NE(at, drawn.end());
    ASSERT_NE(at, drawn.begin());
    const Draw& backing = *(at - 1);
    ASSERT_EQ(backing.kind, Draw::Kind::IMAGE);
    const auto& t = window.textures.at(static_cast<size_t>(backing.id));
    EXPECT_EQ(t.pixels[0], 0);
    EXPECT_GT(t.pixels[3], 0x80) << "the backing is not dark enough";
    // The path ends at x 604; the backing (drawn at twice its size) reaches round it.
    int width = 0;
    for (size_t pos = 0; pos < path.size();) {
        const OmfFont::GlyphRun run = fonts().smallFont()->glyphsFor(nextCodePoint(path, pos));
        for (size_t g = 0; g < run.count; ++g) {
            width += 2 * run.glyphs[g].w;
        }
    }
    EXPECT_LE(backing.x, 604 - width);
    EXPECT_GE(backing.x + 2 * t.width, 604);
    EXPECT_LE(backing.y, at->y);
    EXPECT_GE(backing.y + 2 * t.height, at->y + 2 * fonts().smallFont()->getGlyph('0').h);
}

// "OMF2097 Settings" that cannot open says what is missing and where to set it.
TEST_F(FirstMinutesTest, GameSettingsThatCannotOpenSayWhatIsMissing) {
    struct Case {
        const char* what;
        GameSetup setup;
        bool unsetFolder;
        const char* says;
    } cases[] = {
        {"game folder unset",
         {},
         true,
         "The OMF location (the folder of the game) is not set:\nset it in Wisp Project Settings, OMF "
         "location."},
        {"a folder without the game's setup",
         {.setupExe = false, .setupCfg = false},
         false,
         "No SETUP.EXE nor SETUP.CFG in the OMF location: choose the folder that\nholds the game in Wisp "
         "Project Settings, OMF location."},
        {"no DOSBox and no SETUP.CFG",
         {.dosbox = false, .setupCfg = false},
         false,
         "The game's setup runs in DOSBox, and the DOSBox location is not set:\nset it in Wisp Project "
         "Settings, DOSBox location."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(game);
        project.reset();
        start(c.setup);
        if (c.unsetFolder) {
            project->wispConf().setOmfPath("");
            project->setupFile().load();
        }
        press(kLeft);
        press(kDown);
        EXPECT_EQ(fontOf(frame(0), "OMF2097 Settings"), fonts().bigFontRed);
        press(kEnter);
        EXPECT_EQ(menu().currentState(), State::MENU);
        const auto& drawn = frame(0);
        EXPECT_TRUE(has(drawn, text(c.says, fonts().smallFontRed, 28, 302))) << c.says;
    }
    // The help of "Is DOSBox Staging?" says what the switch does.
    project.reset();
    start();
    press(kLeft);
    press(kDown, 2);
    press(kEnter);
    ASSERT_EQ(menu().configMenu().currentState(), ConfigMenu::State::DOSBOXCONF);
    EXPECT_TRUE(
        has(frame(0), text("On for DOSBox Staging: Wisp writes its key map in Staging's key numbers\nand "
                           "its configuration in Staging's terms. Set when Wisp asks DOSBox its version.",
                           fonts().smallFontGray, 28, 302)));
}

// Three colour boxes in turn; Cancel ends them and keeps what was there. A colour never
// chosen is the game's own, in words and without a square.
TEST_F(FirstMinutesTest, ColourBoxesStopAtCancelAndUnsetColoursAreTheGames) {
    struct Case {
        const char* what;
        std::deque<std::optional<std::array<uint8_t, 3>>> answers;
        size_t boxes;
        std::vector<std::string> colors;
    } cases[] = {
        {"all three chosen", {{{1, 2, 3}}, {{4, 5, 6}}, {{7, 8, 9}}}, 3, {"010203", "040506", "070809"}},
        {"Cancel on the first", {std::nullopt, {{4, 5, 6}}}, 1, {"000000", "000000", "000000"}},
        {"Cancel on the second", {{{1, 2, 3}}, std::nullopt, {{7, 8, 9}}}, 2, {"010203", "000000", "000000"}},
        {"black chosen stays a choice", {{{0, 0, 0}}, std::nullopt}, 2, {"010101", "000000", "000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        project.reset();
        window.colorInitials.clear();
        start();
        for (int i = 0; i < GameMenu::itemCount() && menu().gameMenu().selectedIndex() != 6; ++i) {
            press(kDown);
        }
        EXPECT_TRUE(
            hasText(frame(0), "Set P1 Pilot Color    Leave Blank For Defaults\nThe game's own colours"));
        window.colorAnswers = c.answers;
        press(kEnter);
        EXPECT_EQ(window.colorInitials.size(), c.boxes);
        EXPECT_EQ(project->wispConf().p1Colors(), c.colors);
    }
    // One chosen, two never: the words say which; a square only for the chosen one.
    const auto& drawn = frame(0);
    EXPECT_TRUE(
        hasText(drawn, "Set P1 Pilot Color    Leave Blank For Defaults\n010101, game's own, game's own"));
    int squares = 0;
    for (const Draw& d : drawn) {
        if (d.kind == Draw::Kind::IMAGE && d.id >= 0 && static_cast<size_t>(d.id) < window.textures.size() &&
            window.textures[static_cast<size_t>(d.id)].width == 6) {
            ++squares;
        }
    }
    EXPECT_EQ(squares, 1);
}

// The host's panel puts the address to give the other player on the clipboard ("Copy
// Address" or Ctrl+C) and says so; the join box opens with an address from the clipboard.
TEST_F(FirstMinutesTest, TheHostsAddressGoesToTheClipboardAndTheJoinBoxTakesIt) {
    start();
    menu().startOnPlayTab([&] { menu().gameMenu().hostNetworkGame(hostPort); });
    ASSERT_TRUE(project->games().running()) << (popups.empty() ? "" : popups.back());
    const std::string expected = joinAddresses(localIpv4Addresses(), hostPort).front();
    wholeFrame();
    EXPECT_TRUE(hasText(window.frames.back(), reversedText("Copy Address")));
    EXPECT_FALSE(hasText(window.frames.back(), reversedText("Copied")));
    // The line takes a click although the game runs (the menus take no other input then).
    auto copy = lineMiddle(menu().gameMenu().livePanel(), LivePanel::copyAddressRow);
    ASSERT_TRUE(copy);
    project->pointerPressed(1, copy);
    EXPECT_EQ(window.clipboard, expected);
    EXPECT_TRUE(hasText(wholeFrame(), reversedText("Copied")));
    // Ctrl+C does the same.
    window.clipboard.reset();
    project->copyAsked();
    EXPECT_EQ(window.clipboard, expected);
    project->dosBoxFinished();

    // Ctrl+C with nothing hosted copies nothing.
    window.clipboard = "kept";
    project->copyAsked();
    EXPECT_EQ(window.clipboard, "kept");

    // The join box: the clipboard's address when it holds one, else the last one joined.
    struct Case {
        std::optional<std::string> clipboard;
        const char* initial;
    } cases[] = {
        {"203.0.113.9:21300", "203.0.113.9:21300"},
        {"  omf.example.net\n", "omf.example.net"},
        {"hello", "192.168.1.20"},
        {"a sentence with 10.0.0.1 in it", "192.168.1.20"},
        {std::nullopt, "192.168.1.20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipboard.value_or("(nothing)"));
        project->extraSettings().set(lastJoinAddressSetting, "192.168.1.20");
        window.clipboard = c.clipboard;
        window.textAnswers = {std::nullopt};
        window.textInitials.clear();
        project->games().startNetworkJoin();
        ASSERT_EQ(window.textInitials.size(), 1u);
        EXPECT_EQ(window.textInitials[0], c.initial);
    }
}

// The advice to forward the port by hand is given once: not again under the router's words.
TEST(NetworkPanelAdviceTest, ForwardingAdviceStandsOnce) {
    IpxTunnel host{true, {}, 21300};
    NetworkPanelExtras extras;
    extras.routerLines = {"No router answered to UPnP. Forward UDP port 21300 to this machine in your "
                          "router's settings."};
    extras.forwardingAdvised = true;
    int advice = 0;
    for (const NetworkPanelLine& line :
         networkPanelLines(host, {"192.168.1.20"}, "Choosing robots", extras)) {
        std::string lower = line.text;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char ch) { return std::tolower(ch); });
        advice += lower.find("forward udp port") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(advice, 1);
}

} // namespace
} // namespace wisp::menutest
