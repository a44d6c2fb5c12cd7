#include "platform/Bytes.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace wisp {

namespace fs = std::filesystem;

// The reader, the writer and the mover below use POSIX calls; Windows has its own forms of
// them in platform/win32/Win32Bytes.cpp.
#ifndef _WIN32
namespace {

std::runtime_error systemError(const std::string& what, const fs::path& path, int err) {
    return std::runtime_error(what + " " + path.string() + ": " + std::strerror(err));
}

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and reports the close's own error (0 when it worked).
    int reset() {
        int err = 0;
        if (fd_ >= 0 && ::close(fd_) != 0) {
            err = errno;
        }
        fd_ = -1;
        return err;
    }

private:
    int fd_;
};

void writeAll(int fd, std::span<const uint8_t> data, const fs::path& shownAs) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw systemError("Cannot write", shownAs, errno);
        }
        done += static_cast<size_t>(n);
    }
}

// Flushes a folder's entries (a rename) to disk. File systems that cannot do this are left
// alone: the rename itself has happened.
void syncFolder(const fs::path& folder) {
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) {
        ::fsync(dir.get());
    }
}

std::string temporaryPrefix(const fs::path& target) {
    // Built by appending: GCC 12 warns falsely about "." + std::string (-Wrestrict).
    std::string prefix(1, '.');
    prefix += target.filename().string();
    prefix += '.';
    return prefix;
}

constexpr std::string_view temporarySuffix = ".wisptmp";

// A temporary name no other process and no other call of this process uses.
fs::path temporaryName(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    return target.parent_path() / (temporaryPrefix(target) + std::to_string(::getpid()) + "." +
                                   std::to_string(counter++) + std::string(temporarySuffix));
}

// Removes temporary files that a process killed while writing `target` left behind. Only
// files of processes that no longer run are removed.
void removeStaleTemporaries(const fs::path& target) {
    const std::string prefix = temporaryPrefix(target);
    std::error_code ec;
    fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix) || !name.ends_with(temporarySuffix)) {
            continue;
        }
        std::string_view rest(name);
        rest.remove_prefix(prefix.size());
        size_t dot = rest.find('.');
        long pid = 0;
        for (char c : rest.substr(0, dot)) {
            if (c < '0' || c > '9' || pid > 1000000000) {
                pid = 0;
                break;
            }
            pid = pid * 10 + (c - '0');
        }
        if (pid <= 0 || pid == ::getpid()) {
            continue;
        }
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            std::error_code removeError;
            fs::remove(it->path(), removeError);
        }
    }
}

// For a folder that refuses new files while the file itself may be written (a game folder
// where only the files are writable): the complete new contents are ready in memory, then
// written over the old ones in place.
void rewriteInPlace(const fs::path& target, std::span<const uint8_t> data) {
    FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        throw systemError("Cannot write", target, errno);
    }
    writeAll(fd.get(), data, target);
    if (::ftruncate(fd.get(), static_cast<off_t>(data.size())) != 0 || ::fsync(fd.get()) != 0) {
        throw systemError("Cannot write", target, errno);
    }
    if (int err = fd.reset(); err != 0) {
        throw systemError("Cannot write", target, err);
    }
}
} // namespace

std::vector<uint8_t> readFile(const fs::path& path, size_t maxBytes, Overflow overflow) {
    // Non-blocking, so that opening a FIFO with no writer returns at once.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        throw systemError("Cannot open", path, errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throw systemError("Cannot read", path, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        throw std::runtime_error("Cannot read " + path.string() + ": it is not a regular file");
    }
    // One byte more than allowed tells a file that is too long from one that fits exactly.
    const size_t limit = maxBytes == SIZE_MAX ? maxBytes : maxBytes + 1;
    std::vector<uint8_t> data;
    data.reserve(std::min(static_cast<size_t>(std::max<off_t>(info.st_size, 0)), maxBytes));
    while (data.size() < limit) {
        const size_t old = data.size();
        const size_t chunk = std::min<size_t>(65536, limit - old);
        data.resize(old + chunk);
        ssize_t n = ::read(fd.get(), data.data() + old, chunk);
        if (n < 0) {
            data.resize(old);
            if (errno == EINTR) {
                continue;
            }
            throw systemError("Cannot read", path, errno);
        }
        data.resize(old + static_cast<size_t>(n));
        if (n == 0) {
            break;
        }
    }
    if (data.size() > maxBytes) {
        if (overflow == Overflow::Refuse) {
            throw FileTooLarge("Cannot read " + path.string() + ": the file is larger than " +
                               std::to_string(maxBytes) + " bytes");
        }
        data.resize(maxBytes);
    }
    data.shrink_to_fit();
    return data;
}
#endif // !_WIN32

