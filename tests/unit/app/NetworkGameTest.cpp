/*
 * Tests network games from the menu item to the DOSBox command line, along with the panel shown
 * meanwhile and the port and router settings. Most tests press keys on a started project and read
 * what the recording session, the window and the popup list noted; the others call the panel, port
 * message, socket and memory functions directly. A join probes the host on another thread, so
 * finishJoinCheck has to run between the key press and the assertions. Where a test starts several
 * games, dosBoxFinished ends one before the next begins.
 */
#include "MenuTestSupport.h"

#include "fakes/FakeProcessMemory.h"

#include "app/NetworkGame.h"
#include "app/menu/NetworkPanel.h"
#include "dosbox/WindowsCommandLine.h"
#include "platform/Network.h"

#include <map>

namespace wisp::menutest {
namespace {

// A game link whose probes the test sets; it notes every hook and every write.
class WatchedLink : public GameLink {
public:
    // Set by the test between passes and returned by the probes as they stand, so a test can move
    // the game to the versus screen or into a match without a game process.
    bool match = false, vs = false, select = false;
    // Probes and reads leave no entry, so an empty list means that no hook ran and nothing was
    // written through this link.
    std::vector<std::string> calls;
    std::map<uint32_t, uint8_t> memory;

    bool isMatchStarted() override { return match; }
    bool isVsScreen() override { return vs; }
    bool isHarSelect() override { return select; }
    void vsScreenStarted() override { calls.push_back("vsScreenStarted"); }
    void matchStarted() override { calls.push_back("matchStarted"); }
    void duringMatch() override { calls.push_back("duringMatch"); }
    void duringVs() override { calls.push_back("duringVs"); }
    void duringSelect() override { calls.push_back("duringSelect"); }
    // An address that was not put into the map reads as nullopt, which differs from a stored 0.
    std::optional<uint8_t> readByte(uint32_t address) override {
        auto it = memory.find(address);
        return it == memory.end() ? std::nullopt : std::optional<uint8_t>(it->second);
    }
    void writeByte(uint32_t address, uint8_t value) override {
        calls.push_back("write " + std::to_string(address));
        memory[address] = value;
    }
};

using Args = std::vector<std::string>;

// Ports of this test's own, away from those other tests use.
constexpr uint16_t hostPort = 39211;
// A test keeps this port bound itself, so it must differ from hostPort, which the hosting tests
// need free.
constexpr uint16_t busyPort = 39212;

class NetworkGameTest : public MenuTest {
protected:
    // Moves the Play tab's highlight onto `item` (from item 0, upwards), drawing in between.
    void highlight(int item) {
        // At most one press per item, a full round, so an item that is not reached ends in the
        // assertion below and not in an endless loop.
        for (int i = 0; i < GameMenu::itemCount() && menu().gameMenu().selectedIndex() != item; ++i) {
            press(kDown);
            frame();
        }
        // A fatal assertion leaves only this helper; the calling test carries on after it.
        ASSERT_EQ(menu().gameMenu().selectedIndex(), item);
    }
    // Splitting by the Windows rules gives a quoted part back as one argument, so tests can
    // compare whole DOSBox commands with spaces in them.
    std::vector<std::string> arguments() const { return parseWindowsCommandLine(lastCommand()); }
    std::string omfConf() const { return test::readText(dir / "omf.conf"); }
};

TEST_F(NetworkGameTest, TheTwoNetworkItemsAreVisitedWhereTheyAreDrawn) {
    start();
    // The reference points into window.frames, so it is read before highlight draws further
    // frames.
    const auto& drawn = frame();
    expectLine(drawn, "Two Player Versus", 36, 40, fonts().bigFontHighlight1);
    expectLine(drawn, "Pilot 2 Color", 360, 196, fonts().bigFontNormal);
    expectLine(drawn, "Host Network Game", 36, 118, fonts().bigFontNormal);
    expectLine(drawn, "Join Network Game", 360, 118, fonts().bigFontNormal);
    // Item numbers do not follow the screen. Items 8 and 9 share the row at y 118, below item 2,
    // so Down goes from 8 to 9 and then to 3.
    highlight(8);
    EXPECT_TRUE(hasText(frame(), "Host a game over the network on UDP port 21300.\nYour opponent joins it."));
    press(kDown);
    frame();
    EXPECT_EQ(menu().gameMenu().selectedIndex(), 9);
    press(kDown);
    frame();
    EXPECT_EQ(menu().gameMenu().selectedIndex(), 3); // the row below: Enhancement
}

TEST_F(NetworkGameTest, HostingServesTheTunnelBeforeTheGameAndTurnsIpxOnForThatStartOnly) {
    start();
    // An ordinary start comes first to record the configuration and command without a network
    // game; both are compared again after hosting.
    project->games().startNormal();
    const std::string normalConf = omfConf();
    const std::string normalStart = lastCommand();
    project->dosBoxFinished();

    project->extraSettings().set(networkPortSetting, hostPort);
    highlight(8);
    press(kEnter);
    ASSERT_TRUE(project->games().running()) << (popups.empty() ? "" : popups.back());
    EXPECT_EQ(menu().gameMenu().currentState(), GameMenu::State::GAME);
    EXPECT_EQ(menu().currentState(), MainMenu::State::GAME);
    auto args = arguments();
    // DOSBox runs its -c commands in the order given, so the tunnel server must stand before the
    // mount and the game. Only the tail is compared, whatever options come before it.
    Args expectedTail = {"-c", "ipxnet startserver " + std::to_string(hostPort),
                         "-c", "mount c \"" + game.string() + "\"",
                         "-c", "c:",
                         "-c", "file0001 advanced",
                         "-c", "exit"};
    // With fewer arguments than expected, the iterator below would begin before the start of args.
    ASSERT_GE(args.size(), expectedTail.size());
    EXPECT_EQ(Args(args.end() - static_cast<long>(expectedTail.size()), args.end()), expectedTail);
    // The whole file is compared: hosting may add the IPX section at the end and change nothing
    // else.
    EXPECT_EQ(omfConf(), normalConf + "[ipx]\nipx=true\n");
    project->dosBoxFinished();

    // The next ordinary start writes the same bytes as before.
    project->games().startNormal();
    EXPECT_EQ(omfConf(), normalConf);
    EXPECT_EQ(lastCommand(), normalStart);
    EXPECT_TRUE(popups.empty());
}

TEST_F(NetworkGameTest, APortThatCannotBeTakenIsExplainedAndNothingStarts) {
    start();
    // held owns the socket and has to live to the end of the test; letting go of it would free the
    // port and the start could succeed.
    UdpBinding::Outcome held = UdpBinding::bind(busyPort);
    ASSERT_TRUE(held.binding) << held.systemMessage;
    project->extraSettings().set(networkPortSetting, busyPort);
    highlight(8);
    press(kEnter);
    EXPECT_FALSE(project->games().running());
    EXPECT_TRUE(session.commands.empty());
    // After a refused start the Play tab must be back in its menu, or it would wait for a game
    // that is not running.
    EXPECT_EQ(menu().gameMenu().currentState(), GameMenu::State::MENU);
    EXPECT_NE(menu().currentState(), MainMenu::State::GAME);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0],
              "Cannot host the network game|UDP port 39212 is already in use on this machine, perhaps by "
              "another DOSBox. Close the program that uses it, or choose another Network Port (1024 to "
              "65535) in Settings, DOSBox Settings.");
    // The command line's port is checked the same way.
    EXPECT_FALSE(project->games().startNetworkHost(busyPort));
    EXPECT_TRUE(session.commands.empty());
}

