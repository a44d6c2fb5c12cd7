// The stand-in emulator is what the memory search and the process watch are tested against, so
// it is checked here against the facts those tests rely on.
#include "platform/linux/LinuxProcess.h"

#include "PlatformTestSupport.h"

#include <cinttypes>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/uio.h>

namespace wisp {
namespace {

using testing::FakeDosboxRecord;
using testing::ScopedEnv;
using testing::TempDir;

// One line of a process's maps file: the address range, whose end is exclusive, and the permission
// letters, such as "rw-p".
struct Mapping {
    uint64_t start = 0;
    uint64_t end = 0;
    std::string perms;
};

// Reads a snapshot of the process's memory regions. Lines begin like "7f00-8f00 rw-p" with
// hexadecimal addresses, and the dash is read into a variable of its own. If the file cannot be
// opened, the list is empty.
std::vector<Mapping> mappingsOf(int pid) {
    std::vector<Mapping> out;
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(in, line)) {
        Mapping m;
        char dash = 0;
        std::istringstream fields(line);
        fields >> std::hex >> m.start >> dash >> m.end >> m.perms;
        out.push_back(m);
    }
    return out;
}

uint64_t hexValue(const std::string& text) {
    return std::stoull(text, nullptr, 16);
}

// Copies memory out of another process without stopping it. A failed or short read gives an empty
// string, so a comparison with the expected bytes fails instead of using half-filled data.
std::string readRemote(int pid, uint64_t address, size_t size) {
    std::string buffer(size, '\0');
    iovec local{buffer.data(), size};
    iovec remote{reinterpret_cast<void*>(address), size};
    ssize_t got = process_vm_readv(pid, &local, 1, &remote, 1, 0);
    return got == static_cast<ssize_t>(size) ? buffer : std::string();
}

class FakeDosboxTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string recordPath = dir.file("record.txt");
    std::string exitPath = dir.file("exit now");
    ScopedEnv recordEnv{"FAKE_DOSBOX_RECORD", recordPath};
    ScopedEnv exitEnv{"FAKE_DOSBOX_EXIT_FILE", exitPath};
    LinuxProcessLauncher launcher;

    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& argv) {
        return launcher.start(argv, testing::fakeDosboxPath());
    }
    // Also serves as a synchronisation point: when it returns, the child has started and its
    // record file has appeared.
    FakeDosboxRecord record() {
        EXPECT_TRUE(testing::waitForFile(recordPath));
        return FakeDosboxRecord::read(recordPath);
    }
    // The child runs until the exit file appears, so a test calls this last, after it has looked
    // into the process.
    std::optional<int> finish(ChildProcess& child, const std::string& code = "0") {
        testing::writeText(exitPath, code);
        return testing::waitForExit(child);
    }
};

TEST_F(FakeDosboxTest, RecordsTheConfigurationAndMapperFilesItWasGiven) {
    std::string map = dir.file("omf Map.map");
    testing::writeText(map, "key_esc \"key 27\"\n");
    std::string conf = dir.file("omf.conf");
    // The file has CRLF line ends. The recorded lines are expected without them, while the
    // recorded size counts the bytes as written.
    testing::writeText(conf, "[sdl]\r\nmapperfile = " + map + "\r\n[dosbox]\r\nmemsize=16\r\n");
    // This file is never created, so the record must list it as missing.
    std::string userConf = dir.file("user.conf");

    auto child =
        start({"dosbox", "-conf", userConf, "-noconsole", "-noautoexec", "-conf", conf, "-c", "exit"});
    auto r = record();
    EXPECT_EQ(r.one("stdin"), "/dev/null");
    // The program name counts too: "dosbox" and the eight arguments after it make 9.
    EXPECT_EQ(r.one("argc"), "9");
    EXPECT_EQ(r.all("conf"),
              (std::vector<std::string>{userConf + " missing",
                                        conf + " " + std::to_string(testing::readText(conf).size())}));
    EXPECT_EQ(r.all("confline"),
              (std::vector<std::string>{"[sdl]", "mapperfile = " + map, "[dosbox]", "memsize=16"}));
    // 17 is the size of the mapper file in bytes, its line end included.
    EXPECT_EQ(r.one("mapper"), map + " 17");
    EXPECT_EQ(finish(*child), 0);
}

TEST_F(FakeDosboxTest, ExactLayoutHoldsTheMemoryInOneRegionOfItsOwn) {
    auto child = start({"dosbox"});
    auto r = record();
    uint64_t emulated = hexValue(r.one("memory"));

    std::vector<Mapping> exact;
    for (const auto& m : mappingsOf(child->pid())) {
        // 0x1001000 is 16 MiB plus one page of 4 KiB. Exactly one writable region may have this
        // size, and the emulated memory begins 32 bytes into it.
        if (m.end - m.start == 0x1001000 && m.perms.starts_with("rw")) {
            exact.push_back(m);
        }
    }
    ASSERT_EQ(exact.size(), 1u);
    EXPECT_EQ(exact[0].start + 32, emulated);
    EXPECT_EQ(readRemote(child->pid(), emulated + 0xFFFF5, 8), "01/01/92");
    EXPECT_EQ(r.one("signature"), "0xffff5 01/01/92");
    EXPECT_EQ(finish(*child), 0);
}

TEST_F(FakeDosboxTest, MergedLayoutHasNoRegionOfTheExactSize) {
    // Set before the start, because the child takes its environment from this process at that
    // moment.
    ScopedEnv layout("FAKE_DOSBOX_LAYOUT", "merged");
    auto child = start({"dosbox"});
    uint64_t emulated = hexValue(record().one("memory"));
    for (const auto& m : mappingsOf(child->pid())) {
        EXPECT_FALSE(m.end - m.start == 0x1001000 && m.perms.starts_with("rw"));
        // The region that holds the emulated memory must be larger than the exact size, with at
        // least 16 bytes in front of that memory.
        if (m.start <= emulated && emulated < m.end) {
            EXPECT_GT(m.end - m.start, 0x1001000u);
            EXPECT_GE(emulated - 16, m.start);
        }
    }
    EXPECT_EQ(readRemote(child->pid(), emulated + 0xFFFF5, 8), "01/01/92");
    EXPECT_EQ(finish(*child), 0);
}

TEST_F(FakeDosboxTest, EndsWithTheStatusWrittenToItsExitFile) {
    struct Case {
        std::string content;
        int status;
    } cases[] = {{"42\n", 42}, {"", 0}, {"3", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        // A record left by the previous round would satisfy the wait in record() at once, before
        // the new child has written its own.
        std::filesystem::remove(recordPath);
        auto child = start({"dosbox"});
        record();
        EXPECT_EQ(child->poll(), std::nullopt);
        EXPECT_EQ(finish(*child, c.content), c.status);
        // Used up, so that the next start in the same folder keeps running.
        EXPECT_FALSE(std::filesystem::exists(exitPath));
    }
}

} // namespace
} // namespace wisp
