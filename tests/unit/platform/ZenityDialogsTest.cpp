/*
 * Runs the dialogs against shell scripts in place of the real program, so no window opens and both
 * directions can be checked: the arguments handed over, and how output, exit status and error text
 * become a result. Most tests set a canned answer, show a dialog, then read back the recorded
 * arguments; that order matters, because each run overwrites the record. Others write a script of
 * their own to check the box's lifetime and the character set, or call the colour parser directly.
 */
#include "platform/linux/ZenityDialogs.h"

#include "PlatformTestSupport.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace wisp {
namespace {

using testing::TempDir;
using Rgb = std::array<uint8_t, 3>;

// A program named zenity that records its arguments, one per line, prints the canned answer
// and error text, and ends with the canned status. It never opens a window.
class StandInZenity {
public:
    StandInZenity() {
        std::filesystem::create_directories(dir_.path() / "bin");
        program_ = (dir_.path() / "bin" / "zenity").string();
        // The script finds its folder through the path written into it, so it works from any
        // working directory. Before the first answer() the missing files mean no output and status
        // 0. "$@" keeps an argument with spaces whole, but one holding a line break would be read
        // back as two.
        testing::writeText(program_, "#!/bin/sh\n"
                                     "d='" +
                                         dir_.path().string() +
                                         "'\n"
                                         "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$d/args\"\n"
                                         "cat \"$d/answer\" 2>/dev/null\n"
                                         "cat \"$d/errors\" >&2 2>/dev/null\n"
                                         "exit \"$(cat \"$d/status\" 2>/dev/null || echo 0)\"\n");
        // A freshly written text file is not executable, and the dialogs have to be able to run
        // it.
        chmod(program_.c_str(), 0755);
    }
    // The script reads these files at each run, so a test can change the answer between dialogs
    // without building a new object.
    void answer(const std::string& stdoutText, int status, const std::string& stderrText = "") const {
        testing::writeText(dir_.file("answer"), stdoutText);
        testing::writeText(dir_.file("status"), std::to_string(status));
        testing::writeText(dir_.file("errors"), stderrText);
    }
    // Gives the arguments of the latest run, since the script truncates the file when it starts.
    std::vector<std::string> args() const {
        std::vector<std::string> out;
        std::istringstream in(testing::readText(dir_.file("args")));
        std::string line;
        while (std::getline(in, line)) {
            out.push_back(line);
        }
        return out;
    }
    const std::string& program() const { return program_; }
    std::string binDir() const { return (dir_.path() / "bin").string(); }

private:
    // Owns the folder with the script, so this object has to live as long as dialogs are shown
    // through it.
    TempDir dir_;
    std::string program_;
};

// OK gives the field's text, an emptied one too; Cancel, a closed window or a timeout give
// no answer at all.
TEST(ZenityDialogsTest, TextInputStartsWithTheGivenTextAndTellsACancelFromAnEmptyAnswer) {
    // The exit status decides before the text does: "Crystal" with status 1 or 5 is still no
    // answer, while a bare line end with status 0 is an empty one. The line end is stripped if
    // there is one, and quotes, dollar signs and UTF-8 bytes come back unchanged.
    struct Case {
        std::string output;
        int status;
        std::optional<std::string> expected;
    } cases[] = {
        {"Crystal\n", 0, "Crystal"},           {"two words; $HOME \"x\"\n", 0, "two words; $HOME \"x\""},
        {"\xC5\xA0irro\n", 0, "\xC5\xA0irro"}, {"\n", 0, ""},
        {"no line end", 0, "no line end"},     {"", 1, std::nullopt},
        {"Crystal\n", 1, std::nullopt},        {"Crystal\n", 5, std::nullopt},
    };
    StandInZenity zenity;
    ZenityDialogs dialogs(zenity.program());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output + " / " + std::to_string(c.status));
        zenity.answer(c.output, c.status);
        EXPECT_EQ(dialogs.showTextInput("Pilot Name", "Player 1 Name?", "J\xC3\xBCrgen"), c.expected);
        EXPECT_EQ(zenity.args(),
                  (std::vector<std::string>{"--entry", "--title=Pilot Name", "--text=Player 1 Name?",
                                            "--entry-text=J\xC3\xBCrgen"}));
    }
    // Without a start text the option is still passed, with an empty value.
    dialogs.showTextInput("Pilot Name", "Player 2 Name?");
    EXPECT_EQ(zenity.args().back(), "--entry-text=");
}

