#pragma once
// The seam between the window table of the core and the window layer above it (kwuser), which registers itself when
// it is loaded. Without a layer, windows are the hidden windows of the core alone. With one, CreateWindowExA,
// DestroyWindow, DefWindowProcA and TranslateMessage are the layer's: it sends the creation and destruction
// messages, keeps parent, Z-order, geometry and text in the records, and makes the input messages.
//
// Records are shared with the table: every field of CKwWindow is read and written under KwPlatformWindowMutex(),
// and no window procedure is called with it held.
#include <memory>
#include <mutex>
#include <vector>

#include "KwPlatformWindowRecord.h"

// What CreateWindowExA was called with (the text is the caller's, in the A form).
struct KwPlatformCreateArgs
{
    DWORD m_ExStyle;
    LPCSTR m_ClassName;
    LPCSTR m_WindowName;
    DWORD m_Style;
    int m_X;
    int m_Y;
    int m_Width;
    int m_Height;
    HWND m_Parent;
    HMENU m_Menu;
    HINSTANCE m_Instance;
    LPVOID m_Param;
};

struct KwPlatformWindowLayer
{
    HWND (*m_Create)(const KwPlatformCreateArgs& aArgs);
    BOOL (*m_Destroy)(HWND aWindow);
    LRESULT (*m_DefProc)(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
    BOOL (*m_Translate)(const MSG* aMsg);
    BOOL (*m_ShowWindow)(HWND aWindow, int aCommand);
    HWND (*m_SetFocus)(HWND aWindow);
    // Dialogs of the layer: false from m_DialogBox when the module has no such template (the core's headless
    // dialog then takes the call); the others are asked only for handles that are not headless dialogs.
    bool (*m_DialogBox)(HINSTANCE aModule, LPCSTR aTemplate, HWND aOwner,
                        INT_PTR(CALLBACK* aProc)(HWND, UINT, WPARAM, LPARAM), LPARAM aParam, INT_PTR* aResult);
    BOOL (*m_EndDialog)(HWND aDialog, INT_PTR aResult);
    HWND (*m_GetDlgItem)(HWND aDialog, int aItem);
    UINT (*m_GetDlgItemTextA)(HWND aDialog, int aItem, LPSTR aText, int aMax);
    BOOL (*m_SetDlgItemTextA)(HWND aDialog, int aItem, LPCSTR aText);
    // SendMessageA and PostMessageA of a caller speaking the ANSI form: the layer converts the text of messages
    // to windows of the other form, then sends or posts raw.
    LRESULT (*m_SendA)(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
    BOOL (*m_PostA)(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
    // CallWindowProcA of the layer: a procedure of the W form gets the text of the messages converted.
    LRESULT (*m_CallProcA)(WNDPROC aProc, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
    // SetWindowLongPtrA set the window's procedure: the window now takes the A form.
    void (*m_ProcSetA)(HWND aWindow, WNDPROC aProc);
};

// The layer registers once, from its library's constructor; the table must outlive it (it is never unloaded).
KW_PLATFORM_EXPORT void KwPlatformSetWindowLayer(const KwPlatformWindowLayer* aLayer);
// The registered layer, or NULL.
KW_PLATFORM_EXPORT const KwPlatformWindowLayer* KwPlatformWindowLayerOf();

KW_PLATFORM_EXPORT std::mutex& KwPlatformWindowMutex();
// Makes the record of a new window of the calling thread (no message is sent): its class procedure, instance and
// extra bytes are set. NULL with ERROR_CANNOT_FIND_WND_CLASS, ERROR_INVALID_THREAD_ID or ERROR_NOT_ENOUGH_MEMORY.
KW_PLATFORM_EXPORT std::shared_ptr<CKwWindow> KwPlatformWindowAdd(LPCSTR aClassName, HINSTANCE aInstance);
// Takes the record out of the table and drops what the queue and the sockets keep for it (no message is sent).
KW_PLATFORM_EXPORT void KwPlatformWindowRemove(HWND aWindow);
KW_PLATFORM_EXPORT std::shared_ptr<CKwWindow> KwPlatformWindowFind(HWND aWindow);
// The same with KwPlatformWindowMutex() held by the caller.
KW_PLATFORM_EXPORT std::shared_ptr<CKwWindow> KwPlatformWindowFindLocked(HWND aWindow);
// Every live window, in no order.
KW_PLATFORM_EXPORT std::vector<std::shared_ptr<CKwWindow>> KwPlatformWindowAll();
// The class of a name or atom; NULL when none is registered.
KW_PLATFORM_EXPORT std::shared_ptr<CKwWndClass> KwPlatformClassFind(LPCSTR aClassName);

// SendMessageA and PostMessageA as the window's procedure takes them: no text is converted.
KW_PLATFORM_EXPORT LRESULT KwPlatformSendRaw(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
KW_PLATFORM_EXPORT BOOL KwPlatformPostRaw(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);

// Whether a same-thread send, post or dispatch may take the procedure of the thread's last window from a cache of
// the thread's own (on by default) rather than from the table under its lock; off, every one looks it up.
KW_PLATFORM_EXPORT void KwPlatformUseOwnProcCache(bool aOn);

// Queues an input message for the window's thread: handed out after the posted messages and before WM_PAINT.
// FALSE with ERROR_INVALID_WINDOW_HANDLE when the window is gone.
KW_PLATFORM_EXPORT BOOL KwPlatformQueueInput(const MSG& aMsg);
// The calling thread's queue still holds input or posted messages (a presenter gives it the next piece of a
// person's input only once it took the last one and what that made, such as a key's WM_CHAR).
KW_PLATFORM_EXPORT bool KwPlatformInputWaiting();
// The pointer position that GetMessagePos gives for the calling thread's last retrieved message is kept by the
// layer; the queue stamps new messages with this position (screen points).
KW_PLATFORM_EXPORT void KwPlatformSetCursorStamp(LONG aX, LONG aY);