TEST_F(NetworkGameTest, JoiningAsksForTheAddressPrefilledWithTheLastOne) {
    start();
    project->extraSettings().set(lastJoinAddressSetting, "192.168.1.20");
    window.textAnswers = {"10.0.0.5:4000"};
    highlight(9);
    press(kEnter);
    finishJoinCheck();
    ASSERT_TRUE(project->games().running()) << (popups.empty() ? "" : popups.back());
    ASSERT_EQ(window.textInitials.size(), 1u);
    EXPECT_EQ(window.textInitials[0], "192.168.1.20");
    auto args = arguments();
    EXPECT_NE(std::find(args.begin(), args.end(), "ipxnet connect 10.0.0.5 4000"), args.end())
        << lastCommand();
    EXPECT_NE(omfConf().find("[ipx]\nipx=true\n"), std::string::npos);
    project->dosBoxFinished();

    // Without a port the Network Port setting is used; the address is remembered on exit.
    project->extraSettings().set(networkPortSetting, 25000);
    // The spaces around the name are dropped before it is used or saved. The port 25000 goes onto
    // the command line but not into the remembered address.
    window.textAnswers = {" omf-host.lan "};
    highlight(9);
    press(kEnter);
    finishJoinCheck();
    EXPECT_EQ(window.textInitials.back(), "10.0.0.5:4000");
    args = arguments();
    EXPECT_NE(std::find(args.begin(), args.end(), "ipxnet connect omf-host.lan 25000"), args.end())
        << lastCommand();
    project->onEnd();
    // A second settings object reads the file from disk, so this checks what onEnd wrote and not
    // values the project still holds.
    ExtraSettings saved(dir / "wispextra.json");
    EXPECT_EQ(saved.get(lastJoinAddressSetting), "omf-host.lan");
    EXPECT_EQ(saved.get(networkPortSetting), 25000);
    EXPECT_TRUE(popups.empty());
}

