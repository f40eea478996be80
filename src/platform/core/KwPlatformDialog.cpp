/*
 * Forwards dialog, focus and message box calls to the layer that KwWindowLayer returns, and
 * reports the error itself when there is none. Item lookup takes another way: it walks the window
 * table under the shared window mutex and needs no layer. The item text calls build on that lookup
 * and then send window messages. Narrow message box text is widened first, so both message box
 * entry points end in one helper.
 */
#include "KwPlatformDialog.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "KwPlatformCodePages.h"
#include "KwPlatformWindowLayer.h"

namespace {

// 0x00010010 is the desktop's handle; the window table's first window comes after it.
constexpr uintptr_t kDesktopId = 0x00010010u;

void KwNoLayer(const char* aCall, const char* aWhat)
{
    std::string line = std::string(aCall) + ": no window layer is loaded, no " + aWhat + " can be shown\n";
    ssize_t ignored = ::write(2, line.data(), line.size());
    (void)ignored;
}

// The length of -1 makes the count include the terminating NUL, which the final resize drops:
// "Error" converts to 6 units and ends as 5. A failed conversion counts 0, so the string starts
// with one unit and ends empty instead of being resized below zero.
std::u16string KwFromAnsi(LPCSTR aText)
{
    int length = MultiByteToWideChar(CP_ACP, 0, aText, -1, nullptr, 0);
    std::u16string text(length > 0 ? static_cast<size_t>(length) : 1u, u'\0');
    if (length > 0) {
        MultiByteToWideChar(CP_ACP, 0, aText, -1, text.data(), length);
    }
    text.resize(text.size() - 1);
    return text;
}

int KwMessageBox(const char* aCall, HWND aOwner, LPCWSTR aText, LPCWSTR aCaption, UINT aType)
{
    IKwWindowLayer* layer = KwWindowLayer();
    if (layer == nullptr) {
        KwNoLayer(aCall, "message box");
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    return layer->MessageBox(aOwner, aText, aCaption, aType);
}

} // namespace

INT_PTR DialogBoxParamA(HINSTANCE aInstance, LPCSTR aTemplate, HWND aParent, DLGPROC aProc, LPARAM aInitParam)
{
    // Checked before the layer, so a null procedure gives ERROR_INVALID_PARAMETER whether or not a
    // layer is loaded.
    if (aProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    IKwWindowLayer* layer = KwWindowLayer();
    if (layer == nullptr) {
        KwNoLayer("DialogBoxParamA", "dialog");
        SetLastError(ERROR_NOT_SUPPORTED);
        return -1;
    }
    return layer->DialogBox(aInstance, aTemplate, aParent, aProc, aInitParam);
}

BOOL EndDialog(HWND aDialog, INT_PTR aResult)
{
    IKwWindowLayer* layer = KwWindowLayer();
    if (layer == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return layer->EndDialog(aDialog, aResult);
}

// Returns the first direct child that matches; a child handle no longer in the table is skipped.
// An id without a match gives null and sets no error here. The mutex stays held for the whole
// walk, hence the Locked form of the lookup.
HWND GetDlgItem(HWND aDialog, int aItem)
{
    std::lock_guard<std::mutex> lock(KwPlatformWindowMutex());
    std::shared_ptr<CKwWindow> dialog = KwPlatformWindowFindLocked(aDialog);
    if (!dialog) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    for (HWND c : dialog->m_Children) {
        std::shared_ptr<CKwWindow> item = KwPlatformWindowFindLocked(c);
        if (item && (item->m_Style & WS_CHILD) && static_cast<int>(item->m_CtrlId) == aItem) {
            return c;
        }
    }
    return nullptr;
}

UINT GetDlgItemTextA(HWND aDialog, int aItem, LPSTR aText, int aMax)
{
    if (aText != nullptr && aMax > 0) {
        aText[0] = 0;
    }
    // GetDlgItem has released the window mutex by the time it returns, so the message below is
    // sent without holding it.
    HWND item = GetDlgItem(aDialog, aItem);
    if (item == nullptr || aText == nullptr || aMax <= 0) {
        return 0;
    }
    LRESULT copied = SendMessageA(item, WM_GETTEXT, static_cast<WPARAM>(aMax), reinterpret_cast<LPARAM>(aText));
    // With aMax 16 the result stays within 0 to 15, so a negative or oversized answer to the
    // message does not reach the caller as a count.
    return static_cast<UINT>(std::clamp<LRESULT>(copied, 0, aMax - 1));
}

BOOL SetDlgItemTextA(HWND aDialog, int aItem, LPCSTR aText)
{
    HWND item = GetDlgItem(aDialog, aItem);
    if (item == nullptr) {
        return FALSE;
    }
    return SendMessageA(item, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(aText != nullptr ? aText : "")) ? TRUE : FALSE;
}

HWND SetFocus(HWND aWindow)
{
    IKwWindowLayer* layer = KwWindowLayer();
    if (layer == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return layer->SetFocus(aWindow);
}

BOOL ShowWindow(HWND aWindow, int aCommand)
{
    IKwWindowLayer* layer = KwWindowLayer();
    if (layer == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return layer->ShowWindow(aWindow, aCommand);
}

int MessageBoxA(HWND aOwner, LPCSTR aText, LPCSTR aCaption, UINT aType)
{
    std::u16string text = KwFromAnsi(aText != nullptr ? aText : "");
    std::u16string caption = KwFromAnsi(aCaption != nullptr ? aCaption : "Error");
    return KwMessageBox("MessageBoxA", aOwner, text.c_str(), caption.c_str(), aType);
}

int MessageBoxW(HWND aOwner, LPCWSTR aText, LPCWSTR aCaption, UINT aType)
{
    return KwMessageBox("MessageBoxW", aOwner, aText != nullptr ? aText : u"",
                        aCaption != nullptr ? aCaption : u"Error", aType);
}

HWND GetDesktopWindow()
{
    return reinterpret_cast<HWND>(kDesktopId);
}
