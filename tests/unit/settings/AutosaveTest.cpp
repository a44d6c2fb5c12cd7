#include "settings/Autosave.h"
#include "settings/WispConf.h"

#include "fakes/TestSupport.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>

namespace wisp {
namespace {

using test::readText;
using test::TempDir;

InputBinding key(int32_t sdlKey, std::string name) {
    InputBinding map;
    map.sdlKey = sdlKey;
    map.name = std::move(name);
    return map;
}

// Each way the settings change: a setter, a binding changed through its view, a colour
// changed in the list the settings hand out.
struct ChangeCase {
    const char* name;
    void (*change)(WispConf&);
    const char* inFile;
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveIfChangedTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(SaveIfChangedTest, WritesWhatChangedAndNothingElse) {
    TempDir dir;
    const std::filesystem::path file = dir.path() / "wispcfg.json";
    WispConf conf(file);
    ASSERT_EQ(readText(file), "{}\n");
    EXPECT_FALSE(conf.saveIfChanged()) << "nothing changed since the start";

    GetParam().change(conf);
    EXPECT_TRUE(conf.saveIfChanged());
    EXPECT_NE(readText(file).find(GetParam().inFile), std::string::npos) << readText(file);
    EXPECT_FALSE(conf.saveIfChanged()) << "written once";

    // Written by hand meanwhile: an unchanged setting does not write over it.
    test::writeText(file, "{ }");
    EXPECT_FALSE(conf.saveIfChanged());
    EXPECT_EQ(readText(file), "{ }");
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SaveIfChangedTest,
    ::testing::Values(
        ChangeCase{"Setter", [](WispConf& c) { c.setJoyEnabled(false); }, "\"joyEnabled\": false"},
        ChangeCase{"BindingView", [](WispConf& c) { c.p1Config().setUp(key(119, "W")); }, "\"W\""},
        ChangeCase{"TrainingBindingView",
                   [](WispConf& c) { c.trainingConfig().set("resetLeft", key(282, "F9")); }, "\"F9\""},
        ChangeCase{"ColourList", [](WispConf& c) { c.p2Colors()[1] = "FF8000"; }, "FF8000"},
        ChangeCase{"PilotName", [](WispConf& c) { c.setP1Name("Jurgen"); }, "\"Jurgen\""}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST(AutosaveTest, ChecksEachIntervalAndReportsAFailureOnce) {
    int checks = 0;
    bool fail = false;
    Autosave autosave(500);
    autosave.add("Test settings", [&] {
        ++checks;
        if (fail) {
            throw std::runtime_error("disk full");
        }
        return false;
    });
    // A fresh run of the log: a line equal to one an earlier test wrote is not folded away.
    flushRepeatedLine();
    testing::internal::CaptureStdout();
    for (int64_t t : {1000, 1200, 1499, 1500, 1900, 2000}) {
        autosave.tick(t);
    }
    EXPECT_EQ(checks, 3); // at 1000, 1500 and 2000
    fail = true;
    for (int64_t t : {2500, 3000, 3500}) {
        autosave.tick(t);
    }
    fail = false;
    autosave.tick(4000);
    fail = true;
    autosave.tick(4500);
    flushRepeatedLine();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(checks, 8);
    // One line for each run of failures, not one per check.
    size_t lines = 0;
    for (size_t at = out.find("Test settings not saved: disk full"); at != std::string::npos;
         at = out.find("Test settings not saved: disk full", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 2u) << out;
}

} // namespace
} // namespace wisp
