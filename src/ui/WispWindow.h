#pragma once

#include "dosbox/DosBoxEnd.h"
#include "input/EventProcessor.h"
#include "platform/ProcessMemory.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace wisp {

struct ButtonMap;
class PCXImage;
class OmfFont;
class InputRecorder;
class WispConf;

enum class TextAlignment { LEFT, RIGHT, CENTER };

// What event processing delivers input and process news to: the application object.
class EventTarget : public InputTarget {
public:
    virtual void dosBoxFinished() = 0;
    // Before dosBoxFinished, when DOSBox failed: it ended at once or with a failure status.
    virtual void dosBoxFailed(const DosBoxEndReport& /*report*/) {}
    // Called on every pass while the DOSBox process started by the window runs, with that
    // process's memory (valid until dosBoxFinished).
    virtual void dosBoxRunning(ProcessMemory& memory) = 0;
    // A key pressed anywhere on the desktop while DOSBox runs, as an SDL 1.2 key number
    // (the first in table order when several share the key).
    virtual void desktopKeyPressed(int32_t sdlKey) = 0;
    // Its release, likewise.
    virtual void desktopKeyReleased(int32_t /*sdlKey*/) {}
    // The program's window has gained the keyboard focus (the player may have changed files
    // meanwhile).
    virtual void windowFocusGained() {}
};

// The one seam between the program's logic and the platform: drawing, input, processes
// and dialogs. Texture and font ids are indices in loading order; -1 means failure.
class WispWindow {
public:
    virtual ~WispWindow() = default;

    virtual void destroy() = 0;
    virtual void endRender() = 0;
    // Starts `executable` without waiting; `command` is the whole Windows-style command
    // line whose first word is the program name. Throws "Could not start program ...".
    virtual void executeCommand(const std::string& executable, const std::string& command) = 0;
    virtual int loadFont(const OmfFont& fontMapping, int textureHandle) = 0;
    virtual int loadTexture(const PCXImage& image) = 0;
    virtual int loadTextureFromRaster(std::span<const uint8_t> raster, int width, int height) = 0;
    virtual int loadTexturePng(const std::string& path) = 0;
    virtual void processEvents(EventTarget& project) = 0;
    virtual void sendKeyEvent(const ButtonMap& mappedButton, bool up, bool useDummy,
                              bool recorded = false) = 0;
    virtual void setJoystickEnabled(bool joyEnabled) = 0;
    // Builds the tables that turn controller bindings into injected keys (the same spare
    // keys the mapper file binds); once per DOSBox run, when its memory has been found.
    virtual void createJoyToKeyMappings(const WispConf& conf) = 0;
    // Where injected inputs are noted while the training dummy's recording runs; may be null.
    virtual void setInputRecorder(InputRecorder* recorder) = 0;
    // Why pad input cannot reach the game here, in words for the player (shown with the
    // settings problems); empty when it can.
    virtual std::vector<std::string> inputProblems() const = 0;
    // The dialogs (Dialogs.h): a cancel gives the empty answer; a dialog that cannot be shown
    // at all throws DialogUnavailable.
    virtual std::optional<std::array<uint8_t, 3>> showColorChooser(const std::string& prompt) = 0;
    virtual std::string showFileChooser(const std::string& start, const std::string& prompt,
                                        const std::string& filter, const std::string& filterDesc) = 0;
    virtual std::string showFolderChooser(const std::string& start, const std::string& prompt) = 0;
    virtual void showImage(int textureHandle, int x, int y) = 0;
    virtual void showText(const std::string& textLine, int font, int x, int y,
                          TextAlignment align = TextAlignment::LEFT) = 0;
    // `initial` is the text the entry starts with.
    virtual std::string showTextInput(const std::string& title, const std::string& prompt,
                                      const std::string& initial = {}) = 0;
    virtual void startRender() = 0;

    // Blocks until an input event is pending or `timeoutMillis` have passed, so that an
    // idle loop does not spin. Returns at once when something is already pending.
    virtual void waitForEvents(int timeoutMillis) = 0;
};

} // namespace wisp
