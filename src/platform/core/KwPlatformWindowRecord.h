#pragma once
// The window table inside kwplatform: classes, window records and their longs, behind one lock of their own. Every
// window is one record here; the window layer (kwuser) keeps what it adds (geometry, Z-order, text) in the same
// record and reaches the records through KwPlatformWindowLayer.h.
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KwPlatformMsgQueue.h"

class CKwMsgQueue;

struct CKwWndClass
{
    std::string m_Name; // lower case
    ATOM m_Atom = 0;
    WNDCLASSA m_Class{};
    std::string m_OriginalName;
    int m_Windows = 0;
    bool m_Unicode = false; // registered through a ...W call: its windows get UTF-16 text messages
};

struct CKwWindow
{
    uintptr_t m_Id = 0;
    DWORD m_ThreadId = 0;
    std::atomic<DWORD> m_ProcessId{0}; // 0: this process; a test may tag a window as another process's
    std::shared_ptr<CKwMsgQueue> m_Queue;
    std::shared_ptr<CKwWndClass> m_Class;
    // m_Proc, m_Instance, m_UserData, m_CtrlId and m_Extra are guarded by the window table's lock.
    WNDPROC m_Proc = nullptr;
    HINSTANCE m_Instance = nullptr;
    LONG_PTR m_UserData = 0;
    LONG_PTR m_CtrlId = 0;
    std::vector<unsigned char> m_Extra;
    bool m_Destroying = false;

    // Kept by the window layer, guarded by the window table's lock like the fields above.
    DWORD m_Style = 0;
    DWORD m_ExStyle = 0;
    HWND m_Parent = nullptr; // NULL for a top-level window
    HWND m_Owner = nullptr;
    bool m_MessageOnly = false; // parent HWND_MESSAGE: never shown, never in the Z-order
    std::vector<HWND> m_Children; // top of the Z-order first
    LONG m_Rect[4] = {0, 0, 0, 0}; // left, top, right, bottom in the parent's client (top-level: screen) points
    LONG m_Client[4] = {0, 0, 0, 0}; // the client area in the same points
    LONG m_Normal[4] = {0, 0, 0, 0}; // the rectangle to restore a maximised or minimised window to
    bool m_Unicode = false;
    std::u16string m_Text;
    std::map<std::string, HANDLE> m_Props; // by lower-case name, or "#<atom>"
    uintptr_t m_Region = 0; // region handle owned by the window (SetWindowRgn), 0 for none
    HMENU m_Menu = nullptr;
    uintptr_t m_Font = 0;
    bool m_Created = false; // WM_CREATE ran
    bool m_Maximized = false;
    bool m_Minimized = false;
};

// The live window of the handle, or NULL.
std::shared_ptr<CKwWindow> KwWindowFind(HWND aWindow);
// Takes every window of an ending thread out of the table (no procedure runs) and gives their handles.
std::vector<HWND> KwWindowTakeThreadWindows(DWORD aThreadId);
// The procedure of a live window of the calling thread; false when the window is gone or not ours.
bool KwWindowOwnProc(HWND aWindow, WNDPROC* aProc);
// The same as a value, so that a send or dispatch on the fast path keeps nothing in memory and can end in a jump.
struct CKwOwnProc
{
    WNDPROC m_Proc;
    bool m_Own;
};
// Moves (under the table's lock) whenever a window leaves the table or its procedure changes: a procedure looked
// up at one value is still the window's while the value stands.
extern std::atomic<uint64_t> g_KwWindowTableEpoch;
extern std::atomic<bool> g_KwOwnProcCacheOn;
// The calling thread's last own window and its procedure, so that a send or dispatch to the same window on its
// thread takes no lock. Plain data, zero at a thread's start, so that it is read without a call.
struct CKwOwnProcCache
{
    HWND m_Window;
    uint64_t m_Epoch;
    WNDPROC m_Proc;
};
extern __thread CKwOwnProcCache t_KwOwnProc __attribute__((tls_model("initial-exec")));
// The look into the table, when the thread's last own window is another one or the table moved since.
__attribute__((noinline)) CKwOwnProc KwWindowOwnProcLocked(HWND aWindow, bool aCached);
// The procedure of the thread's last own window when aWindow is that window and the table has not moved since: no
// lock and no call, so that a caller that needs nothing else makes no frame.
inline bool KwWindowCachedOwnProc(HWND aWindow, WNDPROC& aProc)
{
    if (g_KwOwnProcCacheOn.load(std::memory_order_relaxed) && aWindow != nullptr && t_KwOwnProc.m_Window == aWindow &&
        t_KwOwnProc.m_Epoch == g_KwWindowTableEpoch.load(std::memory_order_acquire)) {
        aProc = t_KwOwnProc.m_Proc;
        return true;
    }
    return false;
}
inline CKwOwnProc KwWindowOwnProcOf(HWND aWindow)
{
    WNDPROC proc;
    if (KwWindowCachedOwnProc(aWindow, proc)) {
        return CKwOwnProc{proc, true};
    }
    return KwWindowOwnProcLocked(aWindow, g_KwOwnProcCacheOn.load(std::memory_order_relaxed));
}
// Runs the window procedure of a window of the calling thread; false when the window is gone or not ours.
bool KwWindowCallOwn(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT* aResult);
LRESULT KwWindowCallProc(WNDPROC aProc, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
// NULL, (HWND)-1 or a window of the calling thread.
bool KwWindowValidFilter(HWND aWindow);
// Whether the window exists and belongs to the calling thread.
bool KwWindowIsOwn(HWND aWindow);
// The modules that keep state per window let go of it: the window is gone.
void KwWindowGone(HWND aWindow);
// TranslateMessage of the window layer, FALSE without one.
BOOL KwPlatformTranslateByLayer(const MSG* aMsg);
class IKwWindowLayer;
// The registered window layer (KwPlatformWindowLayer.h), or NULL.
IKwWindowLayer* KwWindowLayer();
