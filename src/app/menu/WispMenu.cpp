/*
 * Turns pressed bindings into menu steps and draws the lines, hints and backed texts of the menus.
 * A binding passes from handleInput through toMenuInput to menuInput, which calls one of the
 * virtual steps, so a menu can step in at any of these levels. renderText and renderReversed share
 * drawLine, which also records the rectangle of each line that has a row in parts.lines. showHint
 * tells that same object how far down its text reaches.
 */
#include "app/menu/WispMenu.h"
#include "platform/PlainText.h"

#include "app/menu/MenuContext.h"
#include "gamedata/OmfFont.h"
#include "ui/MenuFonts.h"
#include "ui/WispWindow.h"

namespace wisp {

namespace {

// SDL 1.2 key numbers of the keys that move through menus.
constexpr int32_t keyReturn = 13;
constexpr int32_t keyEscape = 27;
constexpr int32_t keyUp = 273;
constexpr int32_t keyDown = 274;
constexpr int32_t keyRight = 275;
constexpr int32_t keyLeft = 276;
constexpr int32_t keyKeypadEnter = 271;

// Hat bits, also carried by the D-pad buttons of game controllers.
std::optional<MenuInput> fromHatBit(int32_t direction) {
    // Each direction has its own bit, so a diagonal such as 3 (up and right together) matches no
    // case and gives no command.
    switch (direction) {
    case 1:
        return MenuInput::UP;
    case 4:
        return MenuInput::DOWN;
    case 8:
        return MenuInput::LEFT;
    case 2:
        return MenuInput::RIGHT;
    default:
        return std::nullopt;
    }
}

// Frames each of the two highlight colours stays on a selected line.
constexpr int blinkFrames = 60;

} // namespace

std::optional<MenuInput> toMenuInput(const InputBinding& input) {
    switch (input.type) {
    case ControlType::KEY:
        switch (input.sdlKey) {
        case keyLeft:
            return MenuInput::LEFT;
        case keyRight:
            return MenuInput::RIGHT;
        case keyUp:
            return MenuInput::UP;
        case keyDown:
            return MenuInput::DOWN;
        case keyReturn:
        case keyKeypadEnter:
            return MenuInput::SELECT;
        case keyEscape:
            return MenuInput::CANCEL;
        default:
            return std::nullopt;
        }
    case ControlType::AXIS:
        // Only -1 is tested and every other direction counts as right or down, so a stick at rest
        // must not arrive here as a binding.
        if (input.axisId == 0) {
            return input.direction == -1 ? MenuInput::LEFT : MenuInput::RIGHT;
        }
        if (input.axisId == 1) {
            return input.direction == -1 ? MenuInput::UP : MenuInput::DOWN;
        }
        return std::nullopt;
    case ControlType::BUTTON:
        // Direction 0 marks an ordinary button, whose number is in axisId; any other value is the
        // hat bit of a D-pad button.
        if (input.direction == 0) {
            return input.axisId == 0 ? MenuInput::SELECT : MenuInput::CANCEL;
        }
        return fromHatBit(input.direction);
    case ControlType::HAT:
        return fromHatBit(input.direction);
    }
    return std::nullopt;
}

std::string reversedText(const std::string& text) {
    // Character by character: the bytes of a UTF-8 letter keep their order.
    std::string reversed;
    reversed.reserve(text.size());
    for (size_t end = text.size(); end > 0;) {
        size_t start = end - 1;
        // Steps back over UTF-8 continuation bytes (10xxxxxx), to four bytes at most, the longest
        // a character can be. For "aé" (61 C3 A9) it goes from A9 to C3, both bytes are appended
        // in order, then 61, which gives "éa".
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4) {
            --start;
        }
        // Only a well-formed character moves as a whole; stray bytes move one by one.
        size_t pos = start;
        nextCodePoint(text, pos);
        if (pos != end) {
            start = end - 1;
        }
        reversed.append(text, start, end - start);
        end = start;
    }
    return reversed;
}

void WispMenu::handleInput(const InputBinding& input) {
    if (auto command = toMenuInput(input)) {
        menuInput(*command, input);
    }
}

// The steps take no binding, so it is unused here; an override can use it to tell devices apart.
void WispMenu::menuInput(MenuInput menuInput, const InputBinding& /*input*/) {
    switch (menuInput) {
    case MenuInput::UP:
        up();
        break;
    case MenuInput::DOWN:
        down();
        break;
    case MenuInput::LEFT:
        left();
        break;
    case MenuInput::RIGHT:
        right();
        break;
    case MenuInput::SELECT:
        select();
        break;
    case MenuInput::CANCEL:
        cancel();
        break;
    }
}

void WispMenu::renderText(WispWindow& window, const std::string& text, int x, int y, bool selected, int frame,
                          bool red, int row) {
    drawLine(window, text, x, y, selected, frame, red, false, row);
}

