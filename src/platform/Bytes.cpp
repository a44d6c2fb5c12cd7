#include "platform/Bytes.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace wisp {

namespace {

// The few file operations below take the path in the system's own encoding (UTF-16 on
// Windows), so that names outside ASCII work everywhere.
#ifdef _WIN32
int openPath(const std::filesystem::path& path, int flags, int mode = 0) {
    return ::_wopen(path.c_str(), flags | _O_BINARY | _O_NOINHERIT, mode);
}
int syncFile(int fd) {
    return ::_commit(fd);
}
void removePath(const std::filesystem::path& path) {
    ::_wunlink(path.c_str());
}
// Replaces an existing file as rename does on POSIX systems; errno is set on failure.
int replacePath(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return 0;
    }
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return -1;
}
#else
int openPath(const std::filesystem::path& path, int flags, int mode = 0) {
    return ::open(path.c_str(), flags | O_CLOEXEC, mode);
}
int syncFile(int fd) {
    return ::fsync(fd);
}
void removePath(const std::filesystem::path& path) {
    ::unlink(path.c_str());
}
int replacePath(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::rename(from.c_str(), to.c_str());
}
#endif

std::runtime_error systemError(const std::string& what, const std::filesystem::path& path, int err) {
    return std::runtime_error(what + " " + path.string() + ": " + std::strerror(err));
}

} // namespace

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    int fd = openPath(path, O_RDONLY);
    if (fd < 0) {
        throw systemError("Cannot open", path, errno);
    }
    std::vector<uint8_t> data;
    uint8_t buffer[65536];
    for (;;) {
        auto n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            int err = errno;
            ::close(fd);
            throw systemError("Cannot read", path, err);
        }
        if (n == 0) {
            break;
        }
        data.insert(data.end(), buffer, buffer + n);
    }
    ::close(fd);
    return data;
}

std::string readTextFile(const std::filesystem::path& path) {
    auto bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

void writeFileAtomic(const std::filesystem::path& path, std::span<const uint8_t> data) {
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    int fd = openPath(tmp, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        throw systemError("Cannot create", tmp, errno);
    }
    size_t done = 0;
    while (done < data.size()) {
        auto n = ::write(fd, data.data() + done,
                         static_cast<unsigned>(std::min<size_t>(data.size() - done, 1u << 30)));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            int err = errno;
            ::close(fd);
            removePath(tmp);
            throw systemError("Cannot write", tmp, err);
        }
        done += static_cast<size_t>(n);
    }
    int syncError = syncFile(fd) != 0 ? errno : 0;
    int closeError = ::close(fd) != 0 ? errno : 0;
    if (syncError != 0 || closeError != 0) {
        removePath(tmp);
        throw systemError("Cannot write", tmp, syncError != 0 ? syncError : closeError);
    }
    if (replacePath(tmp, path) != 0) {
        int err = errno;
        removePath(tmp);
        throw systemError("Cannot replace", path, err);
    }
}

void writeFileAtomic(const std::filesystem::path& path, std::string_view text) {
    writeFileAtomic(path,
                    std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

int64_t fileModifiedMillis(const std::filesystem::path& path) {
#ifdef _WIN32
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        return 0;
    }
    // FILETIME counts 100 ns steps since 1601-01-01.
    constexpr int64_t kEpochDifference = 116444736000000000LL;
    int64_t ticks = (static_cast<int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                    data.ftLastWriteTime.dwLowDateTime;
    int64_t since1970 = ticks - kEpochDifference;
    // Whole milliseconds towards minus infinity, as for times before 1970.
    return since1970 >= 0 ? since1970 / 10000 : -((-since1970 + 9999) / 10000);
#else
    std::error_code ec;
    auto time = std::filesystem::last_write_time(path, ec);
    if (ec) {
        return 0;
    }
    auto sys = std::chrono::file_clock::to_sys(time);
    return std::chrono::floor<std::chrono::milliseconds>(sys).time_since_epoch().count();
#endif
}

} // namespace wisp
