// A small Windows program that the Windows tests start. What it does is chosen by the
// environment variable WISP_CHILD_MODE, so that its command line stays free for whatever a
// test hands it:
//   exit      exits with the status in WISP_CHILD_STATUS
//   sleep     waits WISP_CHILD_MILLIS milliseconds, then exits with 0
//   args      writes its command line and its arguments, one UTF-8 line each, to the file
//             named by WISP_CHILD_OUT, then exits with 0
//   emulator  a stand-in emulator as Windows builds of DOSBox lay out memory: reserves
//             exactly 0x1001000 bytes read-write with VirtualAlloc, with emulated address 0
//             at +32; writes "WISP" at emulated 0 and the BIOS's marks (the date "01/01/92"
//             at 0xFFFF5, the far jump, the model byte, 640 KiB at 0x413),
//             then waits (at most 30 s) until emulated 0x100 holds a non-zero byte and exits
//             with the byte found at emulated 0x101; meanwhile its BIOS clock (the tick count
//             at emulated 0x46C) goes on every 55 ms, except while emulated 0x102 holds a
//             non-zero byte
//   window    opens a window titled "Wisp child window", takes the focus and writes one line
//             "virtual-key scan-code extended" per key press it receives to WISP_CHILD_OUT;
//             ends on Escape or after WISP_CHILD_MILLIS milliseconds
//   dinput    the window above, reading the keyboard through DirectInput as SDL 1.2's DirectX
//             driver does (foreground, non-exclusive, buffered, with an event); also writes
//             one line "dik <DirectInput key code>" per press DirectInput reports
//   press     presses the key named by its virtual-key code in WISP_CHILD_KEY through the
//             program's key sender, writes "pressed" to WISP_CHILD_OUT, waits 300 ms and then
//             ends as WISP_CHILD_END says: crash (an access violation), abort, terminate
//             (std::terminate), throw (an exception nobody catches) or hold (waits 30 s for
//             the test to kill it)
//   leftover  releases the keys an earlier run left down, as the program does at its start
//             (the virtual-key code in WISP_CHILD_KEY), then exits with 0
//   log       in the folder WISP_CHILD_OUT: redirects its output to logfile.txt, as a
//             build without the debug flag does, and writes a line through each stream
//   dosbox    a stand-in DOSBox that only shows that it ran (asked --version, it says nothing
//             and records nothing): appends "start <process id>",
//             "line <its command line>" and one "arg <argument>" per argument (UTF-8 lines)
//             to the file WISP_CHILD_OUT, waits WISP_CHILD_MILLIS milliseconds, appends "end"
//             and exits with 0
//   noconsole as a DOSBox built with SDL 1.2 and started with -noconsole: writes the text of
//             WISP_CHILD_SAY (UTF-8) into stdout.txt in its own folder, then exits with the
//             status in WISP_CHILD_STATUS
#include "platform/Log.h"
#include "platform/win32/Win32KeyInput.h"

#include <windows.h>

#define DIRECTINPUT_VERSION 0x0500
#include <dinput.h>
#include <shellapi.h>

#include <exception>
#include <stdexcept>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::wstring variable(const wchar_t* name) {
    wchar_t buffer[32768];
    DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
    return length > 0 && length < 32768 ? std::wstring(buffer, length) : std::wstring();
}

std::string utf8(const std::wstring& wide) {
    if (wide.empty()) {
        return {};
    }
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                     nullptr, nullptr);
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr,
                        nullptr);
    return text;
}

int sayBesideItself() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    folder = folder.substr(0, folder.find_last_of(L'\\'));
    HANDLE file = CreateFileW((folder + L"\\stdout.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 2;
    }
    std::string text = utf8(variable(L"WISP_CHILD_SAY"));
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return static_cast<int>(std::wcstoul(variable(L"WISP_CHILD_STATUS").c_str(), nullptr, 10));
}

int writeArguments() {
    HANDLE file = CreateFileW(variable(L"WISP_CHILD_OUT").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 2;
    }
    std::string text = utf8(GetCommandLineW()) + "\n";
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 0; i < count; ++i) {
        text += utf8(args[i]) + "\n";
    }
    LocalFree(args);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return written == text.size() ? 0 : 3;
}

