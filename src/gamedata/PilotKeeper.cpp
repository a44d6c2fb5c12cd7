/*
 * Keeps dated copies of the pilot files in a game folder and puts a chosen copy back. Each pilot
 * has a folder in the store named after its file, and the copies' names alone carry their time and
 * order, so there is no index to keep in step. keepChanged and restore both write through
 * keepBytes and hold writing_ while they do. pilots merges the game folder with the store, so a
 * pilot whose file is gone can still be listed and restored.
 */
#include "gamedata/PilotKeeper.h"

#include "gamedata/PilotFile.h"
#include "platform/Bytes.h"
#include "platform/LocalTime.h"
#include "platform/Log.h"
#include "platform/PathText.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <system_error>

namespace wisp {

namespace fs = std::filesystem;

namespace {

// Copies are named "2026-12-18_05-41-52.123.CHR", or "..._2.CHR" and up when two are made
// in the same millisecond: names sort as the copies were made.
constexpr size_t stampSize = 23;
// Temporary files older than this were left by a writer that stopped.
constexpr int64_t staleTemporaryMillis = 10 * 60 * 1000;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The date and time of a copy's name, or "" when the name is not a copy's.
std::string whenOfCopy(const std::string& name) {
    // The shortest copy name is the 23 characters of the stamp plus ".CHR", 27 in all; this test
    // also keeps the indexing below within the name.
    if (name.size() < stampSize + 4 || !isPilotFileName(name)) {
        return {};
    }
    static constexpr std::string_view shape = "dddd-dd-dd_dd-dd-dd.ddd";
    for (size_t i = 0; i < stampSize; ++i) {
        // Only the shape is checked, digits against separators, not whether the date exists.
        if (shape[i] == 'd' ? !isDigit(name[i]) : name[i] != shape[i]) {
            return {};
        }
    }
    // What stands between stamp and extension is nothing or an underscore with digits: "_2"
    // passes, "_" and "_a" do not.
    const std::string rest = name.substr(stampSize, name.size() - stampSize - 4);
    if (!rest.empty() && (rest[0] != '_' || rest.size() < 2 ||
                          !std::all_of(rest.begin() + 1, rest.end(), [](char c) { return isDigit(c); }))) {
        return {};
    }
    // Takes the stamp without its milliseconds, so "2026-12-18_05-41-52.123.CHR" gives "2026-12-18
    // 05:41:52".
    std::string when = name.substr(0, 19);
    when[10] = ' ';
    when[13] = ':';
    when[16] = ':';
    return when;
}

// A file name as text that any font can draw: bytes outside printable ASCII become "?".
std::string shownNameOf(const fs::path& name) {
    std::string text = utf8FromPath(name);
    for (char& c : text) {
        if (c < 0x20 || c > 0x7E) {
            c = '?';
        }
    }
    return text;
}

std::string reasonOf(const std::exception& e) {
    return e.what();
}

// Removes temporary files in `folder` left by a copy that was never finished.
void removeStaleTemporaries(const fs::path& folder, int64_t nowMillis) {
    std::error_code ec;
    // An error ends the loop without a report, since clearing up must not stop a copy from being
    // made. A file that cannot be removed is passed over.
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = utf8FromPath(it->path().filename());
        if (name.starts_with(".") && name.ends_with(".wisptmp") &&
            nowMillis - fileModifiedMillis(it->path()) > staleTemporaryMillis) {
            std::error_code removeError;
            fs::remove(it->path(), removeError);
        }
    }
}

// Milliseconds since the clock's epoch, used both for copy names and for the age of temporary
// files.
int64_t millisOf(std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

} // namespace

// Only the last four characters count, in either case, so ".chr" alone passes too. Whether the
// entry is a file or a folder is left to the callers, as the store's folders bear the same names.
bool isPilotFileName(const fs::path& name) {
    const auto& text = name.native();
    if (text.size() < 4) {
        return false;
    }
    const auto ext = text.substr(text.size() - 4);
    auto lower = [](auto c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    return ext[0] == '.' && lower(ext[1]) == 'c' && lower(ext[2]) == 'h' && lower(ext[3]) == 'r';
}

PilotKeeper::PilotKeeper(fs::path store, Now now) : store_(std::move(store)), now_(std::move(now)) {}

// The clock is read anew at each call, so a second attempt may carry a later millisecond as well
// as its "_2".
std::string PilotKeeper::copyName(int attempt) const {
    const auto time = now_();
    const int64_t millis = millisOf(time);
    const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    const std::tm tm = localTime(seconds).value_or(std::tm{});
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d-%02d-%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis % 1000));
    std::string name = text;
    if (attempt > 1) {
        name += "_" + std::to_string(attempt);
    }
    return name + ".CHR";
}