TEST_F(NetworkGameTest, AHostThatDoesNotAnswerIsToldAndThePlayerChoosesWhatNext) {
    start();
    // The probe set up by start reads this member when it is called, so changing it after start
    // still takes effect.
    probeAnswer = IpxProbeResult{}; // nothing answered
    // Joins the panel's lines with spaces, so that a message can be found even where the panel
    // breaks it over two lines.
    auto panel = [&] {
        std::string all;
        for (const NetworkPanelLine& line : project->games().networkChecks().joinCheckLines()) {
            all += line.text + " ";
        }
        return all;
    };
    window.textAnswers = {"198.51.100.7:4000"};
    highlight(9);
    press(kEnter);
    finishJoinCheck();
    EXPECT_FALSE(project->games().running());
    EXPECT_TRUE(session.commands.empty());
    // The window draws the check's panel in place of the menus.
    clock.advance(20);
    // A pass of the main loop is used because frame() calls the main menu's render directly and so
    // would not show what the window puts in its place.
    project->runPass();
    // Copied, because later passes add frames.
    const auto drawn = window.frames.back();
    EXPECT_TRUE(hasText(drawn, "Joining a network game"));
    EXPECT_TRUE(hasText(drawn, "Try Again"));
    EXPECT_TRUE(hasText(drawn, "Start Anyway"));
    EXPECT_NE(
        panel().find("Nothing answered at 198.51.100.7:4000. The host must start the network game first."),
        std::string::npos)
        << panel();
    EXPECT_NE(panel().find("forward UDP port 4000"), std::string::npos) << panel();
    EXPECT_EQ(probed, (std::vector<std::string>{"198.51.100.7:4000"}));

    // Try Again asks once more, and is told the same.
    press(kEnter);
    finishJoinCheck();
    EXPECT_EQ(probed.size(), 2u);
    EXPECT_FALSE(project->games().running());

    // Start Anyway starts DOSBox as before the check.
    press(kDown);
    press(kEnter);
    ASSERT_TRUE(project->games().running()) << (popups.empty() ? "" : popups.back());
    auto args = arguments();
    EXPECT_NE(std::find(args.begin(), args.end(), "ipxnet connect 198.51.100.7 4000"), args.end());
    EXPECT_EQ(menu().currentState(), MainMenu::State::GAME);
    project->dosBoxFinished();

    // Escape goes back to the menu, and nothing starts.
    session.commands.clear();
    window.textAnswers = {"198.51.100.7:4000"};
    highlight(9);
    press(kEnter);
    finishJoinCheck();
    ASSERT_TRUE(project->games().networkChecks().joinCheckShown());
    press(kEscape);
    EXPECT_FALSE(project->games().networkChecks().joinCheckShown());
    EXPECT_FALSE(project->games().running());
    EXPECT_TRUE(session.commands.empty());
    EXPECT_TRUE(hasText(frame(), "Join Network Game"));
    EXPECT_TRUE(popups.empty());
}

