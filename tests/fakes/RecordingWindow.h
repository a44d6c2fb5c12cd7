#pragma once

#include "settings/InputBinding.h"
#include "ui/WispWindow.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace wisp::test {

// A window that draws nothing and remembers everything: each frame's draw calls, loaded
// textures and fonts, dialogs asked (answered from queues).
class RecordingWindow : public WispWindow {
public:
    struct Draw {
        enum class Kind { IMAGE, TEXT } kind = Kind::IMAGE;
        int id = 0;
        int x = 0;
        int y = 0;
        std::string text;
        TextAlignment align = TextAlignment::LEFT;
        bool operator==(const Draw&) const = default;
    };
    struct Texture {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> palette; // PCX textures: the palette at upload time
        std::vector<uint8_t> pixels;  // PCX indices or RGBA bytes
    };

    void destroy() override { ++destroyCalls; }
    void startRender() override {
        ++startRenderCalls;
        current.clear();
    }
    void endRender() override { frames.push_back(current); }
    int loadFont(const OmfFont& fontMapping, int textureHandle) override;
    int loadTexture(const PCXImage& image) override;
    int loadTextureFromRaster(std::span<const uint8_t> raster, int width, int height) override;
    int loadTexturePng(const std::string& path) override;
    void processEvents(EventTarget& project) override;
    void setJoystickEnabled(bool enabled) override { joystickEnabled.push_back(enabled); }
    std::optional<std::array<uint8_t, 3>> showColorChooser(const std::string& prompt,
                                                           std::array<uint8_t, 3> initial = {}) override;
    std::string showFileChooser(const std::string& start, const std::string& prompt,
                                const std::string& filter, const std::string& filterDesc) override;
    std::string showFolderChooser(const std::string& start, const std::string& prompt) override;
    void showImage(int textureHandle, int x, int y) override {
        current.push_back({Draw::Kind::IMAGE, textureHandle, x, y, {}, TextAlignment::LEFT});
    }
    void showText(const std::string& textLine, int font, int x, int y,
                  TextAlignment align = TextAlignment::LEFT) override {
        current.push_back({Draw::Kind::TEXT, font, x, y, textLine, align});
    }
    std::optional<std::string> showTextInput(const std::string& title, const std::string& prompt,
                                             const std::string& initial = {}) override;
    void waitForEvents(int timeoutMillis) override;
    std::optional<WindowPlace> place() const override { return windowPlace; }
    std::optional<WindowPlacement> placement() const override { return windowPlacement; }
    // Moves the window as a window manager would at once (its borders kept).
    void setFrame(const ScreenArea& frame, bool maximized = false) override {
        framesSet.push_back(frame);
        if (windowPlace) {
            const int borderWidth = windowPlace->frame.width - windowPlace->area.width;
            const int borderHeight = windowPlace->frame.height - windowPlace->area.height;
            const int left = windowPlace->area.x - windowPlace->frame.x;
            const int top = windowPlace->area.y - windowPlace->frame.y;
            windowPlace->frame = frame;
            windowPlace->area = {frame.x + left, frame.y + top, frame.width - borderWidth,
                                 frame.height - borderHeight};
        }
        (void)maximized;
    }

    // Texts drawn in the last finished frame, in drawing order.
    std::vector<std::string> lastFrameTexts() const;

    // Run on each processEvents call (to deliver input, throw, or quit).
    std::function<void(EventTarget&)> onProcessEvents;
    // Run on each waitForEvents call with the timeout (to step a manual clock).
    std::function<void(int)> onWait;

    // Answers in turn; nothing is a cancel, and so is an empty queue.
    std::deque<std::optional<std::string>> textAnswers;
    std::deque<std::string> fileAnswers, folderAnswers;
    std::deque<std::optional<std::array<uint8_t, 3>>> colorAnswers;
    std::vector<std::array<uint8_t, 3>> colorInitials; // the colour each colour chooser started at
    std::vector<std::string> dialogs;                  // titles/prompts of the dialogs asked, in order
    std::vector<std::string> textInitials;             // the text each text input started with
    // The desktop's clipboard as this window sees it.
    std::optional<std::string> clipboard;
    bool setClipboardText(const std::string& text) override {
        clipboard = text;
        return true;
    }
    std::optional<std::string> clipboardText() const override { return clipboard; }
    // Where the window says it stands; nothing by default.
    std::optional<WindowPlace> windowPlace;
    // The size and place it says would bring it back at the next start; nothing by default.
    std::optional<WindowPlacement> windowPlacement;
    // The frames setFrame was asked for, in order.
    std::vector<ScreenArea> framesSet;
    // When set, every dialog throws DialogUnavailable with this text instead of appearing.
    std::optional<std::string> dialogsUnavailable;

    std::vector<std::vector<Draw>> frames;
    std::vector<Draw> current;
    std::vector<Texture> textures;
    std::vector<std::pair<int, int>> fonts; // (glyph count, texture) per font id
    std::vector<bool> joystickEnabled;
    std::vector<int> waits;
    int processEventsCalls = 0;
    int startRenderCalls = 0;
    int destroyCalls = 0;

private:
    void askDialog(const std::string& what);
};

} // namespace wisp::test