std::string readTextFile(const fs::path& path, size_t maxBytes, Overflow overflow) {
    auto bytes = readFile(path, maxBytes, overflow);
    return std::string(bytes.begin(), bytes.end());
}

fs::path followLinks(const fs::path& path) {
    fs::path current = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(current, ec)) || ec) {
            return current;
        }
        fs::path target = fs::read_symlink(current, ec);
        if (ec) {
            return current;
        }
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current;
}

#ifndef _WIN32
void writeFileAtomic(const fs::path& path, std::span<const uint8_t> data) {
    const fs::path target = followLinks(path);
    removeStaleTemporaries(target);

    // The replaced file's permission bits stay; a new file gets the usual ones.
    struct stat info {};
    const bool replacing = ::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode);

    const fs::path tmp = temporaryName(target);
    FileDescriptor fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (fd.get() < 0) {
        const int err = errno;
        if (replacing && (err == EACCES || err == EPERM || err == EROFS) &&
            ::access(target.c_str(), W_OK) == 0) {
            rewriteInPlace(target, data);
            return;
        }
        throw systemError("Cannot create", tmp, err);
    }
    try {
        writeAll(fd.get(), data, tmp);
        if (replacing) {
            // Owner first: changing it may clear set-id bits that the mode then puts back.
            // Another owner needs the superuser, another group one the player belongs to;
            // what cannot be kept becomes the player's own, all a rename can give.
            if ((info.st_uid != ::geteuid() || info.st_gid != ::getegid()) &&
                ::fchown(fd.get(), info.st_uid, info.st_gid) != 0 &&
                ::fchown(fd.get(), static_cast<uid_t>(-1), info.st_gid) != 0) {
                // Neither owner nor group could be kept: the file is the player's own.
            }
            ::fchmod(fd.get(), info.st_mode & 07777);
        }
        if (::fsync(fd.get()) != 0) {
            throw systemError("Cannot write", tmp, errno);
        }
        if (int err = fd.reset(); err != 0) {
            throw systemError("Cannot write", tmp, err);
        }
        if (::rename(tmp.c_str(), target.c_str()) != 0) {
            throw systemError("Cannot replace", target, errno);
        }
    } catch (...) {
        fd.reset();
        ::unlink(tmp.c_str());
        throw;
    }
    syncFolder(target.parent_path().empty() ? fs::path(".") : target.parent_path());
}
#endif // !_WIN32

void writeFileAtomic(const fs::path& path, std::string_view text) {
    writeFileAtomic(path,
                    std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

#ifndef _WIN32
fs::path moveAsideToFreeName(const fs::path& path, std::string_view suffix) {
    for (int n = 1; n < 10000; ++n) {
        fs::path candidate = path;
        if (n > 1) {
            candidate += '.';
            candidate += std::to_string(n);
        }
        candidate += std::string(suffix);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) {
            return candidate;
        }
        if (errno == EEXIST) {
            continue;
        }
        if (errno != EINVAL && errno != ENOSYS) {
            throw systemError("Cannot move", path, errno);
        }
        // A file system without no-replace renames: look first, then rename.
        std::error_code ec;
        if (fs::exists(fs::symlink_status(candidate, ec))) {
            continue;
        }
        if (::rename(path.c_str(), candidate.c_str()) != 0) {
            throw systemError("Cannot move", path, errno);
        }
        return candidate;
    }
    throw std::runtime_error("Cannot move " + path.string() + ": no free name beside it");
}
#endif // !_WIN32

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
