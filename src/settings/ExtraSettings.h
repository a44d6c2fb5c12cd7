#pragma once

#include "settings/Autosave.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace wisp {

// A whole-number setting: its key, its default and the range a value must lie in.
struct IntSetting {
    std::string_view key;
    int32_t defaultValue;
    int32_t low;
    int32_t high;
};

// A text setting: its key and its default.
struct TextSetting {
    std::string_view key;
    std::string_view defaultValue;
};

// The settings of features that "wispcfg.json" has no place for. Add one line per key:
inline constexpr IntSetting networkPortSetting{"networkPort", 21300, 1, 65535};
inline constexpr TextSetting lastJoinAddressSetting{"lastJoinAddress", ""};
// 1: the host's router is asked (UPnP) to forward the Network Port; 0: never asked.
inline constexpr IntSetting routerUpnpSetting{"routerUpnp", 1, 0, 1};
// The training dummy's playback: "once", "repeat" or "random".
inline constexpr TextSetting playbackModeSetting{"playbackMode", "once"};
// The DOSBox program for which the player set "Is DOSBox Staging?" by hand; while the
// settings name that program, asking it what it is changes nothing.
inline constexpr TextSetting stagingChosenForSetting{"stagingChosenFor", ""};
// The DOSBox program last asked what it is: its path, size and time of change.
inline constexpr TextSetting dosBoxAskedSetting{"dosBoxAsked", ""};
// 1: the program's window fills the screen (and opens so); 0: a window.
inline constexpr IntSetting fullScreenSetting{"fullScreen", 0, 0, 1};
// 1: a window that is no whole multiple of the picture is filled smoothly; 0: the largest
// sharp multiple, letterboxed.
inline constexpr IntSetting smoothScalingSetting{"smoothScaling", 0, 0, 1};
// Where the window was left: where it is placed (on Linux its frame's corner), the size of
// its drawable area (a width of 0: never kept) and whether it was maximised.
inline constexpr IntSetting windowXSetting{"windowX", 0, -1000000, 1000000};
inline constexpr IntSetting windowYSetting{"windowY", 0, -1000000, 1000000};
inline constexpr IntSetting windowWidthSetting{"windowWidth", 0, 0, 1000000};
inline constexpr IntSetting windowHeightSetting{"windowHeight", 0, 0, 1000000};
inline constexpr IntSetting windowMaximizedSetting{"windowMaximized", 0, 0, 1};

// "wispextra.json", kept beside "wispcfg.json". Read leniently: keys this program does not
// know are kept and written back as they were, a value of the wrong type or out of range
// reads as the default, and a file that is not a JSON object is moved aside (".bak") with a
// log line and the defaults are used. Nothing here throws while loading.
class ExtraSettings {
public:
    static constexpr std::string_view fileName = "wispextra.json";
    static constexpr size_t maxFileSize = 1024 * 1024;

    // The file beside the settings file `wispConfPath`.
    static std::filesystem::path besideSettings(const std::filesystem::path& wispConfPath);

    explicit ExtraSettings(std::filesystem::path location);
    ~ExtraSettings();
    ExtraSettings(const ExtraSettings&) = delete;
    ExtraSettings& operator=(const ExtraSettings&) = delete;

    int32_t get(const IntSetting& setting) const;
    std::string get(const TextSetting& setting) const;
    // A value at its default is left out of the file. Values outside the range are brought to
    // the nearest end.
    void set(const IntSetting& setting, int32_t value);
    void set(const TextSetting& setting, std::string value);

    // Writes the file atomically. Throws std::runtime_error on failure; does nothing while a
    // broken file that could not be moved aside is still in place.
    void save();
    // Writes the file when what would be written differs from what was last written or
    // read; returns whether it wrote. Throws as save() does.
    bool saveIfChanged();

    const std::filesystem::path& location() const { return location_; }

private:
    std::string serialized() const;

    struct Values;
    std::filesystem::path location_;
    std::unique_ptr<Values> values_;
    bool brokenFileInPlace_ = false;
    WrittenText written_;
};

} // namespace wisp
