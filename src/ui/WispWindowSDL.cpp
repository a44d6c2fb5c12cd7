/*
 * Draws the menus with SDL2 and turns SDL's events into calls on the application. Drawing calls
 * only record commands; endRender() compares them with the frame last presented and replays them
 * when something differs or redrawNeeded_ is set. The picture reaches the window in one of three
 * ways chosen by createRenderer(): through a target texture, through a presentation in memory, or
 * by the renderer's logical size. The place it was last shown at is kept, so that pointer
 * positions can be mapped back into the picture. Textures need the renderer made by init(), and
 * closeWindow() releases it all again.
 */
#include "ui/WispWindowSDL.h"

#include "gamedata/OmfFont.h"
#include "gamedata/PCXImage.h"
#include "input/EventProcessor.h"
#include "platform/Log.h"
#include "ui/MemoryPresentation.h"
#include "ui/WindowFrame.h"

#include <SDL2/SDL_image.h>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace wisp {

namespace {

// Draws glyphs of one font sheet through the window, at twice their size.
class SdlFontRenderer : public OmfFontRenderer {
public:
    SdlFontRenderer(WispWindowSDL& window, const OmfFont& font, int textureHandle)
        : window_(window), font_(font), textureHandle_(textureHandle) {}

    const OmfFont& font() const override { return font_; }
    // The same doubling that drawImage() applies, so text and images keep one scale.
    float scale() const override { return 2.0f; }
    void drawCharacter(const OmfFont::Glyph& glyph, char32_t /*character*/, int x, int y,
                       float scale) override {
        SDL_Rect src{glyph.x, glyph.y, glyph.w, glyph.h};
        SDL_Rect dst{x, y, static_cast<int>(static_cast<float>(glyph.w) * scale),
                     static_cast<int>(static_cast<float>(glyph.h) * scale)};
        window_.copyGlyph(textureHandle_, src, dst);
    }

private:
    // A reference, so the window must outlive its font renderers.
    WispWindowSDL& window_;
    // A copy, so drawing does not depend on how long the caller keeps the font given to
    // loadFont().
    OmfFont font_;
    int textureHandle_;
};

} // namespace

WispWindowSDL::WispWindowSDL(std::unique_ptr<Dialogs> dialogs) : dialogs_(std::move(dialogs)) {}

namespace {

// Turns missing dialogs into DialogUnavailable in one place, so the four show functions can pass
// their calls on without a check of their own.
Dialogs& dialogsOf(const std::unique_ptr<Dialogs>& dialogs) {
    if (!dialogs) {
        throw DialogUnavailable("This window has no dialogs");
    }
    return *dialogs;
}

} // namespace

std::optional<std::array<uint8_t, 3>> WispWindowSDL::showColorChooser(const std::string& prompt,
                                                                      std::array<uint8_t, 3> initial) {
    return dialogsOf(dialogs_).showColorChooser(prompt, initial);
}

std::string WispWindowSDL::showFileChooser(const std::string& start, const std::string& prompt,
                                           const std::string& filter, const std::string& filterDesc) {
    return dialogsOf(dialogs_).showFileChooser(start, prompt, filter, filterDesc);
}

std::string WispWindowSDL::showFolderChooser(const std::string& start, const std::string& prompt) {
    return dialogsOf(dialogs_).showFolderChooser(start, prompt);
}

std::optional<std::string> WispWindowSDL::showTextInput(const std::string& title, const std::string& prompt,
                                                        const std::string& initial) {
    return dialogsOf(dialogs_).showTextInput(title, prompt, initial);
}

// SDL reports the area inside the frame, so the borders are added around it. An area of 1280 by
// 800 at (100, 130) with a top border of 30 and 8 on the other sides gives a frame of 1296 by 838
// at (92, 100).
std::optional<WindowPlace> WispWindowSDL::place() const {
    if (window_ == nullptr) {
        return std::nullopt;
    }
    WindowPlace place;
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &w, &h);
    // The frame the window manager adds; none known (no window manager) leaves it out.
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) {
        top = left = bottom = right = 0;
    }
    place.frame = {x - left, y - top, w + left + right, h + top + bottom};
    place.area = {x, y, w, h};
    SDL_Rect usable{};
    // Without the usable area of the window's display the answer is nothing at all, even though
    // the frame is already known.
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) {
        return std::nullopt;
    }
    place.usable = {usable.x, usable.y, usable.w, usable.h};
    return place;
}

