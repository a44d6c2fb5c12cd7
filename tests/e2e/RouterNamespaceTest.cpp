/*
 * Runs the built Wisp program on both sides of a NAT router and checks the router's UPnP
 * forwarding: it appears while a game is hosted, goes when the game or the program ends, and is
 * removed by the next start after a kill. Each test calls buildInternet, then startUpnpd, because
 * the daemon's configuration names interfaces and chains that must already exist; launch then
 * starts programs inside the namespaces. The results are read from the programs' output, the
 * router's nftables chain and files in the work folders. waitFor polls for them under one deadline
 * shared by the whole test, and TearDown ends processes before it deletes the namespaces they run
 * in.
 */
#include <gtest/gtest.h>

#include "fakes/TestSupport.h"

// After gtest: X11's macros would clash with its names.
#include "ProgramRun.h"

#include <csignal>
#include <functional>

// A small internet inside network namespaces made by the test, none with a way out of this
// machine: a home network (192.168.77.0/24) with the hosting program and its DOSBox, behind
// a router namespace doing NAT with nftables and running the real miniupnpd, and an outside
// network where the joining program and its DOSBox reach only the router's outside address.
// In each DOSBox the IPX stand-in game (tests/standins/ipxpeer.asm) notes what it heard.

namespace wisp::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Looks in four fixed folders instead of PATH, so tools in the sbin folders are found even when
// the caller's PATH lacks them. The first folder that has the name wins; an empty string means not
// found.
std::string which(const std::string& name) {
    for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
        fs::path p = fs::path(dir) / name;
        if (fs::exists(p)) {
            return p.string();
        }
    }
    return {};
}

// Runs `command` under sh with a time limit; its output.
std::string run(const std::string& command, int* status = nullptr) {
    // The command is wrapped in single quotes, so it must not contain one itself. Error text is
    // merged into the output, which lets a failed assertion print it.
    std::string full = "timeout 20 sh -c '" + command + "' 2>&1";
    std::string out;
    FILE* pipe = popen(full.c_str(), "r");
    // When the pipe can't be opened, `status` is left as it was, so a caller that wants to notice
    // this sets it to a failing value first.
    if (pipe == nullptr) {
        return out;
    }
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) {
        out.append(buffer, n);
    }
    // The exit code is that of `timeout`: the command's own code, or 124 when the 20 seconds ran
    // out. An end by a signal is reported as -1.
    int rc = pclose(pipe);
    if (status != nullptr) {
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    return out;
}

// One player's end: the folder Wisp runs in, its game folder, the running program and its window.
// `run` and `window` are filled by launch, and a second launch replaces both.
struct Side {
    fs::path work, game;
    std::unique_ptr<ProgramRun> run;
    std::optional<XDisplay::Found> window;
};

class RouterNamespaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            WISP_SKIP_UNLESS_CI("needs an X server (the test script runs the tests under Xvfb)");
        }
        if (::geteuid() != 0) {
            WISP_SKIP_UNLESS_CI("network namespaces need root");
        }
        // Checked before anything is made, so a machine without one of the tools leaves no
        // namespaces or folders behind.
        for (const char* tool : {"ip", "nft", "miniupnpd", "upnpc", "dosbox"}) {
            if (which(tool).empty()) {
                WISP_SKIP_UNLESS_CI(std::string(tool) + " is not installed (scripts/install-deps.sh)");
            }
        }
        standins = fs::path(WISP_BINARY_DIR) / "standins";
        if (!fs::exists(standins / "IPXPEER.COM")) {
            WISP_SKIP_UNLESS_CI("the stand-in game was not built (nasm missing)");
        }
        ip = which("ip");
        // The process id keeps runs at the same time apart and lets removeStaleNamespaces see
        // whether the owner still lives. Tests in one process share these names, so TearDown must
        // delete the namespaces before the next test builds its own.
        const std::string tag = std::to_string(::getpid());
        home = "wispt-home-" + tag;
        router = "wispt-router-" + tag;
        outside = "wispt-inet-" + tag;
        removeStaleNamespaces();
        dir = fs::temp_directory_path() /
              ("wisp-e2e-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The folder's name has no process id, so what a failed run left here for inspection is
        // cleared by the next run of the same test.
        fs::remove_all(dir);
        fs::create_directories(dir);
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
        // The time budget of the whole test, counted from the end of the setup. waitFor never
        // waits past it, whatever limit it is given.
        deadline = std::chrono::steady_clock::now() + 240s;
    }

    void TearDown() override {
        // Programs, DOSBoxes, the router's daemon and the namespaces never outlive the test.
        for (Side* side : {&joiner, &host, &again}) {
            // The children are looked up while their parent still runs: once it has ended they
            // belong to another process and can't be found through its pid.
            if (side->run && side->run->started()) {
                for (pid_t child : childrenOf(side->run->pid())) {
                    ::kill(child, SIGKILL);
                }
            }
            side->run.reset();
        }
        // The daemon goes before the router's namespace it runs in is deleted.
        upnpd.reset();
        for (const std::string& ns : {home, router, outside}) {
            // TearDown also runs when SetUp skipped the test early; the names are then still empty
            // and there is nothing to delete.
            if (!ns.empty()) {
                // Whatever still runs inside (a DOSBox left by a program that quit) ends first.
                run("for p in $(" + ip + " netns pids " + ns + "); do kill -9 $p; done");
                run(ip + " netns del " + ns);
            }
        }
        // After a failure the folder stays, with the configurations and whatever the programs
        // wrote there.
        if (!HasFailure()) {
            fs::remove_all(dir);
        }
    }

    // Namespaces of this test left by a run that was killed (its process is gone).
    void removeStaleNamespaces() {
        std::istringstream list(run(ip + " netns list"));
        std::string line;
        while (std::getline(list, line)) {
            // A listed line can carry an id after the name, as in "wispt-home-4711 (id: 0)"; the
            // part before the first space is the name. Without a space, find gives npos and the
            // whole line is taken.
            std::string name = line.substr(0, line.find(' '));
            if (name.rfind("wispt-", 0) != 0) {
                continue;
            }
            // The digits after the last dash are the owner's pid: "wispt-router-4711" gives 4711,
            // and the namespace is deleted only if /proc/4711 is missing. Namespaces of this
            // process or of another live run are kept.
            std::string pid = name.substr(name.rfind('-') + 1);
            if (!fs::exists("/proc/" + pid)) {
                run(ip + " netns del " + name);
            }
        }
    }

    // The three namespaces, the router's outside address `outsideNet`.1 (a /24).
    void buildInternet(const std::string& outsideNet) {
        const std::string o = outsideNet;
        std::string script =
            ip + " netns add " + home + " && " + ip + " netns add " + router + " && " + ip + " netns add " +
            outside + " && " + ip + " link add name h0 netns " + home + " type veth peer name r0 netns " +
            router + " && " + ip + " link add name r1 netns " + router + " type veth peer name i0 netns " +
            outside + " && " + ip + " -n " + home + " addr add 192.168.77.2/24 dev h0 && " + ip + " -n " +
            home + " link set h0 up && " + ip + " -n " + home + " link set lo up && " + ip + " -n " + home +
            " route add default via 192.168.77.1 && " + ip + " -n " + router +
            " addr add 192.168.77.1/24 dev r0 && " + ip + " -n " + router + " addr add " + o +
            ".1/24 dev r1 && " + ip + " -n " + router + " link set r0 up && " + ip + " -n " + router +
            " link set r1 up && " + ip + " -n " + router + " link set lo up && " + ip + " netns exec " +
            router + " sysctl -q -w net.ipv4.ip_forward=1 && " + ip + " -n " + outside + " addr add " + o +
            ".2/24 dev i0 && " + ip + " -n " + outside + " link set i0 up && " + ip + " -n " + outside +
            " link set lo up";
        // Starts as a failure because run leaves it untouched when it can't open the pipe.
        int status = -1;
        std::string out = run(script, &status);
        ASSERT_EQ(status, 0) << out;
        // The router's rules: miniupnpd fills the chains it is given; masquerade on the way out.
        test::writeText(dir / "router.nft",
                        "table inet filter {\n"
                        "  chain miniupnpd {}\n"
                        "  chain prerouting_miniupnpd {}\n"
                        "  chain postrouting_miniupnpd {}\n"
                        "  chain forward { type filter hook forward priority 0; policy "
                        "accept; jump miniupnpd; }\n"
                        "  chain prerouting { type nat hook prerouting priority dstnat; "
                        "policy accept; jump prerouting_miniupnpd; }\n"
                        "  chain postrouting { type nat hook postrouting priority srcnat; "
                        "policy accept; jump postrouting_miniupnpd; oifname \"r1\" "
                        "masquerade; }\n"
                        "}\n");
        // Loaded inside the router's namespace, so the machine's own nftables rules are not
        // touched. The chains for miniupnpd begin empty, which forwarded() relies on.
        out = run(ip + " netns exec " + router + " nft -f " + (dir / "router.nft").string(), &status);
        ASSERT_EQ(status, 0) << out;
    }

    // Writes a configuration that takes r1 as the outside interface and listens on r0. Only ports
    // from 1024 up and home addresses may be forwarded, which covers the game's 21300. The table
    // and chain names must match those in router.nft.
    void startUpnpd() {
        test::writeText(dir / "miniupnpd.conf", "ext_ifname=r1\n"
                                                "listening_ip=r0\n"
                                                "http_port=0\n"
                                                "enable_natpmp=no\n"
                                                "enable_upnp=yes\n"
                                                "secure_mode=yes\n"
                                                "system_uptime=yes\n"
                                                "upnp_table_name=filter\n"
                                                "upnp_nat_table_name=filter\n"
                                                "upnp_forward_chain=miniupnpd\n"
                                                "upnp_nat_chain=prerouting_miniupnpd\n"
                                                "upnp_nat_postrouting_chain=postrouting_miniupnpd\n"
                                                "uuid=3d3cec3a-8cf0-11e0-98ee-001a6bd2d07b\n"
                                                "allow 1024-65535 192.168.77.0/24 1024-65535\n"
                                                "deny 0-65535 0.0.0.0/0 0-65535\n");
        fs::create_directories(dir / "upnpd");
        // With `-d` miniupnpd stays in the foreground, so the process held here is the daemon
        // itself and resetting the pointer is enough to let go of it.
        upnpd = std::make_unique<ProgramRun>(
            ip, dir / "upnpd", std::vector<std::string>{},
            std::vector<std::string>{"netns", "exec", router, which("miniupnpd"), "-d", "-f",
                                     (dir / "miniupnpd.conf").string(), "-P", (dir / "upnpd.pid").string()});
        ASSERT_TRUE(upnpd->started());
        // Ready once it answers on the home side.
        ASSERT_TRUE(waitFor(
            [&] { return inHome("upnpc -s").find("desc: http://192.168.77.1") != std::string::npos; }, 20s))
            << inHome("upnpc -s") << upnpd->output();
    }

    // The command ends up inside run's single quotes, so it can't contain any.
    std::string inHome(const std::string& command) { return run(ip + " netns exec " + home + " " + command); }
    // The router's forwardings as miniupnpd put them into nftables.
    std::string forwardings() {
        return run(ip + " netns exec " + router + " nft list chain inet filter prerouting_miniupnpd");
    }
    // The chain holds no "dnat" until miniupnpd adds a rule, so any hit means a forwarding exists,
    // whatever its port.
    bool forwarded() { return forwardings().find("dnat") != std::string::npos; }

    // Starts Wisp inside namespace `ns` and returns once its window is there. `ip netns exec`
    // replaces itself with the program, so the pid held by `side.run` is Wisp's own and its
    // children are the DOSBoxes. A failed assertion here only leaves this method, so callers wrap
    // it in ASSERT_NO_FATAL_FAILURE.
    void launch(Side& side, const std::string& ns, std::vector<std::string> arguments) {
        std::vector<std::string> args{"netns", "exec", ns, WISP_EXE};
        args.insert(args.end(), arguments.begin(), arguments.end());
        side.run = std::make_unique<ProgramRun>(
            ip, side.work,
            std::vector<std::string>{"SDL_AUDIODRIVER=dummy", "PATH=" + std::string(std::getenv("PATH"))},
            args);
        ASSERT_TRUE(side.run->started());
        // Host and joiner have windows with the same title; the pid tells them apart.
        side.window = x.waitForWindow("Wisp Project", 20s, side.run->pid());
        ASSERT_TRUE(side.window.has_value()) << side.run->output();
    }

    // Polls `done` about every 100 ms and returns whether it came true. A limit of 0 means until
    // the test's deadline; otherwise the earlier of the two counts, so a 20 s limit with 5 s of
    // budget left ends after 5 s. The condition is tried before the clock, so it is tested at
    // least once even when the time is up.
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 0ms) {
        auto until = limit > 0ms ? std::chrono::steady_clock::now() + limit : deadline;
        while (!done()) {
            if (std::chrono::steady_clock::now() > std::min(until, deadline)) {
                return false;
            }
            std::this_thread::sleep_for(100ms);
        }
        return true;
    }

    bool says(const Side& side, const std::string& text) {
        return side.run->output().find(text) != std::string::npos;
    }

    // The host's window, for a person to look at when WISP_E2E_SHOTS names a folder.
    void shot(const Side& side, const std::string& name) {
        // Raised first so that the other side's window doesn't cover it, then given time to
        // redraw. The capture must succeed even when no folder is named and nothing is written.
        XRaiseWindow(x.get(), side.window->window);
        XSync(x.get(), False);
        std::this_thread::sleep_for(700ms);
        auto pixels = x.capture(side.window->window, side.window->width, side.window->height);
        ASSERT_FALSE(pixels.empty());
        if (const char* folder = std::getenv("WISP_E2E_SHOTS")) {
            writePpm(fs::path(folder) / (name + ".ppm"), pixels, side.window->width, side.window->height);
        }
    }

    // Asks the window to close, as a player would, so Wisp goes through its normal shutdown and
    // must end with code 0. A DOSBox it started is not ended here; the callers or TearDown do
    // that.
    void quit(Side& side) {
        x.requestClose(side.window->window);
        auto status = side.run->waitExit(20s);
        ASSERT_TRUE(status.has_value()) << side.run->output();
        EXPECT_EQ(*status, 0) << side.run->output();
    }

    // Path of the `ip` tool, then the three namespace names, which stay empty until SetUp has
    // passed its checks.
    std::string ip, home, router, outside;
    fs::path dir, standins;
    XDisplay x;
    // `again` is a later start of Wisp in the host's work folder, used after the host was killed;
    // its game folder stays unset.
    Side host, joiner, again;
    std::unique_ptr<ProgramRun> upnpd;
    std::chrono::steady_clock::time_point deadline;
};

