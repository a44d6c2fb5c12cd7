#include <gtest/gtest.h>

#include "fakes/TestSupport.h"
#include "platform/Network.h"

// After gtest: X11's macros would clash with its names.
#include "ProgramRun.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <dirent.h>
#include <functional>
#include <initializer_list>

// Two copies of the program on one machine play a network game through the loopback address:
// each runs Debian's DOSBox 0.74 with its own working and game folder, one hosting and one
// joining, and in each DOSBox a stand-in for the game (tests/standins/ipxpeer.asm) speaks IPX
// and notes on drive C: what it heard from the other side.

namespace wisp::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Side {
    fs::path work, game;
    std::unique_ptr<ProgramRun> run;
    std::optional<XDisplay::Found> window;
};

class NetworkPlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            WISP_SKIP_UNLESS_CI("needs an X server (the test script runs the tests under Xvfb)");
        }
        if (!fs::exists("/usr/bin/dosbox")) {
            WISP_SKIP_UNLESS_CI("DOSBox is not installed");
        }
        standins = fs::path(WISP_BINARY_DIR) / "standins";
        if (!fs::exists(standins / "IPXPEER.COM")) {
            WISP_SKIP_UNLESS_CI("the stand-in game was not built (nasm missing)");
        }
        dir = fs::temp_directory_path() /
              ("wisp-e2e-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir / "bin");
        // zenity answers the join dialog with the text in "answer" and notes how it was asked.
        test::writeText(dir / "bin" / "zenity", "#!/bin/sh\n"
                                                "printf '%s\\n' \"$@\" >> '" +
                                                    (dir / "dialogs.txt").string() + "'\ncat '" +
                                                    (dir / "answer").string() + "'\n");
        fs::permissions(dir / "bin" / "zenity", fs::perms::owner_all);
        for (auto [side, name] : {std::pair{&host, "host"}, std::pair{&joiner, "joiner"}}) {
            side->work = dir / name / "work";
            side->game = dir / name / "OMF 2097";
            fs::create_directories(side->work);
            fs::copy(standins / "game", side->game);
            fs::copy_file(standins / "IPXPEER.COM", side->game / "FILE0001.EXE",
                          fs::copy_options::overwrite_existing);
            test::writeText(side->work / "wispcfg.json",
                            "{\"dosBoxPath\": \"/usr/bin/dosbox\", \"omfPath\": \"" + side->game.string() +
                                "\"}\n");
        }
        // The router is never asked here: its requests would leave this machine.
        test::writeText(host.work / "wispextra.json", "{\"routerUpnp\": 0}\n");
        // What the joining side typed last time.
        test::writeText(joiner.work / "wispextra.json",
                        "{\"lastJoinAddress\": \"10.1.1.1\", \"other\": 1}\n");
        deadline = std::chrono::steady_clock::now() + 200s;
    }

    void TearDown() override {
        // DOSBox and the programs never outlive the test.
        for (Side* side : {&joiner, &host}) {
            if (side->run && side->run->started()) {
                for (pid_t child : childrenOf(side->run->pid())) {
                    ::kill(child, SIGKILL);
                }
            }
            side->run.reset();
        }
        if (!HasFailure()) {
            fs::remove_all(dir);
        }
    }

    void launch(Side& side, std::vector<std::string> arguments) {
        std::string path =
            (dir / "bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
        side.run = std::make_unique<ProgramRun>(
            WISP_EXE, side.work, std::vector<std::string>{"PATH=" + path, "SDL_AUDIODRIVER=dummy"},
            std::move(arguments));
        ASSERT_TRUE(side.run->started());
        side.window = x.waitForWindow("Wisp Project", 20s, side.run->pid());
        ASSERT_TRUE(side.window.has_value()) << side.run->output();
    }

    bool waitFor(const std::function<bool()>& done) {
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(100ms);
        }
        return true;
    }

    // The host's DOSBox serves the tunnel once its UDP port is taken.
    bool waitForServer() {
        return waitFor([&] { return UdpBinding::bind(port).problem == UdpBindProblem::IN_USE; });
    }

    void press(const Side& side, std::initializer_list<KeySym> keys) {
        XSetInputFocus(x.get(), side.window->window, RevertToParent, CurrentTime);
        XFlush(x.get());
        std::this_thread::sleep_for(300ms);
        for (KeySym key : keys) {
            KeyCode code = XKeysymToKeycode(x.get(), key);
            XTestFakeKeyEvent(x.get(), code, True, CurrentTime);
            XTestFakeKeyEvent(x.get(), code, False, CurrentTime);
            XFlush(x.get());
            std::this_thread::sleep_for(200ms);
        }
    }

    // The host's window while it waits for the other side, for a person to look at when
    // WISP_E2E_SHOTS names a folder.
    void shot(const Side& side, const std::string& name) {
        XRaiseWindow(x.get(), side.window->window);
        XSync(x.get(), False);
        std::this_thread::sleep_for(500ms);
        auto pixels = x.capture(side.window->window, side.window->width, side.window->height);
        ASSERT_FALSE(pixels.empty());
        if (const char* folder = std::getenv("WISP_E2E_SHOTS")) {
            writePpm(fs::path(folder) / (name + ".ppm"), pixels, side.window->width, side.window->height);
        }
    }

    // Both stand-ins heard the other side's broadcast, the game ran as the normal start runs
    // it, both DOSBoxes ended and both programs close cleanly.
    void expectBothHeardTheOther() {
        auto finished = [](const Side& s) { return slurp(s.game / "IPX.TXT") == "DONE"; };
        bool done = waitFor([&] { return finished(host) && finished(joiner); });
        ASSERT_TRUE(done) << "host: " << slurp(host.game / "IPX.TXT")
                          << "\njoiner: " << slurp(joiner.game / "IPX.TXT") << "\n"
                          << host.run->output() << "\n"
                          << joiner.run->output();
        std::string hostNode = slurp(host.game / "ME.TXT");
        std::string joinerNode = slurp(joiner.game / "ME.TXT");
        ASSERT_EQ(hostNode.rfind("NODE ", 0), 0u) << hostNode;
        EXPECT_NE(hostNode, joinerNode);
        EXPECT_EQ(slurp(host.game / "HEARD.TXT"), "HELLO FROM " + joinerNode.substr(5));
        EXPECT_EQ(slurp(joiner.game / "HEARD.TXT"), "HELLO FROM " + hostNode.substr(5));
        for (Side* side : {&host, &joiner}) {
            EXPECT_EQ(slurp(side->game / "RANARGS.TXT"), "advanced");
            EXPECT_TRUE(waitFor([&] {
                return side->run->output().find("DOSBox has terminated") != std::string::npos;
            })) << side->run->output();
            x.requestClose(side->window->window);
            auto status = side->run->waitExit(20s);
            ASSERT_TRUE(status.has_value()) << side->run->output();
            EXPECT_EQ(*status, 0) << side->run->output();
        }
        EXPECT_NE(slurp(host.work / "omf.conf").find("[ipx]\nipx=true\n"), std::string::npos);
        EXPECT_NE(host.run->output().find("Hosting a network game on UDP port " + std::to_string(port)),
                  std::string::npos)
            << host.run->output();
        EXPECT_NE(joiner.run->output().find("Joining the network game at 127.0.0.1:" + std::to_string(port)),
                  std::string::npos)
            << joiner.run->output();
        // The host saw the other side connect to its DOSBox's server, while the game ran.
        EXPECT_NE(host.run->output().find("A player connected to the network game from 127.0.0.1"),
                  std::string::npos)
            << host.run->output();
    }

    uint16_t port = 39221;
    fs::path dir, standins;
    XDisplay x;
    Side host, joiner;
    std::chrono::steady_clock::time_point deadline;
};

