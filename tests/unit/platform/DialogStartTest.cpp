/*
 * Checks which folder dialogStartFolder picks from the text of an earlier choice and a fallback
 * folder, using a small temporary tree.
 */
#include "platform/DialogStart.h"

#include "fakes/TestSupport.h"
#include "platform/PathText.h"

#include <gtest/gtest.h>

namespace wisp {
namespace {

namespace fs = std::filesystem;

TEST(DialogStartTest, OpensAtTheChosenFolderOrTheNearestThatExists) {
    test::TempDir temp;
    const fs::path root = temp.path();
    // Through UTF-8 explicitly: a narrow string is the system's code page on Windows.
    const std::string grosse = "OMF2097 Gr\xC3\xB6\xC3\x9F"
                               "e";
    // The literal above is split before its last "e", which would otherwise be read as a further
    // digit of the \x9F escape.
    fs::create_directories(root / pathFromUtf8(grosse));
    fs::create_directories(root / "program");
    // The relative rows are resolved against the working folder, so it must be set before the
    // calls.
    test::ScopedWorkingDirectory inRoot(root);
    const fs::path fallback = root / "program";
    struct Case {
        const char* name;
        std::string start;
        fs::path expected;
    } cases[] = {
        {"absolute folder", utf8FromPath(root / pathFromUtf8(grosse)), root / pathFromUtf8(grosse)},
        {"relative folder made absolute", grosse, root / pathFromUtf8(grosse)},
        {"the working folder", ".", root},
        {"a folder that is gone: its parent", utf8FromPath(root / "gone" / "deeper"), root},
        {"a file: its folder", utf8FromPath(root / "program" / "DOSBox.exe"), root / "program"},
        {"nothing chosen: the program's folder", "", fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Paths compare by their text, so "." has to come back as root itself, without a trailing
        // dot.
        EXPECT_EQ(dialogStartFolder(c.start, fallback), c.expected.lexically_normal());
    }
}

} // namespace
} // namespace wisp
