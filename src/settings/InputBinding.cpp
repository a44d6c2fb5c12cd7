/*
 * Holds the input bindings in an insertion-ordered map, supplies the default keys, and converts
 * bindings to and from JSON. BindingMap pairs a vector, which gives the order, with an index from
 * key to position, and set() keeps the two in step. Writing leaves out fields at their default,
 * and reading starts from a default InputBinding, so the omitted fields come back unchanged.
 * Reading is strict: the first bad value throws a FormatError whose text says which binding it
 * came from.
 */
#include "settings/InputBinding.h"

#include "platform/Bytes.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace wisp {

namespace {

// Indexed by the ordinals of ControlType, so the order here must match the enum.
constexpr std::array<std::string_view, 4> typeNames = {"KEY", "AXIS", "BUTTON", "HAT"};

// The reference for what counts as a default when writing. It comes from the struct's own
// initialisers, so writer and reader agree when one of them changes.
const InputBinding defaultFields{};

std::string describe(const nlohmann::ordered_json& json) {
    return std::string(json.type_name());
}

// Accepts whole numbers within int32_t and throws for the rest: 2147483647 passes, 2147483648 is
// out of range, and 1.0 is refused because JSON holds it as a floating-point number. Unsigned
// values take their own branch, since a very large one read as int64_t could wrap to a negative
// number.
int32_t readInt32(const nlohmann::ordered_json& value, std::string_view key, std::string_view context) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            auto v = value.get<uint64_t>();
            if (v <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
                return static_cast<int32_t>(v);
            }
        } else {
            auto v = value.get<int64_t>();
            if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
                return static_cast<int32_t>(v);
            }
        }
        throw FormatError("\"" + std::string(key) + "\" of " + std::string(context) +
                          " is out of range: " + value.dump());
    }
    throw FormatError("\"" + std::string(key) + "\" of " + std::string(context) +
                      " must be a whole number, not " + describe(value));
}

} // namespace

std::string_view controlTypeName(ControlType type) {
    // A negative ordinal becomes a huge index, so the one comparison below covers both ends.
    // "UNKNOWN" is not a name that controlTypeFromName() accepts.
    auto index = static_cast<size_t>(type);
    return index < typeNames.size() ? typeNames[index] : std::string_view("UNKNOWN");
}

std::optional<ControlType> controlTypeFromName(std::string_view name) {
    for (size_t i = 0; i < typeNames.size(); ++i) {
        if (typeNames[i] == name) {
            return static_cast<ControlType>(i);
        }
    }
    return std::nullopt;
}

// Goes through set(), so a key listed twice keeps its first place and takes its last value.
BindingMap::BindingMap(std::initializer_list<Entry> entries) {
    for (const auto& [key, value] : entries) {
        set(key, value);
    }
}

InputBinding BindingMap::get(std::string_view key) const {
    auto it = index_.find(key);
    if (it == index_.end()) {
        throw std::out_of_range("No binding named \"" + std::string(key) + "\"");
    }
    // Returns a copy, so changing the result does not alter the map; changes go through set().
    return entries_[it->second].second;
}

void BindingMap::set(std::string_view key, InputBinding value) {
    auto it = index_.find(key);
    if (it != index_.end()) {
        entries_[it->second].second = std::move(value);
        return;
    }
    // The size before the append is the position the new entry will get, so this must come before
    // emplace_back. Positions, unlike pointers, stay valid when the vector grows, and they stay
    // correct because no method removes or reorders entries.
    index_.emplace(std::string(key), entries_.size());
    entries_.emplace_back(std::string(key), std::move(value));
}

bool BindingMap::contains(std::string_view key) const {
    return index_.find(key) != index_.end();
}

bool BindingMap::operator==(const BindingMap& other) const {
    if (size() != other.size()) {
        return false;
    }
    // Keys are unique within a map, so with equal sizes, finding each of these keys in the other
    // map proves that the key sets are the same.
    for (const auto& [key, value] : entries_) {
        auto it = other.index_.find(key);
        if (it == other.index_.end() || other.entries_[it->second].second != value) {
            return false;
        }
    }
    return true;
}

namespace {

// Leaves controlId, axisId and direction at their defaults, so a key binding is written with only
// its type, scancode and name.
InputBinding keyBinding(int32_t sdlKey, std::string name) {
    InputBinding binding;
    binding.type = ControlType::KEY;
    binding.sdlKey = sdlKey;
    binding.name = std::move(name);
    return binding;
}

} // namespace

// The names must match ControlMapping::keys, because its getters look them up and get() throws for
// a missing one. Both players' defaults share key 27 for "esc".
BindingMap getDefaultP1Config() {
    return {{"up", keyBinding(273, "Up")},       {"down", keyBinding(274, "Down")},
            {"left", keyBinding(276, "Left")},   {"right", keyBinding(275, "Right")},
            {"punch", keyBinding(13, "Return")}, {"kick", keyBinding(303, "Right Shift")},
            {"esc", keyBinding(27, "Escape")}};
}

BindingMap getDefaultP2Config() {
    return {{"up", keyBinding(119, "W")},
            {"down", keyBinding(115, "S")},
            {"left", keyBinding(97, "A")},
            {"right", keyBinding(100, "D")},
            {"punch", keyBinding(304, "Left Shift")},
            {"kick", keyBinding(306, "Left Ctrl")},
            {"esc", keyBinding(27, "Escape")}};
}

