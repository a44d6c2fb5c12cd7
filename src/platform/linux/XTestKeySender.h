#pragma once

#include "platform/KeySender.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

// The X connection type, without Xlib's macros in every file that includes this.
struct _XDisplay;

namespace wisp {

// Sends keys with the X server's XTest extension to the window that has the input focus
// (DOSBox's while the game runs), on a connection of its own, flushed after every event.
// The SDL 1.2 key number becomes an X keysym (sdlKeySymMapping) and then the keycode of
// the running server's keymap; a key without a keycode is dropped and logged once.
//
// No injected key is ever left held:
// - The server repeats a held XTest key like a typed one (release and press pairs, which
//   DOSBox could take for the player letting go). Before a key is first pressed its
//   auto-repeat is switched off on the XTest keyboard and on the core keyboard, which takes
//   over the settings of whichever keyboard typed last (so the player's own keyboard gets
//   its repeat back as soon as it is used); the destructor switches back what it changed.
// - A key still down when the program is ended by a signal (SIGTERM, SIGINT, SIGHUP,
//   SIGQUIT) or crashes (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) is released from the
//   signal handler: it writes ready-made XTest release requests with write() on a second,
//   otherwise idle connection, which is safe inside a signal handler. The signal then takes
//   its earlier course: the handler that was installed before (SDL's quit request, say) or
//   the default action. Create the sender after the libraries that install handlers.
// - Against SIGKILL, the first sender of a process releases every key it could send, on
//   the XTest keyboard only. The server ignores the release of a key that device does not
//   hold, so only keys a killed earlier run left down are let go.
class XTestKeySender : public KeySender {
public:
    XTestKeySender();
    ~XTestKeySender() override;
    XTestKeySender(const XTestKeySender&) = delete;
    XTestKeySender& operator=(const XTestKeySender&) = delete;

    bool sendKey(int32_t sdlKey, bool up) override;
    // Switches off the auto-repeat of these keys' keycodes on the XTest keyboard.
    void prepare(const std::vector<int32_t>& sdlKeys) override;
    bool canSend(int32_t sdlKey) const override;
    std::vector<std::string> problems() const override { return problems_; }

    // Releases every key this sender could send (see above).
    void releaseEveryKey();
    // The keycode sent for a key number on this server; 0 for none.
    unsigned keycodeOf(int32_t sdlKey) const;

private:
    void stopRepeat(const std::vector<unsigned>& keycodes);
    void restoreRepeat();

    _XDisplay* display_ = nullptr;
    _XDisplay* emergency_ = nullptr;
    std::vector<std::string> problems_;
    // Keycode per row of sdlKeySymMapping; 0 for none.
    std::array<uint8_t, 98> keycodes_{};
    // The XTest keyboard's device id, for its own auto-repeat setting; -1 when unknown.
    int xtestKeyboard_ = -1;
    std::array<bool, 256> repeatChecked_{};
    std::vector<unsigned> repeatStopped_;
    std::vector<unsigned> coreRepeatStopped_;
    std::set<int32_t> warned_;
};

} // namespace wisp
