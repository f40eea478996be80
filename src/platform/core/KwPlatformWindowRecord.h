#pragma once
// The window table inside kwplatform (not exported): classes, window records and their longs, behind one lock of
// their own. The window layer extends CKwWindow (parent, geometry, style, visibility) rather than keeping a second
// table.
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
};

struct CKwWindow
{
    uintptr_t m_Id = 0;
    DWORD m_ThreadId = 0;
    std::shared_ptr<CKwMsgQueue> m_Queue;
    std::shared_ptr<CKwWndClass> m_Class;
    // m_Proc, m_Instance, m_UserData, m_CtrlId and m_Extra are guarded by the window table's lock.
    WNDPROC m_Proc = nullptr;
    HINSTANCE m_Instance = nullptr;
    LONG_PTR m_UserData = 0;
    LONG_PTR m_CtrlId = 0;
    std::vector<unsigned char> m_Extra;
    bool m_Destroying = false;
};

// The live window of the handle, or NULL.
std::shared_ptr<CKwWindow> KwWindowFind(HWND aWindow);
// Takes every window of an ending thread out of the table (no procedure runs) and gives their handles.
std::vector<HWND> KwWindowTakeThreadWindows(DWORD aThreadId);
// Runs the window procedure of a window of the calling thread; false when the window is gone or not ours.
bool KwWindowCallOwn(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT* aResult);
LRESULT KwWindowCallProc(WNDPROC aProc, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
// NULL, (HWND)-1 or a window of the calling thread.
bool KwWindowValidFilter(HWND aWindow);
// The modules that keep state per window let go of it: the window is gone.
void KwWindowGone(HWND aWindow);
