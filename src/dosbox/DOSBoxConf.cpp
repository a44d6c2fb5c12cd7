/*
 * Writes the two files that DOSBox is started with: the key mapper file and the configuration that
 * names it. The two build functions only compose text, while the members of DOSBoxConf gather the
 * settings, the sound card check and the window position, and write the results to disk. The
 * mapper file has to be written first, as writeConfFiles does, because the configuration step
 * resolves its path with std::filesystem::canonical, which fails for a file that does not exist.
 */
#include "dosbox/DOSBoxConf.h"
#include "platform/PathText.h"

#include "dosbox/DosBoxPaths.h"
#include "dosbox/SpareKeys.h"
#include "platform/Bytes.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace wisp {

namespace {

// Two esc bindings and the twelve entries of gameKeyEvents; the two have to change together, or
// keyOf(i + 2) no longer matches the bindings.
constexpr size_t boundInputCount = 14;

// The game's keys in the order of the fourteen bound inputs after the two esc bindings.
constexpr std::array<std::string_view, 12> gameKeyEvents = {
    "key_up", "key_down", "key_left", "key_right", "key_enter", "key_rshift",
    "key_w",  "key_x",    "key_a",    "key_d",     "key_tab",   "key_lctrl"};

std::optional<int32_t> lookUp(const std::map<int32_t, int32_t>& mapping, int32_t key) {
    auto it = mapping.find(key);
    if (it == mapping.end()) {
        return std::nullopt;
    }
    return it->second;
}

// Appends ` "key N"` (with `suffix` inside the quotation marks) when `mapping` knows the key.
void appendKey(std::string& line, const std::map<int32_t, int32_t>& mapping, std::optional<int32_t> key,
               std::string_view suffix = {}) {
    if (!key) {
        return;
    }
    std::optional<int32_t> number = lookUp(mapping, *key);
    // A key that the mapping does not know is left out silently, so an event can end up with fewer
    // keys or none.
    if (!number) {
        return;
    }
    // If the mapping gave 40 for the key, the suffix " mod1" would make this "key 40 mod1" in
    // quotation marks, with a space before it.
    line += " \"key ";
    line += std::to_string(*number);
    line += suffix;
    line += '"';
}

} // namespace

std::string buildDosboxMapperText(const std::map<int32_t, int32_t>& mapping,
                                  std::span<const InputBinding> boundInputs,
                                  std::span<const int32_t> reserved) {
    // Checked up front because keyOf indexes the span without a test of its own.
    if (boundInputs.size() != boundInputCount) {
        throw std::invalid_argument("The DOSBox key mapper needs " + std::to_string(boundInputCount) +
                                    " bindings, got " + std::to_string(boundInputs.size()));
    }
    // A controller binding has no key of its own, so a spare one stands for it in the mapper file;
    // the configuration switches DOSBox's joystick off.
    std::vector<std::optional<int32_t>> spare = assignSpareKeys(boundInputs, reserved);
    auto keyOf = [&](size_t i) -> std::optional<int32_t> {
        if (boundInputs[i].type == ControlType::KEY) {
            return boundInputs[i].sdlKey;
        }
        // Stops here instead of writing a mapper file in which this control does nothing.
        if (!spare[i]) {
            throw std::logic_error("No spare key left for a controller binding");
        }
        return spare[i];
    };

    std::string text(generatedFileHeader);
    auto line = [&](std::string_view event, auto&& fill) {
        std::string l(event);
        fill(l);
        text += l;
        text += '\n';
    };
    // Key 13 is Enter, and mod1 is the modifier that the next line gives to the two Alt keys (307
    // and 308), so Alt+Enter switches full screen.
    line("hand_fullscr", [&](std::string& l) { appendKey(l, mapping, 13, " mod1"); });
    line("mod_1", [&](std::string& l) {
        appendKey(l, mapping, 307);
        appendKey(l, mapping, 308);
    });
    // Escape (27) keeps working whatever the first two bindings are.
    line("key_esc", [&](std::string& l) {
        appendKey(l, mapping, 27);
        appendKey(l, mapping, keyOf(0));
        appendKey(l, mapping, keyOf(1));
    });
    // The key numbers of digits are their ASCII codes: 49 for "1" up to 54 for "6".
    for (int32_t digit = 1; digit <= 6; ++digit) {
        line("key_" + std::to_string(digit), [&](std::string& l) { appendKey(l, mapping, 48 + digit); });
    }
    // The first two bindings went to key_esc, so key_up takes binding 2 and key_lctrl binding 13.
    for (size_t i = 0; i < gameKeyEvents.size(); ++i) {
        line(gameKeyEvents[i], [&](std::string& l) { appendKey(l, mapping, keyOf(i + 2)); });
    }
    return text;
}

