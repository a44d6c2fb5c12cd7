#include "platform/Bytes.h"
#include "platform/PathText.h"

#include "fakes/TestSupport.h"

#ifdef _WIN32
#include "../win32/Win32TestSupport.h"
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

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

// What readFile says about `file`, or nothing when it has not returned within 5 seconds.
std::optional<std::string> readWithin5s(const fs::path& file) {
    std::string answer;
    bool returned = test::returnsWithin5s(file, [&file, &answer] {
        try {
            readFile(file, 1 << 20);
            answer = "read";
        } catch (const std::exception& e) {
            answer = e.what();
        }
    });
    if (!returned) {
        return std::nullopt;
    }
    return answer;
}

#ifndef _WIN32
TEST(FileReadTest, FilesThatAreNotRegularAreRefusedWithoutWaiting) {
    TempDir dir;
    const fs::path fifo = dir / "SOUNDCRD.INF";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path zero = dir / "NETARENA.PCX";
    fs::create_symlink("/dev/zero", zero);

    for (const fs::path& file : {fifo, zero, dir.path()}) {
        SCOPED_TRACE(file.string());
        const auto result = readWithin5s(file);
        ASSERT_TRUE(result.has_value()) << "reading blocked";
        EXPECT_NE(result->find("not a regular file"), std::string::npos) << *result;
    }
}
#else
// Windows' counterparts of FIFOs and endless devices: a named pipe whose server never
// writes, the NUL device, and a folder.
TEST(FileReadTest, FilesThatAreNotRegularAreRefusedWithoutWaiting) {
    TempDir dir;
    const std::wstring pipeName = L"\\\\.\\pipe\\wisp-test-" + std::to_wstring(GetCurrentProcessId());
    HANDLE pipe = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
                                   4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();

    for (const fs::path& file : {fs::path(pipeName), fs::path(L"NUL"), dir.path()}) {
        SCOPED_TRACE(file.string());
        const auto result = readWithin5s(file);
        ASSERT_TRUE(result.has_value()) << "reading blocked";
        EXPECT_NE(result->find("not a regular file"), std::string::npos) << *result;
    }
    CloseHandle(pipe);
}
#endif

TEST(FileReadTest, ReadsOnlyUpToTheLimit) {
    TempDir dir;
    const fs::path sparse = dir / "SETUP.CFG";
    writeText(sparse, "ab");
    fs::resize_file(sparse, uintmax_t{2} << 30); // 2 GiB, nearly all of it a hole
    auto head = readFile(sparse, 296, Overflow::TRUNCATE);
    ASSERT_EQ(head.size(), 296u);
    EXPECT_EQ(head[0], 'a');
    EXPECT_EQ(head[1], 'b');
    EXPECT_EQ(head[295], 0);
    EXPECT_THROW(readFile(sparse, 296), FileTooLarge);

    // A file of exactly the limit, and one byte short of it, are read whole either way.
    writeText(dir / "exact", std::string(296, 'x'));
    writeText(dir / "short", std::string(295, 'x'));
    for (Overflow overflow : {Overflow::TRUNCATE, Overflow::REFUSE}) {
        EXPECT_EQ(readFile(dir / "exact", 296, overflow).size(), 296u);
        EXPECT_EQ(readFile(dir / "short", 296, overflow).size(), 295u);
    }
    EXPECT_THROW(readFile(dir / "missing", 296), std::runtime_error);
}

#ifndef _WIN32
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
#else
// Windows keeps a replaced file's attributes (its counterpart of permission bits), a
// read-only file included.
TEST(FileWriteTest, AReplacedFileKeepsItsAttributes) {
    TempDir dir;
    const fs::path file = dir / "SETUP.CFG";
    writeText(file, "old");
    const DWORD attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), attributes));

    writeFileAtomic(file, std::string_view("new"));

    EXPECT_EQ(readText(file), "new");
    EXPECT_EQ(GetFileAttributesW(file.c_str()) & attributes, attributes);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"SETUP.CFG"});
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Windows lets only some users make symbolic links (and Wine none).
TEST(FileWriteTest, ALinkStaysALinkAndItsTargetIsReplaced) {
    TempDir dir;
    fs::create_directories(dir / "real");
    writeText(dir / "real" / "wispcfg.json", "old");
    std::error_code ec;
    fs::create_symlink("real/wispcfg.json", dir / "wispcfg.json", ec);
    if (ec) {
        GTEST_SKIP() << "this user may not create symbolic links here: " << ec.message();
    }
    writeFileAtomic(dir / "wispcfg.json", std::string_view("new"));
    EXPECT_TRUE(fs::is_symlink(dir / "wispcfg.json"));
    EXPECT_EQ(readText(dir / "real" / "wispcfg.json"), "new");
    EXPECT_EQ(namesIn(dir / "real"), std::vector<std::string>{"wispcfg.json"});
}

