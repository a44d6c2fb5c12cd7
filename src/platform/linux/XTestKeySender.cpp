#include "platform/linux/XTestKeySender.h"

#include "platform/Log.h"
#include "platform/linux/XDisplayProblem.h"
#include "platform/linux/XKeySyms.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <string_view>
#include <unistd.h>

namespace wisp {

namespace {

// --- The release path of a signal handler: only atomics, write() and sigaction(). ---

// The idle connection the handler writes to, the XTest request code, and how many senders
// hold each keycode down.
std::atomic<int> emergencyFd{-1};
// The process that opened it: a forked child opens its own.
std::atomic<pid_t> emergencyOwner{0};
std::atomic<int> xtestOpcode{0};
std::array<std::atomic<uint8_t>, 256> heldCount{};

constexpr int releaseSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
struct sigaction earlierActions[65];

// Set once the handler has written on the idle connection: Xlib no longer knows its
// request count, so that connection is only closed, never used or shut down through Xlib.
std::atomic<bool> emergencySpent{false};

// Waits until the server has answered everything written so far. A process that ends right
// after writing can otherwise lose its last requests: the server may notice the closed
// socket before it reads them.
void awaitServer(int fd) {
    // GetInputFocus: one word, answered with a 32-byte reply (first byte 1).
    const unsigned char request[4] = {43, 0, 1, 0};
    if (::write(fd, request, sizeof request) != sizeof request) {
        return;
    }
    unsigned char packet[32];
    size_t have = 0;
    for (int waited = 0; waited < 1000;) {
        struct pollfd ready = {fd, POLLIN, 0};
        int polled = ::poll(&ready, 1, 50);
        if (polled < 0) {
            return;
        }
        if (polled == 0) {
            waited += 50;
            continue;
        }
        ssize_t got = ::read(fd, packet + have, sizeof packet - have);
        if (got <= 0) {
            return; // the server has gone, or nothing after all
        }
        have += static_cast<size_t>(got);
        if (have == sizeof packet) {
            if (packet[0] == 1) {
                return; // the reply: every earlier request has been carried out
            }
            have = 0; // an error or event ahead of it
        }
    }
}

void writeReleases() {
    int fd = emergencyFd.load();
    int opcode = xtestOpcode.load();
    if (fd < 0 || opcode == 0) {
        return;
    }
    bool wrote = false;
    for (unsigned keycode = 8; keycode < heldCount.size(); ++keycode) {
        if (heldCount[keycode].load() == 0) {
            continue;
        }
        // An XTest FakeInput request: one core KeyRelease event (36 bytes, 9 words).
        unsigned char request[36] = {};
        request[0] = static_cast<unsigned char>(opcode);
        request[1] = 2; // X_XTestFakeInput
        uint16_t words = 9;
        std::memcpy(&request[2], &words, sizeof words);
        request[4] = KeyRelease;
        request[5] = static_cast<unsigned char>(keycode);
        ssize_t written = ::write(fd, request, sizeof request);
        (void)written;
        heldCount[keycode].store(0);
        wrote = true;
    }
    if (wrote) {
        emergencySpent.store(true);
        awaitServer(fd);
    }
}

void releaseOnSignal(int signal, siginfo_t* info, void* context) {
    writeReleases();
    const struct sigaction& earlier = earlierActions[signal];
    if ((earlier.sa_flags & SA_SIGINFO) != 0) {
        earlier.sa_sigaction(signal, info, context); // e.g. SDL's quit request, a crash report
        return;
    }
    if (earlier.sa_handler != SIG_DFL && earlier.sa_handler != SIG_IGN) {
        earlier.sa_handler(signal);
        return;
    }
    // The default course: it is delivered again when this handler returns.
    sigaction(signal, &earlier, nullptr);
    raise(signal);
}

void installSignalRelease() {
    // Once per process (a forked child checks again: it may have installed handlers since).
    static std::atomic<pid_t> installedIn{0};
    if (installedIn.exchange(getpid()) == getpid()) {
        return;
    }
    {
        for (int signal : releaseSignals) {
            struct sigaction earlier {};
            if (sigaction(signal, nullptr, &earlier) != 0 || earlier.sa_handler == SIG_IGN) {
                continue; // an ignored signal ends nothing
            }
            if ((earlier.sa_flags & SA_SIGINFO) != 0 && earlier.sa_sigaction == releaseOnSignal) {
                continue; // still ours, inherited
            }
            earlierActions[signal] = earlier;
            struct sigaction ours {};
            ours.sa_sigaction = releaseOnSignal;
            ours.sa_flags = SA_SIGINFO;
            sigemptyset(&ours.sa_mask);
            sigaction(signal, &ours, nullptr);
        }
    }
}

int findXTestKeyboard(Display* display) {
    int opcode = 0;
    int event = 0;
    int error = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) {
        return -1;
    }
    int major = 2;
    int minor = 0;
    if (XIQueryVersion(display, &major, &minor) != Success) {
        return -1;
    }
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    int found = -1;
    for (int i = 0; i < count; ++i) {
        if (devices[i].use == XISlaveKeyboard &&
            std::string_view(devices[i].name).find("XTEST") != std::string_view::npos) {
            found = devices[i].deviceid;
            break;
        }
    }
    XIFreeDeviceInfo(devices);
    return found;
}

} // namespace

