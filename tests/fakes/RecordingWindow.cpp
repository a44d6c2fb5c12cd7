/*
 * Records what is asked of the window and answers from what the test prepared. Textures and fonts
 * are appended to vectors, and the index of the new entry is the handle returned. Each dialog
 * first goes through askDialog, which notes it and may throw, and then takes the front of its
 * answer queue. Event processing and waiting are noted and passed on to the test's callbacks.
 */
#include "RecordingWindow.h"

#include "gamedata/OmfFont.h"
#include "gamedata/PCXImage.h"
#include "platform/Dialogs.h"

namespace wisp::test {

int RecordingWindow::loadFont(const OmfFont& fontMapping, int textureHandle) {
    fonts.emplace_back(static_cast<int>(fontMapping.glyphMap().size()), textureHandle);
    return static_cast<int>(fonts.size() - 1);
}

int RecordingWindow::loadTexture(const PCXImage& image) {
    Texture t;
    t.width = image.width();
    t.height = image.height();
    // Palette and pixels are copied, so later changes to the image do not alter the record.
    t.palette.assign(image.paletteData().begin(), image.paletteData().end());
    t.pixels.assign(image.imageData().begin(), image.imageData().end());
    textures.push_back(std::move(t));
    return static_cast<int>(textures.size() - 1);
}

int RecordingWindow::loadTextureFromRaster(std::span<const uint8_t> raster, int width, int height) {
    Texture t;
    t.width = width;
    t.height = height;
    t.pixels.assign(raster.begin(), raster.end());
    textures.push_back(std::move(t));
    return static_cast<int>(textures.size() - 1);
}

int RecordingWindow::loadTexturePng(const std::string& /*path*/) {
    // Nothing is recorded, so PNG loads take no handle and later textures keep consecutive
    // indices.
    return -1;
}

void RecordingWindow::processEvents(EventTarget& project) {
    ++processEventsCalls;
    if (onProcessEvents) {
        onProcessEvents(project);
    }
}

void RecordingWindow::askDialog(const std::string& what) {
    // Noted before the throw, so a test also sees the dialogs that could not appear.
    dialogs.push_back(what);
    if (dialogsUnavailable) {
        throw DialogUnavailable(*dialogsUnavailable);
    }
}

std::optional<std::array<uint8_t, 3>> RecordingWindow::showColorChooser(const std::string& prompt,
                                                                        std::array<uint8_t, 3> initial) {
    askDialog(prompt);
    // Reached only when askDialog did not throw, so an unavailable dialog leaves an entry in
    // `dialogs` but none here.
    colorInitials.push_back(initial);
    if (colorAnswers.empty()) {
        return std::nullopt;
    }
    auto answer = colorAnswers.front();
    // A queued empty answer is used up like a colour, so a test can cancel one chooser and answer
    // the next.
    colorAnswers.pop_front();
    return answer;
}

namespace {
// Hands out answers first in, first out. An empty queue gives an empty string, the same result as
// a queued "".
std::string take(std::deque<std::string>& answers) {
    if (answers.empty()) {
        return "";
    }
    std::string answer = answers.front();
    answers.pop_front();
    return answer;
}
} // namespace

std::string RecordingWindow::showFileChooser(const std::string& /*start*/, const std::string& prompt,
                                             const std::string& /*filter*/,
                                             const std::string& /*filterDesc*/) {
    askDialog(prompt);
    return take(fileAnswers);
}

std::string RecordingWindow::showFolderChooser(const std::string& /*start*/, const std::string& prompt) {
    askDialog(prompt);
    return take(folderAnswers);
}

std::optional<std::string> RecordingWindow::showTextInput(const std::string& title, const std::string& prompt,
                                                          const std::string& initial) {
    askDialog(title + ": " + prompt);
    textInitials.push_back(initial);
    if (textAnswers.empty()) {
        return std::nullopt;
    }
    std::optional<std::string> answer = textAnswers.front();
    textAnswers.pop_front();
    return answer;
}

void RecordingWindow::waitForEvents(int timeoutMillis) {
    // Returns without sleeping. The timeout is stored before the callback runs, so `waits` already
    // includes this call when onWait looks at it.
    waits.push_back(timeoutMillis);
    if (onWait) {
        onWait(timeoutMillis);
    }
}

std::vector<std::string> RecordingWindow::lastFrameTexts() const {
    std::vector<std::string> texts;
    if (frames.empty()) {
        return texts;
    }
    // Only frames closed by endRender are in `frames`; draws of a frame still in progress do not
    // count.
    for (const Draw& d : frames.back()) {
        if (d.kind == Draw::Kind::TEXT) {
            texts.push_back(d.text);
        }
    }
    return texts;
}

} // namespace wisp::test