TEST(ZenityDialogsTest, ChoosersPassTitleStartAndPatternAndReturnThePath) {
    StandInZenity zenity;
    ZenityDialogs dialogs(zenity.program());
    const std::string chosen = "/home/pl\xC3\xA4yer/One Must Fall/OMF 2097";
    // Relative starts are expected as absolute paths below the working directory: "omf.conf"
    // becomes cwd + "/omf.conf".
    const std::string cwd = std::filesystem::current_path().string();

    // This answer stays in place for the calls that follow, until the cancel at the end replaces
    // it.
    zenity.answer(chosen + "\n", 0);
    EXPECT_EQ(dialogs.showFolderChooser("/games/omf", "Select OMF2097 Location"), chosen);
    EXPECT_EQ(zenity.args(),
              (std::vector<std::string>{"--file-selection", "--directory", "--title=Select OMF2097 Location",
                                        "--filename=/games/omf"}));

    // The folder "." becomes the working directory with a slash at its end, while "/games/omf"
    // above is passed as given.
    EXPECT_EQ(dialogs.showFolderChooser(".", "Select OMF2097 Location"), chosen);
    EXPECT_EQ(zenity.args().back(), "--filename=" + cwd + "/");

    EXPECT_EQ(dialogs.showFileChooser("/usr/bin/dosbox", "Select DOSBox.exe", "*.exe", "executable files"),
              chosen);
    EXPECT_EQ(zenity.args(), (std::vector<std::string>{"--file-selection", "--title=Select DOSBox.exe",
                                                       "--filename=/usr/bin/dosbox",
                                                       "--file-filter=executable files | *.exe",
                                                       "--file-filter=All files | *"}));

    // An empty start drops --filename altogether, and an empty description leaves the bare pattern
    // as the filter.
    EXPECT_EQ(dialogs.showFileChooser("", "Pick", "*.conf", ""), chosen);
    EXPECT_EQ(zenity.args(),
              (std::vector<std::string>{"--file-selection", "--title=Pick", "--file-filter=*.conf",
                                        "--file-filter=All files | *"}));

    // Without a pattern both filters go, the one for all files included.
    EXPECT_EQ(dialogs.showFileChooser("omf.conf", "Pick", "", ""), chosen);
    EXPECT_EQ(zenity.args(), (std::vector<std::string>{"--file-selection", "--title=Pick",
                                                       "--filename=" + cwd + "/omf.conf"}));

    // A cancelled chooser gives an empty path, unlike the text input, which has nullopt for that.
    zenity.answer("", 1);
    EXPECT_EQ(dialogs.showFolderChooser("/games/omf", "Select OMF2097 Location"), "");
    EXPECT_EQ(dialogs.showFileChooser("/usr/bin/dosbox", "Select DOSBox.exe", "*.exe", "executable files"),
              "");
}

