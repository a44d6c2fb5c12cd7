#pragma once

// Works a modal dialog of the test's own thread from a second thread, the way a user would:
// it waits for the dialog to appear, reads its title and types into whatever has the
// keyboard focus. It never leaves a dialog open: if the dialog is still there after its
// steps (or they cannot be carried out), it is cancelled and, failing that, closed.

#include "platform/win32/WinText.h"

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace wisp::test {

class DialogDriver {
public:
    // `steps` runs on the driver's thread with the dialog's window once it is visible.
    explicit DialogDriver(std::function<void(DialogDriver&, HWND)> steps)
        : owner_(GetCurrentThreadId()), steps_(std::move(steps)), thread_([this] { run(); }) {}
    ~DialogDriver() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    // Waits for the driver to finish; call after the dialog call has returned.
    void finish() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    bool sawDialog() const { return dialog_ != nullptr; }
    const std::string& title() const { return title_; }
    bool closedByForce() const { return forced_; }

    // One key press and release, sent to the control that has the keyboard focus.
    void press(WORD virtualKey) {
        HWND target = focus();
        UINT scan = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
        PostMessageW(target, WM_KEYDOWN, virtualKey, 1 | (static_cast<LPARAM>(scan) << 16));
        PostMessageW(target, WM_KEYUP, virtualKey, 1 | (static_cast<LPARAM>(scan) << 16) | (3LL << 30));
    }
    // Characters as typing produces them, into the control that has the keyboard focus.
    void type(const std::string& utf8) {
        HWND target = focus();
        for (wchar_t c : toWide(utf8)) {
            PostMessageW(target, WM_CHAR, c, 1);
        }
    }

private:
    HWND focus() const {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        if (GetGUIThreadInfo(owner_, &info) && info.hwndFocus != nullptr) {
            return info.hwndFocus;
        }
        return dialog_;
    }

    static BOOL CALLBACK findDialog(HWND window, LPARAM found) {
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (IsWindowVisible(window) && std::wstring(name) == L"#32770") {
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
        return TRUE;
    }

    HWND waitForDialog(std::chrono::milliseconds limit) const {
        auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            HWND found = nullptr;
            EnumThreadWindows(owner_, findDialog, reinterpret_cast<LPARAM>(&found));
            if (found != nullptr) {
                return found;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return nullptr;
    }

    bool waitUntilGone(std::chrono::milliseconds limit) const {
        auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            if (!IsWindow(dialog_)) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return !IsWindow(dialog_);
    }

    void run() {
        dialog_ = waitForDialog(std::chrono::seconds(20));
        if (dialog_ == nullptr) {
            return;
        }
        // Let the dialog finish setting itself up (focus, texts) before typing.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        wchar_t text[512] = {};
        GetWindowTextW(dialog_, text, 512);
        title_ = toUtf8(text);
        steps_(*this, dialog_);
        if (waitUntilGone(std::chrono::seconds(10))) {
            return;
        }
        forced_ = true;
        PostMessageW(dialog_, WM_COMMAND, IDCANCEL, 0);
        if (!waitUntilGone(std::chrono::seconds(5))) {
            PostMessageW(dialog_, WM_CLOSE, 0, 0);
            waitUntilGone(std::chrono::seconds(5));
        }
    }

    DWORD owner_;
    std::function<void(DialogDriver&, HWND)> steps_;
    HWND dialog_ = nullptr;
    std::string title_;
    bool forced_ = false;
    std::thread thread_;
};

} // namespace wisp::test