TEST_F(NetworkPlayTest, HostAndJoinFromTheCommandLine) {
    ASSERT_NE(x.get(), nullptr);
    launch(host, {"--host", std::to_string(port)});
    ASSERT_TRUE(waitForServer()) << host.run->output();
    shot(host, "network-host-waiting");
    launch(joiner, {"--join", "127.0.0.1:" + std::to_string(port)});
    expectBothHeardTheOther();
    // No dialog was needed on the way.
    EXPECT_FALSE(fs::exists(dir / "dialogs.txt"));
}

TEST_F(NetworkPlayTest, HostAndJoinFromTheMenus) {
    ASSERT_NE(x.get(), nullptr);
    port = 39222;
    // The Network Port setting is the one the menus host on and join with.
    test::writeText(host.work / "wispextra.json",
                    "{\"networkPort\": " + std::to_string(port) + ", \"routerUpnp\": 0}\n");
    launch(host, {});
    // Play tab: down past the three starts to "Host Network Game", the fourth line.
    press(host, {XK_Down, XK_Down, XK_Down, XK_Return});
    ASSERT_TRUE(waitForServer()) << host.run->output();
    launch(joiner, {});
    test::writeText(dir / "answer", "127.0.0.1:" + std::to_string(port) + "\n");
    // Down to "Join Network Game", beside it; zenity answers the address.
    press(joiner, {XK_Down, XK_Down, XK_Down, XK_Down, XK_Return});
    expectBothHeardTheOther();
    std::string dialogs = slurp(dir / "dialogs.txt");
    EXPECT_NE(dialogs.find("--entry-text=10.1.1.1\n"), std::string::npos) << dialogs;
    std::string extra = slurp(joiner.work / "wispextra.json");
    EXPECT_NE(extra.find("\"lastJoinAddress\": \"127.0.0.1:39222\""), std::string::npos) << extra;
    EXPECT_NE(extra.find("\"other\": 1"), std::string::npos) << extra;
}

TEST_F(NetworkPlayTest, BadArgumentsEndTheProgramBeforeAnyWindow) {
    ASSERT_NE(x.get(), nullptr);
    for (std::vector<std::string> arguments : std::vector<std::vector<std::string>>{
             {"--join", "1.2.3.4 & del"}, {"--host", "0"}, {"--join"}, {"--unknown"}}) {
        SCOPED_TRACE(arguments.front() + (arguments.size() > 1 ? " " + arguments[1] : ""));
        ProgramRun run(WISP_EXE, host.work, {}, arguments);
        ASSERT_TRUE(run.started());
        auto status = run.waitExit(10s);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, 2);
        EXPECT_NE(slurp(host.work / "stderr.txt").find("wisp --help"), std::string::npos) << run.output();
        EXPECT_FALSE(x.findWindow("Wisp Project", run.pid()).has_value());
        // Nothing was started or written.
        EXPECT_FALSE(fs::exists(host.work / "omf.conf"));
    }
    ProgramRun help(WISP_EXE, host.work, {}, {"--help"});
    ASSERT_EQ(help.waitExit(10s), std::optional<int>(0));
    EXPECT_NE(slurp(host.work / "stdout.txt").find("--join ADDRESS[:PORT]"), std::string::npos);
}

} // namespace
} // namespace wisp::e2e
