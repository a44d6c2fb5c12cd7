#ifdef _WIN32

#include "ui/win32/Win32Container.h"

#include "platform/Log.h"

#include <SDL2/SDL_syswm.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace wisp {

namespace {

// How long after a pad's last input it counts as in use.
constexpr std::chrono::milliseconds padActiveTime{500};

// SDL's own window procedure, which ours hands every message on to.
WNDPROC sdlWindowProcedure = nullptr;
// Run when the desktop session ends.
void (*sessionEndAction)() = nullptr;

// The session's end reaches the window procedure itself (a sent message, never in the queue
// SDL pumps), and the process ends as soon as the procedure has returned: the keys held for
// pads and the dummy are let go first.
LRESULT CALLBACK sessionEndProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ENDSESSION && wParam != FALSE) {
        writeLog("Windows is ending the session");
        if (sessionEndAction != nullptr) {
            sessionEndAction();
        }
    }
    return CallWindowProcW(sdlWindowProcedure, window, message, wParam, lParam);
}

bool runningUnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

} // namespace

void Win32Container::setSessionEndAction(void (*action)()) {
    sessionEndAction = action;
}

Win32Container::Win32Container(std::unique_ptr<Dialogs> dialogs)
    : WispWindowSDL(dialogs ? std::move(dialogs) : std::make_unique<Win32Dialogs>()),
      desktopDialogs_(dynamic_cast<Win32Dialogs*>(this->dialogs())) {}

Win32Container::~Win32Container() {
    destroy();
}

bool Win32Container::init() {
    setUpLogging();
    // No system box may stop the loop while a game runs (a drive without a disc, a program
    // that cannot start): the caller hears of the failure instead. DOSBox gets the default.
    SetErrorMode(SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // Under Wine, SDL's default Direct3D renderer goes through wined3d, whose command thread
    // spins for about 20 ms after every present, and OpenGL rasterizes the whole window on
    // the host for each one; the menus change about once a second, so drawing them in
    // memory costs least. A renderer the player chose is kept.
    if (runningUnderWine() && SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    }
    bool ready = WispWindowSDL::init();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (ready && SDL_GetWindowWMInfo(sdlWindow(), &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_WINDOWS) {
        HWND window = info.info.win.window;
        if (desktopDialogs_ != nullptr) {
            desktopDialogs_->setOwner(window);
        }
        auto procedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
        if (procedure != sessionEndProcedure) {
            sdlWindowProcedure = procedure;
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sessionEndProcedure));
            subclassed_ = window;
        }
    }
    return ready;
}

void Win32Container::destroy() {
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    setWakeSource(nullptr);
    if (subclassed_ != nullptr) {
        SetWindowLongPtrW(subclassed_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sdlWindowProcedure));
        subclassed_ = nullptr;
    }
    if (desktopDialogs_ != nullptr) {
        desktopDialogs_->setOwner(nullptr);
    }
    closeWindow();
    tearDownLogging();
}

void Win32Container::processEvents(EventTarget& project) {
    WispWindowSDL::processEvents(project);
    // Whatever SDL left in the thread's queue (messages of other windows of this thread).
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void Win32Container::waitForEvents(int timeoutMillis) {
    if (timeoutMillis <= 0) {
        return;
    }
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        return;
    }
    // The thread's message queue (SDL's window messages, a wake-up posted by SDL) and the
    // desktop keys' event, which stays set while keys wait. SDL's own wait would pump its
    // whole event loop before and after (under Wine, dozens of server calls) and knows
    // nothing of the desktop keys.
    HANDLE keys = wakeSource() != nullptr ? static_cast<HANDLE>(wakeSource()->waitHandle()) : nullptr;
    DWORD handles = keys != nullptr ? 1 : 0;
    bool pads = openDeviceCount() > 0;
    auto deadline = WaitClock::now() + std::chrono::milliseconds(timeoutMillis);
    // Pads are read every millisecond while they are in use, every two once they have been
    // still for a while: under Wine each wait costs about 40 us of server calls, so a pad
    // held still would cost 4 % of a core at one a millisecond. A press after stillness is
    // seen 1 ms later on average, within a game's frame either way.
    const int padPollMillis = WaitClock::now() - lastControllerInput() < padActiveTime ? 1 : 2;
    for (;;) {
        int left = millisUntil(deadline);
        if (left <= 0) {
            return;
        }
        if (pads) {
            // Pads are read only when asked for, as SDL's own wait does every millisecond.
            // Their reading alone: the rest of SDL's pump (window messages, the keyboard's
            // state; under Wine each a server call, together about 60 us) has nothing to do
            // until the wait below wakes for a message, and the loop pumps then.
            SDL_JoystickUpdate();
            if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
                return;
            }
            left = std::min(left, padPollMillis);
        }
        if (MsgWaitForMultipleObjectsEx(handles, handles != 0 ? &keys : nullptr, static_cast<DWORD>(left),
                                        QS_ALLINPUT, MWMO_INPUTAVAILABLE) != WAIT_TIMEOUT) {
            return;
        }
    }
}

} // namespace wisp

#endif
