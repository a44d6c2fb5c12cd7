#pragma once

namespace wisp {

// News from outside the window that the main loop's wait must wake for (the desktop's key
// presses). Linux hands the loop a descriptor to poll; Windows an event object to wait on.
class WakeSource {
public:
    virtual ~WakeSource() = default;
    // Readable when news may be waiting; -1 where the system has no descriptor for it.
    virtual int fileDescriptor() const = 0;
    // Signalled while news waits (a Windows event handle); null where the system has none.
    virtual void* waitHandle() const { return nullptr; }
    // True when news is already read and waiting, so that waiting would miss it.
    virtual bool pending() = 0;
};

} // namespace wisp
