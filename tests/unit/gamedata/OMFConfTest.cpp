/*
 * Pins down the setup file as bytes at fixed offsets: numbers, packed flag bits, a control block
 * set anew on output, and bytes that must survive untouched. Tests build a configuration from
 * bytes in memory or through loadFile, change it with setters and compare what buildFile returns
 * byte by byte. A failed load shows in two ways, through loadSuccess and through a single popup,
 * which the fixture's recorder collects. A configuration that failed to load must not replace the
 * file on disk.
 */
#include "gamedata/OMFConf.h"

#include "fakes/TestSupport.h"
#include "platform/Bytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace wisp {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

class OMFConfTest : public ::testing::Test {
protected:
    // Tests that loop over failing loads clear this before each case, so that the count of one
    // popup belongs to that case alone.
    test::PopupRecorder recorder;
};

// A whole file with no two neighbouring bytes alike, so a shifted field shows.
std::vector<uint8_t> patternFile(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        // Neighbours differ by 7 modulo 256, and because 7 is odd the values repeat only after 256
        // bytes: 3, 10, 17 and so on, with index 37 wrapping from 262 to 6.
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    return bytes;
}

TEST_F(OMFConfTest, WritesBackEveryByteItDoesNotOwn) {
    const auto original = patternFile(OMFConf::fileSize);
    OMFConf conf(original);
    ASSERT_TRUE(conf.loadSuccess());
    for (bool singlePlayer : {true, false}) {
        SCOPED_TRACE(singlePlayer);
        auto written = conf.buildFile(singlePlayer);
        ASSERT_EQ(written.size(), OMFConf::fileSize);
        for (size_t i = 0; i < written.size(); ++i) {
            // Offsets 212 to 217 hold three 16-bit values that buildFile sets itself, so they are
            // left out here and checked below. Low byte first they read 8, 7, and then 7 for
            // single player or 8 otherwise, whatever the loaded file had there.
            if (i < 212 || i > 217) {
                ASSERT_EQ(written[i], original[i]) << "offset " << i;
            }
        }
        const std::vector<uint8_t> control(written.begin() + 212, written.begin() + 218);
        const std::vector<uint8_t> expected{8, 0, 7, 0, static_cast<uint8_t>(singlePlayer ? 7 : 8), 0};
        EXPECT_EQ(control, expected);
    }
    EXPECT_TRUE(recorder.popups.empty());
}

TEST_F(OMFConfTest, ReadsTheNumberFields) {
    // Two-byte fields are signed with the low byte first: 0x18, 0xFC is 0xFC18, or 64536, and less
    // 65536 that gives -1000. Speed, sound and music are single unsigned bytes, so 200 and 250
    // must not come back negative.
    std::vector<uint8_t> file(OMFConf::fileSize, 0);
    file[0] = 200;                      // speed: unsigned
    file[236] = 0xFF, file[237] = 0xFF; // difficulty -1: signed
    file[238] = 0x2C, file[239] = 0x01; // throwRange 300
    file[240] = 5;
    file[242] = 6;
    file[244] = 0x18, file[245] = 0xFC; // vitality -1000
    file[246] = 120;
    file[256] = 250; // sound
    file[257] = 3;   // music
    OMFConf conf(file);
    ASSERT_TRUE(conf.loadSuccess());
    EXPECT_EQ(conf.speed(), 200);
    EXPECT_EQ(conf.difficulty(), -1);
    EXPECT_EQ(conf.throwRange(), 300);
    EXPECT_EQ(conf.hitPause(), 5);
    EXPECT_EQ(conf.blockDamage(), 6);
    EXPECT_EQ(conf.vitality(), -1000);
    EXPECT_EQ(conf.jumpHeight(), 120);
    EXPECT_EQ(conf.sound(), 250);
    EXPECT_EQ(conf.music(), 3);

    conf.setSpeed(0x1FF); // only the low byte fits
    EXPECT_EQ(conf.buildFile(true)[0], 0xFF);
}

struct BitCase {
    const char* name;
    // Index within the eight flag bytes, which start at file offset 248.
    size_t byte;
    uint8_t before;
    std::function<void(OMFConf&)> change;
    uint8_t after;
};

