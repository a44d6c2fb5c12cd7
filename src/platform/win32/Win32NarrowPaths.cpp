/*
 * Turns UTF-8 paths into the ANSI code page, or into the short form that Windows keeps for a file.
 * Both ways ask for the size first and then fill a buffer, and give nothing when the conversion
 * fails or would lose letters.
 */
#include "platform/NarrowPaths.h"

#include "platform/win32/WinText.h"

#include <windows.h>

namespace wisp {

namespace {

class AnsiPaths : public NarrowPaths {
public:
    std::optional<std::string> narrow(const std::string& path) const override {
        const std::wstring wide = toWide(path);
        // WideCharToMultiByte treats a length of 0 as an error, so an empty path is answered here.
        if (wide.empty()) {
            return std::string();
        }
        // No best-fit letters: a "ü" that became "u" would name another file.
        BOOL lost = FALSE;
        // This call only measures. The length is passed in without a terminating null, so the size
        // has none either.
        int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                                       static_cast<int>(wide.size()), nullptr, 0, nullptr, &lost);
        if (size <= 0 || lost) {
            return std::nullopt;
        }
        std::string out(static_cast<size_t>(size), '\0');
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                            out.data(), size, nullptr, &lost);
        if (lost) {
            return std::nullopt;
        }
        return out;
    }

    std::optional<std::string> shortName(const std::string& path) const override {
        const std::wstring wide = toWide(path);
        // This asks the file system, so a path that does not exist gives 0.
        DWORD size = GetShortPathNameW(wide.c_str(), nullptr, 0);
        if (size == 0) {
            return std::nullopt;
        }
        std::wstring out(size, L'\0');
        DWORD written = GetShortPathNameW(wide.c_str(), out.data(), size);
        // The measured size counts the terminating null, the written length does not:
        // "C:\PROGRA~1" gives 12, then 11. A result not below the size means the name no longer
        // fitted.
        if (written == 0 || written >= size) {
            return std::nullopt;
        }
        out.resize(written);
        return toUtf8(out);
    }
};

} // namespace

const NarrowPaths& systemNarrowPaths() {
    static const AnsiPaths paths;
    return paths;
}

} // namespace wisp