XTestKeySender::XTestKeySender() {
    std::string problem;
    display_ = openOwnDisplay(problem);
    if (display_ == nullptr) {
        problems_.push_back(problem);
        return;
    }
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    int opcode = 0;
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor) ||
        !XQueryExtension(display_, "XTEST", &opcode, &event, &error)) {
        problems_.push_back("X server lacks XTest: pads cannot play");
        XCloseDisplay(display_);
        display_ = nullptr;
        return;
    }
    for (size_t i = 0; i < sdlKeySymMapping.size(); ++i) {
        keycodes_[i] = XKeysymToKeycode(display_, sdlKeySymMapping[i].keysym);
    }
    int xkbOpcode = 0;
    int xkbMajor = XkbMajorVersion;
    int xkbMinor = XkbMinorVersion;
    if (XkbQueryExtension(display_, &xkbOpcode, &event, &error, &xkbMajor, &xkbMinor)) {
        xtestKeyboard_ = findXTestKeyboard(display_);
    }

    // The first sender of the process lets go what a killed earlier run may have left down.
    static std::atomic<pid_t> releasedIn{0};
    if (releasedIn.exchange(getpid()) != getpid()) {
        releaseEveryKey();
    }

    if (emergencyFd.load() < 0 || emergencyOwner.load() != getpid()) {
        for (auto& count : heldCount) {
            count.store(0); // a forked child holds none of its parent's keys
        }
        emergency_ = openDisplayRetrying(DisplayString(display_));
        if (emergency_ != nullptr) {
            XSync(emergency_, False);
            emergencySpent.store(false);
            xtestOpcode.store(opcode);
            emergencyOwner.store(getpid());
            emergencyFd.store(ConnectionNumber(emergency_));
            installSignalRelease();
        }
    }
}

XTestKeySender::~XTestKeySender() {
    if (emergency_ != nullptr) {
        emergencyFd.store(-1);
        if (emergencySpent.load()) {
            ::close(ConnectionNumber(emergency_)); // Xlib's record of it is left behind
        } else {
            XCloseDisplay(emergency_);
        }
    }
    if (display_ != nullptr) {
        restoreRepeat();
        XCloseDisplay(display_);
    }
}

unsigned XTestKeySender::keycodeOf(int32_t sdlKey) const {
    for (size_t i = 0; i < sdlKeySymMapping.size(); ++i) {
        if (sdlKeySymMapping[i].sdlKey == sdlKey) {
            return keycodes_[i];
        }
    }
    return 0;
}

bool XTestKeySender::canSend(int32_t sdlKey) const {
    return display_ != nullptr && keycodeOf(sdlKey) != 0;
}

