/*
 * Checks how raw inputs become menu commands and how a single menu line is drawn. The first test
 * hands bindings straight to toMenuInput and needs no project. The drawing tests start one for its
 * menu context and fonts, call the line drawing of a bare menu subclass between startRender and
 * endRender, and compare the whole recorded frame, so an extra draw or a changed order fails as
 * well.
 */
#include "MenuTestSupport.h"

namespace wisp::menutest {
namespace {

TEST(MenuInputTest, BindingsTranslateToMenuCommands) {
    struct Case {
        const char* what;
        InputBinding input;
        // Empty when the input gives no command, as for a letter, an axis other than 0 and 1, or a
        // hat value with two direction bits set: 3 is up (1) plus right (2).
        std::optional<MenuInput> command;
    } cases[] = {
        {"left arrow", kLeft, MenuInput::LEFT},
        {"right arrow", kRight, MenuInput::RIGHT},
        {"up arrow", kUp, MenuInput::UP},
        {"down arrow", kDown, MenuInput::DOWN},
        {"return", kEnter, MenuInput::SELECT},
        {"keypad enter", InputBinding{ControlType::KEY, -1, 271, "Keypad Enter"}, MenuInput::SELECT},
        {"escape", kEscape, MenuInput::CANCEL},
        {"a letter", kLetterA, std::nullopt},
        {"stick left", stick(0, -1), MenuInput::LEFT},
        {"stick right", stick(0, 1), MenuInput::RIGHT},
        {"stick up", stick(1, -1), MenuInput::UP},
        {"stick down", stick(1, 1), MenuInput::DOWN},
        {"trigger axis", stick(4, 1), std::nullopt},
        {"second stick", stick(2, -1), std::nullopt},
        {"pad button 0", padButton(0), MenuInput::SELECT},
        {"pad button 1", padButton(1), MenuInput::CANCEL},
        {"pad button 3", padButton(3), MenuInput::CANCEL},
        {"d-pad up", padButton(11, 1), MenuInput::UP},
        {"d-pad down", padButton(12, 4), MenuInput::DOWN},
        {"d-pad left", padButton(13, 8), MenuInput::LEFT},
        {"d-pad right", padButton(14, 2), MenuInput::RIGHT},
        {"hat up", hat(1), MenuInput::UP},
        {"hat down", hat(4), MenuInput::DOWN},
        {"hat left", hat(8), MenuInput::LEFT},
        {"hat right", hat(2), MenuInput::RIGHT},
        {"hat diagonal", hat(3), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(toMenuInput(c.input), c.command);
    }
}

class MenuLineTest : public MenuTest {};

// A menu that only draws what the test asks, to look at the line drawing alone.
class LineMenu : public WispMenu {
public:
    using WispMenu::WispMenu;
    // Empty like the other overrides, so that only the direct calls to renderText and
    // renderReversed put anything into a frame.
    void menuInput(MenuInput, const InputBinding&) override {}
    void render(WispWindow&, int) override {}
    void reset() override {}
    using WispMenu::renderReversed;
    using WispMenu::renderText;
};

TEST_F(MenuLineTest, SelectedLinesBlinkEverySixtyFramesWithAShadowBelow) {
    start();
    LineMenu lines(project->menuContext());
    struct Case {
        bool selected;
        bool red;
        // Blocks of sixty frames choose the colour: 59 / 60 = 0 gives the first highlight, 119 /
        // 60 = 1 the second, 120 / 60 = 2 the first again. An unselected line keeps its plain or
        // red font even at frame 60.
        int frame;
        int font;
    } cases[] = {
        {true, false, 0, fonts().bigFontHighlight1},   {true, false, 59, fonts().bigFontHighlight1},
        {true, false, 60, fonts().bigFontHighlight2},  {true, false, 119, fonts().bigFontHighlight2},
        {true, false, 120, fonts().bigFontHighlight1}, {true, true, 59, fonts().bigFontRed},
        {true, true, 60, fonts().bigFontRedLighter},   {false, false, 60, fonts().bigFontNormal},
        {false, true, 60, fonts().bigFontRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "selected " << c.selected << " red " << c.red << " frame " << c.frame);
        window.startRender();
        lines.renderText(window, "Play", 28, 280, c.selected, c.frame, c.red);
        window.endRender();
        // The comparison includes the order: the shadow at y 282 has to come before the text at
        // 280, or it would cover the line.
        EXPECT_EQ(window.frames.back(), (std::vector<Draw>{text("Play", fonts().bigFontShadow, 28, 282),
                                                           text("Play", c.font, 28, 280)}));
    }
}

TEST_F(MenuLineTest, ReversedLineEndsAtItsX) {
    start();
    LineMenu lines(project->menuContext());
    window.startRender();
    lines.renderReversed(window, "Off", 600, 144, false, 0);
    window.endRender();
    // Right alignment lays characters out leftwards, so the text goes in reversed.
    EXPECT_EQ(window.frames.back(),
              (std::vector<Draw>{text("ffO", fonts().bigFontShadow, 600, 146, TextAlignment::RIGHT),
                                 text("ffO", fonts().bigFontNormal, 600, 144, TextAlignment::RIGHT)}));
}

} // namespace
} // namespace wisp::menutest