// Uses the row names as keys, the same names TrainingMapping looks up by action, and keeps the
// order of the table.
BindingMap getDefaultTrainingConfig() {
    BindingMap map;
    for (const TrainingActionRow& row : trainingActions) {
        map.set(row.name, keyBinding(row.defaultKey, std::string(row.defaultKeyName)));
    }
    return map;
}

// The order of the assignments is the order in the file. The default "up" of player one becomes
// {"type": "KEY", "scancode": 273, "name": "Up"}.
nlohmann::ordered_json inputBindingToJson(const InputBinding& binding) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["type"] = std::string(controlTypeName(binding.type));
    if (binding.controlId != defaultFields.controlId) {
        json["controlId"] = binding.controlId;
    }
    if (binding.sdlKey != defaultFields.sdlKey) {
        json["scancode"] = binding.sdlKey;
    }
    // Tests for presence, not content: an empty name is written, and only an absent one is left
    // out.
    if (binding.name) {
        json["name"] = *binding.name;
    }
    if (binding.axisId != defaultFields.axisId) {
        json["axisId"] = binding.axisId;
    }
    if (binding.direction != defaultFields.direction) {
        json["direction"] = binding.direction;
    }
    return json;
}

InputBinding inputBindingFromJson(const nlohmann::ordered_json& json, std::string_view context) {
    const std::string where(context);
    if (!json.is_object()) {
        throw FormatError(where + " must be an object, not " + describe(json));
    }
    InputBinding binding;
    // The default type is KEY, so without this flag a missing "type" would pass unnoticed as a key
    // binding.
    bool typeSeen = false;
    for (const auto& [key, value] : json.items()) {
        if (key == "type") {
            if (!value.is_string()) {
                throw FormatError("\"type\" of " + where + " must be a text, not " + describe(value));
            }
            auto type = controlTypeFromName(value.get_ref<const std::string&>());
            if (!type) {
                throw FormatError("Unknown input type " + value.dump() + " in " + where);
            }
            binding.type = *type;
            typeSeen = true;
        } else if (key == "controlId") {
            binding.controlId = readInt32(value, key, where);
        } else if (key == "scancode") {
            binding.sdlKey = readInt32(value, key, where);
        } else if (key == "name") {
            if (value.is_null()) {
                // Null gives the same result as leaving the key out.
                binding.name.reset();
            } else if (value.is_string()) {
                binding.name = value.get<std::string>();
            } else {
                throw FormatError("\"name\" of " + where + " must be a text, not " + describe(value));
            }
        } else if (key == "axisId") {
            binding.axisId = readInt32(value, key, where);
        } else if (key == "direction") {
            binding.direction = readInt32(value, key, where);
        } else {
            // An unknown key is an error here, so a misspelt field is reported instead of silently
            // reading as its default.
            std::string message = "Unknown key \"";
            message += key;
            message += "\" in ";
            message += where;
            throw FormatError(message);
        }
    }
    if (!typeSeen) {
        throw FormatError(where + " has no \"type\"");
    }
    return binding;
}

nlohmann::ordered_json bindingMapToJson(const BindingMap& map) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto& [key, value] : map) {
        json[key] = inputBindingToJson(value);
    }
    return json;
}

BindingMap bindingMapFromJson(const nlohmann::ordered_json& json, std::string_view context) {
    const std::string where(context);
    if (!json.is_object()) {
        throw FormatError(where + " must be an object, not " + describe(json));
    }
    BindingMap map;
    for (const auto& [key, value] : json.items()) {
        // Builds the context for nested errors, so a message can read: binding "up" of bindings
        // has no "type".
        std::string bindingWhere = "binding \"";
        bindingWhere += key;
        bindingWhere += "\" of ";
        bindingWhere += where;
        map.set(key, inputBindingFromJson(value, bindingWhere));
    }
    return map;
}

void to_json(nlohmann::ordered_json& json, const InputBinding& binding) {
    json = inputBindingToJson(binding);
}
// Assigns only after the whole value was read, so a FormatError leaves the target as it was. The
// message uses the default context, "binding".
void from_json(const nlohmann::ordered_json& json, InputBinding& binding) {
    binding = inputBindingFromJson(json);
}
void to_json(nlohmann::ordered_json& json, const BindingMap& map) {
    json = bindingMapToJson(map);
}
void from_json(const nlohmann::ordered_json& json, BindingMap& map) {
    map = bindingMapFromJson(json);
}

} // namespace wisp

// Mixes in the same six fields that operator== compares, so equal bindings get equal hashes. A
// field added to InputBinding should be added here too, or bindings that differ only in it will
// collide.
size_t std::hash<wisp::InputBinding>::operator()(const wisp::InputBinding& binding) const noexcept {
    size_t seed = 0;
    // Each step depends on the seed so far, so the order of fields matters and the same numbers in
    // different fields normally give different hashes.
    auto mix = [&seed](size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    mix(std::hash<int32_t>{}(static_cast<int32_t>(binding.type)));
    mix(std::hash<int32_t>{}(binding.controlId));
    mix(std::hash<int32_t>{}(binding.sdlKey));
    // An absent name differs from an empty one under operator==, so it gets a fixed value of its
    // own instead of the hash of "".
    mix(binding.name ? std::hash<std::string>{}(*binding.name) : 0x51ed270b2f7a3c1dULL);
    mix(std::hash<int32_t>{}(binding.axisId));
    mix(std::hash<int32_t>{}(binding.direction));
    return seed;
}
