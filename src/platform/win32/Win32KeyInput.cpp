/*
 * Turns the program's key numbers into injected Windows key events and, the other way, key events
 * of the desktop into the program's numbers. Presses sent are counted per virtual key in one table
 * shared by the whole process; the crash handlers go through releaseInjectedKeys(), which reads
 * that table to know what to let go. The first sender built installs those handlers. A watch
 * starts its hook on construction and translates what the hook has queued when its keys are taken.
 */
#include "platform/win32/Win32KeyInput.h"

#include "platform/Log.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <exception>

#include <process.h>

namespace wisp {

namespace {

// How many presses of each virtual key the senders of this process hold.
std::array<std::atomic<uint8_t>, 256> heldCount{};

LPTOP_LEVEL_EXCEPTION_FILTER earlierFilter = nullptr;
std::terminate_handler earlierTerminate = nullptr;
void (*earlierAbort)(int) = SIG_DFL;

LONG WINAPI releaseOnCrash(EXCEPTION_POINTERS* exception) {
    releaseInjectedKeys();
    return earlierFilter != nullptr ? earlierFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

[[noreturn]] void releaseOnTerminate() {
    releaseInjectedKeys();
    if (earlierTerminate != nullptr) {
        earlierTerminate();
    }
    std::abort();
}

void releaseOnAbort(int signal) {
    releaseInjectedKeys();
    // These three values are markers, not functions that could be called.
    if (earlierAbort != SIG_DFL && earlierAbort != SIG_IGN && earlierAbort != SIG_ERR) {
        earlierAbort(signal);
    }
    // The status abort() ends with, without the C runtime's message box about it.
    _exit(3);
}

void installCrashRelease() {
    static std::atomic<bool> installed{false};
    // The exchange lets one caller through, even when two threads build senders at once. A second
    // pass would record our own handlers as the earlier ones, and they would then call themselves.
    if (installed.exchange(true)) {
        return;
    }
    earlierFilter = SetUnhandledExceptionFilter(releaseOnCrash);
    earlierTerminate = std::set_terminate(releaseOnTerminate);
    earlierAbort = std::signal(SIGABRT, releaseOnAbort);
}

} // namespace

void releaseInjectedKeys() {
    for (size_t vk = 1; vk < heldCount.size(); ++vk) {
        // The count is emptied in the same step as it is read, so when a second handler follows
        // (terminate, then abort) it finds nothing left to release. A key counted three times gets
        // one release.
        if (heldCount[vk].exchange(0) != 0) {
            sendVirtualKey(static_cast<uint16_t>(vk), true);
        }
    }
}

void releaseKeysLeftDown(const std::vector<uint16_t>& virtualKeys) {
    for (uint16_t vk : virtualKeys) {
        // A count above 0 means that a sender here holds the key on purpose. Bit 0x8000 is set
        // while the key is down.
        if (vk != 0 && vk < heldCount.size() && heldCount[vk].load() == 0 &&
            (GetAsyncKeyState(vk) & 0x8000) != 0) {
            writeLog("Releasing virtual key " + std::to_string(vk) + ", left down by an earlier run");
            sendVirtualKey(vk, true);
        }
    }
}

Win32KeySender::Win32KeySender(VirtualKeyOf virtualKeyOf) : virtualKeyOf_(std::move(virtualKeyOf)) {
    installCrashRelease();
}

std::optional<uint16_t> Win32KeySender::virtualKey(int32_t sdlKey) const {
    std::optional<uint16_t> code = virtualKeyOf_ ? virtualKeyOf_(sdlKey) : std::nullopt;
    // Code 0 stands for no key, so it is treated as a missing translation.
    if (code && *code == 0) {
        return std::nullopt;
    }
    return code;
}

bool Win32KeySender::sendKey(int32_t sdlKey, bool up) {
    std::optional<uint16_t> code = virtualKey(sdlKey);
    if (!code || *code >= heldCount.size()) {
        return false;
    }
    // Counted before a press goes out and after a release has, so that a crash in between
    // releases one key too many rather than one too few.
    std::atomic<uint8_t>& count = heldCount[*code];
    if (!up) {
        count.fetch_add(1);
    }
    bool sent = sendVirtualKey(*code, up);
    // Takes one off for a release that went out or a press that Windows refused. A release at
    // count 0 is left out: the uint8_t would wrap to 255 and the key would pass for held.
    if (up ? sent && count.load() > 0 : !sent) {
        count.fetch_sub(1);
    }
    return sent;
}

bool Win32KeySender::canSend(int32_t sdlKey) const {
    return virtualKey(sdlKey).has_value();
}

Win32KeyWatch::Win32KeyWatch(SdlKeyOf sdlKeyOf, KeySources sources)
    : sdlKeyOf_(std::move(sdlKeyOf)), hook_(sources) {
    // A failure of both is one of problems().
    if (hook_.install() && hook_.installError() != 0) {
        // One source works, so the watch goes on; the one named here is the other.
        writeLog(std::string(hook_.hookInstalled() ? "Raw Input from the keyboard" : "The keyboard hook") +
                 " could not be set up (error " + std::to_string(hook_.installError()) + ")");
    }
}

bool Win32KeyWatch::pending() {
    return hook_.hasKeys();
}

std::vector<WatchedKey> Win32KeyWatch::takeKeys() {
    std::vector<WatchedKey> keys;
    for (DesktopKey key : hook_.takeKeys()) {
        // Keys without a translation are dropped.
        if (std::optional<int32_t> sdlKey = sdlKeyOf_ ? sdlKeyOf_(key.virtualKey) : std::nullopt) {
            keys.push_back({*sdlKey, key.up});
        }
    }
    return keys;
}

std::vector<std::string> Win32KeyWatch::problems() const {
    if (hook_.installed()) {
        return {};
    }
    return {
        "Training keys pressed while DOSBox has the focus are not seen: neither the keyboard hook nor Raw "
        "Input could be set up (error " +
        std::to_string(hook_.installError()) + ")"};
}

} // namespace wisp