bool XTestKeySender::sendKey(int32_t sdlKey, bool up) {
    if (display_ == nullptr) {
        return false;
    }
    unsigned keycode = keycodeOf(sdlKey);
    if (keycode == 0) {
        if (warned_.insert(sdlKey).second) {
            writeLog("Key " + std::to_string(sdlKey) + " has no keycode on this keyboard; it cannot be sent");
        }
        return false;
    }
    if (!up) {
        stopRepeat({keycode}); // a round trip, unless prepare() has seen the key already
    }
    XTestFakeKeyEvent(display_, keycode, up ? False : True, CurrentTime);
    // Wait until the server has taken the event: a release sent later from the signal path
    // goes over another connection and must never overtake this press.
    XSync(display_, False);
    std::atomic<uint8_t>& count = heldCount[keycode];
    if (up) {
        if (count.load() > 0) {
            count.fetch_sub(1);
        }
    } else {
        count.fetch_add(1);
    }
    return true;
}

void XTestKeySender::prepare(const std::vector<int32_t>& sdlKeys) {
    std::vector<unsigned> keycodes;
    for (int32_t key : sdlKeys) {
        if (unsigned keycode = keycodeOf(key); keycode != 0) {
            keycodes.push_back(keycode);
        }
    }
    stopRepeat(keycodes);
}

// Sets or clears the per-key repeat bits of `keycodes` on one keyboard device; returns the
// keycodes whose bit changed.
static std::vector<unsigned> setRepeat(Display* display, unsigned device,
                                       const std::vector<unsigned>& keycodes, bool repeat) {
    std::vector<unsigned> changed;
    XkbDescPtr desc = XkbAllocKeyboard();
    if (desc == nullptr) {
        return changed;
    }
    desc->device_spec = static_cast<unsigned short>(device);
    if (XkbGetControls(display, XkbPerKeyRepeatMask, desc) == Success && desc->ctrls != nullptr) {
        for (unsigned keycode : keycodes) {
            unsigned char& bits = desc->ctrls->per_key_repeat[keycode / 8];
            unsigned char bit = static_cast<unsigned char>(1u << (keycode % 8));
            if (((bits & bit) != 0) != repeat) {
                bits = static_cast<unsigned char>(repeat ? bits | bit : bits & ~bit);
                changed.push_back(keycode);
            }
        }
        if (!changed.empty()) {
            XkbSetControls(display, XkbPerKeyRepeatMask, desc);
        }
    }
    XkbFreeKeyboard(desc, 0, True);
    return changed;
}

void XTestKeySender::stopRepeat(const std::vector<unsigned>& keycodes) {
    std::vector<unsigned> unchecked;
    for (unsigned keycode : keycodes) {
        if (!repeatChecked_[keycode]) {
            repeatChecked_[keycode] = true;
            unchecked.push_back(keycode);
        }
    }
    if (display_ == nullptr || xtestKeyboard_ < 0 || unchecked.empty()) {
        return;
    }
    // The server decides at the press whether a key repeats, so this comes first. The XTest
    // keyboard keeps the setting; the core keyboard takes over the settings of whichever
    // keyboard typed last, so it is changed too for the case that XTest typed last.
    std::vector<unsigned> slave =
        setRepeat(display_, static_cast<unsigned>(xtestKeyboard_), unchecked, false);
    std::vector<unsigned> core = setRepeat(display_, XkbUseCoreKbd, unchecked, false);
    repeatStopped_.insert(repeatStopped_.end(), slave.begin(), slave.end());
    coreRepeatStopped_.insert(coreRepeatStopped_.end(), core.begin(), core.end());
    XFlush(display_);
}

void XTestKeySender::restoreRepeat() {
    if (xtestKeyboard_ >= 0 && !repeatStopped_.empty()) {
        setRepeat(display_, static_cast<unsigned>(xtestKeyboard_), repeatStopped_, true);
    }
    if (!coreRepeatStopped_.empty()) {
        setRepeat(display_, XkbUseCoreKbd, coreRepeatStopped_, true);
    }
    XSync(display_, False);
    repeatStopped_.clear();
    coreRepeatStopped_.clear();
}

void XTestKeySender::releaseEveryKey() {
    if (display_ == nullptr) {
        return;
    }
    for (uint8_t keycode : keycodes_) {
        if (keycode != 0) {
            XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
            heldCount[keycode].store(0);
        }
    }
    XSync(display_, False);
}

} // namespace wisp
