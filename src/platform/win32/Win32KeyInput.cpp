#include "platform/win32/Win32KeyInput.h"

namespace wisp {

std::optional<uint16_t> Win32KeySender::virtualKey(int32_t sdlKey) const {
    std::optional<uint16_t> code = virtualKeyOf_ ? virtualKeyOf_(sdlKey) : std::nullopt;
    if (code && *code == 0) {
        return std::nullopt;
    }
    return code;
}

bool Win32KeySender::sendKey(int32_t sdlKey, bool up) {
    std::optional<uint16_t> code = virtualKey(sdlKey);
    return code && sendVirtualKey(*code, up);
}

bool Win32KeySender::canSend(int32_t sdlKey) const {
    return virtualKey(sdlKey).has_value();
}

Win32KeyWatch::Win32KeyWatch(SdlKeyOf sdlKeyOf) : sdlKeyOf_(std::move(sdlKeyOf)) {
    if (!hook_.install()) {
        installError_ = GetLastError();
    }
}

bool Win32KeyWatch::pending() {
    return hook_.hasPresses();
}

std::vector<WatchedKey> Win32KeyWatch::takeKeys() {
    std::vector<WatchedKey> keys;
    for (uint16_t code : hook_.takePresses()) {
        if (std::optional<int32_t> key = sdlKeyOf_ ? sdlKeyOf_(code) : std::nullopt) {
            keys.push_back({*key, false});
        }
    }
    return keys;
}

std::vector<std::string> Win32KeyWatch::problems() const {
    if (hook_.installed()) {
        return {};
    }
    return {"Training keys pressed while DOSBox has the focus are not seen: the keyboard hook could not be "
            "installed (error " +
            std::to_string(installError_) + ")"};
}

} // namespace wisp
