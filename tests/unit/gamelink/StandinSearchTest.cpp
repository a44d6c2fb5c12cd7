#include "fakes/TestSupport.h"
#include "gamelink/EmulatorMemory.h"
#include "gamelink/EmulatorSearch.h"
#include "platform/linux/LinuxProcessMemory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace wisp {
namespace {

const std::string kStandin = std::string(WISP_BINARY_DIR) + "/standins/emulated_memory";

// The stand-in, started as our child (so that its memory may be read), killed and reaped
// when the test ends.
class StandinProcess {
public:
    explicit StandinProcess(const std::string& mode) {
        int fds[2];
        // Close-on-exec keeps both pipe ends out of the child; the copy made on descriptor 1 does
        // not inherit the flag and stays open.
        if (pipe2(fds, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        std::string program = kStandin;
        char* argv[] = {program.data(), const_cast<char*>(mode.c_str()), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) {
            // After a failed spawn the pid has no dependable value. With -1 the destructor signals
            // nobody, and a test can see the failure.
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        // As long as this process held the write end, read would not see the end of the output
        // when the child exits.
        close(fds[1]);
        readFd_ = fds[0];
    }
    ~StandinProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (readFd_ >= 0) {
            close(readFd_);
        }
    }
    // A copy would kill the same process and close the same descriptor a second time.
    StandinProcess(const StandinProcess&) = delete;
    StandinProcess& operator=(const StandinProcess&) = delete;

    pid_t pid() const { return pid_; }

    // The address the stand-in printed, within 10 seconds; 0 when none came.
    uint64_t entry() {
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{readFd_, POLLIN, 0};
            // Waits at most 100 ms at a time, so that the deadline is looked at even if the child
            // prints nothing.
            if (poll(&p, 1, 100) <= 0) {
                continue;
            }
            char buffer[128];
            ssize_t n = read(readFd_, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            line.append(buffer, static_cast<size_t>(n));
        }
        // Searching from position 0 only makes rfind a test for the prefix, whose six characters
        // are skipped before the hexadecimal number is read.
        if (line.rfind("entry ", 0) != 0) {
            return 0;
        }
        return std::strtoull(line.c_str() + 6, nullptr, 16);
    }

private:
    pid_t pid_ = -1;
    int readFd_ = -1;
};

class StandinSearchTest : public ::testing::TestWithParam<const char*> {};

TEST_P(StandinSearchTest, TheSearchFindsTheMachineInARealProcess) {
    if (!std::filesystem::exists(kStandin)) {
        WISP_SKIP_UNLESS_CI("the stand-in emulator is not built");
    }
    StandinProcess standin(GetParam());
    ASSERT_GT(standin.pid(), 0);
    uint64_t expected = standin.entry();
    ASSERT_NE(expected, 0u);

    LinuxProcessMemory process(standin.pid());
    EXPECT_EQ(findEmulatedMemory(process), expected);

    // The memory found is the machine's: what is written there reads back at the mark.
    EmulatorMemory memory;
    memory.attach(process, expected);
    // In a PC's BIOS data this word holds the base memory in kilobytes.
    EXPECT_EQ(memory.readMemoryShort(0x413), 640);
    memory.writeMemoryInt(0x2460F0, 0x82838283);
    EXPECT_EQ(memory.readMemoryInt(0x2460F0), 0x82838283u);
}

INSTANTIATE_TEST_SUITE_P(Layouts, StandinSearchTest, ::testing::Values("dosbox", "windows"));

TEST(LinuxProcessMemoryTest, ReadsAndWritesFailWithTheSystemsCodeForUnmappedAddresses) {
    if (!std::filesystem::exists(kStandin)) {
        WISP_SKIP_UNLESS_CI("the stand-in emulator is not built");
    }
    StandinProcess standin("dosbox");
    // Waiting for the address also makes sure that the child is up before its memory is tried.
    ASSERT_NE(standin.entry(), 0u);
    LinuxProcessMemory process(standin.pid());
    std::array<uint8_t, 4> bytes{};
    // Address 0x10 lies in the lowest page, which Linux normally leaves unmapped. The region list
    // below shows that the process itself can be examined.
    EXPECT_NE(process.read(0x10, bytes), 0);
    EXPECT_NE(process.write(0x10, bytes), 0);
    EXPECT_FALSE(process.regions().empty());
}

} // namespace
} // namespace wisp
