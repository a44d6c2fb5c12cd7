#include "gamedata/OMFConf.h"
#include "gamedata/OmfFont.h"
#include "gamedata/PCXImage.h"
#include "gamedata/Replay.h"
#include "gamedata/SoundCard.h"

#include "fakes/TestSupport.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>

namespace wisp {
namespace {

namespace fs = std::filesystem;
using test::PopupRecorder;
using test::TempDir;

// Every reader of the game's and the program's files, given a FIFO or a link to an endless
// device in place of its file (on Windows, which has neither in a folder: a folder of that
// name), returns at once with its usual failure.
TEST(HostileFilesTest, ReadersNeverWaitOnAFifoOrReadADeviceForever) {
    TempDir dir;
    PopupRecorder recorder;
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> read;
    } cases[] = {
        {"SETUP.CFG", [](const fs::path& file) { EXPECT_FALSE(OMFConf::loadFile(file).loadSuccess()); }},
        {"SOUNDCRD.INF",
         [](const fs::path& file) { EXPECT_TRUE(SoundCard::isGravisEnabled(file.parent_path())); }},
        {"NETARENA.PCX", [](const fs::path& file) { EXPECT_EQ(loadPcx(file), blankImage()); }},
        {"NETFONT1.txt", [](const fs::path& file) { EXPECT_THROW(OmfFont{file}, std::runtime_error); }},
        {"A.REC", [](const fs::path& file) { EXPECT_THROW(Replay::loadSummary(file), std::runtime_error); }},
    };
#ifdef _WIN32
    const char* kinds[] = {"folder"};
#else
    const char* kinds[] = {"fifo", "/dev/zero"};
#endif
    for (const char* kind : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind) + " as " + c.name);
            fs::remove(dir / c.name);
#ifdef _WIN32
            ASSERT_TRUE(fs::create_directory(dir / c.name));
#else
            if (std::string_view(kind) == "fifo") {
                ASSERT_EQ(::mkfifo((dir / c.name).c_str(), 0600), 0);
            } else {
                fs::create_symlink(kind, dir / c.name);
            }
#endif
            fs::path file = dir / c.name;
            if (!test::returnsWithin5s(file, [&] { c.read(file); })) {
                ADD_FAILURE() << "reading blocked";
            }
            fs::remove(dir / c.name);
        }
    }
}

TEST(HostileFilesTest, AHugeSetupFileIsReadOnlyAsFarAsItsLayoutGoes) {
    TempDir dir;
    PopupRecorder recorder;
    const fs::path file = dir / "SETUP.CFG";
    OMFConf fast;
    fast.setSpeed(5);
    test::writeBytes(file, fast.buildFile(true));
    fs::resize_file(file, uint64_t{2} << 30); // 2 GiB, a hole after the real bytes

    OMFConf loaded = OMFConf::loadFile(file);

    EXPECT_TRUE(loaded.loadSuccess());
    EXPECT_EQ(loaded.speed(), 5);
    EXPECT_TRUE(recorder.popups.empty());
}

} // namespace
} // namespace wisp
