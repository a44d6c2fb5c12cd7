/*
 * Keeps the settings as one JSON object in memory, loaded by the constructor and written back by
 * save(). The getters check type and range on each read and leave a bad value in the object, while
 * the setters store only values that differ from the default. A file that cannot be read is moved
 * aside first, because a later save() would replace it.
 */
#include "settings/ExtraSettings.h"

#include "platform/Bytes.h"
#include "platform/Log.h"
#include "platform/PathText.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <system_error>

namespace wisp {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Starts as an empty object rather than null, since erasing a key from a null value throws.
struct ExtraSettings::Values {
    Json json = Json::object();
};

fs::path ExtraSettings::besideSettings(const fs::path& wispConfPath) {
    return wispConfPath.parent_path() / fileName;
}

ExtraSettings::ExtraSettings(fs::path location)
    : location_(std::move(location)), values_(std::make_unique<Values>()) {
    std::error_code ec;
    if (!fs::exists(location_, ec)) {
        return;
    }
    try {
        Json json = Json::parse(readTextFile(location_, maxFileSize));
        if (!json.is_object()) {
            throw std::runtime_error(std::string("the file holds ") + json.type_name() + ", not an object");
        }
        // Assigned only after parsing and the object check, so a failure leaves the empty object
        // and every getter returns its default.
        values_->json = std::move(json);
        return;
    } catch (const std::exception& e) {
        writeLog("The extra settings in " + utf8FromPath(location_) + " cannot be read (" + e.what() +
                 "); the defaults are used");
    }
    try {
        fs::path kept = moveAsideToFreeName(location_, ".bak");
        writeLog("The unreadable extra settings were kept in " + utf8FromPath(kept));
    } catch (const std::exception& e) {
        // Makes save() return early, which keeps the player's broken file from being overwritten.
        brokenFileInPlace_ = true;
        writeLog(std::string("The unreadable extra settings cannot be moved aside (") + e.what() +
                 "); they are not written over");
    }
}

// Defined here because unique_ptr needs the complete Values type to delete it.
ExtraSettings::~ExtraSettings() = default;

int32_t ExtraSettings::get(const IntSetting& setting) const {
    auto it = values_->json.find(setting.key);
    if (it == values_->json.end() || !it->is_number_integer()) {
        return setting.defaultValue;
    }
    // The parser stores non-negative numbers as unsigned, and a huge one could turn negative if
    // read as signed, so the upper end is tested first. For networkPortSetting, 70000 is above
    // 65535 and reads as 21300.
    if (it->is_number_unsigned()) {
        uint64_t v = it->get<uint64_t>();
        return v > static_cast<uint64_t>(setting.high) || static_cast<int64_t>(v) < setting.low
                   ? setting.defaultValue
                   : static_cast<int32_t>(v);
    }
    int64_t v = it->get<int64_t>();
    return v < setting.low || v > setting.high ? setting.defaultValue : static_cast<int32_t>(v);
}

std::string ExtraSettings::get(const TextSetting& setting) const {
    auto it = values_->json.find(setting.key);
    if (it == values_->json.end() || !it->is_string()) {
        return std::string(setting.defaultValue);
    }
    return it->get<std::string>();
}

void ExtraSettings::set(const IntSetting& setting, int32_t value) {
    // Clamping comes before the default test, so a value brought to an end that is also the
    // default is erased: 5 for routerUpnpSetting becomes 1 and leaves no key.
    value = std::clamp(value, setting.low, setting.high);
    if (value == setting.defaultValue) {
        values_->json.erase(std::string(setting.key));
    } else {
        values_->json[std::string(setting.key)] = value;
    }
}

void ExtraSettings::set(const TextSetting& setting, std::string value) {
    if (value == setting.defaultValue) {
        values_->json.erase(std::string(setting.key));
    } else {
        values_->json[std::string(setting.key)] = std::move(value);
    }
}

void ExtraSettings::save() {
    if (brokenFileInPlace_) {
        return;
    }
    std::error_code ec;
    // An existing file is still rewritten when the object is empty, so that keys erased since
    // loading disappear from it.
    if (values_->json.empty() && !fs::exists(location_, ec)) {
        // Nothing to keep: no file appears for players who never used these features.
        return;
    }
    // With the replace handler, text that is not valid UTF-8 is written with replacement
    // characters; the default handler would throw.
    writeFileAtomic(location_, values_->json.dump(4, ' ', false, Json::error_handler_t::replace) + "\n");
}

} // namespace wisp
