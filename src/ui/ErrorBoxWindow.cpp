/*
 * Wraps a message into lines and shows it in a small SDL window with an OK frame, blocking the
 * caller until it is dismissed. wrapLines splits the text, sheetSurface puts the font sheet into
 * the background's colours, and BoxText measures and draws with the texture made from it. The size
 * depends on the measured text, so the window starts hidden at a placeholder size and is shown
 * only once the font, renderer and texture exist.
 */
#include "ui/ErrorBoxWindow.h"

#include "gamedata/OmfFont.h"
#include "gamedata/PCXImage.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

namespace wisp {

namespace {

constexpr size_t wrapWidth = 48;
constexpr size_t maxMessageLines = 24;
constexpr int scale = 2;
constexpr int margin = 16;
// Palette entries of the background the big font is drawn in (its brightest is the frame).
constexpr int brightEntry = 15;

// Takes the SDL free function as a template argument, so every early return below releases what
// was made so far.
template <typename T, void (*Free)(T*)> struct SdlDeleter {
    void operator()(T* p) const { Free(p); }
};
using WindowPtr = std::unique_ptr<SDL_Window, SdlDeleter<SDL_Window, SDL_DestroyWindow>>;
using RendererPtr = std::unique_ptr<SDL_Renderer, SdlDeleter<SDL_Renderer, SDL_DestroyRenderer>>;
using TexturePtr = std::unique_ptr<SDL_Texture, SdlDeleter<SDL_Texture, SDL_DestroyTexture>>;
using SurfacePtr = std::unique_ptr<SDL_Surface, SdlDeleter<SDL_Surface, SDL_FreeSurface>>;

// The font sheet in the background's colours, colour 0 transparent.
SurfacePtr sheetSurface(const PCXImage& sheet, const PCXImage& background) {
    SurfacePtr surface(SDL_CreateRGBSurface(0, sheet.width(), sheet.height(), 8, 0, 0, 0, 0));
    if (!surface) {
        return surface;
    }
    SDL_Color colors[256];
    const auto& palette = background.paletteData();
    // Three bytes an entry: entry 15 starts at byte 45.
    for (int i = 0; i < 256; ++i) {
        colors[i] = SDL_Color{palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], 255};
    }
    SDL_SetPaletteColors(surface->format->palette, colors, 0, 256);
    auto* dst = static_cast<uint8_t*>(surface->pixels);
    // Copied row by row because SDL may pad its rows: a sheet 318 pixels wide can have a pitch of
    // 320.
    for (int y = 0; y < sheet.height(); ++y) {
        std::memcpy(dst + static_cast<size_t>(y) * static_cast<size_t>(surface->pitch),
                    sheet.imageData().data() + static_cast<size_t>(y) * static_cast<size_t>(sheet.width()),
                    static_cast<size_t>(sheet.width()));
    }
    SDL_SetColorKey(surface.get(), SDL_TRUE, 0);
    return surface;
}

class BoxText {
public:
    BoxText(SDL_Renderer* renderer, SDL_Texture* sheet, const OmfFont& font)
        : renderer_(renderer), sheet_(sheet), font_(font) {}

    // The height of '0' stands for every glyph, plus two rows of gap: 10 rows give (10 + 2) * 2 =
    // 24 pixels.
    int lineHeight() const { return (font_.getGlyph('0').h + 2) * scale; }
    // Advances exactly as draw does, including the gap after the last character, so both must
    // change together. Two glyphs 8 wide take 2 * (8 + 1) * 2 = 36 pixels.
    int width(std::string_view line) const {
        int w = 0;
        for (char c : line) {
            w += (font_.getGlyph(c).w + 1) * scale;
        }
        return w;
    }
    void draw(std::string_view line, int x, int y) const {
        for (char c : line) {
            OmfFont::Glyph g = font_.getGlyph(c);
            SDL_Rect from{g.x, g.y, g.w, g.h};
            SDL_Rect to{x, y, g.w * scale, g.h * scale};
            SDL_RenderCopy(renderer_, sheet_, &from, &to);
            x += (g.w + 1) * scale;
        }
    }

private:
    // All three are borrowed and must outlive this object.
    SDL_Renderer* renderer_;
    SDL_Texture* sheet_;
    const OmfFont& font_;
};

} // namespace

// Takes one paragraph at a time and cuts lines off its front. With width 10, "the quick fox" gives
// "the quick" and "fox"; with width 4, "abcdefg" gives "abcd" and "efg". `width` must be at least
// 1, as each pass has to shorten the paragraph.
std::vector<std::string> wrapLines(std::string_view text, size_t width, size_t maxLines) {
    std::vector<std::string> lines;
    bool cut = false;
    size_t start = 0;
    // The `<=` lets an empty text give one empty line, and "a\n" give "a" and an empty line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string_view paragraph =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!paragraph.empty() && paragraph.back() == '\r') {
            paragraph.remove_suffix(1);
        }
        // Runs at least once, so a blank line in the text stays a blank line.
        do {
            std::string_view line = paragraph.substr(0, width);
            if (paragraph.size() > width) {
                size_t space = line.rfind(' ');
                // A break at position 0 would make an empty line and take nothing off, so a
                // leading space does not count.
                if (space != std::string_view::npos && space > 0) {
                    line = line.substr(0, space);
                }
            }
            lines.emplace_back(line);
            paragraph.remove_prefix(line.size());
            // The spaces at the break belong to neither line.
            while (!paragraph.empty() && paragraph.front() == ' ') {
                paragraph.remove_prefix(1);
            }
        } while (!paragraph.empty());
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    if (lines.size() > maxLines) {
        lines.resize(maxLines);
        cut = true;
    }
    if (cut && !lines.empty()) {
        std::string& last = lines.back();
        // Room is made for the dots: at width 48 at most 45 characters stay. Below width 3 only
        // the dots are left.
        last = last.substr(0, width >= 3 ? std::min(last.size(), width - 3) : 0) + "...";
    }
    return lines;
}

