#include "MenuTestSupport.h"

#include "fakes/PilotFiles.h"

namespace wisp::menutest {
namespace {

class PilotsMenuTest : public MenuTest {
protected:
    // The keeper's passes run on a thread of their own: wait for them, then draw.
    void keepNow() {
        project->games().keepPilots();
        project->games().pilots().waitIdle();
    }
    std::vector<uint8_t> pilot(uint16_t wins) {
        test::PilotSpec spec = test::midTournament();
        spec.wins = wins;
        return test::makePilotFile(spec);
    }
    std::vector<uint8_t> gameFile() { return readFile(game / "PILOT.CHR", PilotFile::maxFileSize); }
    PilotsMenu& pilots() { return menu().pilotsMenu(); }
    // Opens the Pilots tab.
    void openTab() { press(kRight, 3); }
};

TEST_F(PilotsMenuTest, ListsEachPilotWithItsStandingAndThoseOnlyKeptAsDeleted) {
    writeFileAtomic(game / "PILOT.CHR", pilot(12));
    test::PilotSpec fresh;
    fs::create_directories(dir / "pilots" / "OLD.CHR");
    writeFileAtomic(dir / "pilots" / "OLD.CHR" / "2020-01-02_03-04-05.006.CHR", test::makePilotFile(fresh));
    fs::create_directories(game / "BROKEN.CHR");
    start();
    project->games().pilots().waitIdle();
    openTab();
    const auto& drawn = frame(0);
    expectLine(drawn, "BROKEN.CHR", 36, 40, fonts().bigFontRed);
    expectLine(drawn, "Crystal (deleted)", 36, 66, fonts().bigFontRed);
    expectLine(drawn, "Crystal Devroe", 36, 92, fonts().bigFontNormal);
    const int yellow = fonts().smallFontYellow;
    EXPECT_TRUE(has(drawn, text(reversedText("BROKEN.CHR  A folder, not a file"), yellow, 612, 44,
                                TextAlignment::RIGHT)));
    EXPECT_TRUE(
        has(drawn, text(reversedText("OLD.CHR  Jaguar  -  0-0  $0"), yellow, 612, 70, TextAlignment::RIGHT)));
    EXPECT_TRUE(has(drawn, text(reversedText("PILOT.CHR  Electra  2/4  12-3  $45000"), yellow, 612, 96,
                                TextAlignment::RIGHT)));

    press(kDown, 2);
    const auto& details = frame(0);
    EXPECT_TRUE(has(details, text("PILOT.CHR: Crystal Devroe, Electra, Rank 2 of 4, 12 won, 3 lost, $45000",
                                  fonts().smallFontSand, 28, 302)));
    EXPECT_TRUE(has(
        details, text("Tournament: North American Open. 1 copy kept: Select lists them.", yellow, 28, 318)));
}

TEST_F(PilotsMenuTest, RestoreAsksFirstIsRefusedWhileDosBoxRunsAndKeepsTheFileItReplaces) {
    writeFileAtomic(game / "PILOT.CHR", pilot(12));
    start();
    project->games().pilots().waitIdle();
    writeFileAtomic(game / "PILOT.CHR", pilot(13));
    keepNow();
    writeFileAtomic(game / "PILOT.CHR", pilot(14)); // written after the last pass
    openTab();
    frame(0);

    // Select lists the copies, newest first; Down, Select asks about the older one.
    press(kEnter);
    EXPECT_EQ(menu().currentState(), MainMenu::State::PILOTS);
    ASSERT_EQ(pilots().view(), PilotsMenu::View::COPIES);
    ASSERT_EQ(pilots().copies().size(), 2u);
    const auto& copies = frame(0);
    EXPECT_TRUE(hasText(copies, "Copies of PILOT.CHR, newest first"));
    EXPECT_TRUE(hasText(copies, reversedText("Electra  2/4  13-3  $45000")));
    EXPECT_TRUE(hasText(copies, reversedText("Electra  2/4  12-3  $45000")));
    press(kDown);
    press(kEnter);
    ASSERT_EQ(pilots().view(), PilotsMenu::View::CONFIRM);
    const std::string when = pilots().copies()[1].copy.when;
    EXPECT_TRUE(hasText(frame(0), "Restore PILOT.CHR as kept at " + when +
                                      "?\nThe file in the game folder now is kept as a copy first.\n"
                                      "Select (Enter, or the pad's first button) restores; any other input "
                                      "cancels."));
    // Any other input asks no more and changes nothing.
    press(kLetterA);
    EXPECT_EQ(pilots().view(), PilotsMenu::View::COPIES);
    EXPECT_EQ(gameFile(), pilot(14));

    // While DOSBox runs the restore is refused, with the reason. (The loop gives the menus no
    // input then; the menu is asked directly.)
    press(kEnter);
    project->games().setRunningForTest(true);
    menu().handleInput(kEnter);
    project->games().setRunningForTest(false);
    EXPECT_EQ(gameFile(), pilot(14));
    EXPECT_EQ(pilots().message(), std::string("Not restored. ") + PilotKeeper::runningRefusal);
    EXPECT_TRUE(has(frame(0), text(pilots().message(), fonts().smallFontRed, 28, 334)));

    // The pad's first button asks and restores; the file it replaced is kept first.
    press(hat(4)); // down from the last copy: round to the newest
    press(hat(1)); // up: round to the last again
    press(hat(4));
    press(hat(4));
    press(padButton(0));
    ASSERT_EQ(pilots().view(), PilotsMenu::View::CONFIRM);
    press(padButton(0));
    EXPECT_EQ(gameFile(), pilot(12));
    EXPECT_EQ(menu().currentState(), MainMenu::State::MENU);
    EXPECT_EQ(pilots().message(), "PILOT.CHR is restored as kept at " + when);
    const auto kept = project->games().pilots().keeper().copiesOf("PILOT.CHR");
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(readFile(kept.front().path, PilotFile::maxFileSize), pilot(14));
}

TEST_F(PilotsMenuTest, ThePointerChoosesAPilotAndBackLeavesItsCopies) {
    writeFileAtomic(game / "A.CHR", pilot(1));
    writeFileAtomic(game / "B.CHR", pilot(2));
    start();
    project->games().pilots().waitIdle();
    openTab();
    frame(0);
    // A click on the second line, where it was drawn.
    project->pointerMoved(40, 70);
    EXPECT_EQ(pilots().selected(), 1);
    project->pointerPressed(1, std::pair{40, 70});
    ASSERT_EQ(pilots().view(), PilotsMenu::View::COPIES);
    EXPECT_TRUE(hasText(frame(0), "Copies of B.CHR, newest first"));
    // A right click goes back.
    project->pointerPressed(3, std::nullopt);
    EXPECT_EQ(pilots().view(), PilotsMenu::View::PILOTS);
    EXPECT_EQ(menu().currentState(), MainMenu::State::MENU);
    EXPECT_EQ(pilots().selected(), 1);
}

TEST_F(PilotsMenuTest, CopiesThatCannotBeKeptAreSaid) {
    writeFileAtomic(game / "PILOT.CHR", pilot(1));
    // Where the copies' folder should be stands a file: no copy can be written.
    writeFileAtomic(dir / "pilots", std::string_view("in the way"));
    start();
    project->games().pilots().waitIdle();
    const std::string problem = project->games().pilots().problem();
    EXPECT_EQ(
        problem.rfind(std::string(PilotSafe::copyFailedLine) + ": No copy of PILOT.CHR could be kept: ", 0),
        0u)
        << problem;
    openTab();
    EXPECT_TRUE(has(frame(0), text(problem, fonts().smallFontRed, 28, 334)));
    // The file in the way is left as it was.
    EXPECT_EQ(readFile(dir / "pilots", 100),
              std::vector<uint8_t>({'i', 'n', ' ', 't', 'h', 'e', ' ', 'w', 'a', 'y'}));
}

} // namespace
} // namespace wisp::menutest
