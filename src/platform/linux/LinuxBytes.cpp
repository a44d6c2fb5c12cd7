// Linux forms of the file reader, the atomic writer and the mover of platform/Bytes.h, with
// POSIX calls. Windows has its own in platform/win32/Win32Bytes.cpp.

#include "platform/Bytes.h"
#include "platform/BytesShared.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

namespace wisp {

namespace fs = std::filesystem;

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
    return readUpToLimit(maxBytes, overflow, static_cast<uint64_t>(std::max<off_t>(info.st_size, 0)),
                         path.string(), [&](uint8_t* into, size_t count) {
                             for (;;) {
                                 const ssize_t n = ::read(fd.get(), into, count);
                                 if (n >= 0) {
                                     return static_cast<size_t>(n);
                                 }
                                 if (errno != EINTR) {
                                     throw systemError("Cannot read", path, errno);
                                 }
                             }
                         });
}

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
                ::fchown(fd.get(), info.st_uid, info.st_gid) != 0) {
                (void)::fchown(fd.get(), static_cast<uid_t>(-1), info.st_gid);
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

uint32_t ownProcessId() {
    return static_cast<uint32_t>(::getpid());
}

bool processHasEnded(uint32_t pid) {
    if (pid > static_cast<uint32_t>(INT_MAX)) {
        // No process here has such an id: not a file of ours to judge.
        return false;
    }
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

int64_t fileModifiedMillis(const std::filesystem::path& path) {
    std::error_code ec;
    auto time = std::filesystem::last_write_time(path, ec);
    if (ec) {
        return 0;
    }
    auto sys = std::chrono::file_clock::to_sys(time);
    return std::chrono::floor<std::chrono::milliseconds>(sys).time_since_epoch().count();
}

} // namespace wisp