TEST_F(NetworkGameTest, ARefusedOrCancelledAddressStartsNothing) {
    start();
    struct Case {
        std::string answer;
        // An answer that is no address, because of spaces, quotes or port 0, is refused with a
        // popup. An empty answer counts as cancelling and stays silent.
        bool popup;
    } cases[] = {{"1.2.3.4 & del", true}, {"1.2.3.4\" -c \"exit", true}, {"host:0", true}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        popups.clear();
        window.textAnswers = {c.answer};
        EXPECT_FALSE(project->games().startNetworkJoin());
        EXPECT_FALSE(project->games().running());
        EXPECT_TRUE(session.commands.empty());
        ASSERT_EQ(popups.size(), c.popup ? 1u : 0u);
        if (c.popup) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            EXPECT_EQ(popups[0].rfind("Cannot join the network game|", 0), 0u) << popups[0];
        }
    }
    // A refused answer must not be remembered, or the next dialog would offer it again.
    EXPECT_EQ(project->extraSettings().get(lastJoinAddressSetting), "");
}

TEST_F(NetworkGameTest, NothingIsWrittenIntoTheGameWhileANetworkGameRuns) {
    // The project takes over the link, so the reference is taken before the move. Moving the
    // unique_ptr leaves the object where it is, and the reference holds while the project keeps
    // it.
    auto owned = std::make_unique<WatchedLink>();
    WatchedLink& link = *owned;
    start({}, std::move(owned));
    // Placed in advance so that the end of the network game can show it unchanged.
    link.memory[0x1F77C6] = 5;
    // Bound to player 1's Down so that pressing it has a key to send; without a binding the check
    // of sentKeys would prove nothing.
    InputBinding padDown = padButton(3);
    project->wispConf().p1Config().setDown(padDown);

    ASSERT_TRUE(project->games().startNetworkHost(hostPort)) << (popups.empty() ? "" : popups.back());
    clock.advance(1000);
    // The passes go through neither state, the versus screen, a match and neither again, so
    // entering and leaving both states is covered while the network game runs.
    for (auto [vs, match] : {std::pair{false, false}, {true, false}, {false, true}, {false, false}}) {
        link.vs = vs;
        link.match = match;
        link.select = !vs && !match;
        clock.advance(20);
        project->runPass();
        project->handleInput(padDown, false);
        project->desktopKeyPressed(274);
        // The game's state is still followed through the probes during a network game; it is the
        // hooks and writes that must stay away.
        EXPECT_EQ(project->gameState().vsScreen(), vs);
        EXPECT_EQ(project->gameState().matchStarted(), match);
    }
    // The message is evaluated only when the assertion fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(link.calls.empty()) << link.calls.front();
    EXPECT_EQ(link.memory[0x1F77C6], 5);
    // The pad still reaches the game.
    ASSERT_FALSE(session.sentKeys.empty());
    EXPECT_EQ(session.sentKeys.back().button, padDown);

    // After the network game, a versus game writes as always.
    project->dosBoxFinished();
    // This is the counter-check: the same link does note a hook now, so the empty list above
    // cannot come from a link that was not consulted.
    project->games().startVs();
    link.vs = true;
    clock.advance(20);
    project->runPass();
    EXPECT_NE(std::find(link.calls.begin(), link.calls.end(), "vsScreenStarted"), link.calls.end());
}