// The reverse of place(): takes a frame and gives SDL the area inside it. Does nothing without a
// window or in full screen.
void WispWindowSDL::setFrame(const ScreenArea& frame, bool maximized) {
    if (window_ == nullptr || fullScreen()) {
        return;
    }
    // Restored first, so that the new size and position are given to a normal window and not to a
    // maximised one.
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0) {
        SDL_RestoreWindow(window_);
    }
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) {
        top = left = bottom = right = 0;
    }
    // SDL places the drawable area; the frame goes around it.
    SDL_SetWindowSize(window_, std::max(1, frame.width - left - right),
                      std::max(1, frame.height - top - bottom));
    // A frame at (92, 100) with borders of 8 on the left and 30 at the top puts the area at (100,
    // 130).
    SDL_SetWindowPosition(window_, frame.x + left, frame.y + top);
    // Maximised after the size and place are set, so that these belong to the window's normal
    // state.
    if (maximized) {
        SDL_MaximizeWindow(window_);
    }
    redrawNeeded_ = true;
}

WispWindowSDL::~WispWindowSDL() {
    closeWindow();
}

namespace {

bool offScreenVideo() {
    // Null while SDL's video is not running, which counts as not off-screen.
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// Whether SDL has one of the video drivers named in `names` (a comma-separated list, as
// SDL_VIDEODRIVER may be).
bool namesVideoDriverOfOurs(std::string_view names) {
    // Takes one name per turn, ignoring case; one known name in the list is enough. Without a
    // further comma, find() gives npos, and substr() then takes the rest as the last name. An
    // empty part between two commas matches no driver.
    while (!names.empty()) {
        size_t comma = names.find(',');
        std::string name(names.substr(0, comma));
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
            if (SDL_strcasecmp(name.c_str(), SDL_GetVideoDriver(i)) == 0) {
                return true;
            }
        }
        names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
    }
    return false;
}

} // namespace

// Returns whether there is a renderer to draw with; a failure of SDL or SDL_image themselves shows
// a popup and throws. sdlStarted_ and imageStarted_ are set as each library comes up, so
// closeWindow() shuts down just those that were started, also after a throw half way.
bool WispWindowSDL::init() {
    writeLog("Initializing SDL");
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // Set for DOSBox's SDL 1.2, whose drivers ("directx", "windib") this SDL lacks: this
    // program chooses its own, and DOSBox still gets the variable.
    const bool notOurs = asked != nullptr && *asked != '\0' && !namesVideoDriverOfOurs(asked);
    if (notOurs) {
        writeLog("SDL_VIDEODRIVER=" + std::string(asked) +
                 " names no video driver of this program: left to DOSBox");
        // From here on the variable counts as not set, which also allows the retries below.
        asked = nullptr;
    }
    // When its X connection is refused (an X server can reset one made right after another
    // client's closed), SDL falls back to its off-screen video and the window would never be
    // seen: start SDL again then, unless that video was asked for.
    bool mayRetry = asked == nullptr || *asked == '\0';
    // Makes up to five attempts, 20 ms apart. The fifth result is kept even if it is off-screen,
    // so the program still starts on a machine without a display.
    for (int attempt = 1;; ++attempt) {
        // Override priority is needed because SDL otherwise prefers the environment variable to a
        // hint set by the program.
        if (notOurs) {
            // SDL_Quit forgets hints: set again on every attempt.
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "", SDL_HINT_OVERRIDE);
        }
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
            // Copied before the popup, since further SDL calls can replace the error text.
            std::string error = SDL_GetError();
            showErrorPopup("SDL could not initialize!", "SDL_Error: " + error);
            throw std::runtime_error("SDL could not initialize! SDL_Error: " + error);
        }
        if (!mayRetry || attempt == 5 || !offScreenVideo()) {
            break;
        }
        SDL_Quit();
        SDL_Delay(20);
    }
    sdlStarted_ = true;
    SDL_JoystickEventState(SDL_ENABLE);
    // Without this SDL drops controller events while another window, such as that of DOSBox, has
    // the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");

    writeLog("Initializing controller mappings");
    // A missing or unreadable mapping file only means no extra mappings.
    if (SDL_RWops* rw = SDL_RWFromFile("gamecontrollerdb.txt", "rb")) {
        // The 1 tells SDL to close the file after reading it.
        SDL_GameControllerAddMappingsFromRW(rw, 1);
    }

    writeLog("Initializing SDL_Image");
    // IMG_Init returns the formats that are ready, so the PNG bit is tested rather than the whole
    // value.
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) {
        std::string error = IMG_GetError();
        showErrorPopup("SDL_Image could not initialize!", "SDL_Error: " + error);
        throw std::runtime_error("SDL_Image could not initialize! SDL_Error: " + error);
    }
    imageStarted_ = true;

    createWindow();
    return renderer_ != nullptr;
}

