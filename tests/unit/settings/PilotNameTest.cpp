/*
 * Checks how a typed pilot name is folded to the plain ASCII bytes the game gets, and which names
 * are refused. The parameterised test runs each case through pilotNameForGame() and
 * pilotNameProblem(), so bytes and refusal are judged on the same input. The remaining tests cover
 * the wording of a refusal and plainForm() for single characters.
 */
#include "settings/PilotName.h"

#include "platform/PlainText.h"

#include <gtest/gtest.h>

#include <ostream>

namespace wisp {
namespace {

struct NameCase {
    const char* name;
    std::string typed;
    std::string inGame;   // the bytes the game's 18-byte field gets
    bool refused = false; // the dialog keeps the old name and says why
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name
// instead of the struct's raw bytes.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class PilotNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(PilotNameTest, ReachesTheGameAsPrintableAscii) {
    const NameCase& c = GetParam();
    EXPECT_EQ(pilotNameForGame(c.typed), c.inGame);
    // The limit counts bytes after folding: 17 letters and a sharp s fold to 19 bytes, so the last
    // s is cut. Being cut is not a refusal.
    EXPECT_LE(pilotNameForGame(c.typed).size(), maxPilotNameBytes);
    std::optional<std::string> problem = pilotNameProblem(c.typed);
    EXPECT_EQ(problem.has_value(), c.refused) << problem.value_or("");
}

// Some literals are split because a \x escape takes in every hex digit that follows, so an "e"
// after \x9F would become part of it. A letter without a plain form gives one question mark per
// character, not per byte: the Cyrillic name is eight bytes and gives four.
INSTANTIATE_TEST_SUITE_P(
    Names, PilotNameTest,
    ::testing::Values(
        NameCase{"Plain", "Player 1", "Player 1"}, NameCase{"Punctuation", "Dr. K-9 (#1)!", "Dr. K-9 (#1)!"},
        NameCase{"UmlautBecomesPlainLetter", "J\xC3\xBCrgen", "Jurgen"},
        NameCase{"SharpSBecomesTwoLetters",
                 "Stra\xC3\x9F"
                 "e",
                 "Strasse"},
        NameCase{"AcuteAndCedilla", "Ren\xC3\xA9 Fran\xC3\xA7ois", "Rene Francois"},
        NameCase{"CapitalsAndLigature", "\xC3\x86RO \xC3\x98STER\xC3\x85S", "AERO OSTERAS"},
        NameCase{"LatinExtendedLetters",
                 "\xC5\x81ukasz \xC4\x8C"
                 "ech",
                 "Lukasz Cech"},
        NameCase{"LetterWithoutPlainFormIsRefused", "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", "????", true},
        NameCase{"SymbolIsRefused", "\xE2\x98\x85Star", "?Star", true},
        NameCase{"ControlCharacterIsRefused", "Tab\there", "Tab?here", true},
        NameCase{"EighteenCharactersFit", "ABCDEFGHIJKLMNOPQR", "ABCDEFGHIJKLMNOPQR"},
        NameCase{"NineteenCharactersAreCut", "ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOPQR"},
        NameCase{"MultiByteLetterAtTheEighteenthPlace", "ABCDEFGHIJKLMNOPQ\xC3\xBC", "ABCDEFGHIJKLMNOPQu"},
        NameCase{"SharpSAtTheEighteenthPlaceIsCutAfterFolding", "ABCDEFGHIJKLMNOPQ\xC3\x9F",
                 "ABCDEFGHIJKLMNOPQs"},
        NameCase{"InvalidUtf8ByteReadsAsLatin1", "J\xFCrgen", "Jurgen"}, NameCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST(PlainTextTest, RefusalNamesTheCharacter) {
    // The refusal has to quote the character as typed, in its three UTF-8 bytes, and not the
    // question mark that replaces it.
    std::optional<std::string> problem = pilotNameProblem("A\xE2\x98\x85");
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find("\"\xE2\x98\x85\""), std::string::npos) << *problem;
}

TEST(PlainTextTest, EveryLatin1LetterHasAPlainForm) {
    // Sharp s, 0xDF, is the first small letter in this range. Letters below it must fold to
    // something that starts with a capital, the others to something that does not.
    for (char32_t c = 0xC0; c <= 0xFF; ++c) {
        if (c == 0xD7 || c == 0xF7) { // multiplication and division signs
            EXPECT_TRUE(plainForm(c).empty());
            continue;
        }
        std::string_view plain = plainForm(c);
        // Fatal, because plain[0] is read further down.
        ASSERT_FALSE(plain.empty()) << static_cast<int>(c);
        for (char p : plain) {
            EXPECT_TRUE((p >= 'A' && p <= 'Z') || (p >= 'a' && p <= 'z')) << static_cast<int>(c);
        }
        // Upper case stays upper case: the plain form of a capital starts with a capital.
        EXPECT_EQ(c < 0xDF, plain[0] >= 'A' && plain[0] <= 'Z') << static_cast<int>(c);
    }
}

} // namespace
} // namespace wisp
