#pragma once

#include "input/SdlInput.h"
#include "platform/Dialogs.h"
#include "ui/WispWindow.h"

#include <SDL2/SDL.h>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace wisp {

class MemoryPresentation;
class OmfFontRenderer;

// The SDL part of the window: a resizable window, its renderer, textures and bitmap fonts,
// drawn at twice their pixel size into a 640 by 400 picture that is scaled to the window when
// presented, and SDL event processing (the mouse mapped back into the picture).
//
// Drawing is recorded into a list during a frame and only replayed to the renderer when it
// differs from the last presented frame (or the window was exposed), so an idle menu costs
// almost nothing while the loop still counts every frame. Where the graphics driver draws in
// software (no GPU, a virtual machine, a remote desktop), the picture is drawn in memory and
// only the pixels that changed are scaled into the window, so a large window costs no more
// than a small one.
class WispWindowSDL : public WispWindow {
public:
    static constexpr int baseWidth = 640;
    static constexpr int baseHeight = 400;
    static constexpr const char* windowTitle = "Wisp Project";

    // `dialogs`: the desktop's dialogs, which the dialog calls go to; without them, a derived
    // window answers those calls itself.
    explicit WispWindowSDL(std::unique_ptr<Dialogs> dialogs = nullptr);
    ~WispWindowSDL() override;
    WispWindowSDL(const WispWindowSDL&) = delete;
    WispWindowSDL& operator=(const WispWindowSDL&) = delete;

    // How many times the 640 by 400 picture is enlarged on a display of `dpi` dots per inch
    // (0: unknown) whose usable area is `usableWidth` by `usableHeight` pixels: whole steps
    // of 96 DPI, so that each of its pixels stays a square of whole pixels, and no more than
    // fits; at least 1.
    static int wholeScale(float dpi, int usableWidth, int usableHeight);

    // How the window opens; set before init.
    struct Start {
        // Where the player left it last time; used only when it still fits a display.
        std::optional<WindowPlacement> saved;
        bool fullScreen = false;
        PictureScaling scaling = PictureScaling::SHARP;
    };
    void setStart(const Start& start) { start_ = start; }

    // Sets up SDL, SDL_image, the window and its renderer. True when the renderer exists.
    // Failures of SDL or SDL_image show a popup and throw std::runtime_error.
    virtual bool init();

    void startRender() override;
    void endRender() override;
    void showImage(int textureHandle, int x, int y) override;
    void showText(const std::string& textLine, int font, int x, int y,
                  TextAlignment align = TextAlignment::LEFT) override;
    int loadTexture(const PCXImage& image) override;
    int loadTextureFromRaster(std::span<const uint8_t> raster, int width, int height) override;
    int loadTexturePng(const std::string& path) override;
    int loadFont(const OmfFont& fontMapping, int textureHandle) override;
    void setJoystickEnabled(bool joyEnabled) override { joyEnabled_ = joyEnabled; }
    void processEvents(EventTarget& project) override;
    void waitForEvents(int timeoutMillis) override;
    void setWakeSource(WakeSource* source) override { wakeSource_ = source; }
    std::optional<WindowPlace> place() const override;
    void setFrame(const ScreenArea& frame, bool maximized = false) override;
    std::optional<std::array<uint8_t, 3>> showColorChooser(const std::string& prompt,
                                                           std::array<uint8_t, 3> initial = {}) override;
    std::string showFileChooser(const std::string& start, const std::string& prompt,
                                const std::string& filter, const std::string& filterDesc) override;
    std::string showFolderChooser(const std::string& start, const std::string& prompt) override;
    std::optional<std::string> showTextInput(const std::string& title, const std::string& prompt,
                                             const std::string& initial = {}) override;

    void setFullScreen(bool on) override;
    bool fullScreen() const override;
    void setPictureScaling(PictureScaling scaling) override;
    std::optional<WindowPlacement> placement() const override;
    bool setClipboardText(const std::string& text) override;
    std::optional<std::string> clipboardText() const override;
    // Where the picture was put in the window's drawable area by the last presented frame.
    PicturePlace picturePlace() const;

    // How frames reach the screen.
    enum class Presentation {
        // Drawn into a picture texture that the renderer scales into the window.
        TEXTURE,
        // Drawn straight into the window, scaled by the renderer (no target textures).
        LOGICAL,
        // Drawn in memory by SDL's software renderer; what changed is scaled into the
        // window's own surface. Chosen when the graphics driver draws in software, or when
        // SDL_RENDER_DRIVER asks for "software".
        MEMORY,
    };
    Presentation presentation() const { return presentation_; }