// Opens at the saved rectangle when a display still holds it whole, otherwise centred at a whole
// multiple of the picture. A failure leaves renderer_ null, which init() reports as false.
void WispWindowSDL::createWindow() {
    std::vector<PixelRect> displays;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect b{};
        if (SDL_GetDisplayBounds(i, &b) == 0) {
            displays.push_back(PixelRect{b.x, b.y, b.w, b.h});
        }
    }
    // The usable area of the first display is preferred, then its full bounds, then the picture's
    // base size, for which firstWindowScale() gives 1.
    SDL_Rect usable{0, 0, baseWidth, baseHeight};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 && !displays.empty()) {
        usable = SDL_Rect{displays[0].x, displays[0].y, displays[0].w, displays[0].h};
    }
    // Windows leaves the sizing to wisp.exe, which declares itself aware of each monitor's
    // DPI (its manifest), instead of blurring a stretched copy; X servers state a DPI of
    // their own or none, and the desktop's settings say more.
    int desktopScale = desktopScaleHint();
    float dpi = 0;
    if (SDL_GetDisplayDPI(0, &dpi, nullptr, nullptr) == 0) {
        desktopScale = std::max(desktopScale, wholeScale(dpi, usable.w, usable.h));
    }
    const int scale = firstWindowScale(usable.w, usable.h, desktopScale);
    int x = static_cast<int>(SDL_WINDOWPOS_CENTERED);
    int y = static_cast<int>(SDL_WINDOWPOS_CENTERED);
    int w = baseWidth * scale;
    int h = baseHeight * scale;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    std::optional<PixelRect> kept;
    if (start_.saved) {
        kept = restorableRect(start_.saved->rect, displays);
        if (kept) {
            x = kept->x;
            y = kept->y;
            w = kept->w;
            h = kept->h;
        } else {
            writeLog("The window's saved place is on no display now; it opens in the middle");
        }
        // Applies even when the saved rectangle was refused: the window then opens maximised, with
        // the default size as its normal one.
        if (start_.saved->maximized) {
            flags |= SDL_WINDOW_MAXIMIZED;
        }
    }
    if (scale > 1) {
        writeLog("First window size " + std::to_string(scale) + " times the picture for this desktop");
    }
    scaling_ = start_.scaling;
    window_ = SDL_CreateWindow(windowTitle, x, y, w, h, flags);
    if (window_ == nullptr) {
        return;
    }
    SDL_SetWindowMinimumSize(window_, baseWidth / 2, baseHeight / 2);
    createRenderer();
    if (renderer_ == nullptr) {
        return;
    }
    // The filter receives this object as its user pointer, so closeWindow() has to remove it
    // before the object goes away.
    SDL_SetEventFilter(&WispWindowSDL::filterEvent, this);
    if (kept) {
        // As asked: until the window is moved (which a start in full screen never does) its
        // place stays the one it was asked for.
        normal_ = WindowPlacement{*kept, (flags & SDL_WINDOW_MAXIMIZED) != 0};
    } else {
        noteNormalPlacement();
    }
    // Last, so that normal_ already holds the place as a window; full screen does not update it.
    if (start_.fullScreen) {
        setFullScreen(true);
    }
}

namespace {

// The name of the rasterizer behind an OpenGL renderer when it draws in software (Mesa's
// llvmpipe, softpipe or swrast); nothing for a GPU or another kind of renderer.
std::optional<std::string> softwareRasterizer(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    // Comparing six letters accepts "opengl" as well as names such as "opengles2". A current
    // context is required because glGetString answers for that context.
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
        std::string_view(info.name).substr(0, 6) != "opengl" || SDL_GL_GetCurrentContext() == nullptr) {
        return std::nullopt;
    }
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int glRenderer = 0x1F01;
    const unsigned char* name = getString != nullptr ? getString(glRenderer) : nullptr;
    if (name == nullptr) {
        return std::nullopt;
    }
    // The search runs on the lower-case copy, while the caller gets the driver's own spelling for
    // the log.
    std::string text(reinterpret_cast<const char*>(name));
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
        if (lower.find(software) != std::string::npos) {
            return text;
        }
    }
    return std::nullopt;
}

} // namespace

