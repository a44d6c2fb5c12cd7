#include "platform/Bytes.h"

#include "fakes/TestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <gtest/gtest.h>

namespace wisp {
namespace {

namespace fs = std::filesystem;
using test::readText;
using test::TempDir;
using test::writeText;

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileReadTest, FilesThatAreNotRegularAreRefusedWithoutWaiting) {
    TempDir dir;
    const fs::path fifo = dir / "SOUNDCRD.INF";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path zero = dir / "NETARENA.PCX";
    fs::create_symlink("/dev/zero", zero);

    for (const fs::path& file : {fifo, zero, dir.path()}) {
        SCOPED_TRACE(file.string());
        auto reading = std::async(std::launch::async, [file] {
            try {
                readFile(file, 1 << 20);
                return std::string("read");
            } catch (const std::exception& e) {
                return std::string(e.what());
            }
        });
        if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Let a reader blocked in open() go: a writer end for the FIFO.
            int unblock = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            reading.wait();
            if (unblock >= 0) {
                ::close(unblock);
            }
            FAIL() << "reading blocked";
        }
        const std::string result = reading.get();
        EXPECT_NE(result.find("not a regular file"), std::string::npos) << result;
    }
}

TEST(FileReadTest, ReadsOnlyUpToTheLimit) {
    TempDir dir;
    const fs::path sparse = dir / "SETUP.CFG";
    {
        int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "ab", 2, 0), 2);
        ASSERT_EQ(::ftruncate(fd, off_t{2} << 30), 0); // 2 GiB, nearly all of it a hole
        ::close(fd);
    }
    auto head = readFile(sparse, 296, Overflow::Truncate);
    ASSERT_EQ(head.size(), 296u);
    EXPECT_EQ(head[0], 'a');
    EXPECT_EQ(head[1], 'b');
    EXPECT_EQ(head[295], 0);
    EXPECT_THROW(readFile(sparse, 296), FileTooLarge);

    // A file of exactly the limit, and one byte short of it, are read whole either way.
    writeText(dir / "exact", std::string(296, 'x'));
    writeText(dir / "short", std::string(295, 'x'));
    for (Overflow overflow : {Overflow::Truncate, Overflow::Refuse}) {
        EXPECT_EQ(readFile(dir / "exact", 296, overflow).size(), 296u);
        EXPECT_EQ(readFile(dir / "short", 296, overflow).size(), 295u);
    }
    EXPECT_THROW(readFile(dir / "missing", 296), std::runtime_error);
}

TEST(FileWriteTest, ALinkStaysALinkAndItsTargetIsReplaced) {
    TempDir dir;
    fs::create_directories(dir / "real");
    writeText(dir / "real" / "wispcfg.json", "old");
    ::chmod((dir / "real" / "wispcfg.json").c_str(), 0600);
    fs::create_symlink("real/wispcfg.json", dir / "wispcfg.json");

    writeFileAtomic(dir / "wispcfg.json", std::string_view("new"));

    EXPECT_TRUE(fs::is_symlink(dir / "wispcfg.json"));
    EXPECT_EQ(readText(dir / "real" / "wispcfg.json"), "new");
    EXPECT_EQ(fs::status(dir / "real" / "wispcfg.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(namesIn(dir / "real"), std::vector<std::string>{"wispcfg.json"});

    // A link whose target does not exist yet creates the target.
    fs::create_symlink("real/omf.conf", dir / "omf.conf");
    writeFileAtomic(dir / "omf.conf", std::string_view("conf"));
    EXPECT_TRUE(fs::is_symlink(dir / "omf.conf"));
    EXPECT_EQ(readText(dir / "real" / "omf.conf"), "conf");
}

TEST(FileWriteTest, TwoProcessesSavingTheSameFileBothSucceed) {
    TempDir dir;
    const fs::path file = dir / "wispcfg.json";
    constexpr int rounds = 300;
    std::vector<pid_t> children;
    for (char mark : {'a', 'b'}) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failures = 0;
            for (int i = 0; i < rounds; ++i) {
                try {
                    writeFileAtomic(file, std::string(100, mark));
                } catch (...) {
                    ++failures;
                }
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
    }
    const std::string content = readText(file);
    EXPECT_TRUE(content == std::string(100, 'a') || content == std::string(100, 'b'));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"wispcfg.json"});
}

TEST(FileWriteTest, TemporaryFilesOfKilledWritersAreRemovedByTheNextWrite) {
    TempDir dir;
    // A process that has ended left its temporary file; one of a running process stays.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    const std::string dead = ".omf.conf." + std::to_string(child) + ".0.wisptmp";
    const std::string alive = ".omf.conf." + std::to_string(::getppid()) + ".0.wisptmp";
    writeText(dir / dead, "half");
    writeText(dir / alive, "busy");

    writeFileAtomic(dir / "omf.conf", std::string_view("whole"));

    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{alive, "omf.conf"}));
}

TEST(FileMoveTest, EachMoveGetsANameOfItsOwn) {
    TempDir dir;
    fs::create_directories(dir / "wispcfg.json.bak" / "in-the-way");
    std::vector<std::string> moved;
    for (const char* content : {"first", "second", "third"}) {
        writeText(dir / "wispcfg.json", content);
        moved.push_back(moveAsideToFreeName(dir / "wispcfg.json", ".bak").filename().string());
    }
    EXPECT_EQ(moved,
              (std::vector<std::string>{"wispcfg.json.2.bak", "wispcfg.json.3.bak", "wispcfg.json.4.bak"}));
    EXPECT_EQ(readText(dir / "wispcfg.json.2.bak"), "first");
    EXPECT_EQ(readText(dir / "wispcfg.json.4.bak"), "third");
    EXPECT_FALSE(fs::exists(dir / "wispcfg.json"));
    EXPECT_THROW(moveAsideToFreeName(dir / "wispcfg.json", ".bak"), std::runtime_error);
}

} // namespace
} // namespace wisp
