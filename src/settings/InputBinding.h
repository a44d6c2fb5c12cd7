#pragma once

#include "settings/TrainingActions.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wisp {

// The kind of physical input a binding names. The ordinals are fixed.
enum class ControlType : int32_t { KEY = 0, AXIS = 1, BUTTON = 2, HAT = 3 };

// "KEY", "AXIS", "BUTTON" or "HAT": the name used in the settings file.
std::string_view controlTypeName(ControlType type);
// The type with exactly that name (case matters), or nothing.
std::optional<ControlType> controlTypeFromName(std::string_view name);

// One input binding: a keyboard key, one half of a controller axis, a controller button or
// one hat position. A value record: equality and hash cover all six fields, name included.
struct InputBinding {
    ControlType type = ControlType::KEY;
    // Controller that produced the input; -1 for keys.
    int32_t controlId = -1;
    // For keys, the SDL 1.2 key number that DOSBox's mapper file uses; 0 for controllers.
    int32_t sdlKey = 0;
    // Label shown to the user, e.g. "Up" or "Right Shift".
    std::optional<std::string> name;
    // Axis, button or hat number on the controller; -1 for keys.
    int32_t axisId = -1;
    // AXIS: -1 or +1; HAT: position bit 1, 2, 4 or 8; BUTTON: the event's value; keys: 0.
    int32_t direction = 0;

    bool operator==(const InputBinding&) const = default;
};

// The SDL 1.2 key number of a keyboard binding; nothing for a controller's.
inline std::optional<int32_t> keyboardKey(const InputBinding& binding) {
    return binding.type == ControlType::KEY ? std::optional<int32_t>(binding.sdlKey) : std::nullopt;
}

// A mutable map from binding name to binding that remembers insertion order. Writing an
// existing key keeps its place; new keys go to the end.
class BindingMap {
public:
    using Entry = std::pair<std::string, InputBinding>;
    using const_iterator = std::vector<Entry>::const_iterator;

    BindingMap() = default;
    BindingMap(std::initializer_list<Entry> entries);

    // The binding under `key`; throws std::out_of_range naming the key when there is none.
    InputBinding get(std::string_view key) const;
    // Stores `value` under `key`, replacing an earlier value in place or appending.
    void set(std::string_view key, InputBinding value);
    bool contains(std::string_view key) const;

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    // Same keys with equal bindings, in any order.
    bool operator==(const BindingMap& other) const;

private:
    std::vector<Entry> entries_;
    std::map<std::string, size_t, std::less<>> index_;
};

// One player's bindings: a view over a map owned elsewhere (the settings record). Writes
// through the view change that map. The map must outlive the view.
class ControlMapping {
public:
    static constexpr std::array<std::string_view, 7> keys = {"up",    "down", "left", "right",
                                                             "punch", "kick", "esc"};

    explicit ControlMapping(BindingMap& map) : map_(&map) {}

    InputBinding up() const { return get("up"); }
    InputBinding down() const { return get("down"); }
    InputBinding left() const { return get("left"); }
    InputBinding right() const { return get("right"); }
    InputBinding punch() const { return get("punch"); }
    InputBinding kick() const { return get("kick"); }
    InputBinding esc() const { return get("esc"); }

    void setUp(InputBinding value) { set("up", std::move(value)); }
    void setDown(InputBinding value) { set("down", std::move(value)); }
    void setLeft(InputBinding value) { set("left", std::move(value)); }
    void setRight(InputBinding value) { set("right", std::move(value)); }
    void setPunch(InputBinding value) { set("punch", std::move(value)); }
    void setKick(InputBinding value) { set("kick", std::move(value)); }
    void setEsc(InputBinding value) { set("esc", std::move(value)); }

    // Access by map key, for code that walks `keys`. get throws std::out_of_range when missing.
    InputBinding get(std::string_view key) const { return map_->get(key); }
    void set(std::string_view key, InputBinding value) { map_->set(key, std::move(value)); }

    BindingMap& map() const { return *map_; }

private:
    BindingMap* map_;
};

// The training mode's bindings, a view like ControlMapping: one per row of trainingActions.
class TrainingMapping {
public:
    explicit TrainingMapping(BindingMap& map) : map_(&map) {}

    InputBinding get(TrainingAction action) const { return get(trainingActionRow(action).name); }
    void set(TrainingAction action, InputBinding value) {
        set(trainingActionRow(action).name, std::move(value));
    }

    InputBinding get(std::string_view key) const { return map_->get(key); }
    void set(std::string_view key, InputBinding value) { map_->set(key, std::move(value)); }

    BindingMap& map() const { return *map_; }

private:
    BindingMap* map_;
};

// Fresh maps with the built-in keyboard bindings; each call returns a new map.
BindingMap getDefaultP1Config();
BindingMap getDefaultP2Config();
BindingMap getDefaultTrainingConfig();

// JSON form of a binding: keys in the order "type", "controlId", "scancode", "name",
// "axisId", "direction"; "type" always, the others only when not at their default.
// Reading requires "type" with one of the four names, takes defaults for absent keys, reads
// a null "name" as absent and rejects unknown keys and values of the wrong type or out of
// the 32-bit range (wisp::FormatError; `context` names the binding in the message).
nlohmann::ordered_json inputBindingToJson(const InputBinding& map);
InputBinding inputBindingFromJson(const nlohmann::ordered_json& json, std::string_view context = "binding");

// A JSON object of bindings, in the map's order. Reading requires an object.
nlohmann::ordered_json bindingMapToJson(const BindingMap& map);
BindingMap bindingMapFromJson(const nlohmann::ordered_json& json, std::string_view context = "bindings");

// Hooks for nlohmann's get<>() and assignment.
void to_json(nlohmann::ordered_json& json, const InputBinding& map);
void from_json(const nlohmann::ordered_json& json, InputBinding& map);
void to_json(nlohmann::ordered_json& json, const BindingMap& map);
void from_json(const nlohmann::ordered_json& json, BindingMap& map);

} // namespace wisp

template <> struct std::hash<wisp::InputBinding> {
    size_t operator()(const wisp::InputBinding& map) const noexcept;
};