// Tries the ways of drawing in order: accelerated, in memory, accelerated again if it had been
// given up just for being software underneath, and last SDL's software renderer. The memory way
// brings its own renderer and returns early; the others draw into picture_ if the renderer can do
// that, and else use logical scaling. If all fail, renderer_ stays null.
void WispWindowSDL::createRenderer() {
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool askedAny = asked != nullptr && *asked != '\0';
    // Set when the accelerated renderer was made and given up for drawing in memory.
    bool accelerationLeft = false;
    // A driver asked for by hint is respected: "software" skips the accelerated attempt, and
    // another name is kept without looking at the rasterizer behind it.
    if (!askedAny || SDL_strcasecmp(asked, "software") != 0) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (renderer_ == nullptr) {
            // Software drawing still shows the menus; only say so.
            writeLog(std::string("No accelerated renderer, drawing in software: ") + SDL_GetError());
        } else if (!askedAny) {
            if (auto rasterizer = softwareRasterizer(renderer_)) {
                writeLog("The graphics driver draws in software (" + *rasterizer +
                         "): only what changes is drawn again");
                // SDL allows one renderer per window, so this one has to go before another way is
                // tried.
                SDL_DestroyRenderer(renderer_);
                renderer_ = nullptr;
                accelerationLeft = true;
            }
        }
    }
    if (renderer_ == nullptr) {
        memory_ = MemoryPresentation::start(window_);
        if (memory_ != nullptr) {
            // Borrowed: memory_ owns this renderer, and closeWindow() must not destroy it
            // separately.
            renderer_ = memory_->renderer();
            presentation_ = Presentation::MEMORY;
            return;
        }
        if (accelerationLeft) {
            renderer_ =
                SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        }
    }
    if (renderer_ == nullptr) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer_ == nullptr) {
        return;
    }
    presentation_ = Presentation::TEXTURE;
    picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, baseWidth,
                                 baseHeight);
    // Selecting the texture is the real test of whether the renderer can draw into it. On success
    // it stays the target, ready for the first frame.
    if (picture_ != nullptr && SDL_SetRenderTarget(renderer_, picture_) == 0) {
        // The finished picture replaces what is under it; its alpha values must not let the black
        // bars' colour mix in.
        SDL_SetTextureBlendMode(picture_, SDL_BLENDMODE_NONE);
        return;
    }
    writeLog(std::string("The renderer cannot draw into a texture; it scales the picture itself: ") +
             SDL_GetError());
    if (picture_ != nullptr) {
        SDL_DestroyTexture(picture_);
        picture_ = nullptr;
    }
    // With picture_ null, replay() and present() draw straight to the window, and SDL scales by
    // whole multiples.
    presentation_ = Presentation::LOGICAL;
    SDL_RenderSetLogicalSize(renderer_, baseWidth, baseHeight);
    SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
}

// Called by SDL as events enter the queue: 0 drops the event, 1 keeps it. It only sets flags, and
// processEvents() acts on them later at a fixed point. Key repeats are dropped too but set no
// flag, so holding F11 switches once.
int WispWindowSDL::filterEvent(void* self, SDL_Event* event) {
    if (event->type != SDL_KEYDOWN) {
        return 1;
    }
    const SDL_Keysym& key = event->key.keysym;
    const bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
    if ((enter && (key.mod & KMOD_ALT) != 0) || key.sym == SDLK_F11) {
        // Taken here, before the key becomes a menu command: Alt+Enter is no Enter.
        if (event->key.repeat == 0) {
            static_cast<WispWindowSDL*>(self)->toggleAsked_ = true;
        }
        return 0;
    }
    // With Alt or Shift also held the key passes through as an ordinary one.
    if (key.sym == SDLK_c && (key.mod & KMOD_CTRL) != 0 && (key.mod & (KMOD_ALT | KMOD_SHIFT)) == 0) {
        // Copy, not a C for a menu or the game.
        if (event->key.repeat == 0) {
            static_cast<WispWindowSDL*>(self)->copyAsked_ = true;
        }
        return 0;
    }
    return 1;
}

bool WispWindowSDL::setClipboardText(const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        writeLog(std::string("The clipboard could not take the text: ") + SDL_GetError());
        return false;
    }
    return true;
}

std::optional<std::string> WispWindowSDL::clipboardText() const {
    if (SDL_HasClipboardText() != SDL_TRUE) {
        return std::nullopt;
    }
    char* text = SDL_GetClipboardText();
    if (text == nullptr) {
        return std::nullopt;
    }
    // SDL returns memory of its own that must go back through SDL_free, so the text is copied
    // first.
    std::string copy = text;
    SDL_free(text);
    return copy;
}

