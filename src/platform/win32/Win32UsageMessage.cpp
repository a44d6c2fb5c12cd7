#include "platform/UsageMessage.h"

#include "platform/win32/WinText.h"

#include <windows.h>

namespace wisp {

void showUsageMessage(const std::string& text, bool error) {
    // A window program has no console; a stream it was given (a script's redirection) gets the
    // text, a desktop shortcut a message box.
    HANDLE stream = GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (stream != nullptr && stream != INVALID_HANDLE_VALUE) {
        std::string line = text;
        if (line.empty() || line.back() != '\n') {
            line += '\n';
        }
        DWORD written = 0;
        if (WriteFile(stream, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) != 0) {
            return;
        }
    }
    MessageBoxW(nullptr, toWide(text).c_str(), L"Wisp", MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

} // namespace wisp
