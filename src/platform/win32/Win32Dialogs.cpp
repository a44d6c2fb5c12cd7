/*
 * Shows the player's dialogs with native Windows ones, each call blocking until its dialog closes.
 * Text input runs on a dialog template built in memory, the folder chooser on a COM dialog, and
 * the file and colour choosers and the error box on plain Win32 calls. Texts are turned from UTF-8
 * to UTF-16 on the way in and answers back on the way out. Closing a chooser or the text input
 * without an answer gives an empty result, while a dialog that could not be shown goes through
 * failed(), which logs and throws; the error box reports by its return value instead.
 */
#include "platform/win32/Win32Dialogs.h"

#include "platform/DialogStart.h"
#include "platform/ExecutablePath.h"
#include "platform/Log.h"
#include "platform/win32/WinText.h"

#include <commdlg.h>
#include <shobjidl.h>

#include <filesystem>
#include <vector>

namespace wisp {

namespace {

// Releases one COM interface pointer.
template <class T> class ComRef {
public:
    ComRef() = default;
    ~ComRef() {
        if (p_ != nullptr) {
            p_->Release();
        }
    }
    // A copy would release the same pointer a second time.
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    // For calls that store a new interface here. The old pointer is overwritten without a Release,
    // so use this only while the reference is still empty.
    T** out() { return &p_; }

private:
    T* p_ = nullptr;
};

// COM for the calling thread for the length of one dialog, when it was not on already.
class ComScope {
public:
    // S_FALSE (COM already on in this model) counts as success and must be paired with
    // CoUninitialize too. RPC_E_CHANGED_MODE took no reference, so the destructor must leave COM
    // alone then.
    ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComScope() {
        if (SUCCEEDED(result_)) {
            CoUninitialize();
        }
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    // A thread that runs COM in the other model still serves the dialog.
    bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }
    HRESULT result() const { return result_; }

private:
    HRESULT result_;
};

// A dialog Windows could not show at all: the caller tells the player.
[[noreturn]] void failed(const std::string& what, unsigned long error) {
    writeLog("Could not show the " + what + " - Error " + std::to_string(error));
    throw DialogUnavailable("Windows could not show the " + what + " (error " + std::to_string(error) + ")");
}

// The error_code overload makes a missing or unreadable path simply false instead of an exception.
bool isFolder(const std::wstring& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(std::filesystem::path(path), error);
}

// An in-memory dialog template: DLGTEMPLATE and DLGITEMTEMPLATE records with their texts,
// each record aligned to four bytes as the system requires.
class DialogTemplate {
public:
    // Writes the header in the fixed order the system reads. `items` must equal the number of
    // item() calls that follow, and `style` must contain DS_SETFONT, because the font words are
    // written in every case and would otherwise be read as the first item.
    DialogTemplate(DWORD style, short cx, short cy, WORD items) {
        dword(style);
        dword(0); // extended style
        words_.push_back(items);
        coordinates(0, 0, cx, cy);
        words_.push_back(0); // no menu
        words_.push_back(0); // the standard dialog class
        words_.push_back(0); // the title is set when the dialog starts
        words_.push_back(8); // DS_SETFONT: point size and face
        text(L"MS Shell Dlg");
    }

    // `atom` is one of the predefined classes: 0x80 button, 0x81 edit, 0x82 static.
    void item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom, const wchar_t* title) {
        // Words are two bytes, so an odd count is off the four-byte boundary. The header takes 26
        // words and needs no padding; an item with an empty title takes 13, ending at 39, so the
        // next one starts at 40 after one filler word.
        if (words_.size() % 2 != 0) {
            words_.push_back(0);
        }
        dword(style | WS_CHILD | WS_VISIBLE);
        dword(0);
        coordinates(x, y, cx, cy);
        words_.push_back(id);
        // Marks the next word as a class atom rather than the start of a class name.
        words_.push_back(0xFFFF);
        words_.push_back(atom);
        text(title);
        words_.push_back(0); // no creation data
    }

    // Points into words_, which a further item() may reallocate: call it once all items are in.
    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    void dword(DWORD value) {
        // Low word first, the order of a DWORD in little-endian memory.
        words_.push_back(LOWORD(value));
        words_.push_back(HIWORD(value));
    }
    void coordinates(short x, short y, short cx, short cy) {
        for (short v : {x, y, cx, cy}) {
            words_.push_back(static_cast<WORD>(v));
        }
    }
    void text(const wchar_t* s) {
        for (; *s != L'\0'; ++s) {
            words_.push_back(static_cast<WORD>(*s));
        }
        words_.push_back(0);
    }

