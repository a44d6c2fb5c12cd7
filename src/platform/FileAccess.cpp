#include "platform/FileAccess.h"

#ifdef _WIN32

#include "platform/Bytes.h"

#include <algorithm>
#include <cwctype>
#include <stdexcept>
#include <string>

namespace wisp {

// Windows runs programs by their name's ending; permissions and owners of the file are the
// folder's, which the atomic write keeps.
bool isExecutableFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return false;
    }
    std::wstring ending = path.extension().wstring();
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); });
    return ending == L".exe" || ending == L".com" || ending == L".bat" || ending == L".cmd";
}

void replaceFileContents(const std::filesystem::path& path, std::span<const uint8_t> data) {
    std::error_code ec;
    std::filesystem::path target = std::filesystem::canonical(path, ec);
    if (ec) {
        throw std::runtime_error("Cannot open " + path.string() + ": " + ec.message());
    }
    writeFileAtomic(target, data);
}

} // namespace wisp

#else

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace wisp {

namespace {

std::runtime_error systemError(const std::string& what, const std::filesystem::path& path, int err) {
    return std::runtime_error(what + " " + path.string() + ": " + std::strerror(err));
}

// Writes all of `data` to `fd` from its current position; the errno of a failure, or 0.
int writeAll(int fd, std::span<const uint8_t> data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

void rewriteInPlace(const std::filesystem::path& target, std::span<const uint8_t> data) {
    int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        throw systemError("Cannot write", target, errno);
    }
    int err = writeAll(fd, data);
    if (err == 0 && ::ftruncate(fd, static_cast<off_t>(data.size())) != 0) {
        err = errno;
    }
    if (err == 0 && ::fsync(fd) != 0) {
        err = errno;
    }
    if (::close(fd) != 0 && err == 0) {
        err = errno;
    }
    if (err != 0) {
        throw systemError("Cannot write", target, err);
    }
}

} // namespace

bool isExecutableFile(const std::filesystem::path& path) {
    return ::access(path.c_str(), X_OK) == 0;
}

void replaceFileContents(const std::filesystem::path& path, std::span<const uint8_t> data) {
    std::error_code ec;
    // Through any chain of links to the file they lead to.
    std::filesystem::path target = std::filesystem::canonical(path, ec);
    if (ec) {
        throw systemError("Cannot open", path, ec.value());
    }
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0) {
        throw systemError("Cannot open", target, errno);
    }
    const mode_t mode = old.st_mode & 07777;

    std::filesystem::path tmp = target;
    tmp += ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        int err = errno;
        if ((err == EACCES || err == EPERM || err == EROFS) && ::access(target.c_str(), W_OK) == 0) {
            rewriteInPlace(target, data);
            return;
        }
        throw systemError("Cannot create", tmp, err);
    }
    int err = writeAll(fd, data);
    // Owner first: changing it may clear set-id bits that the mode then puts back.
    if (err == 0 && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        // Another owner needs the superuser, another group one the player belongs to; what
        // cannot be set stays the player's own, which is all a rename can give.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
            ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Neither: the file simply becomes the player's.
        }
    }
    if (err == 0 && ::fchmod(fd, mode) != 0) {
        err = errno;
    }
    if (err == 0 && ::fsync(fd) != 0) {
        err = errno;
    }
    if (::close(fd) != 0 && err == 0) {
        err = errno;
    }
    if (err != 0) {
        ::unlink(tmp.c_str());
        throw systemError("Cannot write", tmp, err);
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        err = errno;
        ::unlink(tmp.c_str());
        throw systemError("Cannot replace", target, err);
    }
}

} // namespace wisp

#endif
