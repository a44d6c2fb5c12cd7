#pragma once

#include "input/EventProcessor.h"
#include "platform/ScreenArea.h"
#include "platform/WakeSource.h"
#include "ui/WindowGeometry.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace wisp {

class PCXImage;
class OmfFont;

enum class TextAlignment { LEFT, RIGHT, CENTER };

// What event processing delivers input and window news to: the application object.
class EventTarget : public InputTarget {
public:
    // The program's window has gained the keyboard focus (the player may have changed files
    // meanwhile).
    virtual void windowFocusGained() {}
    // A controller went away during the pass, after its last events were delivered.
    virtual void controllerRemoved(int32_t /*instanceId*/) {}
    // The player asked to switch between window and full screen (Alt+Enter or F11).
    virtual void fullScreenToggled() {}
    // The mouse, in the picture's 640 by 400 coordinates. A move is reported only when the
    // pointer really moved over the picture; a press carries the button (1 left, 3 right)
    // and where it happened, or nothing when it was outside the picture; wheel steps are
    // positive away from the player (up).
    virtual void pointerMoved(int /*x*/, int /*y*/) {}
    virtual void pointerPressed(int /*button*/, std::optional<std::pair<int, int>> /*at*/) {}
    virtual void pointerWheel(int /*steps*/) {}
    // Ctrl+C in the window: copy what the screen offers to copy.
    virtual void copyAsked() {}
};

// The one seam between the program's logic and the desktop: drawing, input, waiting and
// dialogs. Texture and font ids are indices in loading order; -1 means failure.
class WispWindow {
public:
    virtual ~WispWindow() = default;

    virtual void destroy() = 0;
    virtual void endRender() = 0;
    virtual int loadFont(const OmfFont& fontMapping, int textureHandle) = 0;
    virtual int loadTexture(const PCXImage& image) = 0;
    virtual int loadTextureFromRaster(std::span<const uint8_t> raster, int width, int height) = 0;
    virtual int loadTexturePng(const std::string& path) = 0;
    virtual void processEvents(EventTarget& project) = 0;
    virtual void setJoystickEnabled(bool joyEnabled) = 0;
    // The dialogs (Dialogs.h): a cancel gives the empty answer (nothing for a text or a
    // colour); a dialog that cannot be shown at all throws DialogUnavailable.
    virtual std::optional<std::array<uint8_t, 3>> showColorChooser(const std::string& prompt,
                                                                   std::array<uint8_t, 3> initial = {}) = 0;
    virtual std::string showFileChooser(const std::string& start, const std::string& prompt,
                                        const std::string& filter, const std::string& filterDesc) = 0;
    virtual std::string showFolderChooser(const std::string& start, const std::string& prompt) = 0;
    virtual void showImage(int textureHandle, int x, int y) = 0;
    virtual void showText(const std::string& textLine, int font, int x, int y,
                          TextAlignment align = TextAlignment::LEFT) = 0;
    // `initial` is the text the entry starts with.
    virtual std::optional<std::string> showTextInput(const std::string& title, const std::string& prompt,
                                                     const std::string& initial = {}) = 0;
    virtual void startRender() = 0;

    // Blocks until an input event is pending or `timeoutMillis` have passed, so that an
    // idle loop does not spin. Returns at once when something is already pending.
    virtual void waitForEvents(int timeoutMillis) = 0;
    // Where the window stands on the desktop; nothing when that is not known (no window yet).
    virtual std::optional<WindowPlace> place() const { return std::nullopt; }
    // Moves the window (not in full screen) so that its frame stands at `frame`, its drawable
    // area the frame's size less the window manager's borders; `maximized` maximises it
    // there.
    virtual void setFrame(const ScreenArea& /*frame*/, bool /*maximized*/ = false) {}
    // News from outside the window that waitForEvents also wakes for (the desktop's keys
    // while DOSBox runs); null for none. Not owned.
    virtual void setWakeSource(WakeSource* /*source*/) {}

    // Between window and full screen (the desktop's size, no change of display mode).
    virtual void setFullScreen(bool /*on*/) {}
    virtual bool fullScreen() const { return false; }
    // How the picture fills a window that is no whole multiple of it.
    virtual void setPictureScaling(PictureScaling /*scaling*/) {}
    // The window's size and place as a window (not full screen), to be kept for the next
    // start; nothing when unknown.
    virtual std::optional<WindowPlacement> placement() const { return std::nullopt; }
    // The desktop's clipboard: puts text there for other programs (false when it could not),
    // and the text it holds now (nothing when it holds no text).
    virtual bool setClipboardText(const std::string& /*text*/) { return false; }
    virtual std::optional<std::string> clipboardText() const { return std::nullopt; }
};

} // namespace wisp