TEST_F(NetworkGameTest, TheHostsWindowShowsWhereToJoin) {
    start();
    // As the command line starts it: the Play tab waits for the game and shows the panel.
    menu().startOnPlayTab([&] { menu().gameMenu().hostNetworkGame(hostPort); });
    ASSERT_TRUE(project->games().running()) << (popups.empty() ? "" : popups.back());
    const auto& drawn = frame();
    EXPECT_TRUE(hasText(drawn, "Hosting a network game"));
    for (const std::string& address : joinAddresses(localIpv4Addresses(), hostPort)) {
        EXPECT_TRUE(hasText(drawn, address)) << address;
    }
    EXPECT_TRUE(hasText(drawn, "Over the internet: forward UDP port 39211 on your router to this machine,"));
    EXPECT_TRUE(hasText(drawn, "and allow DOSBox when the system's firewall asks."));
    EXPECT_FALSE(hasText(drawn, "One Must Fall 2097"));

    // The other side connects to the host's DOSBox, which says so on its output.
    test::FakeProcessMemory memory;
    // Reports a running DOSBox to the listener when the session is polled, with the fake memory
    // standing for its process.
    session.onPoll = [&](SessionListener& listener) { listener.dosBoxRunning(memory); };
    session.output = "IPXSERVER: Connect from 127.0.0.1\nIPXSERVER: Connect from 11.77.0.2\n";
    ::testing::internal::CaptureStdout();
    project->runPass();
    const std::string logged = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(hasText(frame(), "Your opponent connected from 11.77.0.2."));
    EXPECT_NE(logged.find("A player connected to the network game from 11.77.0.2"), std::string::npos)
        << logged;
}

TEST(NetworkPanelTest, HostAndJoinerLines) {
    // The values are whether this side hosts, the host's address, which stays empty when hosting,
    // and the UDP port.
    IpxTunnel host{true, {}, 21300};
    auto lines = networkPanelLines(host, {"192.168.1.20", "10.0.0.7"}, "Choosing robots");
    std::vector<std::string> texts;
    for (const auto& l : lines) {
        texts.push_back(l.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Hosting a network game",
                         "Your opponent chooses Join Network Game and enters one of these:",
                         "192.168.1.20:21300",
                         "10.0.0.7:21300",
                         "Over the internet: forward UDP port 21300 on your router to this machine,",
                         "and allow DOSBox when the system's firewall asks.",
                         "In the game choose network play: it finds the other side by itself.",
                         "Choosing robots",
                     }));
    // A machine without a network address can still be joined from itself.
    EXPECT_EQ(joinAddresses({}, 4000), std::vector<std::string>{"127.0.0.1:4000"});

    auto joiner = networkPanelLines(IpxTunnel{false, "omf.lan", 4000}, {}, "Waiting for the game to start");
    // Fatal, because indexing a shorter list below would read past its end.
    ASSERT_EQ(joiner.size(), 5u);
    EXPECT_EQ(joiner[0].text, "Joining a network game");
    EXPECT_EQ(joiner[1].text, "DOSBox connects to omf.lan:4000");
    EXPECT_EQ(joiner[2].text, "The host's game must be running first: DOSBox tries for five seconds.");
    EXPECT_EQ(joiner[4].text, "Waiting for the game to start");
}

