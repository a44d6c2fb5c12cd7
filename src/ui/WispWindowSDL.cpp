#include "ui/WispWindowSDL.h"

#include "gamedata/OmfFont.h"
#include "gamedata/PCXImage.h"
#include "input/EventProcessor.h"
#include "platform/Log.h"

#include <SDL2/SDL_image.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace wisp {

namespace {

// Draws glyphs of one font sheet through the window, at twice their size.
class SdlFontRenderer : public OmfFontRenderer {
public:
    SdlFontRenderer(WispWindowSDL& window, const OmfFont& font, int textureHandle)
        : window_(window), font_(font), textureHandle_(textureHandle) {}

    const OmfFont& font() const override { return font_; }
    float scale() const override { return 2.0f; }
    void drawCharacter(const OmfFont::Glyph& glyph, char32_t /*character*/, int x, int y,
                       float scale) override {
        SDL_Rect src{glyph.x, glyph.y, glyph.w, glyph.h};
        SDL_Rect dst{x, y, static_cast<int>(static_cast<float>(glyph.w) * scale),
                     static_cast<int>(static_cast<float>(glyph.h) * scale)};
        window_.copyGlyph(textureHandle_, src, dst);
    }

private:
    WispWindowSDL& window_;
    OmfFont font_;
    int textureHandle_;
};

} // namespace

WispWindowSDL::WispWindowSDL(std::unique_ptr<Dialogs> dialogs) : dialogs_(std::move(dialogs)) {}

namespace {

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
    SDL_Rect usable{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) {
        return std::nullopt;
    }
    place.usable = {usable.x, usable.y, usable.w, usable.h};
    return place;
}

WispWindowSDL::~WispWindowSDL() {
    closeWindow();
}

namespace {

bool offScreenVideo() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// Whether SDL has one of the video drivers named in `names` (a comma-separated list, as
// SDL_VIDEODRIVER may be).
bool namesVideoDriverOfOurs(std::string_view names) {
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

bool WispWindowSDL::init() {
    writeLog("Initializing SDL");
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // Set for DOSBox's SDL 1.2, whose drivers ("directx", "windib") this SDL lacks: this
    // program chooses its own, and DOSBox still gets the variable.
    const bool notOurs = asked != nullptr && *asked != '\0' && !namesVideoDriverOfOurs(asked);
    if (notOurs) {
        writeLog("SDL_VIDEODRIVER=" + std::string(asked) +
                 " names no video driver of this program: left to DOSBox");
        asked = nullptr;
    }
    // When its X connection is refused (an X server can reset one made right after another
    // client's closed), SDL falls back to its off-screen video and the window would never be
    // seen: start SDL again then, unless that video was asked for.
    bool mayRetry = asked == nullptr || *asked == '\0';
    for (int attempt = 1;; ++attempt) {
        if (notOurs) {
            // SDL_Quit forgets hints: set again on every attempt.
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "", SDL_HINT_OVERRIDE);
        }
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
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
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");

    writeLog("Initializing controller mappings");
    // A missing or unreadable mapping file only means no extra mappings.
    if (SDL_RWops* rw = SDL_RWFromFile("gamecontrollerdb.txt", "rb")) {
        SDL_GameControllerAddMappingsFromRW(rw, 1);
    }

    writeLog("Initializing SDL_Image");
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) {
        std::string error = IMG_GetError();
        showErrorPopup("SDL_Image could not initialize!", "SDL_Error: " + error);
        throw std::runtime_error("SDL_Image could not initialize! SDL_Error: " + error);
    }
    imageStarted_ = true;

    int scale = 1;
#ifdef _WIN32
    // wisp.exe declares itself aware of each monitor's DPI (its manifest), so Windows leaves
    // the sizing to it instead of blurring a stretched copy.
    float dpi = 0;
    SDL_Rect usable{};
    if (SDL_GetDisplayDPI(0, &dpi, nullptr, nullptr) == 0 && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        scale = wholeScale(dpi, usable.w, usable.h);
    }
#endif
    window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth * scale,
                               kHeight * scale, 0);
    if (window_ != nullptr) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (renderer_ == nullptr) {
            // Software rendering still draws the menus; only say so.
            writeLog(std::string("No accelerated renderer, using software: ") + SDL_GetError());
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        }
    }
    if (renderer_ != nullptr && scale > 1) {
        writeLog("Window enlarged " + std::to_string(scale) + " times for the display's DPI");
        SDL_RenderSetLogicalSize(renderer_, kWidth, kHeight);
        SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
    }
    return renderer_ != nullptr;
}

