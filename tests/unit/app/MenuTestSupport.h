#pragma once

#include "app/WispProject.h"
#include "app/menu/MainMenu.h"
#include "fakes/ManualClock.h"
#include "fakes/RecordingSession.h"
#include "fakes/RecordingWindow.h"
#include "fakes/TestSupport.h"
#include "gamedata/OMFConf.h"
#include "platform/Bytes.h"
#include "platform/Log.h"
#include "settings/WispConf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace wisp::menutest {

namespace fs = std::filesystem;
using Draw = test::RecordingWindow::Draw;

// The recording window, also noting where file dialogs start.
class MenuWindow : public test::RecordingWindow {
public:
    struct FileDialog {
        std::string start, prompt, filter, filterDesc;
    };
    std::vector<FileDialog> fileDialogs;
    std::vector<std::string> folderStarts;
    std::string showFileChooser(const std::string& start, const std::string& prompt,
                                const std::string& filter, const std::string& filterDesc) override {
        fileDialogs.push_back({start, prompt, filter, filterDesc});
        return RecordingWindow::showFileChooser(start, prompt, filter, filterDesc);
    }
    std::string showFolderChooser(const std::string& start, const std::string& prompt) override {
        folderStarts.push_back(start);
        return RecordingWindow::showFolderChooser(start, prompt);
    }
};

// Keyboard keys and pad inputs as event processing delivers them.
inline const InputBinding kUp{ControlType::KEY, -1, 273, "Up"};
inline const InputBinding kDown{ControlType::KEY, -1, 274, "Down"};
inline const InputBinding kLeft{ControlType::KEY, -1, 276, "Left"};
inline const InputBinding kRight{ControlType::KEY, -1, 275, "Right"};
inline const InputBinding kEnter{ControlType::KEY, -1, 13, "Return"};
inline const InputBinding kEscape{ControlType::KEY, -1, 27, "Escape"};
inline const InputBinding kLetterA{ControlType::KEY, -1, 97, "A"};

inline InputBinding padButton(int button, int direction = 0) {
    return InputBinding{
        ControlType::BUTTON, 0, 0, "Joy 0 Button " + std::to_string(button), button, direction};
}
inline InputBinding hat(int bit) {
    return InputBinding{ControlType::HAT, 0, 0, "Joy 0 Hat 0 " + std::to_string(bit), 0, bit};
}
inline InputBinding stick(int axis, int direction) {
    return InputBinding{
        ControlType::AXIS, 0, 0, "Joy 0 Axis " + std::to_string(axis) + (direction < 0 ? " -" : " +"), axis,
        direction};
}

// A replay file as the game writes it: two scrambled pilot records, the match options and
// events of id 0 (no payload) at the given ticks.
struct ReplaySpec {
    std::string p1 = "Crystal";
    int p1Har = 0;
    std::string p2 = "Shirro";
    int p2Har = 9;
    uint8_t stageByte = 0x20;    // stage 2, rehit off
    uint16_t powerWord = 0x194A; // best 2 of 3, hazards on
    uint8_t option = 0;          // hyper off
    std::vector<int32_t> ticks = {10, 500, 1020};
};

inline std::vector<uint8_t> replayBytes(const ReplaySpec& spec) {
    std::vector<uint8_t> out;
    auto pilot = [&](const std::string& name, int har) {
        std::vector<uint8_t> record(428, 0);
        for (size_t i = 0; i < name.size() && i < 18; ++i) {
            record[4 + i] = static_cast<uint8_t>(name[i]);
        }
        record[27] = static_cast<uint8_t>(har);
        for (size_t n = 0; n < record.size(); ++n) {
            out.push_back(static_cast<uint8_t>(record[n] ^ ((n + 428) & 0xFF)));
        }
        out.insert(out.end(), 168, 0); // rest of the block and the portrait flag
    };
    pilot(spec.p1, spec.p1Har);
    pilot(spec.p2, spec.p2Har);
    out.insert(out.end(), 27, 0);
    out.push_back(spec.stageByte);
    out.push_back(static_cast<uint8_t>(spec.powerWord & 0xFF));
    out.push_back(static_cast<uint8_t>(spec.powerWord >> 8));
    out.push_back(spec.option);
    out.push_back(0);
    for (int32_t tick : spec.ticks) {
        for (int b = 0; b < 4; ++b) {
            out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(tick) >> (8 * b)));
        }
        out.push_back(0); // event id 0: no payload
        out.push_back(0); // player
    }
    return out;
}