// Before the window exists the wish is only stored in start_, where createWindow() picks it up. A
// failed switch is logged and not thrown, so callers who need the result ask fullScreen().
void WispWindowSDL::setFullScreen(bool on) {
    if (window_ == nullptr) {
        start_.fullScreen = on;
        return;
    }
    if (on == fullScreen()) {
        return;
    }
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        writeLog(std::string("Full screen could not be ") + (on ? "entered: " : "left: ") + SDL_GetError());
    }
    redrawNeeded_ = true;
}

// SDL_WINDOW_FULLSCREEN_DESKTOP contains the bit of SDL_WINDOW_FULLSCREEN, so this one test covers
// the mode that setFullScreen() uses.
bool WispWindowSDL::fullScreen() const {
    return window_ != nullptr ? (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0
                              : start_.fullScreen;
}

void WispWindowSDL::setPictureScaling(PictureScaling scaling) {
    if (scaling != scaling_) {
        scaling_ = scaling;
        redrawNeeded_ = true;
    }
}

// Keeps normal_ at the place to reopen at. Full screen and minimised states are skipped, so the
// last place as a window survives them.
void WispWindowSDL::noteNormalPlacement() {
    if (window_ == nullptr) {
        return;
    }
    const Uint32 flags = SDL_GetWindowFlags(window_);
    if ((flags & SDL_WINDOW_FULLSCREEN) != 0 || (flags & SDL_WINDOW_MINIMIZED) != 0) {
        return;
    }
    WindowPlacement now = normal_.value_or(WindowPlacement{});
    now.maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
    // While maximised only the flag changes; the rectangle stays the one the window had before. A
    // window first seen maximised, with nothing kept, has an empty rectangle.
    if (!now.maximized) {
        SDL_GetWindowPosition(window_, &now.rect.x, &now.rect.y);
        SDL_GetWindowSize(window_, &now.rect.w, &now.rect.h);
        now.rect = placeToRemember(window_, now.rect);
    }
    normal_ = now;
}

std::optional<WindowPlacement> WispWindowSDL::placement() const {
    return normal_;
}

PicturePlace WispWindowSDL::picturePlace() const {
    return shown_;
}

// Goes from window points to output pixels and then into the picture. In a window 1280 points wide
// with 2560 output pixels, windowX 100 becomes outX 200, which pointInPicture() maps through the
// place last shown.
std::optional<std::pair<int, int>> WispWindowSDL::toPicture(int windowX, int windowY) const {
    if (presentation_ == Presentation::LOGICAL) {
        // The renderer's own scaling gave the event the picture's coordinates already.
        if (windowX < 0 || windowY < 0 || windowX >= baseWidth || windowY >= baseHeight) {
            return std::nullopt;
        }
        return std::pair{windowX, windowY};
    }
    int ww = 0;
    int wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (ww <= 0 || wh <= 0) {
        return std::nullopt;
    }
    // A high-DPI output has more pixels than the window has points.
    const int outX = static_cast<int>(static_cast<long long>(windowX) * shownOutput_.first / ww);
    const int outY = static_cast<int>(static_cast<long long>(windowY) * shownOutput_.second / wh);
    return pointInPicture(shown_, outX, outY);
}

// Like scaleOfDpi(), but lowered until the window fits. For a picture of 640 by 400, a DPI of 288
// gives 3; on 1920 by 1080 the height of 1200 is too much, so the result is 2. It is at least 1,
// also for a DPI of 0.
int WispWindowSDL::wholeScale(float dpi, int usableWidth, int usableHeight) {
    int scale = static_cast<int>(dpi / 96.0f + 0.01f);
    while (scale > 1 && (baseWidth * scale > usableWidth || baseHeight * scale > usableHeight)) {
        --scale;
    }
    return std::max(scale, 1);
}

// May be called more than once, since each pointer and flag is cleared once handled. The order
// matters: textures belong to the renderer, the renderer to the window, and all of them to SDL,
// which therefore quits last.
void WispWindowSDL::closeWindow() {
    if (sdlStarted_) {
        // Removed first, so that no event reaches the filter while its object is being taken
        // apart.
        SDL_SetEventFilter(nullptr, nullptr);
    }
    if (picture_ != nullptr) {
        SDL_DestroyTexture(picture_);
        picture_ = nullptr;
    }
    // Destroyed before the renderer, because SDL frees a renderer's textures along with it and
    // these pointers would then be stale.
    for (SDL_Texture* texture : textures_) {
        SDL_DestroyTexture(texture);
    }
    textures_.clear();
    if (memory_ != nullptr) {
        // Drawing in memory: the renderer is the presentation's.
        memory_.reset();
    } else if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
    }
    renderer_ = nullptr;
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (imageStarted_) {
        IMG_Quit();
        imageStarted_ = false;
    }
    if (sdlStarted_) {
        SDL_Quit();
        sdlStarted_ = false;
    }
}