int WispWindowSDL::wholeScale(float dpi, int usableWidth, int usableHeight) {
    int scale = static_cast<int>(dpi / 96.0f + 0.01f);
    while (scale > 1 && (kWidth * scale > usableWidth || kHeight * scale > usableHeight)) {
        --scale;
    }
    return std::max(scale, 1);
}

void WispWindowSDL::closeWindow() {
    for (SDL_Texture* texture : textures_) {
        SDL_DestroyTexture(texture);
    }
    textures_.clear();
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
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

void WispWindowSDL::startRender() {
    commandCount_ = 0;
}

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

void WispWindowSDL::endRender() {
    bool same = !redrawNeeded_ && commandCount_ == presented_.size() &&
                std::equal(presented_.begin(), presented_.end(), commands_.begin());
    if (same || renderer_ == nullptr) {
        return;
    }
    replay();
    // Keep this frame's list as the reference; assign reuses the strings' storage.
    presented_.resize(commandCount_);
    for (size_t i = 0; i < commandCount_; ++i) {
        presented_[i] = commands_[i];
    }
    redrawNeeded_ = false;
}

void WispWindowSDL::replay() {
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
    SDL_RenderPresent(renderer_);
    ++presentedFrames_;
}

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

void WispWindowSDL::copyGlyph(int textureHandle, const SDL_Rect& src, const SDL_Rect& dst) {
    if (textureHandle < 0 || static_cast<size_t>(textureHandle) >= textures_.size()) {
        return;
    }
    SDL_RenderCopy(renderer_, textures_[static_cast<size_t>(textureHandle)], &src, &dst);
}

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

int WispWindowSDL::loadTexture(const PCXImage& image) {
    SDL_Surface* surface = SDL_CreateRGBSurface(0, image.width(), image.height(), 8, 0, 0, 0, 0);
    if (surface == nullptr) {
        return -1;
    }
    SDL_Color colors[256];
    const auto& palette = image.paletteData();
    for (int i = 0; i < 256; ++i) {
        colors[i] = SDL_Color{palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], 255};
    }
    SDL_SetPaletteColors(surface->format->palette, colors, 0, 256);
    const auto& pixels = image.imageData();
    auto* dst = static_cast<uint8_t*>(surface->pixels);
    for (int y = 0; y < image.height(); ++y) {
        std::memcpy(dst + static_cast<size_t>(y) * static_cast<size_t>(surface->pitch),
                    pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width()),
                    static_cast<size_t>(image.width()));
    }
    SDL_SetColorKey(surface, SDL_TRUE, 0);
    return addTexture(surface);
}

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

int WispWindowSDL::loadFont(const OmfFont& fontMapping, int textureHandle) {
    fontRenderers_.push_back(std::make_unique<SdlFontRenderer>(*this, fontMapping, textureHandle));
    return static_cast<int>(fontRenderers_.size() - 1);
}

void WispWindowSDL::processEvents(EventTarget& project) {
    EventProcessor processor(joysticks_, joyEnabled_);
    processor.processEvents(project, [this, &project](const SDL_Event& event) {
        switch (event.type) {
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                project.windowFocusGained();
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                redrawNeeded_ = true;
                break;
            default:
                break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            redrawNeeded_ = true;
            break;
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
}

void WispWindowSDL::waitForEvents(int timeoutMillis) {
    if (timeoutMillis <= 0) {
        return;
    }
    // SDL counts the time in whole milliseconds and can end the wait up to one early.
    auto deadline = WaitClock::now() + std::chrono::milliseconds(timeoutMillis);
    for (;;) {
        int left = millisUntil(deadline);
        // With a null event SDL only waits; the event stays queued for processEvents.
        if (left <= 0 || SDL_WaitEventTimeout(nullptr, left) != 0) {
            return;
        }
    }
}

} // namespace wisp