// Without fork, two threads stand for the two programs: their temporary names differ by
// the call counter as two programs' differ by their process ids, and both rename over the
// same file.
TEST(FileWriteTest, TwoWritersSavingTheSameFileBothSucceed) {
    TempDir dir;
    const fs::path file = dir / "wispcfg.json";
    constexpr int rounds = 300;
    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    for (char mark : {'a', 'b'}) {
        writers.emplace_back([&, mark] {
            for (int i = 0; i < rounds; ++i) {
                try {
                    writeFileAtomic(file, std::string(100, mark));
                } catch (...) {
                    ++failures;
                }
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    EXPECT_EQ(failures.load(), 0) << "a save failed";
    const std::string content = readText(file);
    EXPECT_TRUE(content == std::string(100, 'a') || content == std::string(100, 'b'));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"wispcfg.json"});
}

// The id of a process that has ended: this test program, started to list no tests.
DWORD idOfAnEndedProcess() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=-* --gtest_list_tests";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &info)) {
        return 0;
    }
    if (WaitForSingleObject(info.hProcess, 30000) != WAIT_OBJECT_0) {
        TerminateProcess(info.hProcess, 1);
        WaitForSingleObject(info.hProcess, 5000);
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return info.dwProcessId;
}

TEST(FileWriteTest, TemporaryFilesOfKilledWritersAreRemovedByTheNextWrite) {
    TempDir dir;
    // A process that has ended left its temporary file; one of a running process (this
    // one) stays.
    const DWORD child = idOfAnEndedProcess();
    ASSERT_NE(child, 0u) << GetLastError();
    const std::string dead = ".omf.conf." + std::to_string(child) + ".0.wisptmp";
    const std::string alive = ".omf.conf." + std::to_string(GetCurrentProcessId()) + ".7.wisptmp";
    writeText(dir / dead, "half");
    writeText(dir / alive, "busy");

    writeFileAtomic(dir / "omf.conf", std::string_view("whole"));

    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{alive, "omf.conf"}));
}

// Under Wine: makes a folder refuse new files while the files in it stay writable, with the
// host's immutable flag (Wine does not apply Windows' access lists; the tests run as root,
// whom Unix permissions do not stop). The flag is taken off again at the end.
class FolderRefusingNewFiles {
public:
    explicit FolderRefusingNewFiles(const fs::path& folder) : folder_(folder) {
        refusing_ = chattr("+i") && !canCreateFileIn(folder);
    }
    ~FolderRefusingNewFiles() {
        if (refusing_) {
            chattr("-i");
        }
    }
    bool refusing() const { return refusing_; }

private:
    bool chattr(const char* flag) {
        const std::string folder = test::unixFileName(folder_);
        return !folder.empty() && test::runHostScript("chattr " + std::string(flag) + " '" + folder + "'",
                                                      folder_.parent_path());
    }
    static bool canCreateFileIn(const fs::path& folder) {
        const fs::path probe = folder / "probe";
        HANDLE file =
            CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return false;
        }
        CloseHandle(file);
        DeleteFileW(probe.c_str());
        return true;
    }

    fs::path folder_;
    bool refusing_ = false;
};

// A game folder where only the files are writable: the file is rewritten in place, the
// whole of its new content, and nothing else is left in the folder.
TEST(FileWriteTest, AFileIsRewrittenInPlaceWhereTheFolderRefusesNewFiles) {
    TempDir dir;
    const fs::path game = dir / "game";
    fs::create_directories(game);
    const fs::path file = game / "SETUP.CFG";
    writeText(file, std::string(296, 'o') + "tail beyond the new size");
    {
        FolderRefusingNewFiles refusing(game);
        if (!refusing.refusing()) {
            WISP_SKIP_UNLESS_CI("cannot make a folder refuse new files here (needs Wine and chattr)");
        }
        const std::string contents(296, 'n');
        writeFileAtomic(file, std::string_view(contents));
        EXPECT_EQ(readText(file), contents);
        EXPECT_EQ(namesIn(game), std::vector<std::string>{"SETUP.CFG"});
    }
}
#endif

// Names beyond ASCII reach the system unchanged (on Windows through its UTF-16 calls), and
// messages name them in UTF-8.
TEST(FileWriteTest, NamesBeyondAsciiAreWrittenReadAndMoved) {
    TempDir dir;
    const std::string folderName = "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC";
    const fs::path folder = pathFromUtf8(utf8FromPath(dir.path()) + "/" + folderName);
    fs::create_directories(folder);
    const fs::path file = folder / "wispcfg.json";

    writeFileAtomic(file, std::string_view("saved"));
    EXPECT_EQ(readTextFile(file, 100), "saved");
    const fs::path moved = moveAsideToFreeName(file, ".bak");
    EXPECT_EQ(utf8FromPath(moved.filename()), "wispcfg.json.bak");
    EXPECT_EQ(readTextFile(moved, 100), "saved");
    try {
        readFile(file, 100);
        FAIL() << "a moved file was read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(folderName), std::string::npos) << e.what();
    }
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