std::vector<PilotKeeper::Copy> PilotKeeper::copiesOf(const fs::path& fileName) const {
    std::vector<Copy> copies;
    std::error_code ec;
    // A pilot without a folder in the store gives an end iterator and so an empty list, not an
    // error.
    for (fs::directory_iterator it(store_ / fileName, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::string when = whenOfCopy(utf8FromPath(it->path().filename()));
        std::error_code typeError;
        if (!when.empty() && it->is_regular_file(typeError)) {
            copies.push_back({it->path(), std::move(when)});
        }
    }
    // Descending names put the latest stamp first, which keepBytes and its trimming rely on.
    // Within one millisecond "_2" comes before the plain name, because "_" sorts after ".".
    std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
        return a.path.filename().native() > b.path.filename().native();
    });
    return copies;
}

// Returns true when a new copy was written, false when the newest one already holds these bytes.
// The caller must hold writing_, since looking for a free name, writing and trimming belong
// together.
bool PilotKeeper::keepBytes(const fs::path& fileName, const std::vector<uint8_t>& bytes) {
    const fs::path folder = store_ / fileName;
    std::vector<Copy> copies = copiesOf(fileName);
    if (!copies.empty()) {
        try {
            // Only the newest copy is compared: a pilot that goes from A to B and back to A gets a
            // third copy, which keeps the history in order.
            if (readFile(copies.front().path, PilotFile::maxFileSize) == bytes) {
                return false;
            }
        } catch (const std::exception&) {
            // The newest copy cannot be read back: a new one is made.
        }
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        throw std::runtime_error("Cannot make the folder " + utf8FromPath(folder) + ": " + ec.message());
    }
    removeStaleTemporaries(folder, millisOf(now_()));
    fs::path target;
    for (int attempt = 1;; ++attempt) {
        target = folder / copyName(attempt);
        std::error_code existsError;
        // The link itself is examined, not its target, so a name held by a broken link counts as
        // taken.
        if (!fs::exists(fs::symlink_status(target, existsError))) {
            break;
        }
    }
    writeFileAtomic(target, bytes);
    // Trimming comes after the write, so a write that throws leaves the older copies untouched.
    // The list is read again to include the new copy, and removal runs from the oldest end.
    copies = copiesOf(fileName);
    // The newest is never dropped: the limit is at least one.
    for (size_t i = copies.size(); i > maxCopies; --i) {
        std::error_code removeError;
        fs::remove(copies[i - 1].path, removeError);
    }
    return true;
}

PilotKeeper::PassReport PilotKeeper::keepChanged(const fs::path& gameFolder) {
    std::lock_guard lock(writing_);
    PassReport report;
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(gameFolder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (isPilotFileName(it->path().filename())) {
            files.push_back(it->path());
        }
    }
    // An error while listing gives up the whole pass, even when some files were already found.
    if (ec) {
        report.problems.push_back("Cannot look at the game folder for pilots: " + ec.message());
        return report;
    }
    std::sort(files.begin(), files.end());
    // One pilot's failure is noted and the loop goes on to the next. copyFailed is set only when
    // storing a copy fails, not when a pilot file is too large or cannot be read.
    for (const fs::path& file : files) {
        const std::string shown = shownNameOf(file.filename());
        std::vector<uint8_t> bytes;
        try {
            bytes = readFile(file, PilotFile::maxFileSize);
        } catch (const FileTooLarge&) {
            const std::string line = shown + " is larger than " +
                                     std::to_string(PilotFile::maxFileSize / 1024) + " KB: no copy is kept";
            writeLog(line);
            report.problems.push_back(line);
            continue;
        } catch (const std::exception& e) {
            report.problems.push_back(shown + ": " + reasonOf(e));
            continue;
        }
        try {
            if (keepBytes(file.filename(), bytes)) {
                ++report.copied;
                writeLog("A copy of the pilot " + shown + " is kept");
            }
        } catch (const std::exception& e) {
            const std::string line = "No copy of " + shown + " could be kept: " + reasonOf(e);
            writeLog(line);
            report.problems.push_back(line);
            report.copyFailed = true;
        }
    }
    return report;
}