// Hex digits are split evenly over three channels and brought to 8 bits. "#f80" doubles its
// digits: f is 0xFF = 255, 8 is 0x88 = 136. "#fff000800" has three per channel, and 0x800 of 0xFFF
// gives 128. Five digits cannot be split and are refused. Decimal values outside 0 to 255 are
// refused rather than clamped, rgba needs its fourth value, which is then dropped, and rgb may not
// have one.
TEST(ZenityDialogsTest, ColourTextsOfZenityAreRead) {
    struct Case {
        std::string text;
        std::optional<Rgb> expected;
    } cases[] = {
        {"rgb(255,128,0)", Rgb{255, 128, 0}},
        {"rgb(0,0,0)", Rgb{0, 0, 0}},
        {" rgb( 1 , 2 , 3 ) \n", Rgb{1, 2, 3}},
        {"rgba(10,20,30,0.5)", Rgb{10, 20, 30}},
        {"#ff8000", Rgb{255, 128, 0}},
        {"#FF8000", Rgb{255, 128, 0}},
        {"#f80", Rgb{255, 136, 0}},
        {"#fff000800", Rgb{255, 0, 128}},
        {"#ffff80800000", Rgb{255, 128, 0}},
        {"rgb(256,0,0)", std::nullopt},
        {"rgb(-1,0,0)", std::nullopt},
        {"rgb(1,2)", std::nullopt},
        {"rgb(1,2,3,4)", std::nullopt},
        {"rgba(1,2,3)", std::nullopt},
        {"rgba(1,2,3,)", std::nullopt},
        {"rgb(1,2,3", std::nullopt},
        {"rgb(1.5,2,3)", std::nullopt},
        {"hsl(1,2,3)", std::nullopt},
        {"#12345", std::nullopt},
        {"#gg0000", std::nullopt},
        {"#", std::nullopt},
        {"black", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseZenityColor(c.text), c.expected);
    }
}

// Two conditions have to hold for a colour to come back: status 0 and a text that parses. Black is
// a real answer, so it must stay distinct from nullopt.
TEST(ZenityDialogsTest, ColourChooserStartsAtTheGivenColourAndCancelsOnAnythingButAColour) {
    struct Case {
        std::string output;
        int status;
        std::optional<Rgb> expected;
    } cases[] = {
        {"rgb(255,128,0)\n", 0, Rgb{255, 128, 0}},
        {"#000000\n", 0, Rgb{0, 0, 0}},
        {"rgb(255,128,0)\n", 1, std::nullopt},
        {"not a colour\n", 0, std::nullopt},
        {"", 0, std::nullopt},
    };
    StandInZenity zenity;
    ZenityDialogs dialogs(zenity.program());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        zenity.answer(c.output, c.status);
        EXPECT_EQ(dialogs.showColorChooser("Primary Color"), c.expected);
        // No start colour was given, so black is passed.
        EXPECT_EQ(zenity.args(), (std::vector<std::string>{"--color-selection", "--title=Primary Color",
                                                           "--color=#000000"}));
    }
    zenity.answer("rgb(1,2,3)\n", 0);
    // Channels are written as two upper-case hex digits: 255 is FF, 128 is 80 and 10 is padded to
    // 0A.
    dialogs.showColorChooser("Secondary Color", Rgb{255, 128, 10});
    EXPECT_EQ(zenity.args().back(), "--color=#FF800A");
}

// Status 1 is ambiguous: with no error text the user closed the box, with a display error it never
// appeared. Error text alone does not decide either, as the Gtk message with status 0 still counts
// as shown. The message holds tags, an ampersand, a percent sign and a backslash followed by n,
// which have to reach the program unchanged; --no-markup keeps the tags from being interpreted.
TEST(ZenityDialogsTest, ErrorBoxShowsTheTextUninterpretedAndSaysWhetherItWasSeen) {
    const std::string message = "Could not start <b>C:\\Games\\100%\\DOSBox.exe</b> & more\\n";
    struct Case {
        int status;
        std::string errors;
        bool shown;
    } cases[] = {
        {0, "", true},
        {1, "", true},
        {0, "Gtk-Message: GtkDialog mapped without a transient parent. This is discouraged.\n", true},
        {1, "(zenity:1): Gtk-WARNING **: cannot open display: :99\n", false},
        {255, "", false},
        {5, "", false},
    };
    StandInZenity zenity;
    ZenityDialogs dialogs(zenity.program());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.errors);
        zenity.answer("", c.status, c.errors);
        EXPECT_EQ(dialogs.showErrorBox("Runtime Error", message), c.shown);
        EXPECT_EQ(zenity.args(), (std::vector<std::string>{"--error", "--title=Runtime Error",
                                                           "--text=" + message, "--no-markup"}));
    }
}

