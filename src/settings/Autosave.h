#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wisp {

// What a settings file holds on disk, as far as the program knows: the text it last wrote
// (or read unchanged). A settings object compares the text it would write now with this
// one, so changes made through views (bindings, colour lists) count as much as setters.
class WrittenText {
public:
    // Whether `text` differs from what was last written; true before any write.
    bool differs(std::string_view text) const { return !written_ || *written_ != text; }
    void wrote(std::string text) { written_ = std::move(text); }
    void forget() { written_.reset(); }

private:
    std::optional<std::string> written_;
};

// Runs each settings file's "save if changed" at most every `intervalMillis`, so that a
// change reaches its file within about that time however it was made. A save that fails
// is tried again at the next check; its message is logged once until a save succeeds.
class Autosave {
public:
    // Returns whether it wrote; throws when writing failed.
    using SaveIfChanged = std::function<bool()>;

    static constexpr int64_t defaultIntervalMillis = 500;

    explicit Autosave(int64_t intervalMillis = defaultIntervalMillis) : intervalMillis_(intervalMillis) {}

    // `what` names the file in log lines ("Settings", "Network settings").
    void add(std::string what, SaveIfChanged saveIfChanged);
    // Checks every file when the interval has passed since the last check.
    void tick(int64_t nowMillis);
    // Checks every file now.
    void checkNow();

private:
    struct Entry {
        std::string what;
        SaveIfChanged saveIfChanged;
        std::string lastFailure;
    };

    int64_t intervalMillis_;
    std::optional<int64_t> lastCheck_;
    std::vector<Entry> entries_;
};

} // namespace wisp