TEST_F(RouterNamespaceTest, TheRouterForwardsTheGameAndTheJoinerIsCheckedFirst) {
    ASSERT_NE(x.get(), nullptr);
    ASSERT_NO_FATAL_FAILURE(buildInternet("11.77.0"));
    ASSERT_NO_FATAL_FAILURE(startUpnpd());

    // Without the router's forwarding nothing answers, and DOSBox is not started.
    test::writeText(host.work / "wispextra.json", "{\"routerUpnp\": 0}\n");
    ASSERT_NO_FATAL_FAILURE(launch(host, home, {"--host"}));
    // A child of the host's Wisp means its DOSBox has started, so the joiner's failure below comes
    // from the missing forwarding and not from a host that isn't up yet.
    ASSERT_TRUE(waitFor([&] { return !childrenOf(host.run->pid()).empty(); })) << host.run->output();
    ASSERT_NO_FATAL_FAILURE(launch(joiner, outside, {"--join", "11.77.0.1"}));
    // The check starts as the window opens.
    auto askedAt = std::chrono::steady_clock::now();
    // The address was given without a port, and the message shows 21300 filled in. The second
    // round passes the port explicitly, so both forms are covered.
    ASSERT_TRUE(waitFor([&] { return says(joiner, "Nothing answered at 11.77.0.1:21300."); }, 10s))
        << joiner.run->output();
    auto told = std::chrono::steady_clock::now() - askedAt;
    // Told before DOSBox alone would have given up (5 s), with nothing said.
    EXPECT_LT(told, 4s);
    std::cout << "the joiner was told after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(told).count()
              << " ms after the window opened\n";
    EXPECT_TRUE(childrenOf(joiner.run->pid()).empty()) << "DOSBox started anyway";
    EXPECT_FALSE(forwarded()) << forwardings();
    shot(joiner, "router-joiner-no-answer");
    quit(joiner);
    for (pid_t child : childrenOf(host.run->pid())) {
        ::kill(child, SIGKILL);
    }
    ASSERT_TRUE(waitFor([&] { return says(host, "DOSBox has terminated"); })) << host.run->output();
    quit(host);

    // With it: the router forwards the port while the game runs, the check answers with its
    // round trip and the two stand-ins hear each other across the router.
    for (Side* side : {&host, &joiner}) {
        // Results of the first round must go, or an old IPX.TXT could make finished() true before
        // the new game has run.
        fs::remove(side->work / "stdout.txt");
        fs::remove(side->game / "IPX.TXT");
    }
    // Without the `routerUpnp` entry the default applies, which the wait below expects to be a
    // forwarding.
    test::writeText(host.work / "wispextra.json", "{}\n");
    ASSERT_NO_FATAL_FAILURE(launch(host, home, {"--host"}));
    // The joiner may start only after this: its check runs as its window opens and would otherwise
    // meet a router that forwards nothing.
    ASSERT_TRUE(waitFor([&] { return forwarded(); }, 20s)) << forwardings() << host.run->output();
    // Asks the router over UPnP as well, which shows the target address and description that the
    // nftables test above doesn't look at.
    std::string listed = inHome("upnpc -l");
    EXPECT_NE(listed.find("UDP 21300->192.168.77.2:21300"), std::string::npos) << listed;
    EXPECT_NE(listed.find("Wisp - One Must Fall 2097 network game"), std::string::npos) << listed;
    // wisprouter.txt exists as long as the forwarding does; it is checked again as gone after the
    // game.
    EXPECT_TRUE(fs::exists(host.work / "wisprouter.txt"));
    shot(host, "router-host-forwarded");
    ASSERT_NO_FATAL_FAILURE(launch(joiner, outside, {"--join", "11.77.0.1:21300"}));
    ASSERT_TRUE(waitFor([&] { return says(joiner, "The host answered in "); }, 10s)) << joiner.run->output();
    auto finished = [](const Side& s) { return slurp(s.game / "IPX.TXT") == "DONE"; };
    ASSERT_TRUE(waitFor([&] { return finished(host) && finished(joiner); }))
        << "host: " << slurp(host.game / "IPX.TXT") << "\njoiner: " << slurp(joiner.game / "IPX.TXT") << "\n"
        << host.run->output() << "\n"
        << joiner.run->output();
    std::string hostNode = slurp(host.game / "ME.TXT");
    std::string joinerNode = slurp(joiner.game / "ME.TXT");
    // The comparison is crosswise: each side must have heard the other's node, not its own.
    // substr(5) drops the first five characters of ME.TXT, so the file must hold at least five.
    EXPECT_EQ(slurp(host.game / "HEARD.TXT"), "HELLO FROM " + joinerNode.substr(5));
    EXPECT_EQ(slurp(joiner.game / "HEARD.TXT"), "HELLO FROM " + hostNode.substr(5));
    // The host was told where the other side came from: its address on the internet.
    EXPECT_TRUE(says(host, "A player connected to the network game from 11.77.0.2")) << host.run->output();
    // DOSBox ended: the forwarding goes.
    ASSERT_TRUE(waitFor([&] { return says(host, "DOSBox has terminated"); })) << host.run->output();
    // Polled, since the removal may finish a little after the message about DOSBox. The file is
    // checked only afterwards.
    EXPECT_TRUE(waitFor([&] { return !forwarded(); }, 10s)) << forwardings();
    EXPECT_FALSE(fs::exists(host.work / "wisprouter.txt"));
    ASSERT_TRUE(waitFor([&] { return says(joiner, "DOSBox has terminated"); })) << joiner.run->output();
    quit(joiner);
    quit(host);
}