    std::vector<WORD> words_;
};

// Lives on the stack of showTextInput, which stays there until the dialog ends, so the dialog
// procedure can work through a plain pointer to it. `answer` is filled only on OK.
struct TextInputState {
    std::wstring title;
    std::wstring prompt;
    std::wstring initial;
    std::wstring answer;
};

INT_PTR CALLBACK textInputProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* state = reinterpret_cast<TextInputState*>(lParam);
        // Only WM_INITDIALOG carries the state pointer, so it is kept with the window for the OK
        // button to find.
        SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
        SetWindowTextW(dialog, state->title.c_str());
        SetDlgItemTextW(dialog, Win32Dialogs::textPromptId, state->prompt.c_str());
        SetDlgItemTextW(dialog, Win32Dialogs::textEditId, state->initial.c_str());
        SetForegroundWindow(dialog);
        SetFocus(GetDlgItem(dialog, Win32Dialogs::textEditId));
        return FALSE; // the focus was set here
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            auto* state = reinterpret_cast<TextInputState*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
            HWND edit = GetDlgItem(dialog, Win32Dialogs::textEditId);
            // One place more for the terminator: for "cat" the buffer has 4 characters, 3 are
            // reported as copied and the text is cut to 3. A result of 0 gives an empty answer.
            std::wstring text(static_cast<size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
            int length = GetWindowTextW(edit, text.data(), static_cast<int>(text.size()));
            text.resize(static_cast<size_t>(length > 0 ? length : 0));
            state->answer = std::move(text);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        // Esc and the close box of the caption arrive as IDCANCEL too.
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

// CHOOSECOLORW has no field for a title, so this hook takes it from lCustData as the dialog
// starts. Returning 0 leaves every message to the dialog's own handling.
UINT_PTR CALLBACK colorHook(HWND dialog, UINT message, WPARAM /*wParam*/, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const auto* chooser = reinterpret_cast<const CHOOSECOLORW*>(lParam);
        SetWindowTextW(dialog, reinterpret_cast<const wchar_t*>(chooser->lCustData));
        SetForegroundWindow(dialog);
    }
    return 0;
}

} // namespace

// OK on an empty field returns an empty string; only cancelling returns nothing.
std::optional<std::string> Win32Dialogs::showTextInput(const std::string& title, const std::string& prompt,
                                                       const std::string& initial) {
    constexpr DWORD dialogStyle = DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // The 4 is the number of items added below, whose order is also the tab order. Sizes are in
    // dialog units, which scale with the font.
    DialogTemplate dialog(dialogStyle, 240, 70, 4);
    dialog.item(SS_LEFT, 7, 7, 226, 18, textPromptId, 0x82, L"");
    dialog.item(ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 28, 226, 14, textEditId, 0x81, L"");
    dialog.item(BS_DEFPUSHBUTTON | WS_TABSTOP, 129, 49, 50, 14, IDOK, 0x80, L"OK");
    dialog.item(BS_PUSHBUTTON | WS_TABSTOP, 183, 49, 50, 14, IDCANCEL, 0x80, L"Cancel");

    TextInputState state{toWide(title), toWide(prompt), toWide(initial), {}};
    INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.get(), owner_, textInputProc,
                                             reinterpret_cast<LPARAM>(&state));
    if (result == IDOK) {
        return toUtf8(state.answer);
    }
    // DialogBoxIndirectParamW returns 0 or -1 when it fails, so anything other than the two button
    // ids is an error.
    if (result != IDCANCEL) {
        failed("text input", GetLastError());
    }
    return std::nullopt;
}

std::string Win32Dialogs::showFolderChooser(const std::string& start, const std::string& prompt) {
    // Declared before the interface references so that it is destroyed after them: they must be
    // released while COM is still on.
    ComScope com;
    if (!com.usable()) {
        failed("folder chooser", static_cast<unsigned long>(com.result()));
    }
    ComRef<IFileOpenDialog> dialog;
    HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                  reinterpret_cast<void**>(dialog.out()));
    if (FAILED(hr)) {
        failed("folder chooser", static_cast<unsigned long>(hr));
    }
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // Added to the dialog's default options. FOS_FORCEFILESYSTEM limits the choice to items with a
    // real path, which SIGDN_FILESYSPATH below needs, and FOS_NOCHANGEDIR keeps the process's
    // working directory.
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR);
    std::wstring title = toWide(prompt);
    dialog->SetTitle(title.c_str());
    // An absolute folder that exists: a relative one would open the dialog at the Desktop.
    std::wstring folder = dialogStartFolder(start, executableDirectory()).wstring();
    // The start folder is only a convenience: if it cannot be set, the dialog opens at its default
    // place.
    if (isFolder(folder)) {
        ComRef<IShellItem> item;
        if (SUCCEEDED(SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_IShellItem,
                                                  reinterpret_cast<void**>(item.out())))) {
            dialog->SetFolder(item.get());
        }
    }
    hr = dialog->Show(owner_);
    // Cancelling is reported as a failed HRESULT, so it has to be sorted out before the general
    // failure test.
    if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
        return {};
    }
    ComRef<IShellItem> chosen;
    if (SUCCEEDED(hr)) {
        hr = dialog->GetResult(chosen.out());
    }
    wchar_t* path = nullptr;
    if (SUCCEEDED(hr)) {
        hr = chosen->GetDisplayName(SIGDN_FILESYSPATH, &path);
    }
    // Catches a failure of Show, GetResult or GetDisplayName alike, since each step runs only if
    // the one before succeeded.
    if (FAILED(hr)) {
        failed("folder chooser", static_cast<unsigned long>(hr));
    }
    std::string result = toUtf8(path);
    // The path was allocated by the shell for the caller to free.
    CoTaskMemFree(path);
    return result;
}