void WispMenu::renderReversed(WispWindow& window, const std::string& text, int x, int y, bool selected,
                              int frame, bool red, int row) {
    drawLine(window, reversedText(text), x, y, selected, frame, red, true, row);
}

namespace {

// Measures text in a font as the window lays it out, drawing nothing.
class TextMeasure : public OmfFontRenderer {
public:
    // Keeps a reference, so the font has to outlive the object; the functions below use it only as
    // a temporary within one expression.
    explicit TextMeasure(const OmfFont& font) : font_(font) {}
    const OmfFont& font() const override { return font_; }
    // The menus' own scale, so that measured sizes come out in screen pixels and can be added to
    // screen coordinates.
    float scale() const override { return static_cast<float>(WispMenu::scale); }
    void drawCharacter(const OmfFont::Glyph&, char32_t, int, int, float) override {}

private:
    const OmfFont& font_;
};

} // namespace

void WispMenu::showHint(WispWindow& window, const std::string& text, int font, int y) {
    window.showText(text, font, hintCoordX, y);
    // Without a small font there is nothing to measure: the text is still passed to the window,
    // but no extent is noted.
    if (const OmfFont* small = parts.fonts.smallFont()) {
        parts.lines.textReaches(y + TextMeasure(*small).getTextDimensions(text).second);
    }
}

void WispMenu::showBacked(WispWindow& window, const std::string& text, int font, int x, int y,
                          TextAlignment align) {
    if (const OmfFont* small = parts.fonts.smallFont(); small != nullptr && !text.empty()) {
        auto [w, h] = TextMeasure(*small).getTextDimensions(text);
        // Images are drawn at `scale` screen pixels per pixel, like the art.
        const std::pair<int, int> size{w / scale + 4, h / scale + 2};
        // One texture serves all texts of the same size, and it is kept for later frames instead
        // of being built again at every draw.
        auto found = backings_.find(size);
        if (found == backings_.end()) {
            std::vector<uint8_t> dark(static_cast<size_t>(size.first) * static_cast<size_t>(size.second) * 4,
                                      0);
            // Four bytes make a pixel and the last is its opacity: black at 176 of 255, about 69
            // percent.
            for (size_t i = 3; i < dark.size(); i += 4) {
                dark[i] = 0xB0;
            }
            found =
                backings_.emplace(size, window.loadTextureFromRaster(dark, size.first, size.second)).first;
        }
        // A negative texture number means no backing, and the text is drawn alone. The number is
        // stored like any other, so loading is not tried again for that size.
        if (found->second >= 0) {
            // For RIGHT, x is where the text ends, so its left edge lies one text width before it.
            const int left = align == TextAlignment::RIGHT ? x - w : x;
            // The offsets centre the backing. A text of 100 by 16 gets an image of 54 by 10, which
            // is 108 by 20 on screen; starting 4 to the left and 2 above leaves the same margins
            // on the right and below.
            window.showImage(found->second, left - 2 * scale, y - scale);
        }
    }
    window.showText(text, font, x, y, align);
}

bool WispMenu::padInUse() const {
    return parts.input.padInUse();
}

void WispMenu::drawLine(WispWindow& window, const std::string& text, int x, int y, bool selected, int frame,
                        bool red, bool rightAligned, int row) {
    const MenuFonts& fonts = parts.fonts;
    // Measuring needs the font itself; without it the line is drawn but cannot be pointed at. The
    // entry carries this menu along with the row, since several menus can be on screen and their
    // rows may have equal numbers.
    if (row >= 0 && fonts.bigFont() != nullptr) {
        auto [w, h] = TextMeasure(*fonts.bigFont()).getTextDimensions(text);
        // The shadow below belongs to the line too.
        parts.lines.add(MenuLines::Line{rightAligned ? x - w : x, y, w, h + scale, this, row});
    }
    const TextAlignment align = rightAligned ? TextAlignment::RIGHT : TextAlignment::LEFT;
    // Drawn before the text so that it lies underneath, one image pixel lower and not shifted
    // sideways.
    window.showText(text, fonts.bigFontShadow, x, y + scale, align);

    int font = red ? fonts.bigFontRed : fonts.bigFontNormal;
    if (selected) {
        // The frame counter never goes negative, but keep the phase in 0..119 regardless.
        int phase = ((frame % (2 * blinkFrames)) + 2 * blinkFrames) % (2 * blinkFrames);
        // Frames 0 to 59 show the first colour, 60 to 119 the second, and 120 starts again; -1
        // would become 119.
        bool first = phase < blinkFrames;
        if (red) {
            font = first ? fonts.bigFontRed : fonts.bigFontRedLighter;
        } else {
            font = first ? fonts.bigFontHighlight1 : fonts.bigFontHighlight2;
        }
    }
    window.showText(text, font, x, y, align);
}

} // namespace wisp
