/*
 * Exercises the native Windows dialogs behind Win32Dialogs by answering them with simulated keys.
 * A modal dialog call does not return until something closes it, so each test creates its
 * DialogDriver first, with a callback that presses or types the answer, and only then opens the
 * dialog. The test calls finish() before it reads what the driver or its callback recorded. Texts
 * go in and come back as UTF-8, which the non-ASCII samples check.
 */
#include "platform/win32/Win32Dialogs.h"

#include "DialogDriver.h"
#include "fakes/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace wisp {
namespace {

using test::DialogDriver;

class Win32DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            WISP_SKIP_UNLESS_CI("no X display for Wine's windows");
        }
    }
    Win32Dialogs dialogs;
};

// Each dialog opens with the given title (UTF-8 in) and Escape cancels it.
TEST_F(Win32DialogsTest, EscapeCancelsEveryDialog) {
    // The last two characters do not exist in the Western code page, so a title converted through
    // it would fail the comparison below.
    const std::string title = "Wählen Sie – 選択";
    struct Case {
        const char* name;
        // Folds the two ways of reporting a cancel into one bool: an empty optional from the text
        // and colour dialogs, an empty string from the choosers.
        std::function<bool(Win32Dialogs&)> cancelled;
    } cases[] = {
        {"text input",
         [&](Win32Dialogs& d) { return !d.showTextInput(title, "Name?", "Crystal").has_value(); }},
        {"file chooser",
         [&](Win32Dialogs& d) { return d.showFileChooser("", title, "*.exe", "Programs").empty(); }},
        {"folder chooser", [&](Win32Dialogs& d) { return d.showFolderChooser("", title).empty(); }},
        {"colour chooser", [&](Win32Dialogs& d) { return !d.showColorChooser(title).has_value(); }},
    };
    for (const Case& c : cases) {
        DialogDriver driver([](DialogDriver& d, HWND) { d.press(VK_ESCAPE); });
        EXPECT_TRUE(c.cancelled(dialogs)) << c.name;
        driver.finish();
        EXPECT_TRUE(driver.sawDialog()) << c.name;
        EXPECT_FALSE(driver.closedByForce()) << c.name;
        EXPECT_EQ(driver.title(), title) << c.name;
    }
}

TEST_F(Win32DialogsTest, TextInputReturnsTheTypedTextAsUtf8) {
    // The empty entry separates confirming from cancelling: Enter on an empty field must give an
    // optional holding "", and an empty optional would not compare equal to it.
    for (std::string typed : {"Crystal", "Zoë Жар-птица 日本", ""}) {
        DialogDriver driver([&](DialogDriver& d, HWND) {
            d.type(typed);
            d.press(VK_RETURN);
        });
        EXPECT_EQ(dialogs.showTextInput("Pilot", "Name of the pilot"), typed);
        driver.finish();
        EXPECT_FALSE(driver.closedByForce());
    }
}

TEST_F(Win32DialogsTest, ColourChooserConfirmedUntouchedGivesTheColourItStartedAt) {
    // The second colour has three different channels, so swapping red and blue would give 10, 128,
    // 255 and fail; black alone would hide that.
    for (std::array<uint8_t, 3> start :
         {std::array<uint8_t, 3>{0, 0, 0}, std::array<uint8_t, 3>{255, 128, 10}}) {
        DialogDriver driver([](DialogDriver& d, HWND) { d.press(VK_RETURN); });
        auto colour = dialogs.showColorChooser("Colour", start);
        driver.finish();
        ASSERT_TRUE(colour.has_value());
        EXPECT_EQ(*colour, start);
    }
}

TEST_F(Win32DialogsTest, TextInputStartsWithTheGivenText) {
    DialogDriver driver([](DialogDriver& d, HWND) { d.press(VK_RETURN); });
    EXPECT_EQ(dialogs.showTextInput("Pilot", "Name of the pilot", "J\xC3\xBCrgen"), "J\xC3\xBCrgen");
    driver.finish();
    EXPECT_FALSE(driver.closedByForce());
}

TEST_F(Win32DialogsTest, FileChooserReturnsAChosenNonAsciiPath) {
    test::TempDir temp;
    // Built from wide text, because a narrow string given to a path on Windows is read in the
    // system's code page.
    std::filesystem::path folder = temp.path() / std::filesystem::path(toWide("Spiele Ünï"));
    std::filesystem::create_directories(folder);
    std::filesystem::path file = folder / std::filesystem::path(toWide("dosbox-Жар.exe"));
    test::writeText(file, "MZ");
    std::string chosen = toUtf8(file.wstring());
    DialogDriver driver([&](DialogDriver& d, HWND) {
        d.type(chosen);
        d.press(VK_RETURN);
    });
    std::string answer = dialogs.showFileChooser(toUtf8(folder.wstring()), "DOSBox", "*.exe", "Programs");
    driver.finish();
    EXPECT_FALSE(driver.closedByForce());
    // Compared as paths rather than strings, so the kind of separator in the answer does not
    // matter.
    EXPECT_EQ(std::filesystem::path(toWide(answer)), file);
}

TEST_F(Win32DialogsTest, ErrorBoxIsShownAndClosedWithEnter) {
    DialogDriver driver([](DialogDriver& d, HWND) { d.press(VK_RETURN); });
    EXPECT_TRUE(dialogs.showErrorBox("Runtime Error", "C:\\GAMES\\100%\\ – ünïcødé"));
    driver.finish();
    EXPECT_TRUE(driver.sawDialog());
    EXPECT_EQ(driver.title(), "Runtime Error");
}

// An error box belongs to the program's window and comes up in front of everything, even
// when the window was minimised to the taskbar.
TEST_F(Win32DialogsTest, ErrorBoxBelongsToTheOwnerWindowAndComesToTheFront) {
    HWND owner = CreateWindowExW(0, L"STATIC", L"Wisp Project", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320,
                                 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    ShowWindow(owner, SW_MINIMIZE);
    dialogs.setOwner(owner);
    HWND boxOwner = nullptr;
    bool boxInFront = false;
    bool ownerRestored = false;
    DialogDriver driver([&](DialogDriver& d, HWND box) {
        boxOwner = GetWindow(box, GW_OWNER);
        // Waits at most 100 times 20 ms, about two seconds, for the box to reach the front.
        for (int i = 0; i < 100 && GetForegroundWindow() != box; ++i) {
            Sleep(20);
        }
        boxInFront = GetForegroundWindow() == box;
        ownerRestored = !IsIconic(owner);
        // Pressed last: Enter closes the box, and its owner and position can only be queried while
        // it exists.
        d.press(VK_RETURN);
    });
    EXPECT_TRUE(dialogs.showErrorBox("Runtime Error", "The game folder cannot be passed to DOSBox"));
    driver.finish();
    // Destroyed only after the box is gone, since Windows destroys owned windows along with their
    // owner; the check below compares just the handle's value.
    DestroyWindow(owner);
    EXPECT_TRUE(driver.sawDialog());
    EXPECT_EQ(boxOwner, owner);
    EXPECT_TRUE(boxInFront);
    EXPECT_TRUE(ownerRestored);
}

} // namespace
} // namespace wisp