TEST(NetworkPanelTest, TheRouterAndTheCheckAreShown) {
    NetworkPanelExtras forwarded;
    // A known external address splits the list under two headings, internet first. Since the port
    // is forwarded, the router's own line takes the place of the manual forwarding step.
    forwarded.externalAddress = "11.77.0.1";
    forwarded.routerLines = {
        "Your router forwards UDP port 21300 to this machine (UPnP, renewed while the game runs)."};
    forwarded.forwarded = true;
    // With three addresses the panel names the first two and counts the rest: 3 - 2 = 1 more.
    forwarded.joinedFrom = {"11.77.0.2", "11.77.0.3", "11.77.0.4"};
    std::vector<std::string> texts;
    for (const auto& l :
         networkPanelLines(IpxTunnel{true, {}, 21300}, {"192.168.77.2"}, "Choosing robots", forwarded)) {
        texts.push_back(l.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Hosting a network game",
                         "Your opponent chooses Join Network Game and enters one of these:",
                         "From the internet:",
                         "11.77.0.1:21300",
                         "On this network:",
                         "192.168.77.2:21300",
                         "Your opponent connected from 11.77.0.2, 11.77.0.3 and 1 more.",
                         forwarded.routerLines[0],
                         "Allow DOSBox when the system's firewall asks.",
                         "In the game choose network play: it finds the other side by itself.",
                         "Choosing robots",
                     }));
    // Not forwarded: what the router said, then the manual steps.
    NetworkPanelExtras refused;
    refused.routerLines = {"No router answered to UPnP."};
    auto lines = networkPanelLines(IpxTunnel{true, {}, 21300}, {"192.168.77.2"}, "", refused);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[3].text, "No router answered to UPnP.");
    EXPECT_EQ(lines[4].text, "Over the internet: forward UDP port 21300 on your router to this machine,");
    // Behind the provider's NAT forwarding cannot help: no steps for it.
    refused.forwardingHopeless = true;
    lines = networkPanelLines(IpxTunnel{true, {}, 21300}, {"192.168.77.2"}, "", refused);
    // Index 4 held the manual forwarding step in the list before; with that step gone, the
    // firewall line moves up to it.
    EXPECT_EQ(lines.at(4).text, "Allow DOSBox when the system's firewall asks.");

    NetworkPanelExtras answered;
    // A measured time adds the bracketed part to the connect line; the joiner in the test above
    // has none and gets the bare address.
    answered.roundTripMillis = 48;
    auto joiner = networkPanelLines(IpxTunnel{false, "omf.lan", 4000}, {}, "", answered);
    EXPECT_EQ(joiner.at(1).text, "DOSBox connects to omf.lan:4000 (answered in 48 ms)");
}

TEST(UdpPortMessageTest, SaysWhatToChange) {
    // Builds a failed outcome without touching a socket. The error number and text are the same
    // for each problem, so the tests also show that DENIED leaves them out while OTHER quotes
    // them.
    auto outcome = [](UdpBindProblem problem) {
        UdpBinding::Outcome o;
        o.problem = problem;
        o.systemError = 99;
        o.systemMessage = "Something odd";
        return o;
    };
    EXPECT_EQ(udpPortProblemMessage(213, outcome(UdpBindProblem::DENIED)),
              "This machine does not let Wisp use UDP port 213 (ports below 1024 need administrator rights). "
              "Choose another Network Port (1024 to 65535) in Settings, DOSBox Settings.");
    EXPECT_EQ(
        udpPortProblemMessage(5000, outcome(UdpBindProblem::DENIED)),
        "This machine does not let Wisp use UDP port 5000. Choose another Network Port (1024 to 65535) in "
        "Settings, DOSBox Settings.");
    EXPECT_EQ(udpPortProblemMessage(5000, outcome(UdpBindProblem::OTHER)),
              "UDP port 5000 cannot be used: Something odd (error 99). Choose another Network Port (1024 to "
              "65535) in Settings, DOSBox Settings.");
}

TEST(UdpBindingTest, APortHeldByAnotherSocketIsInUse) {
    // The outcome owns its socket: a second bind fails while first lives, and after the reset the
    // port can be taken again at once.
    UdpBinding::Outcome first = UdpBinding::bind(39213);
    ASSERT_TRUE(first.binding) << first.systemMessage;
    UdpBinding::Outcome second = UdpBinding::bind(39213);
    EXPECT_FALSE(second.binding);
    EXPECT_EQ(second.problem, UdpBindProblem::IN_USE) << second.systemMessage;
    first.binding.reset();
    EXPECT_TRUE(UdpBinding::bind(39213).binding);
}

TEST(ReadOnlyMemoryTest, WritesAreRefusedAndReadsPassThrough) {
    struct Memory : ProcessMemory {
        std::vector<uint8_t> bytes = std::vector<uint8_t>(16, 7);
        std::vector<MemoryRegion> regions() override { return {{0, 16, true, true}}; }
        int read(uint64_t address, std::span<uint8_t> out) override {
            // The address serves as the index into bytes, because the only region starts at 0; a
            // read has to stay within its 16 bytes.
            std::copy_n(bytes.begin() + static_cast<long>(address), out.size(), out.begin());
            return 0;
        }
        // Writing works on the inner memory, so a refusal can only come from the wrapper around
        // it.
        int write(uint64_t address, std::span<const uint8_t> in) override {
            std::copy(in.begin(), in.end(), bytes.begin() + static_cast<long>(address));
            return 0;
        }
    } inner;
    auto readOnly = readOnlyProcessMemory(inner);
    std::vector<uint8_t> value = {1, 2};
    // Zero is success for reads and writes, so any other result is the refusal. The byte still
    // being 7 shows that nothing got through before it.
    EXPECT_NE(readOnly->write(4, value), 0);
    EXPECT_EQ(inner.bytes[4], 7);
    std::vector<uint8_t> out(2);
    EXPECT_EQ(readOnly->read(4, out), 0);
    EXPECT_EQ(out, (std::vector<uint8_t>{7, 7}));
    EXPECT_EQ(readOnly->regions().size(), 1u);
}

