#pragma once
// Shared by the window files of the layer (not exported): the table's lock, the Z-order lists, the geometry rules
// and the default procedure, split by section over KwUserWindows.cpp (creation, destruction, classes),
// KwUserWindowTree.cpp (tree, properties, text, regions), KwUserWindowPos.cpp (position, show state, hit
// testing) and KwUserDefProc.cpp (DefWindowProc).
#include <memory>
#include <mutex>
#include <vector>

#include "internal/KwUserInternal.h"

// The window table's lock: every field of CKwWindow is read and written under it.
std::mutex& KwUserLock();

// Runs aDo on the record of aWindow with the table's lock held and gives what it gives; aFailed (and, unless
// aError is 0, that last error) when the handle names no window. aDo runs no window procedure.
template <class T, class F>
T KwUserWithWindow(HWND aWindow, T aFailed, F&& aDo, DWORD aError = ERROR_INVALID_WINDOW_HANDLE)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        if (aError != 0) {
            SetLastError(aError);
        }
        return aFailed;
    }
    std::lock_guard<std::mutex> lock(KwUserLock());
    return aDo(*wnd);
}

// Top-level windows, top of the Z-order first (WS_EX_TOPMOST ones before the others); lock held.
std::vector<HWND>& KwUserTopLevels();
// The same, copied without the handles of windows that went with their thread.
std::vector<HWND> KwUserTopLevelSnapshot();
bool KwUserIsDesktop(HWND aWindow);

RECT KwUserMakeRect(const LONG (&aFour)[4]);
void KwUserStoreRect(LONG (&aFour)[4], const RECT& aRect);
// What the non-client area takes from each side, by the styles.
RECT KwUserInsets(DWORD aStyle, DWORD aExStyle, bool aMenu);
bool KwUserHasMenuBar(const CKwWindow& aWindow);
// The client rectangle DefWindowProc's WM_NCCALCSIZE gives for a window rectangle.
RECT KwUserDefaultClient(const CKwWindow& aWindow, const RECT& aRect);
// Asks the window for its client area (WM_NCCALCSIZE) and keeps it.
void KwUserRecalcClient(HWND aWindow);
// The window's limits: the screen's defaults, then what its WM_GETMINMAXINFO makes of them.
MINMAXINFO KwUserAskMinMax(HWND aWindow);

// Z-order and the tree; lock held.
std::vector<HWND>* KwUserSiblingsLocked(const CKwWindow& aWindow);
void KwUserPruneLocked(std::vector<HWND>& aList);
void KwUserPlaceLocked(CKwWindow& aWindow, HWND aAfter);
void KwUserUnlinkLocked(CKwWindow& aWindow);
POINT KwUserClientOriginLocked(const CKwWindow& aWindow);
// The parent of a child window, NULL for a top-level one.
HWND KwUserParentOf(HWND aWindow);

// A region the window gave up goes to the drawing layer's deleter (0: none).
void KwUserFreeRegion(uintptr_t aRegion);

// DefWindowProcA and ShowWindow as the core's calls reach them.
LRESULT KwUserDefProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
BOOL KwUserShowWindow(HWND aWindow, int aCommand);