bool appendText(const std::string& text) {
    HANDLE file =
        CreateFileW(variable(L"WISP_CHILD_OUT").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return written == text.size();
}

int standInDosBox() {
    // Asked "--version" (Wisp asks a DOSBox it has not asked before which one it is): a DOSBox
    // of no known family, it says nothing and starts no game.
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const bool version = argc == 2 && std::wstring(argv[1]) == L"--version";
    LocalFree(argv);
    if (version) {
        return 0;
    }
    std::string text =
        "start " + std::to_string(GetCurrentProcessId()) + "\nline " + utf8(GetCommandLineW()) + "\n";
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 0; i < count; ++i) {
        text += "arg " + utf8(args[i]) + "\n";
    }
    LocalFree(args);
    if (!appendText(text)) {
        return 2;
    }
    Sleep(static_cast<DWORD>(std::wcstoul(variable(L"WISP_CHILD_MILLIS").c_str(), nullptr, 10)));
    return appendText("end\n") ? 0 : 3;
}

int emulate() {
    constexpr SIZE_T memorySize = 0x1001000;
    auto* block = static_cast<volatile unsigned char*>(
        VirtualAlloc(nullptr, memorySize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (block == nullptr) {
        return 2;
    }
    volatile unsigned char* emulated = block + 32;
    const char marker[] = "WISP";
    const char date[] = "01/01/92";
    for (size_t i = 0; i < 4; ++i) {
        emulated[i] = static_cast<unsigned char>(marker[i]);
    }
    for (size_t i = 0; i < 8; ++i) {
        emulated[0xFFFF5 + i] = static_cast<unsigned char>(date[i]);
    }
    // The rest of the BIOS's marks: the far jump before the date, the machine model after
    // it, and 640 KiB of conventional memory in the BIOS data area.
    emulated[0xFFFF0] = 0xEA;
    emulated[0xFFFFE] = 0xFC;
    emulated[0x413] = 0x80;
    emulated[0x414] = 0x02;
    uint32_t ticks = 0;
    for (int waited = 0; waited < 30000; waited += 10) {
        if (emulated[0x100] != 0) {
            return emulated[0x101];
        }
        if (emulated[0x102] == 0 && waited % 50 == 0) {
            ++ticks;
            for (size_t i = 0; i < 4; ++i) {
                emulated[0x46C + i] = static_cast<unsigned char>(ticks >> (8 * i));
            }
        }
        Sleep(10);
    }
    return 1;
}

HANDLE keyFile = INVALID_HANDLE_VALUE;

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        std::string line = std::to_string(wParam) + " " + std::to_string((lParam >> 16) & 0xFF) + " " +
                           std::to_string((lParam >> 24) & 1) + "\n";
        DWORD written = 0;
        WriteFile(keyFile, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        if (wParam == VK_ESCAPE) {
            PostQuitMessage(0);
        }
        return 0;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_SYSCHAR:
        return 0;
    case WM_SYSCOMMAND:
        // Alt alone would open the window menu, which then takes the following keys.
        if ((wParam & 0xFFF0) == SC_KEYMENU) {
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_TIMER:
        PostQuitMessage(1);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void writeKeyLine(const std::string& line) {
    DWORD written = 0;
    WriteFile(keyFile, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// The keyboard as SDL 1.2's DirectX driver reads it; null when DirectInput is not there.
struct DirectKeyboard {
    IDirectInputW* input = nullptr;
    IDirectInputDeviceW* device = nullptr;
    HANDLE event = nullptr;
};

DirectKeyboard openDirectKeyboard(HWND window) {
    DirectKeyboard keyboard;
    if (FAILED(
            DirectInputCreateW(GetModuleHandleW(nullptr), DIRECTINPUT_VERSION, &keyboard.input, nullptr)) ||
        FAILED(IDirectInput_CreateDevice(keyboard.input, GUID_SysKeyboard, &keyboard.device, nullptr))) {
        return {};
    }
    DIPROPDWORD buffer{};
    buffer.diph.dwSize = sizeof buffer;
    buffer.diph.dwHeaderSize = sizeof buffer.diph;
    buffer.diph.dwHow = DIPH_DEVICE;
    buffer.dwData = 64;
    keyboard.event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (FAILED(IDirectInputDevice_SetDataFormat(keyboard.device, &c_dfDIKeyboard)) ||
        FAILED(IDirectInputDevice_SetCooperativeLevel(keyboard.device, window,
                                                      DISCL_FOREGROUND | DISCL_NONEXCLUSIVE)) ||
        FAILED(IDirectInputDevice_SetProperty(keyboard.device, DIPROP_BUFFERSIZE, &buffer.diph)) ||
        FAILED(IDirectInputDevice_SetEventNotification(keyboard.device, keyboard.event))) {
        return {};
    }
    IDirectInputDevice_Acquire(keyboard.device);
    return keyboard;
}

// Reads what DirectInput has buffered; false once Escape was pressed.
bool readDirectKeyboard(DirectKeyboard& keyboard) {
    DIDEVICEOBJECTDATA data[64];
    DWORD count = 64;
    HRESULT result = IDirectInputDevice_GetDeviceData(keyboard.device, sizeof data[0], data, &count, 0);
    if (result == DIERR_INPUTLOST || result == DIERR_NOTACQUIRED) {
        IDirectInputDevice_Acquire(keyboard.device);
        return true;
    }
    for (DWORD i = 0; SUCCEEDED(result) && i < count; ++i) {
        if ((data[i].dwData & 0x80) != 0) {
            writeKeyLine("dik " + std::to_string(data[i].dwOfs) + "\n");
            if (data[i].dwOfs == DIK_ESCAPE) {
                return false;
            }
        }
    }
    return true;
}

int keyWindow(bool directInput) {
    keyFile = CreateFileW(variable(L"WISP_CHILD_OUT").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (keyFile == INVALID_HANDLE_VALUE) {
        return 2;
    }
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"WispChildWindow";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowW(L"WispChildWindow", L"Wisp child window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                0, 200, 150, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) {
        return 3;
    }
    SetForegroundWindow(window);
    SetFocus(window);
    SetTimer(window, 1, static_cast<UINT>(std::wcstoul(variable(L"WISP_CHILD_MILLIS").c_str(), nullptr, 10)),
             nullptr);
    DirectKeyboard keyboard;
    if (directInput) {
        keyboard = openDirectKeyboard(window);
        if (keyboard.device == nullptr) {
            return 4;
        }
    }
    MSG message{};
    for (;;) {
        if (keyboard.device != nullptr) {
            DWORD woke = MsgWaitForMultipleObjects(1, &keyboard.event, FALSE, INFINITE, QS_ALLINPUT);
            if (woke == WAIT_OBJECT_0 && !readDirectKeyboard(keyboard)) {
                message.wParam = 0;
                break;
            }
            if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                continue;
            }
        } else if (GetMessageW(&message, nullptr, 0, 0) <= 0) {
            break;
        }
        if (message.message == WM_QUIT) {
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    CloseHandle(keyFile);
    return static_cast<int>(message.wParam);
}

// Presses a key as the program does, then ends as WISP_CHILD_END says.
int pressThenEnd() {
    const auto vk = static_cast<uint16_t>(std::wcstoul(variable(L"WISP_CHILD_KEY").c_str(), nullptr, 10));
    // The key number is the virtual-key code itself here.
    wisp::Win32KeySender sender(
        [](int32_t key) { return std::optional<uint16_t>(static_cast<uint16_t>(key)); });
    if (!sender.sendKey(vk, false) || !appendText("pressed\n")) {
        return 2;
    }
    Sleep(300);
    const std::wstring end = variable(L"WISP_CHILD_END");
    if (end == L"crash") {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    } else if (end == L"abort") {
        std::abort();
    } else if (end == L"terminate") {
        std::terminate();
    } else if (end == L"throw") {
        throw std::runtime_error("nobody catches this");
    } else if (end == L"hold") {
        Sleep(30000);
    }
    return 0;
}

int releaseLeftover() {
    wisp::releaseKeysLeftDown(
        {static_cast<uint16_t>(std::wcstoul(variable(L"WISP_CHILD_KEY").c_str(), nullptr, 10))});
    return 0;
}

int logLines() {
    if (!SetCurrentDirectoryW(variable(L"WISP_CHILD_OUT").c_str()) || !wisp::redirectOutputToLogFile()) {
        return 2;
    }
    wisp::writeLogAs(false, "logged 100% %s");
    wisp::showErrorPopupAs(false, "Runtime Error", "popup line");
    wisp::printLine("plain line");
    std::fputs("standard error line\n", stderr);
    wisp::tearDownLogging();
    return 0;
}

} // namespace

int main() {
    std::wstring mode = variable(L"WISP_CHILD_MODE");
    if (mode == L"exit") {
        return static_cast<int>(std::wcstoul(variable(L"WISP_CHILD_STATUS").c_str(), nullptr, 10));
    }
    if (mode == L"sleep") {
        Sleep(static_cast<DWORD>(std::wcstoul(variable(L"WISP_CHILD_MILLIS").c_str(), nullptr, 10)));
        return 0;
    }
    if (mode == L"args") {
        return writeArguments();
    }
    if (mode == L"emulator") {
        return emulate();
    }
    if (mode == L"window" || mode == L"dinput") {
        return keyWindow(mode == L"dinput");
    }
    if (mode == L"press") {
        return pressThenEnd();
    }
    if (mode == L"leftover") {
        return releaseLeftover();
    }
    if (mode == L"log") {
        return logLines();
    }
    if (mode == L"noconsole") {
        return sayBesideItself();
    }
    if (mode == L"dosbox") {
        return standInDosBox();
    }
    return 100;
}
