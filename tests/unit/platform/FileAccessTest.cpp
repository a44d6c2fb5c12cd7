/*
 * Checks replaceFileContents, which gives an existing file new contents while keeping its mode,
 * its owner and the links leading to it, and isExecutableFile. Root is not bound by write
 * permissions, so checks that depend on them go through asOrdinaryUser, which may run them in a
 * forked child. The parent prepares the files and inspects them afterwards, and it must open the
 * temporary folder to that other user first.
 */
#include "platform/FileAccess.h"

#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace wisp {
namespace {

using testing::readText;
using testing::TempDir;
using testing::writeText;
namespace fs = std::filesystem;

// The user "nobody": a player without the superuser's right to ignore permissions.
constexpr uid_t nobody = 65534;

// The span only points into the string. A temporary passed here lives until the end of the full
// expression, which is long enough for a direct call.
std::span<const uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// lstat describes a link itself, not its target.
struct stat statOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Runs `body` as an ordinary user: in a child process that gives up the superuser's rights
// when the tests run as root, else right here. True when `body` returned true.
bool asOrdinaryUser(const std::function<bool()>& body) {
    if (::geteuid() != 0) {
        return body();
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        // The group goes first, since setgid would be refused once root's user id is gone. If
        // either call fails, the body does not run at all, so it cannot pass with root's rights.
        bool ok = ::setgid(nobody) == 0 && ::setuid(nobody) == 0 && body();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal counts as false too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FileAccessTest, ReplacedFileKeepsModeAndOwner) {
    TempDir dir;
    const fs::path file = dir / "SETUP.CFG";
    // The read-only mode comes last: the modes before it leave the file writable to its owner for
    // the next round's writeText.
    for (mode_t mode : {0600, 0640, 0664, 0444}) {
        SCOPED_TRACE(mode);
        writeText(file, "old contents");
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        // Only root may give a file away, so an ordinary user sets the ids the file should already
        // have.
        uid_t owner = ::geteuid() == 0 ? 1234 : ::geteuid();
        gid_t group = ::geteuid() == 0 ? 4321 : ::getegid();
        ASSERT_EQ(::chown(file.c_str(), owner, group), 0);

        replaceFileContents(file, bytesOf("new"));
        EXPECT_EQ(readText(file), "new");
        struct stat st = statOf(file);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(st.st_uid, owner);
        EXPECT_EQ(st.st_gid, group);
        EXPECT_FALSE(fs::exists(dir / "SETUP.CFG.tmp"));
    }
}

TEST(FileAccessTest, LinkStaysALinkAndItsTargetIsReplaced) {
    TempDir dir;
    fs::create_directories(dir / "real");
    writeText(dir / "real" / "setup.cfg", "old");
    ASSERT_EQ(::chmod((dir / "real" / "setup.cfg").c_str(), 0640), 0);
    fs::create_symlink("real/setup.cfg", dir / "link1");
    // A chain of two links: SETUP.CFG leads to link1, and that to real/setup.cfg. Neither link may
    // be replaced by a file.
    fs::create_symlink("link1", dir / "SETUP.CFG");

    replaceFileContents(dir / "SETUP.CFG", bytesOf("new"));
    EXPECT_TRUE(fs::is_symlink(dir / "SETUP.CFG"));
    EXPECT_EQ(fs::read_symlink(dir / "SETUP.CFG"), "link1");
    EXPECT_EQ(readText(dir / "real" / "setup.cfg"), "new");
    EXPECT_EQ(statOf(dir / "real" / "setup.cfg").st_mode & 07777, 0640u);
    // One entry means that no temporary file was left beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), fs::directory_iterator()), 1);
}

TEST(FileAccessTest, FileIsRewrittenInPlaceWhereOnlyTheFileIsWritable) {
    TempDir dir;
    const fs::path game = dir / "game";
    fs::create_directories(game);
    const fs::path file = game / "SETUP.CFG";
    // The old text is longer than the new 296 bytes, so a rewrite that forgot to cut the file
    // would leave the tail visible.
    writeText(file, std::string(296, 'o') + "tail beyond the new size");
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    // Without write permission on the folder no file can be created or renamed in it, which leaves
    // only writing into the existing file. The unchanged inode below proves that this happened.
    ASSERT_EQ(::chmod(game.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const ino_t inode = statOf(file).st_ino;

    const std::string contents(296, 'n');
    // Exceptions are turned into a bool inside the body, because it may run in a child process
    // from which only the exit status comes back.
    EXPECT_TRUE(asOrdinaryUser([&] {
        try {
            replaceFileContents(file, bytesOf(contents));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }));
    EXPECT_EQ(readText(file), contents);
    EXPECT_EQ(statOf(file).st_ino, inode);
    EXPECT_EQ(statOf(file).st_mode & 07777, 0666u);

    // Neither the folder nor the file writable: an error, and the file is untouched.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    EXPECT_TRUE(asOrdinaryUser([&] {
        try {
            replaceFileContents(file, bytesOf("x"));
            return false;
        } catch (const std::runtime_error& e) {
            return std::string(e.what()).find("Permission denied") != std::string::npos;
        }
    }));
    EXPECT_EQ(readText(file), contents);
    ::chmod(game.c_str(), 0755);
}

TEST(FileAccessTest, MissingFileIsAnError) {
    TempDir dir;
    EXPECT_THROW(replaceFileContents(dir / "SETUP.CFG", bytesOf("x")), std::runtime_error);
    EXPECT_FALSE(fs::exists(dir / "SETUP.CFG"));
}

TEST(FileAccessTest, ExecutableFilesAreThoseWeMayRun) {
    TempDir dir;
    // The other user has to pass through this folder to reach the file.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    // The file is ours; as root the check runs as "nobody", to whom the last bits apply.
    struct Case {
        // The system applies only the first class that matches: with 0445 the owner gets r-- and
        // may not run the file, although others get r-x and may.
        mode_t mode;
        bool ownerMay;
        bool othersMay;
    } cases[] = {
        {0755, true, true},
        {0700, true, false},
        {0644, false, false},
        {0445, false, true},
    };
    const fs::path file = dir / "dosbox";
    writeText(file, "#!/bin/sh\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        if (::geteuid() == 0) {
            EXPECT_EQ(asOrdinaryUser([&] { return isExecutableFile(file); }), c.othersMay);
        } else {
            EXPECT_EQ(isExecutableFile(file), c.ownerMay);
        }
    }
    EXPECT_FALSE(isExecutableFile(dir / "missing"));
}

} // namespace
} // namespace wisp