std::string buildDosboxConfText(const std::string& mapperPath, bool gravis, bool ipx,
                                const EmulatorProfile& emulator) {
    std::string text(generatedFileHeader);
    // A setting belongs to the last section header before it, so mapperfile must stay between
    // [sdl] and [dosbox].
    text += "[sdl]\nwaitonerror=false\nmapperfile=";
    text += mapperPath;
    text += '\n';
    text += emulator.config.priority;
    text += "[dosbox]\nmachine=svga_s3\nvmemsize=8\nmemsize=16\n";
    text += emulator.config.cpuSection;
    text += "[joystick]\njoysticktype=none\n";
    // Without the section, DOSBox's own default for the card applies.
    if (gravis) {
        text += "[gus]\ngus=true\n";
    }
    if (ipx) {
        text += "[ipx]\nipx=true\n";
    }
    return text;
}

// A caller's `paths` is kept as a pointer, not copied, so it must outlive this object; null
// selects the system's.
DOSBoxConf::DOSBoxConf(GravisCheck isGravisEnabled, std::filesystem::path folder, const NarrowPaths* paths)
    : isGravisEnabled_(std::move(isGravisEnabled)), folder_(std::move(folder)),
      paths_(paths != nullptr ? paths : &systemNarrowPaths()) {
    // Tests the member, since the parameter has already been moved from.
    if (!isGravisEnabled_) {
        throw std::invalid_argument("DOSBoxConf needs a sound card check");
    }
}

void DOSBoxConf::writeConfFiles(const WispConf& wispConf, bool ipx) const {
    const auto mapping = emulatorProfile(wispConf).mapperKeys();
    const std::vector<InputBinding> boundInputs = wispConf.getBoundInputs(true);
    writeDosboxMapperFile(mapping, boundInputs, wispConf.trainingKeys());
    writeDosboxConfFile(wispConf, ipx);
}

void DOSBoxConf::writeDosboxMapperFile(const std::map<int32_t, int32_t>& mapping,
                                       std::span<const InputBinding> boundInputs,
                                       std::span<const int32_t> reserved) const {
    writeFileAtomic(mapperPath(), buildDosboxMapperText(mapping, boundInputs, reserved));
}

void DOSBoxConf::writeDosboxConfFile(const WispConf& wispConf, bool ipx) const {
    // An absolute path with links resolved, so it does not depend on the folder DOSBox is started
    // in.
    std::string mapper = utf8FromPath(std::filesystem::canonical(mapperPath()));
    // The path ends its line in the file; a line break in it would start a line of its own.
    if (mapper.find_first_of("\r\n") != std::string::npos) {
        throw std::runtime_error("DOSBox cannot be given the key mapper file \"" + mapper +
                                 "\" because its path contains a line break. Please run Wisp from "
                                 "another folder.");
    }
    bool gravis = isGravisEnabled_(pathFromUtf8(wispConf.omfPath()));
    const EmulatorProfile& emulator = emulatorProfile(wispConf);
    std::string text = buildDosboxConfText(pathForDosBox("The key mapper file", mapper, *paths_).inFile,
                                           gravis, ipx, emulator);
    // The size is written only along with a position, and each line only when the emulator profile
    // names a setting for it.
    if (windowPosition_ && !emulator.config.windowPosition.empty()) {
        std::string lines = std::string(emulator.config.windowPosition) + "=" +
                            std::to_string(windowPosition_->first) + "," +
                            std::to_string(windowPosition_->second) + "\n";
        if (!emulator.config.windowSize.empty()) {
            lines += std::string(emulator.config.windowSize) + "=" + std::to_string(emulator.windowWidth) +
                     "x" + std::to_string(emulator.windowHeight) + "\n";
        }
        // buildDosboxConfText puts this header into every text, so find succeeds, and the lines
        // land directly below it, inside the section.
        const std::string sdl = "[sdl]\n";
        text.insert(text.find(sdl) + sdl.size(), lines);
    }
    // DOSBox reads the file's bytes in the system's narrow code page.
    writeFileAtomic(confPath(), text);
}

std::filesystem::path DOSBoxConf::getConfPath() const {
    // Unlike canonical, weakly_canonical accepts a file that does not exist, so the path can be
    // asked for before anything is written.
    return std::filesystem::weakly_canonical(std::filesystem::absolute(confPath()));
}

} // namespace wisp