std::vector<PilotKeeper::Pilot> PilotKeeper::pilots(const fs::path& gameFolder) const {
    // Keyed by file name, so a pilot found in both places appears once, and the list comes out
    // sorted by name.
    std::map<fs::path, Pilot> found;
    std::error_code ec;
    for (fs::directory_iterator it(gameFolder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path name = it->path().filename();
        if (!isPilotFileName(name)) {
            continue;
        }
        Pilot& pilot = found[name];
        pilot.fileName = name;
        pilot.inGameFolder = true;
        std::error_code typeError;
        // This follows links, so a link whose target is missing comes back as not_found; the link
        // is then looked at itself to choose the message.
        const fs::file_status status = fs::status(it->path(), typeError);
        if (typeError || status.type() == fs::file_type::not_found) {
            pilot.problem =
                fs::is_symlink(it->symlink_status(typeError)) ? "A link to nothing" : "Cannot be read";
        } else if (status.type() == fs::file_type::directory) {
            pilot.problem = "A folder, not a file";
        } else if (status.type() != fs::file_type::regular) {
            pilot.problem = "Not a plain file";
        }
    }
    for (fs::directory_iterator it(store_, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path name = it->path().filename();
        std::error_code typeError;
        // Adds pilots that exist only in the store, and only those with at least one copy;
        // inGameFolder is not set for them.
        if (isPilotFileName(name) && it->is_directory(typeError) && !found.contains(name) &&
            !copiesOf(name).empty()) {
            Pilot& pilot = found[name];
            pilot.fileName = name;
        }
    }
    std::vector<Pilot> list;
    list.reserve(found.size());
    for (auto& [name, pilot] : found) {
        pilot.shownName = shownNameOf(name);
        pilot.copies = copiesOf(name);
        list.push_back(std::move(pilot));
    }
    return list;
}

void PilotKeeper::restore(const fs::path& gameFolder, const fs::path& fileName, const fs::path& copy,
                          bool dosBoxRunning) {
    // Checked before the lock, so this refusal does not wait for a pass that is still copying.
    if (dosBoxRunning) {
        throw Refused(runningRefusal);
    }
    std::lock_guard lock(writing_);
    std::vector<uint8_t> bytes;
    try {
        // The chosen copy must be read before the present file is kept: keepBytes may trim the
        // oldest copies, and this could be one of them.
        bytes = readFile(copy, PilotFile::maxFileSize);
    } catch (const std::exception& e) {
        throw Refused("The copy cannot be read: " + reasonOf(e));
    }
    const fs::path target = gameFolder / fileName;
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    if (status.type() == fs::file_type::directory) {
        throw Refused("A folder stands where the pilot file goes: " + shownNameOf(fileName));
    }
    // The present file goes into the store before it is overwritten, and a failure to do so stops
    // the restore. When keepBytes returns false the newest copy already matches, which is just as
    // good. With no file there, nothing needs keeping.
    if (status.type() == fs::file_type::regular) {
        try {
            keepBytes(fileName, readFile(target, PilotFile::maxFileSize));
        } catch (const std::exception& e) {
            throw Refused("The pilot file now in the game folder could not be kept first: " + reasonOf(e));
        }
    }
    try {
        writeFileAtomic(target, bytes);
    } catch (const std::exception& e) {
        throw Refused("The pilot file could not be written: " + reasonOf(e));
    }
    writeLog("The pilot " + shownNameOf(fileName) + " is restored from " + utf8FromPath(copy));
}

} // namespace wisp