inline void setFileTime(const fs::path& file, int64_t millis) {
    auto sys = std::chrono::system_clock::time_point(std::chrono::milliseconds(millis));
    fs::last_write_time(file, std::chrono::file_clock::from_sys(sys));
}

// What the game folder and settings hold when the project is built.
struct GameSetup {
    bool dosbox = true;
    bool file0001 = true;
    bool setupExe = true;
    bool setupCfg = true;
    bool soundcrd = true;
    bool attract = false;
};

// A real WispProject on a temporary working folder with a fake game folder, drawn into a
// recording window. Starts are recorded by the recording session, never run.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        game = dir / "game";
        fs::create_directories(game);
        setPopupPresenter(
            [this](const std::string& t, const std::string& m) { popups.push_back(t + "|" + m); });
        // Dates in the replay list are local times; pin the zone.
        if (const char* tz = std::getenv("TZ")) {
            oldTz = tz;
        }
        setTimeZone("UTC0");
    }

    void TearDown() override {
        project.reset();
        setPopupPresenter(nullptr);
        if (oldTz) {
            setTimeZone(*oldTz);
        } else {
            test::unsetEnvironment("TZ");
            ::tzset();
        }
    }

    static void setTimeZone(const std::string& tz) {
        test::setEnvironment("TZ", tz.c_str());
        ::tzset();
    }

    void writeGameFolder(const fs::path& folder, const GameSetup& setup) {
        fs::create_directories(folder);
        if (setup.file0001) {
            writeFileAtomic(folder / "FILE0001.EXE", std::string_view("MZ"));
        }
        if (setup.setupExe) {
            writeFileAtomic(folder / "SETUP.EXE", std::string_view("MZ"));
        }
        if (setup.setupCfg) {
            writeFileAtomic(folder / "SETUP.CFG", OMFConf().buildFile(true));
        }
        if (setup.soundcrd) {
            writeFileAtomic(folder / "SOUNDCRD.INF", std::string_view("\0\0\0\0\0\0\0\0MASIULTRASND", 20));
        }
    }

    void addReplay(const std::string& name, const ReplaySpec& spec = {}, std::optional<int64_t> time = {}) {
        writeFileAtomic(game / name, replayBytes(spec));
        if (time) {
            setFileTime(game / name, *time);
        }
    }

    // Builds the project (settings, menus, replay list) and starts it in the window.
    void start(const GameSetup& setup = {}, std::unique_ptr<GameLink> link = nullptr) {
        writeGameFolder(game, setup);
        fs::path dosbox = dir / "DOSBox.exe";
        writeFileAtomic(dosbox, std::string_view("#!"));
        fs::permissions(dosbox, fs::perms::owner_all);
        {
            WispConf conf(dir / "wispcfg.json");
            conf.setOmfPath(game.string());
            conf.setDosboxPath(setup.dosbox ? dosbox.string() : "");
            conf.setAttract(setup.attract);
            conf.save();
        }
        project = std::make_unique<WispProject>(dir / "wispcfg.json", &clock, std::move(link));
        project->setProgramDirectory(WISP_BINARY_DIR);
        // No DOSBox installed here unless a test puts one on the search path.
        project->setDosBoxSearchPath("");
        // No network traffic leaves the machine: the router is not asked, and the host of a
        // join answers at once unless a test says otherwise.
        project->extraSettings().set(routerUpnpSetting, 0);
        project->games().networkChecks().setProbe([this](const std::string& host, uint16_t port) {
            probed.emplace_back(host + ":" + std::to_string(port));
            return probeAnswer;
        });
        project->onStart(window, session);
    }

    // Passes of the main loop until the join check is over (it runs on a thread of its own).
    void finishJoinCheck() {
        for (int i = 0; i < 1000 && joinChecking(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            project->runPass();
        }
    }
    bool joinChecking() {
        NetworkChecks& checks = project->games().networkChecks();
        return checks.joinCheckShown() && checks.joinCheckLines().at(1).text.rfind("Checking", 0) == 0;
    }

    IpxProbeResult probeAnswer = [] {
        IpxProbeResult r;
        r.outcome = IpxProbeResult::Outcome::ANSWERED;
        r.roundTripMillis = 12;
        return r;
    }();
    std::vector<std::string> probed;

    MainMenu& menu() { return project->mainMenu(); }
    const MenuFonts& fonts() { return project->menuFonts(); }

    void press(const InputBinding& input) { project->handleInput(input, false); }
    void press(const InputBinding& input, int times) {
        for (int i = 0; i < times; ++i) {
            press(input);
        }
    }

    // Draws the menu as one frame (after the menu's step for it, as the main loop takes both)
    // and returns its draw calls.
    const std::vector<Draw>& frame(int number = 0) {
        menu().tick();
        window.startRender();
        menu().render(window, number);
        window.endRender();
        return window.frames.back();
    }
    // Draws `count` frames without keeping them.
    void idleFrames(int count) {
        for (int i = 0; i < count; ++i) {
            menu().tick();
            window.startRender();
            menu().render(window, i);
        }
        window.current.clear();
    }

    static Draw text(const std::string& s, int font, int x, int y,
                     TextAlignment align = TextAlignment::LEFT) {
        return Draw{Draw::Kind::TEXT, font, x, y, s, align};
    }
    static bool has(const std::vector<Draw>& drawn, const Draw& d) {
        return std::find(drawn.begin(), drawn.end(), d) != drawn.end();
    }
    static bool hasText(const std::vector<Draw>& drawn, const std::string& s) {
        return std::any_of(drawn.begin(), drawn.end(), [&](const Draw& d) { return d.text == s; });
    }
    // A menu line: its shadow two pixels lower, then the line in `font`.
    void expectLine(const std::vector<Draw>& drawn, const std::string& s, int x, int y, int font,
                    TextAlignment align = TextAlignment::LEFT) {
        SCOPED_TRACE("line \"" + s + "\"");
        std::string shown = align == TextAlignment::RIGHT ? std::string(s.rbegin(), s.rend()) : s;
        EXPECT_TRUE(has(drawn, text(shown, fonts().bigFontShadow, x, y + 2, align)));
        EXPECT_TRUE(has(drawn, text(shown, font, x, y, align)));
    }
    // The font a line with this text was drawn in (its shadow aside), or -1.
    int fontOf(const std::vector<Draw>& drawn, const std::string& s) {
        for (const Draw& d : drawn) {
            if (d.kind == Draw::Kind::TEXT && d.text == s && d.id != fonts().bigFontShadow) {
                return d.id;
            }
        }
        return -1;
    }

    std::string lastCommand() const { return session.commands.empty() ? "" : session.commands.back().second; }

    test::TempDir dir;
    // Starts write DOSBox's files into the working folder.
    test::ScopedWorkingDirectory workingDir{dir.path()};
    fs::path game;
    std::optional<std::string> oldTz;
    test::ManualClock clock;
    MenuWindow window;
    test::RecordingSession session;
    std::unique_ptr<WispProject> project;
    std::vector<std::string> popups;
};

} // namespace wisp::menutest