// Only the count goes back to zero. The old entries stay in commands_, so their strings' storage
// is used again by the next frame.
void WispWindowSDL::startRender() {
    commandCount_ = 0;
}

// The entry handed out may still hold an earlier frame's values, so the caller has to set every
// field. The reference is good until the next call, which may grow the list.
WispWindowSDL::DrawCommand& WispWindowSDL::nextCommand() {
    if (commandCount_ == commands_.size()) {
        commands_.emplace_back();
    }
    return commands_[commandCount_++];
}

void WispWindowSDL::showImage(int textureHandle, int x, int y) {
    DrawCommand& c = nextCommand();
    c.kind = DrawCommand::Kind::IMAGE;
    c.id = textureHandle;
    c.x = x;
    c.y = y;
    // Images use neither alignment nor text, but endRender() compares commands, and leftovers from
    // an earlier text could make equal frames look different.
    c.align = TextAlignment::LEFT;
    c.text.clear();
}

void WispWindowSDL::showText(const std::string& textLine, int font, int x, int y, TextAlignment align) {
    DrawCommand& c = nextCommand();
    c.kind = DrawCommand::Kind::TEXT;
    c.id = font;
    c.x = x;
    c.y = y;
    c.align = align;
    c.text.assign(textLine);
}

// Skips the drawing when the recorded list equals the presented one, so an idle menu costs little.
// The counts are compared first, which guarantees that commands_ has enough entries for
// std::equal; entries past commandCount_ are leftovers and do not count. Without a renderer
// redrawNeeded_ stays as it is.
void WispWindowSDL::endRender() {
    bool same = !redrawNeeded_ && commandCount_ == presented_.size() &&
                std::equal(presented_.begin(), presented_.end(), commands_.begin());
    if (same || renderer_ == nullptr) {
        return;
    }
    replay(redrawNeeded_);
    // Keep this frame's list as the reference; assign reuses the strings' storage.
    presented_.resize(commandCount_);
    for (size_t i = 0; i < commandCount_; ++i) {
        presented_[i] = commands_[i];
    }
    redrawNeeded_ = false;
}