TEST_F(RouterNamespaceTest, AForwardingGoesWhenWispQuitsAndAfterACrash) {
    ASSERT_NE(x.get(), nullptr);
    ASSERT_NO_FATAL_FAILURE(buildInternet("11.77.0"));
    ASSERT_NO_FATAL_FAILURE(startUpnpd());
    // The host's stand-in waits for a peer that never comes: DOSBox runs on.
    ASSERT_NO_FATAL_FAILURE(launch(host, home, {"--host"}));
    ASSERT_TRUE(waitFor([&] { return forwarded(); }, 20s)) << forwardings() << host.run->output();
    // Wisp quits while DOSBox runs (and DOSBox runs on).
    std::vector<pid_t> dosbox = childrenOf(host.run->pid());
    // The DOSBox pids were listed before this, because they can't be found through Wisp once it
    // has ended.
    quit(host);
    for (pid_t child : dosbox) {
        ::kill(child, SIGKILL);
    }
    // Checked once, without waiting: the forwarding must already be gone when the process has
    // exited.
    EXPECT_FALSE(forwarded()) << forwardings();

    // Killed: the forwarding stays, and the next start removes it.
    fs::remove(host.work / "stdout.txt");
    ASSERT_NO_FATAL_FAILURE(launch(host, home, {"--host"}));
    ASSERT_TRUE(waitFor([&] { return forwarded(); }, 20s)) << forwardings() << host.run->output();
    for (pid_t child : childrenOf(host.run->pid())) {
        ::kill(child, SIGKILL);
    }
    // SIGKILL can't be caught, so no shutdown code runs and both the router's rule and
    // wisprouter.txt are left behind, as the next two checks confirm.
    host.run->signal(SIGKILL);
    host.run->waitExit(10s);
    EXPECT_TRUE(forwarded());
    EXPECT_TRUE(fs::exists(host.work / "wisprouter.txt"));
    // The same work folder lets the new start find the wisprouter.txt of the killed one. It is
    // launched without `--host`, so the removal has to come from starting alone, not from hosting
    // again.
    again.work = host.work;
    ASSERT_NO_FATAL_FAILURE(launch(again, home, {}));
    EXPECT_TRUE(waitFor([&] { return !forwarded(); }, 15s)) << forwardings() << again.run->output();
    EXPECT_TRUE(waitFor([&] { return !fs::exists(host.work / "wisprouter.txt"); }, 5s));
    quit(again);
}