std::string Win32Dialogs::showFileChooser(const std::string& start, const std::string& prompt,
                                          const std::string& filter, const std::string& filterDesc) {
    // One pattern with its description; the list ends with an empty entry.
    std::wstring pattern = filter.empty() ? L"*.*" : toWide(filter);
    std::wstring description = filterDesc.empty() ? pattern : toWide(filterDesc);
    // The nulls are appended as single characters, which keeps them inside the string: "Programs"
    // and "*.exe" give "Programs\0*.exe\0\0".
    std::wstring filters = description + L'\0' + pattern + L'\0' + L'\0';

    std::wstring title = toWide(prompt);
    std::wstring startPath = toWide(start);
    std::wstring initialFolder;
    // Carries the suggested name in and the chosen path out. A start path is copied only if
    // shorter than the buffer, so at least one zero remains to end it.
    std::vector<wchar_t> file(32768, L'\0');
    if (isFolder(startPath)) {
        initialFolder = startPath;
    } else if (!startPath.empty() && startPath.size() < file.size()) {
        std::copy(startPath.begin(), startPath.end(), file.begin());
    }

    OPENFILENAMEW chooser{};
    chooser.lStructSize = sizeof chooser;
    chooser.hwndOwner = owner_;
    chooser.lpstrFilter = filters.c_str();
    chooser.nFilterIndex = 1;
    chooser.lpstrFile = file.data();
    chooser.nMaxFile = static_cast<DWORD>(file.size());
    chooser.lpstrInitialDir = initialFolder.empty() ? nullptr : initialFolder.c_str();
    chooser.lpstrTitle = title.c_str();
    chooser.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (GetOpenFileNameW(&chooser)) {
        return toUtf8(file.data());
    }
    // A false return means either cancelled or failed; an extended error of 0 means cancelled.
    if (DWORD error = CommDlgExtendedError(); error != 0) {
        failed("file chooser", error);
    }
    return {};
}

std::optional<std::array<uint8_t, 3>> Win32Dialogs::showColorChooser(const std::string& prompt,
                                                                     std::array<uint8_t, 3> initial) {
    // Static, so the custom colours the player mixes are offered again until the program ends.
    static COLORREF customColors[16] = {};
    std::wstring title = toWide(prompt);
    CHOOSECOLORW chooser{};
    chooser.lStructSize = sizeof chooser;
    chooser.hwndOwner = owner_;
    chooser.rgbResult = RGB(initial[0], initial[1], initial[2]);
    chooser.lpCustColors = customColors;
    // CC_RGBINIT makes the dialog start at rgbResult, and without CC_ENABLEHOOK the hook that sets
    // the title would not be called.
    chooser.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR | CC_ENABLEHOOK;
    chooser.lCustData = reinterpret_cast<LPARAM>(title.c_str());
    chooser.lpfnHook = colorHook;
    if (ChooseColorW(&chooser)) {
        // A COLORREF holds red in its lowest byte: 255, 128, 0 is 0x000080FF, hence the macros for
        // taking it apart.
        return std::array<uint8_t, 3>{GetRValue(chooser.rgbResult), GetGValue(chooser.rgbResult),
                                      GetBValue(chooser.rgbResult)};
    }
    if (DWORD error = CommDlgExtendedError(); error != 0) {
        failed("colour chooser", error);
    }
    return std::nullopt;
}

// Returns true once the player has closed the box and false when it could not be shown, as
// MessageBoxW gives 0 only on failure.
bool Win32Dialogs::showErrorBox(const std::string& title, const std::string& message) {
    std::wstring caption = toWide(title);
    std::wstring text = toWide(message);
    // An owner window that has gone meanwhile would keep the box from being shown at all.
    HWND owner = owner_ != nullptr && IsWindow(owner_) ? owner_ : nullptr;
    if (owner != nullptr) {
        // The box comes up with its window, which comes back from the taskbar first.
        if (IsIconic(owner)) {
            ShowWindow(owner, SW_RESTORE);
        }
        SetForegroundWindow(owner);
    }
    // Above every other window too (DOSBox's, during a game), so that it is seen.
    return MessageBoxW(owner, text.c_str(), caption.c_str(),
                       MB_OK | MB_ICONERROR | MB_DEFBUTTON1 | MB_SETFOREGROUND | MB_TOPMOST) != 0;
}

} // namespace wisp