bool showErrorBoxWindow(const std::string& title, const std::string& message,
                        const std::filesystem::path& dataFolder) {
    std::optional<OmfFont> font;
    try {
        font.emplace(dataFolder / "NETFONT1.txt");
    } catch (const std::exception&) {
        return false;
    }
    const PCXImage background = loadPcx(dataFolder / "NETARENA.PCX");
    const PCXImage sheet = loadPcx(dataFolder / "NETFONT1.PCX");
    // Without glyphs or a real sheet there is nothing to draw letters with, so this counts as
    // failure while no window exists yet.
    if (font->glyphMap().empty() || sheet.width() <= 1) {
        return false;
    }

    const std::vector<std::string> lines = wrapLines(message, wrapWidth, maxMessageLines);
    WindowPtr window(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 100, 100,
                                      SDL_WINDOW_HIDDEN));
    if (!window) {
        return false;
    }
    // Declared after the window and before the texture: destruction runs in reverse, so each goes
    // before what it depends on.
    RendererPtr renderer(SDL_CreateRenderer(window.get(), -1, 0));
    if (!renderer) {
        renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
    }
    if (!renderer) {
        return false;
    }
    SurfacePtr sheetPixels = sheetSurface(sheet, background);
    TexturePtr sheetTexture(sheetPixels ? SDL_CreateTextureFromSurface(renderer.get(), sheetPixels.get())
                                        : nullptr);
    if (!sheetTexture) {
        return false;
    }
    BoxText text(renderer.get(), sheetTexture.get(), *font);

    const std::string ok = "OK";
    int textWidth = text.width(ok);
    for (const auto& line : lines) {
        textWidth = std::max(textWidth, text.width(line));
    }
    const int lineHeight = text.lineHeight();
    const int okHeight = lineHeight + 2 * scale * 2;
    const int width = std::max(textWidth + 2 * margin, 240);
    // Three lines of 24 pixels with an OK frame of 32 give 16 + 72 + 16 + 32 + 16 = 152.
    const int height = margin + static_cast<int>(lines.size()) * lineHeight + margin + okHeight + margin;
    SDL_SetWindowSize(window.get(), width, height);
    SDL_SetWindowPosition(window.get(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_ShowWindow(window.get());
    SDL_RaiseWindow(window.get());

    const auto& palette = background.paletteData();
    const SDL_Color bright{palette[3 * brightEntry], palette[3 * brightEntry + 1],
                           palette[3 * brightEntry + 2], 255};
    const SDL_Rect okFrame{(width - text.width(ok)) / 2 - 4 * scale, height - margin - okHeight,
                           text.width(ok) + 8 * scale, okHeight};
    // Repaints everything, since the back buffer cannot be relied on after a present.
    auto draw = [&] {
        SDL_SetRenderDrawColor(renderer.get(), 16, 12, 32, 255);
        SDL_RenderClear(renderer.get());
        for (size_t i = 0; i < lines.size(); ++i) {
            text.draw(lines[i], margin, margin + static_cast<int>(i) * lineHeight);
        }
        SDL_SetRenderDrawColor(renderer.get(), bright.r, bright.g, bright.b, 255);
        SDL_RenderDrawRect(renderer.get(), &okFrame);
        // Six pixels down: glyphs 10 rows high are drawn 20 high in a frame of 32, which leaves 6
        // above and below.
        text.draw(ok, okFrame.x + 4 * scale, okFrame.y + 2 * scale + scale);
        SDL_RenderPresent(renderer.get());
    };
    draw();
    const Uint32 windowId = SDL_GetWindowID(window.get());
    bool focused = false;
    for (;;) {
        SDL_Event event;
        // The box has already been shown, so a failed wait still returns true.
        if (SDL_WaitEvent(&event) == 0) {
            return true;
        }
        switch (event.type) {
        case SDL_QUIT:
            return true;
        case SDL_KEYDOWN:
            switch (event.key.keysym.sym) {
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
            case SDLK_ESCAPE:
            case SDLK_SPACE:
                return true;
            default:
                break;
            }
            break;
        // The position is not looked at: the OK frame is only drawn, and a click beside it closes
        // the box too.
        case SDL_MOUSEBUTTONUP:
            return true;
        case SDL_WINDOWEVENT:
            if (event.window.windowID != windowId) {
                break;
            }
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                return true;
            }
            // `focused` limits this to the first showing, so later ones do not pull the focus
            // again.
            if (event.window.event == SDL_WINDOWEVENT_SHOWN && !focused) {
                // Keys reach the box at once, with or without a window manager.
                focused = true;
                SDL_SetWindowInputFocus(window.get());
            }
            // There is no regular repaint, so any other event of this window, such as being
            // uncovered, redraws it.
            draw();
            break;
        default:
            break;
        }
    }
}

} // namespace wisp