// Draws the whole list again on black, in recorded order, so later commands cover earlier ones.
// The target is picture_ if there is one; otherwise the drawing goes straight to the renderer's
// own output.
void WispWindowSDL::replay(bool whole) {
    if (picture_ != nullptr) {
        SDL_SetRenderTarget(renderer_, picture_);
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    for (size_t i = 0; i < commandCount_; ++i) {
        const DrawCommand& c = commands_[i];
        if (c.kind == DrawCommand::Kind::IMAGE) {
            drawImage(c.id, c.x, c.y);
        } else {
            drawText(c);
        }
    }
    if (memory_ != nullptr) {
        memory_->present(whole, scaling_, shownOutput_, shown_);
    } else {
        present();
    }
    ++presentedFrames_;
}

void WispWindowSDL::present() {
    // Logical scaling: the frame is already in the window's buffer. shown_ is not updated here,
    // and toPicture() does not use it in this mode.
    if (picture_ == nullptr) {
        SDL_RenderPresent(renderer_);
        return;
    }
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    // The window's own size: with the picture as the target the renderer gives that instead.
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    shownOutput_ = {w, h};
    // Worked out on each present, so a resize takes effect here. Pointer positions are mapped
    // through this same place until the next present, which keeps them in line with what the
    // player sees.
    shown_ = placePicture(w, h, scaling_);
    const PicturePlace& place = shown_;
    // Linear filtering is for uneven sizes; at a whole multiple nearest keeps each pixel a sharp
    // square.
    SDL_SetTextureScaleMode(picture_, place.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    const SDL_Rect dst{place.rect.x, place.rect.y, place.rect.w, place.rect.h};
    SDL_RenderCopy(renderer_, picture_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
    // Drawing, and reading back what was drawn, go to the picture between frames.
    SDL_SetRenderTarget(renderer_, picture_);
}

// Handles out of range, among them the -1 of a failed load, draw nothing. Images are doubled, so
// one of 320 by 200 covers the whole 640 by 400 picture.
void WispWindowSDL::drawImage(int textureHandle, int x, int y) {
    if (textureHandle < 0 || static_cast<size_t>(textureHandle) >= textures_.size()) {
        return;
    }
    SDL_Texture* texture = textures_[static_cast<size_t>(textureHandle)];
    int w = 0;
    int h = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    SDL_Rect dst{x, y, w * 2, h * 2};
    SDL_RenderCopy(renderer_, texture, nullptr, &dst);
}

void WispWindowSDL::drawText(const DrawCommand& c) {
    if (c.id < 0 || static_cast<size_t>(c.id) >= fontRenderers_.size()) {
        return;
    }
    OmfFontRenderer& renderer = *fontRenderers_[static_cast<size_t>(c.id)];
    switch (c.align) {
    case TextAlignment::LEFT:
        renderer.drawText(c.text, c.x, c.y, false);
        break;
    case TextAlignment::RIGHT:
        renderer.drawText(c.text, c.x, c.y, true);
        break;
    case TextAlignment::CENTER: {
        int width = renderer.getTextDimensions(c.text).first;
        renderer.drawText(c.text, c.x - width / 2, c.y, false);
        break;
    }
    }
}

// Called back by the font renderers. The handle is checked here because loadFont() takes it
// unchecked.
void WispWindowSDL::copyGlyph(int textureHandle, const SDL_Rect& src, const SDL_Rect& dst) {
    if (textureHandle < 0 || static_cast<size_t>(textureHandle) >= textures_.size()) {
        return;
    }
    SDL_RenderCopy(renderer_, textures_[static_cast<size_t>(textureHandle)], &src, &dst);
}

// Takes over the surface and frees it whether or not a texture comes of it. Null is accepted, so a
// failed load can be passed straight in and gives -1. Handles are indices into textures_, which
// only grows until closeWindow(), so the ones given out keep their meaning.
int WispWindowSDL::addTexture(SDL_Surface* surface) {
    if (surface == nullptr) {
        return -1;
    }
    SDL_Texture* texture = renderer_ != nullptr ? SDL_CreateTextureFromSurface(renderer_, surface) : nullptr;
    SDL_FreeSurface(surface);
    if (texture == nullptr) {
        return -1;
    }
    textures_.push_back(texture);
    return static_cast<int>(textures_.size() - 1);
}

// Builds an 8-bit surface with the image's palette as it is at this moment; later changes to the
// palette do not reach the texture. The palette must hold 768 values and the pixel data width
// times height bytes.
int WispWindowSDL::loadTexture(const PCXImage& image) {
    SDL_Surface* surface = SDL_CreateRGBSurface(0, image.width(), image.height(), 8, 0, 0, 0, 0);
    if (surface == nullptr) {
        return -1;
    }
    SDL_Color colors[256];
    const auto& palette = image.paletteData();
    for (int i = 0; i < 256; ++i) {
        // Three values per entry: index 7 takes its red, green and blue from positions 21, 22 and
        // 23.
        colors[i] = SDL_Color{palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], 255};
    }
    SDL_SetPaletteColors(surface->format->palette, colors, 0, 256);
    const auto& pixels = image.imageData();
    auto* dst = static_cast<uint8_t*>(surface->pixels);
    for (int y = 0; y < image.height(); ++y) {
        // Copied row by row because SDL may pad its rows: a width of 321 can have a pitch of 324,
        // and one single copy would shift each following row.
        std::memcpy(dst + static_cast<size_t>(y) * static_cast<size_t>(surface->pitch),
                    pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width()),
                    static_cast<size_t>(image.width()));
    }
    // Pixels of index 0 become transparent. It has to be set before addTexture() converts the
    // surface.
    SDL_SetColorKey(surface, SDL_TRUE, 0);
    return addTexture(surface);
}

// Expects four bytes per pixel; with these masks that is red, green, blue, alpha in memory on a
// little-endian machine. An image of 320 by 200 needs 256000 bytes: fewer give -1, and extra ones
// are ignored.
int WispWindowSDL::loadTextureFromRaster(std::span<const uint8_t> raster, int width, int height) {
    if (width <= 0 || height <= 0 ||
        raster.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        return -1;
    }
    SDL_Surface* surface =
        SDL_CreateRGBSurface(0, width, height, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
    if (surface == nullptr) {
        return -1;
    }
    auto* dst = static_cast<uint8_t*>(surface->pixels);
    size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::memcpy(dst + static_cast<size_t>(y) * static_cast<size_t>(surface->pitch),
                    raster.data() + static_cast<size_t>(y) * rowBytes, rowBytes);
    }
    return addTexture(surface);
}

int WispWindowSDL::loadTexturePng(const std::string& path) {
    return addTexture(IMG_Load(path.c_str()));
}

// The texture handle is not checked, so a font on a failed texture still gets an id, and its
// glyphs are left out by copyGlyph().
int WispWindowSDL::loadFont(const OmfFont& fontMapping, int textureHandle) {
    fontRenderers_.push_back(std::make_unique<SdlFontRenderer>(*this, fontMapping, textureHandle));
    return static_cast<int>(fontRenderers_.size() - 1);
}

// Handles the queued events first, then reports removed controllers, and last the full screen and
// copy requests that filterEvent() noted.
void WispWindowSDL::processEvents(EventTarget& project) {
    EventProcessor processor(joysticks_, joyEnabled_);
    processor.processEvents(project, [this, &project](const SDL_Event& event) {
        switch (event.type) {
        case SDL_WINDOWEVENT:
            handleWindowEvent(event, project);
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            // The contents of picture_ may be lost, and without this endRender() would skip an
            // unchanged list.
            redrawNeeded_ = true;
            break;
        case SDL_MOUSEMOTION: {
            // Only a pointer that really moved selects: the window appearing or changing
            // under a still pointer (SDL reports its entry as a move) takes nothing from a
            // pad or the keyboard.
            const std::pair<int, int> at{event.motion.x, event.motion.y};
            // The first motion after the pointer enters has nothing to compare with and is just
            // remembered. After (100, 50), the same point again reports nothing, while (101, 50)
            // does.
            const bool moved = lastPointer_.has_value() && *lastPointer_ != at;
            lastPointer_ = at;
            if (moved) {
                if (auto p = toPicture(at.first, at.second)) {
                    project.pointerMoved(p->first, p->second);
                }
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT || event.button.button == SDL_BUTTON_RIGHT) {
                project.pointerPressed(event.button.button, toPicture(event.button.x, event.button.y));
            }
            break;
        case SDL_MOUSEWHEEL: {
            // With a flipped direction SDL gives the opposite sign, so it is turned back here.
            // Purely sideways scrolling has y = 0 and is not reported.
            const int steps =
                event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            if (steps != 0) {
                project.pointerWheel(steps);
            }
            break;
        }
        default:
            break;
        }
    });
    if (processor.deliveredInputs() > 0) {
        lastControllerInput_ = WaitClock::now();
    }
    for (SDL_JoystickID instanceId : processor.removedDevices()) {
        project.controllerRemoved(instanceId);
    }
    // Read and cleared in one step, before the call, so several presses within one pass count as a
    // single switch.
    if (std::exchange(toggleAsked_, false)) {
        project.fullScreenToggled();
    }
    if (std::exchange(copyAsked_, false)) {
        project.copyAsked();
    }
}

void WispWindowSDL::handleWindowEvent(const SDL_Event& event, EventTarget& project) {
    switch (event.window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        project.windowFocusGained();
        break;
    case SDL_WINDOWEVENT_ENTER:
    case SDL_WINDOWEVENT_LEAVE:
        // Forgetting the position makes the next motion a new starting point and not a move.
        lastPointer_.reset();
        break;
    // Only the place changed and the contents are intact, so no redraw is asked for, unlike in the
    // cases below.
    case SDL_WINDOWEVENT_MOVED:
        noteNormalPlacement();
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        noteNormalPlacement();
        redrawNeeded_ = true;
        break;
    default:
        break;
    }
}

void WispWindowSDL::waitForEvents(int timeoutMillis) {
    if (timeoutMillis <= 0) {
        return;
    }
    // SDL counts the time in whole milliseconds and can end the wait up to one early.
    auto deadline = WaitClock::now() + std::chrono::milliseconds(timeoutMillis);
    for (;;) {
        // Worked out anew on each turn, so a wait that ended early is followed by one for just the
        // remainder.
        int left = millisUntil(deadline);
        // With a null event SDL only waits; the event stays queued for processEvents.
        if (left <= 0 || SDL_WaitEventTimeout(nullptr, left) != 0) {
            return;
        }
    }
}

} // namespace wisp