TEST_F(OMFConfTest, BitFieldPropertiesChangeOnlyTheirBits) {
    // p1power fills the top three bits of byte 0: 5 shifted left by 5 is 0xA0, and with the
    // untouched 0x1F gives 0xBF. A value of 9 keeps only its low three bits, 1, hence 0x20.
    // p2power sits in bits 2 to 4 of byte 1, so 3 becomes 0x0C and 0 clears 0x1C. Rehit is 0x04 in
    // byte 0; hyper is 0x20 and hazards 0x10 in byte 2.
    const std::vector<BitCase> cases{
        {"p1power 5", 0, 0x1F, [](OMFConf& c) { c.setP1power(5); }, 0xBF},
        {"p1power 0", 0, 0xFF, [](OMFConf& c) { c.setP1power(0); }, 0x1F},
        {"p1power keeps 3 bits", 0, 0x00, [](OMFConf& c) { c.setP1power(9); }, 0x20},
        {"p2power 7", 1, 0xFF, [](OMFConf& c) { c.setP2power(7); }, 0xFF},
        {"p2power 0", 1, 0xFF, [](OMFConf& c) { c.setP2power(0); }, 0xE3},
        {"p2power 3", 1, 0x00, [](OMFConf& c) { c.setP2power(3); }, 0x0C},
        {"rehit off", 0, 0xFF, [](OMFConf& c) { c.setRehitMode(false); }, 0xFB},
        {"rehit on", 0, 0x00, [](OMFConf& c) { c.setRehitMode(true); }, 0x04},
        {"hyper off", 2, 0xFF, [](OMFConf& c) { c.setHyperMode(false); }, 0xDF},
        {"hyper then hazards off", 2, 0xFF,
         [](OMFConf& c) {
             // Both flags share a byte, so the second setter has to keep what the first one did:
             // 0xFF, then 0xDF, then 0xCF.
             c.setHyperMode(false);
             c.setHazards(false);
         },
         0xCF},
        {"hazards on", 2, 0x00, [](OMFConf& c) { c.setHazards(true); }, 0x10},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        auto file = patternFile(OMFConf::fileSize);
        file[248 + tc.byte] = tc.before;
        OMFConf conf(file);
        tc.change(conf);
        auto written = conf.buildFile(true);
        for (size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(written[248 + i], i == tc.byte ? tc.after : file[248 + i]) << "flags byte " << i;
        }
    }
}

TEST_F(OMFConfTest, BitFieldPropertiesReadTheFlags) {
    struct Case {
        uint8_t b0, b1, b2;
        int p1power, p2power;
        bool rehit, hyper, hazards;
    };
    // The second row sets the bits around the cleared fields, so a mask that is too wide shows. In
    // the last row 0x44 is 010 in the top three bits plus 0x04, giving power 2 with rehit on, and
    // 0x20 turns on hyper without hazards.
    const Case cases[]{
        {0x00, 0x00, 0x00, 0, 0, false, false, false},
        {0xBF, 0xE3, 0xCF, 5, 0, true, false, false},
        {0xE0, 0x1C, 0x30, 7, 7, false, true, true},
        {0x44, 0x08, 0x20, 2, 2, true, true, false},
    };
    for (const auto& c : cases) {
        // Without the int casts the bytes would be streamed as characters instead of hex numbers.
        SCOPED_TRACE(testing::Message() << std::hex << int(c.b0) << " " << int(c.b1) << " " << int(c.b2));
        std::vector<uint8_t> file(OMFConf::fileSize, 0);
        file[248] = c.b0, file[249] = c.b1, file[250] = c.b2;
        OMFConf conf(file);
        EXPECT_EQ(conf.p1power(), c.p1power);
        EXPECT_EQ(conf.p2power(), c.p2power);
        EXPECT_EQ(conf.rehitMode(), c.rehit);
        EXPECT_EQ(conf.hyperMode(), c.hyper);
        EXPECT_EQ(conf.hazards(), c.hazards);
    }
}

