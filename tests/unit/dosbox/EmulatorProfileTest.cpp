#include "dosbox/EmulatorProfile.h"

#include "dosbox/KeyTables.h"
#include "fakes/TestSupport.h"
#include "settings/WispConf.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace wisp {
namespace {

// Every family is described on every system, once, and the settings' switch names the family.
TEST(EmulatorProfileTest, EachFamilyIsDescribedOnceOnEachSystem) {
    std::set<std::pair<EmulatorFamily, HostSystem>> seen;
    for (const EmulatorProfile& profile : allEmulatorProfiles()) {
        EXPECT_TRUE(seen.insert({profile.family, profile.system}).second) << profile.name;
        EXPECT_FALSE(profile.versionPrefix.empty());
        EXPECT_FALSE(profile.windowClass.empty());
        EXPECT_FALSE(profile.memory.empty());
        EXPECT_EQ(profile.windowPositionBy == WindowPositionBy::CONFIGURATION,
                  !profile.config.windowPosition.empty())
            << profile.name;
        EXPECT_EQ(&emulatorProfile(profile.family, profile.system), &profile);
    }
    for (EmulatorFamily family : {EmulatorFamily::CLASSIC, EmulatorFamily::STAGING}) {
        for (HostSystem system : {HostSystem::LINUX, HostSystem::WINDOWS}) {
            EXPECT_TRUE(seen.contains({family, system}));
        }
    }
    test::TempDir dir;
    WispConf conf(dir.path() / "wispcfg.json");
    EXPECT_EQ(emulatorProfile(conf).family, EmulatorFamily::CLASSIC);
    setEmulatorFamily(conf, EmulatorFamily::STAGING);
    EXPECT_TRUE(conf.stagingCompat());
    EXPECT_EQ(emulatorProfile(conf).family, EmulatorFamily::STAGING);
    EXPECT_EQ(emulatorProfile(conf).system, thisSystem());
}

// What was measured on the real emulators, where it differs between them.
TEST(EmulatorProfileTest, TheFamiliesDifferAsMeasured) {
    const EmulatorProfile& classic = emulatorProfile(EmulatorFamily::CLASSIC, HostSystem::LINUX);
    const EmulatorProfile& staging = emulatorProfile(EmulatorFamily::STAGING, HostSystem::LINUX);
    const EmulatorProfile& stagingWindows = emulatorProfile(EmulatorFamily::STAGING, HostSystem::WINDOWS);
    // Key numbering: F1 is SDL 1.2's 282 to classic DOSBox, scan code 58 to Staging.
    EXPECT_EQ(classic.mapperKeys().at(282), 282);
    EXPECT_EQ(staging.mapperKeys().at(282), 58);
    EXPECT_EQ(classic.mapperKeys(), classicMapperKeyNumbers());
    EXPECT_EQ(staging.mapperKeys(), stagingMapperKeyNumbers());
    // Window: Staging's takes its place from the configuration, classic's from SDL 1.2's
    // environment; Staging for Windows is an SDL_app window and slow to answer under Wine.
    EXPECT_EQ(staging.config.windowPosition, "window_position");
    EXPECT_EQ(classic.windowPositionBy, WindowPositionBy::ENVIRONMENT);
    EXPECT_EQ(staging.windowClass, "org.dosbox-staging.dosbox-staging");
    EXPECT_EQ(stagingWindows.windowClass, "SDL_app");
    EXPECT_GT(stagingWindows.versionTimeLimit, std::chrono::milliseconds(3500));
    // Memory: a glibc chunk 16 bytes in on Linux; under Wine 0x40 into a region of 0x1010000.
    ASSERT_EQ(staging.memory.size(), 1u);
    EXPECT_EQ(staging.memory[0].entryOffset, 16u);
    ASSERT_EQ(stagingWindows.memory.size(), 1u);
    EXPECT_EQ(stagingWindows.memory[0].entryOffset, 0x40u);
    EXPECT_EQ(stagingWindows.memory[0].regionSize, 0x1010000u);
}

} // namespace
} // namespace wisp