    bool joystickEnabled() const { return joyEnabled_; }
    SDL_Window* sdlWindow() const { return window_; }
    SDL_Renderer* sdlRenderer() const { return renderer_; }
    // How many frames were actually drawn and presented (the others were unchanged).
    uint64_t presentedFrames() const { return presentedFrames_; }

    // Used by the font renderer to draw one glyph from a font sheet.
    void copyGlyph(int textureHandle, const SDL_Rect& src, const SDL_Rect& dst);

protected:
    // The desktop's scale in whole steps as the desktop states it (0: unknown); only the
    // first window's size follows it.
    virtual int desktopScaleHint() const { return 0; }

    using WaitClock = std::chrono::steady_clock;
    // Whole milliseconds left until `deadline`, rounded up: a wait cut short by a fraction of
    // a millisecond would wake the loop before its frame is due, and the loop would then spin
    // through passes until it is.
    static int millisUntil(WaitClock::time_point deadline) {
        return static_cast<int>(
            std::chrono::ceil<std::chrono::milliseconds>(deadline - WaitClock::now()).count());
    }
    // How many controllers and joysticks are open.
    size_t openDeviceCount() const { return joysticks_.size(); }
    // When a controller input was last handed on; the epoch before the first.
    WaitClock::time_point lastControllerInput() const { return lastControllerInput_; }
    // Releases the renderer and the window. Safe to call twice.
    void closeWindow();
    // The dialogs the dialog calls go to; null for none.
    Dialogs* dialogs() const { return dialogs_.get(); }
    // What the wait also wakes for; null for nothing.
    WakeSource* wakeSource() const { return wakeSource_; }

private:
    struct DrawCommand {
        enum class Kind { IMAGE, TEXT } kind = Kind::IMAGE;
        int id = 0;
        int x = 0;
        int y = 0;
        TextAlignment align = TextAlignment::LEFT;
        std::string text;
        bool operator==(const DrawCommand&) const = default;
    };

    int addTexture(SDL_Surface* surface);
    DrawCommand& nextCommand();
    // Draws this frame's list and shows it; `whole`: the window must be drawn again whole.
    void replay(bool whole);
    void drawImage(int textureHandle, int x, int y);
    void drawText(const DrawCommand& command);
    // The picture, scaled into the window, and the window shown.
    void present();
    void createWindow();
    // Makes the renderer and chooses how frames are presented.
    void createRenderer();
    // Keeps the window's size and place as a window while it is neither maximised nor full
    // screen.
    void noteNormalPlacement();
    void handleWindowEvent(const SDL_Event& event, EventTarget& project);
    // A point of the window in the picture's coordinates.
    std::optional<std::pair<int, int>> toPicture(int windowX, int windowY) const;
    static int filterEvent(void* self, SDL_Event* event);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::vector<SDL_Texture*> textures_;
    Presentation presentation_ = Presentation::TEXTURE;
    // What every frame is drawn into (TEXTURE only).
    SDL_Texture* picture_ = nullptr;
    // The picture drawn in memory and shown by changed parts (MEMORY only).
    std::unique_ptr<MemoryPresentation> memory_;
    Start start_;
    PictureScaling scaling_ = PictureScaling::SHARP;
    std::optional<WindowPlacement> normal_;
    // Alt+Enter or F11 pressed since the last pass.
    bool toggleAsked_ = false;
    bool copyAsked_ = false;
    std::optional<std::pair<int, int>> lastPointer_;
    // The last presented frame's drawable area and where the picture went in it: what the
    // pointer is mapped through.
    std::pair<int, int> shownOutput_{baseWidth, baseHeight};
    PicturePlace shown_{PixelRect{0, 0, baseWidth, baseHeight}, false};
    std::vector<std::unique_ptr<OmfFontRenderer>> fontRenderers_;
    bool joyEnabled_ = false;
    WakeSource* wakeSource_ = nullptr;
    std::unique_ptr<Dialogs> dialogs_;
    // Attached controllers and joysticks, kept by event processing.
    DeviceList joysticks_;
    WaitClock::time_point lastControllerInput_{};
    bool sdlStarted_ = false;
    bool imageStarted_ = false;

    // This frame's draw list (first `commandCount_` entries) and the last presented one.
    std::vector<DrawCommand> commands_;
    size_t commandCount_ = 0;
    std::vector<DrawCommand> presented_;
    bool redrawNeeded_ = true;
    uint64_t presentedFrames_ = 0;
};

} // namespace wisp
