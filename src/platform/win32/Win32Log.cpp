#include "platform/Log.h"

#include <io.h>
#include <windows.h>

namespace wisp {

std::FILE* reopenOutputOnto(const std::filesystem::path& path) {
    std::FILE* file = _wfreopen(path.c_str(), L"a", stdout);
    if (file == nullptr) {
        return nullptr;
    }
    // A program without a console starts with no standard streams at all: the reopened
    // stream may sit on another descriptor than 1, and standard error has none to share.
    int out = _fileno(stdout);
    if (out != 1) {
        _dup2(out, 1);
    }
    if (_fileno(stderr) < 0) {
        std::freopen("NUL", "w", stderr);
    }
    _dup2(out, _fileno(stderr) >= 0 ? _fileno(stderr) : 2);
    // Programs started from here (DOSBox) write into the same file.
    auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(out));
    SetStdHandle(STD_OUTPUT_HANDLE, handle);
    SetStdHandle(STD_ERROR_HANDLE, handle);
    return file;
}

} // namespace wisp
