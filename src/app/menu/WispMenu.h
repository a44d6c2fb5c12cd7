#pragma once

#include "settings/InputBinding.h"
#include "ui/WispWindow.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace wisp {

struct MenuContext;
class WispWindow;

// The six commands every menu understands.
enum class MenuInput { UP, DOWN, LEFT, RIGHT, SELECT, CANCEL };

// The command a pressed binding stands for, or nothing for an input that no menu uses.
// Keyboard: the arrows, Enter (main or keypad) and Escape. Controllers: the first stick
// (axes 0 and 1), hats, the D-pad buttons of game controllers, button 0 to select and any
// other button to go back.
std::optional<MenuInput> toMenuInput(const InputBinding& input);

// Base of every screen: turns bindings into menu commands and draws menu lines in the
// game's look (a shadow under every line, a slow two-colour blink on the selected one).
class WispMenu {
public:
    // Screen pixels per image pixel, also the shadow's offset.
    static constexpr int scale = 2;
    // Where menus draw their hint and help texts at the bottom of the screen.
    static constexpr int hintCoordX = 14 * scale;
    static constexpr int hintCoordY = 151 * scale;

    explicit WispMenu(MenuContext& parts) : parts(parts) {}
    virtual ~WispMenu() = default;
    WispMenu(const WispMenu&) = delete;
    WispMenu& operator=(const WispMenu&) = delete;

    // One pressed binding. The default turns it into a command for menuInput and ignores
    // anything else.
    virtual void handleInput(const InputBinding& input);
    // Performs one command; `input` is the binding that produced it. The default takes the
    // command's own step below.
    virtual void menuInput(MenuInput menuInput, const InputBinding& input);
    // One step for each command. A menu states the steps it takes; the others do nothing.
    virtual void up() {}
    virtual void down() {}
    virtual void left() {}
    virtual void right() {}
    virtual void select() {}
    virtual void cancel() {}
    // Draws the menu; `frame` drives the blinking of the selected line.
    virtual void render(WispWindow& window, int frame) = 0;
    // Back to the initial selection and state.
    virtual void reset() = 0;
    // The pointer is on line `row` of this menu (as drawn with that row): selects it when
    // the menu takes input there now. Returns whether it did; the default takes nothing.
    virtual bool pointAt(int /*row*/) { return false; }
    // The pointer is on line `row` drawn by `menu`, which may be this menu or one it shows:
    // selects that line when `menu` is on screen now and takes input there. The default
    // knows only this menu's own lines.
    virtual bool pointAtLine(WispMenu& menu, int row) { return &menu == this && pointAt(row); }
    // Whether `menu` is this menu or one drawn inside it now.
    virtual bool shows(const WispMenu& menu) const { return &menu == this; }
    // Whether a click on one of this menu's lines runs the line (as Enter would) after
    // selecting it. The tab row's lines only choose what is shown.
    virtual bool clickRuns() const { return true; }
    // A click on line `row` drawn by `menu` while a game runs (when the menus take no other
    // input): whether a line of a game's panel took it.
    virtual bool clickInGame(WispMenu& /*menu*/, int /*row*/) { return false; }
    // The next input of any kind is taken as it is (a binding being chosen), not as a command.
    virtual bool waitsForAnyInput() const { return false; }

protected:
    // One menu line in the big font, beginning at x. A selected line alternates between the
    // two highlight colours (or the two reds) every 60 frames; `red` marks an unusable item.
    // A line given a `row` (0 and up) can be pointed at: see pointAt.
    void renderText(WispWindow& window, const std::string& text, int x, int y, bool selected, int frame,
                    bool red = false, int row = -1);
    // A help or hint text in a small font at the bottom (at hintCoordX, `y`): drawn, and its
    // extent noted so that the lines at the bottom of the screen stay clear of it.
    void showHint(WispWindow& window, const std::string& text, int font, int y = hintCoordY);
    // A small-font text (given reversed for RIGHT, as showText takes it) on a dark,
    // half-transparent backing a little larger than the text, so that it reads over the
    // bright parts of the art (the moon).
    void showBacked(WispWindow& window, const std::string& text, int font, int x, int y,
                    TextAlignment align = TextAlignment::LEFT);
    // Whether the last input in the menus came from a pad: hints about what a pad cannot do
    // are for its player only.
    bool padInUse() const;
    // The same look for a line that ends at x.
    void renderReversed(WispWindow& window, const std::string& text, int x, int y, bool selected, int frame,
                        bool red = false, int row = -1);

    MenuContext& parts;

private:
    // Backing textures by their size.
    std::map<std::pair<int, int>, int> backings_;
    void drawLine(WispWindow& window, const std::string& text, int x, int y, bool selected, int frame,
                  bool red, bool rightAligned, int row);
};

// `text` with its characters in reverse order: right-aligned text is laid out leftwards from
// its x, so it must be passed reversed to read normally.
std::string reversedText(const std::string& text);

} // namespace wisp