TEST_F(RouterNamespaceTest, ARouterBehindTheProvidersNatAndOneWithoutUpnpAreToldInWords) {
    ASSERT_NE(x.get(), nullptr);
    // The provider's shared range outside: miniupnpd forwards nothing there.
    ASSERT_NO_FATAL_FAILURE(buildInternet("100.64.7"));
    ASSERT_NO_FATAL_FAILURE(startUpnpd());
    ASSERT_NO_FATAL_FAILURE(launch(host, home, {"--host"}));
    // Waits for the start of the message; the check below then looks for the advice that tells
    // this case from a router without UPnP.
    ASSERT_TRUE(waitFor([&] { return says(host, "Your router"); }, 15s)) << host.run->output();
    std::vector<pid_t> dosbox;
    shot(host, "router-host-providers-nat");
    EXPECT_TRUE(says(host, "no forwarding can help. Let the other player host.")) << host.run->output();
    EXPECT_FALSE(forwarded()) << forwardings();
    // Taken before quitting, for the same reason as in the crash test; if there are no children
    // the loop does nothing.
    dosbox = childrenOf(host.run->pid());
    quit(host);
    for (pid_t child : dosbox) {
        ::kill(child, SIGKILL);
    }

    // No UPnP at all: said within the discovery's two seconds.
    upnpd.reset();
    // Only the daemon is gone: the namespaces, routes and NAT rules stay, so the second start
    // meets a working router that doesn't answer UPnP.
    fs::remove(host.work / "stdout.txt");
    ASSERT_NO_FATAL_FAILURE(launch(host, home, {"--host"}));
    ASSERT_TRUE(waitFor([&] { return says(host, "No router answered to UPnP."); }, 10s))
        << host.run->output();
    // A DOSBox still running after this is ended by TearDown, which kills everything left in the
    // home namespace.
    quit(host);
}

} // namespace
} // namespace wisp::e2e
