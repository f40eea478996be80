#pragma once
// Every window, a reactor's hidden socket window or a dialog's button, is one record of the core's window table
// and is made, destroyed and answered by the core's one path (KwPlatformWindows.cpp): the record, WM_NCCREATE,
// WM_CREATE; WM_DESTROY to the window then its children, WM_NCDESTROY to the children then the window, the record
// out of the table. What a window layer (kwuser) adds comes through two registrations of its own, whichever
// libraries are loaded:
//  - window observers are told at the steps of that path (placing, hooks, geometry and showing hang on them);
//  - the one window layer answers what only it knows: DefWindowProc beyond the core's three messages, the input
//    messages of TranslateMessage, text messages between the A and W forms, and the modal dialogs and message boxes
//    that the libraries below it raise (KwPlatformDialog.h, KwPlatformMessageBox.h).
// Without a layer a window is a hidden one of the core, and a dialog or a box fails at once.
//
// Records are shared with the table: every field of CKwWindow is read and written under KwPlatformWindowMutex(),
// and no window procedure, observer or layer call runs with it held.
#include <memory>
#include <mutex>
#include <vector>

#include "KwPlatformWindowRecord.h"

// What CreateWindowExA (or the layer's CreateWindowExW) was called with; the texts are the caller's, in the A form,
// and for the W form also as given (m_Wide).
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
    bool m_Wide = false;
    LPCWSTR m_WideName = nullptr;
    LPCWSTR m_WideClass = nullptr;
};

// One creation on its way through the core's path. m_CreateA is what WM_NCCREATE and WM_CREATE carry unless an
// observer points m_Create at a structure of the window's own form, which it keeps in m_Keep for the creation.
struct KwPlatformCreation
{
    const KwPlatformCreateArgs& m_Args;
    CREATESTRUCTA m_CreateA;
    LPARAM m_Create;
    std::shared_ptr<void> m_Keep;
};

// Told at the steps of the core's path, on the window's thread, with no lock held; observers run in the order they
// were added. A refusal (false) stops the creation or destruction: the observers already asked undo their part.
class KW_PLATFORM_EXPORT IKwWindowObserver
{
public:
    // The record is in the table with its style, parent, owner and id; WM_NCCREATE comes next. False refuses: the
    // window leaves the table without a message (OnWindowNcDestroyed is not called).
    virtual bool OnWindowCreating(HWND aWindow, KwPlatformCreation& aCreation) = 0;
    // WM_NCCREATE gave TRUE; WM_CREATE comes next.
    virtual void OnWindowNcCreated(HWND aWindow) = 0;
    // WM_CREATE gave 0 (the window may have been destroyed meanwhile).
    virtual void OnWindowCreated(HWND aWindow, const KwPlatformCreation& aCreation) = 0;
    // DestroyWindow of a live window: false refuses before anything changed.
    virtual bool OnWindowMayDestroy(HWND aWindow) = 0;
    // The window is marked as being destroyed; its WM_DESTROY comes next.
    virtual void OnWindowDestroying(HWND aWindow) = 0;
    // Its WM_NCDESTROY ran (or its WM_NCCREATE refused); the record leaves the table next.
    virtual void OnWindowNcDestroyed(HWND aWindow) = 0;
    // SetWindowLongPtrA GWLP_WNDPROC set a procedure of the A form.
    virtual void OnWindowProcSet(HWND aWindow, WNDPROC aProc) = 0;

protected:
    IKwWindowObserver() = default;
    virtual ~IKwWindowObserver() = default;
};

// The window layer's answers. Each is asked only while a layer is registered; the thread is the caller's.
class KW_PLATFORM_EXPORT IKwWindowLayer
{
public:
    // DefWindowProcA: true with the answer in aResult, false leaves the message to the core (WM_NCCREATE TRUE,
    // WM_CLOSE destroys, WM_PAINT validates, else 0).
    virtual bool DefProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT* aResult) = 0;
    virtual BOOL Translate(const MSG* aMsg) = 0;
    // SendMessageA, PostMessageA and CallWindowProcA of a caller of the A form: the text of messages to a window of
    // the other form is converted, then sent, posted or called raw.
    virtual LRESULT SendA(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam) = 0;
    virtual BOOL PostA(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam) = 0;
    virtual LRESULT CallProcA(WNDPROC aProc, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam) = 0;
    // The dialog calls of KwPlatformDialog.h, for libraries below the layer.
    virtual INT_PTR DialogBox(HINSTANCE aModule, LPCSTR aTemplate, HWND aOwner,
                              INT_PTR(CALLBACK* aProc)(HWND, UINT, WPARAM, LPARAM), LPARAM aParam) = 0;
    virtual BOOL EndDialog(HWND aDialog, INT_PTR aResult) = 0;
    virtual HWND SetFocus(HWND aWindow) = 0;
    // MessageBoxA (its texts converted) and MessageBoxW: the answer, or 0 with the last error set.
    virtual int MessageBox(HWND aOwner, LPCWSTR aText, LPCWSTR aCaption, UINT aType) = 0;
    virtual BOOL ShowWindow(HWND aWindow, int aCommand) = 0;

protected:
    IKwWindowLayer() = default;
    virtual ~IKwWindowLayer() = default;
};

// The layer registers once, from its library's start-up; it must outlive every call (it is never unloaded).
// Observers: any thread; adding twice is adding once; each must outlive its registration and any call in progress.
KW_PLATFORM_EXPORT void KwPlatformSetWindowLayer(IKwWindowLayer* aLayer);
KW_PLATFORM_EXPORT void KwPlatformAddWindowObserver(IKwWindowObserver* aObserver);
KW_PLATFORM_EXPORT void KwPlatformRemoveWindowObserver(IKwWindowObserver* aObserver);

// The core's path of CreateWindowExA, for the layer's CreateWindowExW. NULL with the last error set: the class is
// unknown (ERROR_CANNOT_FIND_WND_CLASS), the parent is not a window (ERROR_INVALID_WINDOW_HANDLE), a WS_CHILD window
// has none (ERROR_TLW_WITH_WSCHILD), an observer or WM_NCCREATE refused, or WM_CREATE gave -1.
KW_PLATFORM_EXPORT HWND KwPlatformCreateWindow(const KwPlatformCreateArgs& aArgs);

KW_PLATFORM_EXPORT std::mutex& KwPlatformWindowMutex();
// Makes the record of a new window of the calling thread (no message is sent): its class procedure, instance and
// extra bytes are set. NULL with ERROR_CANNOT_FIND_WND_CLASS, ERROR_INVALID_THREAD_ID or ERROR_NOT_ENOUGH_MEMORY.
KW_PLATFORM_EXPORT std::shared_ptr<CKwWindow> KwPlatformWindowAdd(LPCSTR aClassName, HINSTANCE aInstance);
// Takes the record out of the table and drops what the queue and the sockets keep for it (no message is sent).
KW_PLATFORM_EXPORT void KwPlatformWindowRemove(HWND aWindow);
KW_PLATFORM_EXPORT std::shared_ptr<CKwWindow> KwPlatformWindowFind(HWND aWindow);
// The same with KwPlatformWindowMutex() held by the caller.
KW_PLATFORM_EXPORT std::shared_ptr<CKwWindow> KwPlatformWindowFindLocked(HWND aWindow);
// The top-level window that holds aWindow (itself for a top-level one), or NULL; lock held.
KW_PLATFORM_EXPORT HWND KwPlatformWindowRootLocked(HWND aWindow);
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