TEST(ZenityDialogsTest, ErrorBoxTextsAreCutToAReadableLength) {
    StandInZenity zenity;
    ZenityDialogs dialogs(zenity.program());
    zenity.answer("", 0);
    // A damaged settings file's whole line as the message: one byte for each of 10 MB.
    const std::string message(10 * 1024 * 1024, 'x');
    // Linux refuses a single program argument of this size, so without the cut the box could not
    // even be started.
    EXPECT_TRUE(dialogs.showErrorBox(std::string(1000, 'T'), message));
    auto args = zenity.args();
    // The indexes below need four entries, so a wrong count has to stop the test here.
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[1], "--title=" + cutForReading(std::string(1000, 'T'), maxPopupTitle, 1));
    // The note counts the bytes left out: 10485760 minus maxPopupMessage.
    EXPECT_EQ(args[2], "--text=" + std::string(maxPopupMessage, 'x') + " [... " +
                           std::to_string(message.size() - maxPopupMessage) + " more bytes]");
}

// Whether `pid` has ended (gone, or a zombie nobody has reaped yet).
bool ended(pid_t pid) {
    // Signal 0 delivers nothing and just tests whether the process exists. A zombie still exists,
    // hence the look at its state below.
    if (::kill(pid, 0) != 0) {
        return true;
    }
    std::string stat = testing::readText("/proc/" + std::to_string(pid) + "/stat");
    // The program name stands in parentheses and may itself hold spaces or a ')', so the search
    // runs from the end. In "123 (sleep) S" the last ')' is at 10 and the state letter at 12. If
    // there is no ')' the answer is false and the caller asks again.
    size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

TEST(ZenityDialogsTest, AnErrorBoxNeverOutlivesTheProgram) {
    TempDir dir;
    const std::string program = dir.file("zenity");
    const std::string pidFile = dir.file("pid");
    // The process number is written to a side file and renamed into place, so the reader never
    // meets half a number. exec keeps the shell's process number for sleep, which makes the
    // recorded number that of the open box. Its 60 seconds outlast both waits below, so the box
    // cannot seem to be closed just because it finished.
    testing::writeText(program, "#!/bin/sh\necho $$ > '" + pidFile + ".part'\nmv '" + pidFile + ".part' '" +
                                    pidFile + "'\nexec sleep 60\n");
    chmod(program.c_str(), 0755);

    // The child plays the program and blocks in showErrorBox. It is later ended with SIGKILL,
    // which leaves it no chance to clean up, so the box has to end without its help.
    pid_t wisp = ::fork();
    ASSERT_GE(wisp, 0);
    if (wisp == 0) {
        ZenityDialogs(program).showErrorBox("Runtime Error", "the box stays open");
        ::_exit(0);
    }
    pid_t box = -1;
    // Up to 500 rounds of 10 ms, about five seconds, for the script to report its process number.
    for (int i = 0; i < 500 && box < 0; ++i) {
        std::string text = testing::readText(pidFile);
        if (!text.empty()) {
            box = std::stoi(text);
        } else {
            ::usleep(10000);
        }
    }
    ::kill(wisp, SIGKILL);
    ::waitpid(wisp, nullptr, 0);
    // Checked after the child was killed and reaped, so a failure here leaves no child behind.
    ASSERT_GT(box, 0) << "the box never opened";
    bool gone = false;
    // The box is a grandchild and not this process's to wait for with waitpid, so its state is
    // polled instead.
    for (int i = 0; i < 500 && !gone; ++i) {
        gone = ended(box);
        if (!gone) {
            ::usleep(10000);
        }
    }
    // Keeps a failed run from leaving the process asleep for the rest of its minute.
    if (!gone) {
        ::kill(box, SIGKILL);
    }
    EXPECT_TRUE(gone) << "the box outlived the program";
}

TEST(ZenityDialogsTest, ProgramIsFoundOnTheSearchPath) {
    StandInZenity zenity;
    TempDir decoy;
    // An earlier folder holding a zenity that cannot run is passed over.
    testing::writeText(decoy.file("zenity"), "#!/bin/sh\nexit 0\n");
    // The double colon puts an empty entry between the two folders, and the search has to get past
    // that as well.
    ZenityDialogs dialogs("zenity", decoy.path().string() + "::" + zenity.binDir());
    zenity.answer("Shirro\n", 0);
    // The decoy prints nothing, so this text proves that the second program was the one run.
    EXPECT_EQ(dialogs.showTextInput("Pilot Name", "Player 2 Name?"), "Shirro");
}

TEST(ZenityDialogsTest, DialogThatCannotAppearThrowsSayingWhatIsMissingAndTheErrorBoxSaysItWasNotShown) {
    TempDir empty;
    StandInZenity noDisplay;
    // Status 1 is also what a cancel gives; the error text is what turns it into a dialog that
    // could not appear.
    noDisplay.answer("", 1, "(zenity:1): Gtk-WARNING **: cannot open display: :99\n");
    struct Case {
        std::string name;
        ZenityDialogs dialogs;
        std::string says;
    } cases[] = {
        {"absent path", ZenityDialogs(empty.file("zenity")), "cannot be run"},
        {"not on the search path", ZenityDialogs("zenity", empty.path().string()), "(apt install zenity)"},
        {"empty search path", ZenityDialogs("zenity", ""), "zenity is not installed (apt install zenity)"},
        {"no display", ZenityDialogs(noDisplay.program()), "cannot open display: :99"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the call as a function so that the four kinds of dialog share one check. A call
        // that returns normally is recorded as a failure, and an exception of another type is not
        // caught here and fails the test.
        auto expectUnavailable = [&c](const std::function<void()>& show) {
            try {
                show();
                ADD_FAILURE() << "no DialogUnavailable";
            } catch (const DialogUnavailable& e) {
                EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            }
        };
        expectUnavailable([&] { c.dialogs.showTextInput("Pilot Name", "Player 1 Name?"); });
        expectUnavailable([&] { c.dialogs.showFolderChooser("/", "Select OMF2097 Location"); });
        expectUnavailable([&] { c.dialogs.showFileChooser("/", "Select DOSBox", "", ""); });
        expectUnavailable([&] { c.dialogs.showColorChooser("Primary Color"); });
        // The error box reports the same trouble by returning false, not by throwing.
        EXPECT_FALSE(c.dialogs.showErrorBox("Runtime Error", "message"));
    }
}

TEST(ZenityDialogsTest, ZenityRunsWithAUtf8CharacterSetWhateverTheLocale) {
    // A zenity that prints the character set its locale gives it, as the real one would
    // convert a chosen path to it.
    TempDir dir;
    std::string program = dir.file("zenity");
    // Prints the two variables beside the character set, so the test sees which settings were
    // changed to get UTF-8 and which were left alone.
    testing::writeText(program, "#!/bin/sh\necho \"$(locale charmap) LANG=$LANG LC_ALL=$LC_ALL\"\n");
    chmod(program.c_str(), 0755);
    // LC_ALL outranks LC_CTYPE, which outranks LANG. An LC_ALL of C would therefore defeat a UTF-8
    // LC_CTYPE and has to be cleared, while LANG can stay as it was. An unset and an empty LC_ALL
    // print alike here.
    struct Case {
        const char* lcAll;
        const char* lang;
        std::string expected;
    } cases[] = {
        {"C", "C", "UTF-8 LANG=C LC_ALL="},
        {nullptr, "POSIX", "UTF-8 LANG=POSIX LC_ALL="},
        {"", "C.UTF-8", "UTF-8 LANG=C.UTF-8 LC_ALL="},
    };
    // An inherited LC_CTYPE that is not UTF-8 has to be overridden too; it outranks even the LANG
    // of C.UTF-8 in the last case.
    testing::ScopedEnv lcCtype("LC_CTYPE", "POSIX");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Held as optionals because the way LC_ALL is set up differs by case; both live until the
        // round ends, so they cover the dialog call.
        std::optional<testing::ScopedEnv> lcAll, lang;
        c.lcAll ? lcAll.emplace("LC_ALL", c.lcAll) : lcAll.emplace("LC_ALL");
        lang.emplace("LANG", c.lang);
        EXPECT_EQ(ZenityDialogs(program).showTextInput("Pilot Name", "Player 1 Name?"), c.expected);
    }
}

} // namespace
} // namespace wisp