TEST_F(NetworkGameTest, TheNetworkPortIsSetInTheDosboxSettings) {
    start();
    project->extraSettings().set(networkPortSetting, 21300);
    ConfigMenu& config = menu().configMenu();
    press(kLeft); // the Settings tab
    press(kUp);
    frame();
    press(kEnter); // DOSBox Settings, the last category
    ASSERT_EQ(config.currentState(), ConfigMenu::State::DOSBOXCONF);
    press(kUp); // the router setting, the last item
    frame();
    // Up from item 0 goes round to item 4, and a second Up reaches item 3, the port.
    press(kUp);
    frame();
    ASSERT_EQ(config.selectedIndex(), 3);
    const auto& drawn = frame();
    expectLine(drawn, "Network Port", 36, 144, fonts().bigFontHighlight1);
    EXPECT_TRUE(hasText(drawn, std::string("00312")));
    struct Case {
        std::string answer;
        int32_t port;
        // The cases build on one another: port is the setting after the answer, and popups is the
        // running total. An empty answer cancels quietly. 70000 is above 65535 and "80 & del" is
        // no number, so each keeps 4000 and adds a popup. 65535 is the highest port accepted.
        size_t popups;
    } cases[] = {
        {"4000", 4000, 0}, {"", 4000, 0}, {"70000", 4000, 1}, {"80 & del", 4000, 2}, {"65535", 65535, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        window.textAnswers = {c.answer};
        press(kEnter);
        EXPECT_EQ(project->extraSettings().get(networkPortSetting), c.port);
        EXPECT_EQ(popups.size(), c.popups);
    }
    // The first of the five dialogs, opened before any answer had changed the port.
    EXPECT_EQ(window.textInitials.front(), "21300");
}

TEST_F(NetworkGameTest, TheRouterRequestIsTurnedOnAndOffInTheDosboxSettings) {
    start();
    // start sets this to 0 to keep tests away from the router, so it has to be turned on after
    // start. No game is hosted in this test.
    project->extraSettings().set(routerUpnpSetting, 1);
    ConfigMenu& config = menu().configMenu();
    press(kLeft); // the Settings tab
    press(kUp);
    frame();
    press(kEnter); // DOSBox Settings
    press(kUp);    // the last item
    frame();
    ASSERT_EQ(config.selectedIndex(), 4);
    auto drawn = frame();
    expectLine(drawn, "Open Router Port (UPnP)", 36, 170, fonts().bigFontHighlight1);
    EXPECT_TRUE(hasText(drawn, "When hosting, ask your router (UPnP) to forward the Network Port to this\n"
                               "machine while the game runs."));
    EXPECT_TRUE(hasText(drawn, "seY"));
    // Each Enter flips the value, so from 1 it goes to 0, 1 and 0. The last 0 is what the drawn
    // value and the saved file must show.
    for (int32_t expected : {0, 1, 0}) {
        press(kEnter);
        EXPECT_EQ(project->extraSettings().get(routerUpnpSetting), expected);
    }
    // Values are drawn right-aligned, their letters reversed.
    EXPECT_TRUE(hasText(frame(), "oN"));
    project->onEnd();
    // Looking at the raw text also pins the key's name in the file, which settings saved earlier
    // depend on.
    EXPECT_NE(test::readText(dir / "wispextra.json").find("\"routerUpnp\": 0"), std::string::npos);
}

} // namespace
} // namespace wisp::menutest
