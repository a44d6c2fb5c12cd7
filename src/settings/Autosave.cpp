/*
 * Runs the registered saves in the order they were added, and keeps each entry's last failure so
 * that a repeated error is logged once.
 */
#include "settings/Autosave.h"

#include "platform/Log.h"

#include <exception>

namespace wisp {

void Autosave::add(std::string what, SaveIfChanged saveIfChanged) {
    entries_.push_back(Entry{std::move(what), std::move(saveIfChanged), {}});
}

void Autosave::tick(int64_t nowMillis) {
    // A clock that went back also triggers a check, so saving does not stall until it catches up.
    if (lastCheck_ && nowMillis - *lastCheck_ < intervalMillis_ && nowMillis >= *lastCheck_) {
        return;
    }
    lastCheck_ = nowMillis;
    checkNow();
}

void Autosave::checkNow() {
    for (Entry& entry : entries_) {
        std::string failure;
        try {
            entry.saveIfChanged();
        } catch (const std::exception& e) {
            // An empty text means success below, so an empty what() needs words.
            failure = *e.what() != '\0' ? e.what() : "Unknown Error";
        } catch (...) {
            failure = "Unknown Error";
        }
        if (!failure.empty() && failure != entry.lastFailure) {
            writeLog(entry.what + " not saved: " + failure);
        }
        entry.lastFailure = std::move(failure);
    }
}

} // namespace wisp
