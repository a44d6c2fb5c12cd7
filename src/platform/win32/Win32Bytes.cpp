// Windows forms of the file reader, the atomic writer, the mover and the file time of
// platform/Bytes.h.
// Paths are handed to the wide ("W") entry points as they are (std::filesystem::path holds
// UTF-16 on Windows); messages name them in UTF-8.

#include "platform/Bytes.h"
#include "platform/BytesShared.h"
#include "platform/win32/WinHandle.h"
#include "platform/win32/WinText.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace wisp {

namespace fs = std::filesystem;

namespace {

std::string shown(const fs::path& path) {
    return toUtf8(path.wstring());
}

// The system's own description of `error`, without its closing full stop and line end.
std::string systemReason(DWORD error) {
    wchar_t* buffer = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : std::wstring();
    if (buffer != nullptr) {
        LocalFree(buffer);
    }
    while (!text.empty() &&
           (text.back() == L'\r' || text.back() == L'\n' || text.back() == L'.' || text.back() == L' ')) {
        text.pop_back();
    }
    if (text.empty()) {
        return "system error " + std::to_string(error);
    }
    return toUtf8(text);
}

std::runtime_error systemError(const std::string& what, const fs::path& path, DWORD error) {
    return std::runtime_error(what + " " + shown(path) + ": " + systemReason(error));
}

void writeAll(HANDLE file, std::span<const uint8_t> data, const fs::path& shownAs) {
    size_t done = 0;
    while (done < data.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file, data.data() + done, chunk, &written, nullptr)) {
            throw systemError("Cannot write", shownAs, GetLastError());
        }
        done += written;
    }
}

// For a folder that refuses new files while the file itself may be written (a game folder
// where only the files are writable): the complete new contents are ready in memory, then
// written over the old ones in place.
void rewriteInPlace(HANDLE file, const fs::path& target, std::span<const uint8_t> data) {
    writeAll(file, data, target);
    if (!SetEndOfFile(file) || !FlushFileBuffers(file)) {
        throw systemError("Cannot write", target, GetLastError());
    }
}

// Attributes a replaced file keeps (the rest describe the file's storage, not the player's wish).
constexpr DWORD keptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                 FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Renames `from` over `to`. Another program that has `to` open for a moment (a virus scanner,
// a reader without delete sharing) makes the rename fail for that moment: try again a few
// times. A read-only `to` is replaced too, as a rename on other systems would.
bool replaceFile(const fs::path& from, const fs::path& to, DWORD toAttributes, DWORD& error) {
    constexpr DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(), flags)) {
            return true;
        }
        error = GetLastError();
        if (error == ERROR_ACCESS_DENIED && (toAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
            if (SetFileAttributesW(to.c_str(), toAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))) {
                if (MoveFileExW(from.c_str(), to.c_str(), flags)) {
                    return true;
                }
                error = GetLastError();
                SetFileAttributesW(to.c_str(), toAttributes);
            }
            return false;
        }
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) {
            return false;
        }
        Sleep(10);
    }
    return false;
}

} // namespace

std::vector<uint8_t> readFile(const fs::path& path, size_t maxBytes, Overflow overflow) {
    // Folders open too (backup semantics), so that they are told apart below like devices
    // and pipes. Opening never waits: a busy pipe fails at once.
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) {
        throw systemError("Cannot open", path, GetLastError());
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        throw std::runtime_error("Cannot read " + shown(path) + ": it is not a regular file");
    }
    const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return readUpToLimit(maxBytes, overflow, size, shown(path), [&](uint8_t* into, size_t count) -> size_t {
        DWORD n = 0;
        if (!ReadFile(file.get(), into, static_cast<DWORD>(count), &n, nullptr)) {
            const DWORD error = GetLastError();
            if (error == ERROR_HANDLE_EOF) {
                return 0;
            }
            throw systemError("Cannot read", path, error);
        }
        return n;
    });
}

void writeFileAtomic(const fs::path& path, std::span<const uint8_t> data) {
    const fs::path target = followLinks(path);
    removeStaleTemporaries(target);

    // The replaced file's attributes stay; a new file gets the usual ones.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool replacing =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;

    const fs::path tmp = temporaryName(target);
    UniqueHandle file(
        CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        if (replacing && error == ERROR_ACCESS_DENIED) {
            UniqueHandle existing(CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (existing) {
                rewriteInPlace(existing.get(), target, data);
                return;
            }
        }
        throw systemError("Cannot create", tmp, error);
    }
    try {
        writeAll(file.get(), data, tmp);
        if (!FlushFileBuffers(file.get())) {
            throw systemError("Cannot write", tmp, GetLastError());
        }
        file.reset();
        DWORD error = 0;
        if (!replaceFile(tmp, target, replacing ? attributes : 0, error)) {
            throw systemError("Cannot replace", target, error);
        }
    } catch (...) {
        file.reset();
        DeleteFileW(tmp.c_str());
        throw;
    }
    if (replacing && (attributes & keptAttributes) != 0) {
        SetFileAttributesW(target.c_str(), attributes & keptAttributes);
    }
}

fs::path moveAsideToFreeName(const fs::path& path, std::string_view suffix) {
    const std::wstring wideSuffix = toWide(suffix);
    for (int n = 1; n < 10000; ++n) {
        fs::path candidate = path;
        if (n > 1) {
            candidate += L'.';
            candidate += std::to_wstring(n);
        }
        candidate += wideSuffix;
        // Without MOVEFILE_REPLACE_EXISTING an existing name (file or folder) is never replaced.
        if (MoveFileExW(path.c_str(), candidate.c_str(), 0)) {
            return candidate;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
            continue;
        }
        throw systemError("Cannot move", path, error);
    }
    throw std::runtime_error("Cannot move " + shown(path) + ": no free name beside it");
}

uint32_t ownProcessId() {
    return GetCurrentProcessId();
}

bool processHasEnded(uint32_t pid) {
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) {
        // A process we may not look at still runs; one that does not exist is gone.
        return GetLastError() == ERROR_INVALID_PARAMETER;
    }
    DWORD code = 0;
    return GetExitCodeProcess(process.get(), &code) && code != STILL_ACTIVE;
}

int64_t fileModifiedMillis(const std::filesystem::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        return 0;
    }
    // FILETIME counts 100 ns steps since 1601-01-01.
    constexpr int64_t epochDifference = 116444736000000000LL;
    int64_t ticks = (static_cast<int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                    data.ftLastWriteTime.dwLowDateTime;
    int64_t since1970 = ticks - epochDifference;
    // Whole milliseconds towards minus infinity, as for times before 1970.
    return since1970 >= 0 ? since1970 / 10000 : -((-since1970 + 9999) / 10000);
}

} // namespace wisp
