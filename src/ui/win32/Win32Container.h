#pragma once

#ifdef _WIN32

#include "platform/win32/Win32Dialogs.h"
#include "ui/WispWindowSDL.h"

#include <memory>

namespace wisp {

// The window object of the Windows desktop: the SDL window plus what needs the operating
// system (log redirection, the thread's message queue, the end of the desktop session,
// dialogs, and a wait that also wakes for the desktop key watch's event).
class Win32Container : public WispWindowSDL {
public:
    // `dialogs` defaults to the desktop's own dialogs.
    explicit Win32Container(std::unique_ptr<Dialogs> dialogs = nullptr);
    ~Win32Container() override;

    // What the window does when Windows ends the desktop session, in its window procedure,
    // just before the process is ended: let go of every injected key.
    static void setSessionEndAction(void (*action)());

    bool init() override;
    void destroy() override;

    // Events, then whatever else waits in the thread's message queue.
    void processEvents(EventTarget& project) override;
    void waitForEvents(int timeoutMillis) override;

private:
    bool destroyed_ = false;
    // SDL's window, while our procedure sees its messages first.
    HWND subclassed_ = nullptr;
    // The desktop's own dialogs, when they are the ones in use: they belong to the window.
    Win32Dialogs* desktopDialogs_ = nullptr;
};

} // namespace wisp

#endif
