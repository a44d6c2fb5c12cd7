#include "platform/linux/OpenDeviceFiles.h"

#include "../../fakes/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace wisp {
namespace {

// Stand-ins for pad device files: files under two folders, one of them open twice, beside a
// file elsewhere, a closed one and a folder whose name only starts like the prefix.
TEST(OpenDeviceFilesTest, FindsTheDescriptorsOpenUnderThePrefixes) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "input");
    std::filesystem::create_directories(dir.path() / "inputs");
    std::filesystem::create_directories(dir.path() / "other");
    auto open = [&](const std::string& name) {
        std::string path = (dir.path() / name).string();
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0) << name;
        return fd;
    };
    int event0 = open("input/event0");
    int event0Again = open("input/event0");
    int hid = open("hidraw3");
    int elsewhere = open("other/file");
    int lookalike = open("inputs/event1");
    ::close(open("input/event2"));

    std::vector<std::string> prefixes = {(dir.path() / "input").string() + "/",
                                         (dir.path() / "hidraw").string()};
    std::vector<int> expected = {event0, event0Again, hid};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(openDeviceFiles(prefixes), expected);
    EXPECT_TRUE(openDeviceFiles({}).empty());
    for (int fd : {event0, event0Again, hid, elsewhere, lookalike}) {
        ::close(fd);
    }
    EXPECT_TRUE(openDeviceFiles(prefixes).empty());
}

} // namespace
} // namespace wisp