TEST_F(OMFConfTest, ShortFilesLoadWhenOnlyTheOpenBlocksAreCut) {
    struct Case {
        size_t size;
        bool loads;
    };
    // 258 ends right after `music`; the footer block takes what is there.
    const Case cases[]{{0, false},   {1, false},   {100, false}, {212, false}, {235, false},
                       {236, false}, {255, false}, {257, false}, {258, true},  {260, true},
                       {295, true},  {296, true},  {400, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        recorder.popups.clear();
        const auto file = patternFile(c.size);
        OMFConf conf(file);
        EXPECT_EQ(conf.loadSuccess(), c.loads);
        if (c.loads) {
            EXPECT_TRUE(recorder.popups.empty());
            auto written = conf.buildFile(true);
            ASSERT_EQ(written.size(), OMFConf::fileSize);
            // The output has its full length even for a shorter input: a file of 260 bytes
            // supplies offsets 258 and 259, and zeros fill the rest.
            for (size_t i = 258; i < OMFConf::fileSize; ++i) {
                EXPECT_EQ(written[i], i < c.size ? file[i] : 0) << "offset " << i;
            }
        } else {
            ASSERT_EQ(recorder.popups.size(), 1u);
            EXPECT_EQ(recorder.popups[0].title, "Error loading OMF configuration");
            EXPECT_FALSE(recorder.popups[0].message.empty());
        }
    }
}

TEST_F(OMFConfTest, AShortFileKeepsWhatWasReadAndTheInitialValuesOfTheRest) {
    auto file = patternFile(240); // ends after throwRange
    OMFConf conf(file);
    EXPECT_FALSE(conf.loadSuccess());
    EXPECT_EQ(conf.speed(), file[0]);
    EXPECT_EQ(conf.difficulty(), static_cast<int16_t>(file[236] | file[237] << 8));
    // The cast matters here: the pattern gives 0x85 and 0x8C, so 0x8C85 is 35973 as an int but
    // -29563 as the signed field.
    EXPECT_EQ(conf.throwRange(), static_cast<int16_t>(file[238] | file[239] << 8));
    // From offset 240 on nothing could be read, so these are the values a configuration starts
    // with.
    EXPECT_EQ(conf.hitPause(), 4);
    EXPECT_EQ(conf.blockDamage(), 0);
    EXPECT_EQ(conf.vitality(), 100);
    EXPECT_EQ(conf.jumpHeight(), 100);
    EXPECT_EQ(conf.sound(), 10);
    EXPECT_EQ(conf.music(), 10);
    EXPECT_EQ(conf.flags(), (std::array<uint8_t, 8>{}));

    OMFConf empty(std::span<const uint8_t>{});
    EXPECT_EQ(empty.speed(), 8);
}

TEST_F(OMFConfTest, LoadsAndReplacesTheFileOnDisk) {
    TempDir dir;
    const auto file = dir.path() / "SETUP.CFG";
    const auto original = patternFile(OMFConf::fileSize);
    writeFileAtomic(file, original);

    OMFConf conf = OMFConf::loadFile(file);
    ASSERT_TRUE(conf.loadSuccess());
    conf.setSpeed(3);
    // Inverting the loaded value makes the bit change whatever the pattern holds. Byte 250 starts
    // as 0xD9, so hazards is on and the written byte becomes 0xC9.
    conf.setHazards(!conf.hazards());
    conf.writeFile(file, false);

    auto written = readFile(file, 1 << 20);
    EXPECT_EQ(written, conf.buildFile(false));
    EXPECT_EQ(written[0], 3);
    EXPECT_EQ(written[250], original[250] ^ 0x10);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    EXPECT_TRUE(recorder.popups.empty());
}

TEST_F(OMFConfTest, UnreadableFilesShowThePopup) {
    TempDir dir;
    fs::create_directory(dir.path() / "folder");
    // SETUP.CFG was not created, so the first path is missing; the second exists but is a folder.
    for (const auto& path : {dir.path() / "SETUP.CFG", dir.path() / "folder"}) {
        SCOPED_TRACE(path);
        recorder.popups.clear();
        OMFConf conf = OMFConf::loadFile(path);
        EXPECT_FALSE(conf.loadSuccess());
        ASSERT_EQ(recorder.popups.size(), 1u);
        EXPECT_EQ(recorder.popups[0].title, "Error loading OMF configuration");
    }
}

TEST_F(OMFConfTest, NeverWritesAnIncompleteConfigurationOrHalfAFile) {
    TempDir dir;
    const auto file = dir.path() / "SETUP.CFG";
    const auto original = patternFile(100);
    writeFileAtomic(file, original);
    OMFConf partial = OMFConf::loadFile(file);
    ASSERT_FALSE(partial.loadSuccess());
    EXPECT_THROW(partial.writeFile(file, true), std::runtime_error);
    // The refused write must leave the old 100 bytes as they were, neither emptied nor padded to
    // full length.
    EXPECT_EQ(readFile(file, 1 << 20), original);

    // This configuration is complete, so the only reason to throw is the folder that does not
    // exist.
    OMFConf loaded(patternFile(OMFConf::fileSize));
    EXPECT_THROW(loaded.writeFile(dir.path() / "missing" / "SETUP.CFG", true), std::runtime_error);
}

} // namespace
} // namespace wisp
