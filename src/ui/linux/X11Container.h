#pragma once

#include "platform/Dialogs.h"
#include "ui/WispWindowSDL.h"

#include <memory>
#include <vector>

struct _XDisplay;

namespace wisp {

// The window object of the Linux desktop: the SDL window plus what needs the operating
// system (log redirection, dialogs, and a wait that also wakes for the desktop key watch's X
// connection and the pads' device files).
class X11Container : public WispWindowSDL {
public:
    // `dialogs` defaults to zenity.
    explicit X11Container(std::unique_ptr<Dialogs> dialogs = nullptr);
    ~X11Container() override;

    bool init() override;
    void destroy() override;

    void waitForEvents(int timeoutMillis) override;

    // The desktop's scale from its settings: GDK_SCALE, else the X resource Xft.dpi in
    // whole steps of 96 (`resources` is the X server's resource text); 0 when neither says.
    static int desktopScaleOf(const char* gdkScale, const char* resources);

protected:
    int desktopScaleHint() const override;

private:
    bool destroyed_ = false;
    // SDL's own X connection, watched together with the wake source's; -1 when unknown.
    int sdlFd_ = -1;
    _XDisplay* sdlDisplay_ = nullptr;
    // The open pads' device files, looked up for padFilesFor_ open pads.
    std::vector<int> padFiles_;
    size_t padFilesFor_ = 0;
};

} // namespace wisp
