/*
 * Keeps one caret per thread in thread-local state, which needs no lock, and a process-wide list
 * of beeps under a mutex. Showing, hiding, moving and painting all go through TakeOff and PutOn,
 * which keep m_bDrawn in step with the pixels.
 */
#include "KwUserCaret.h"

#include <mutex>

#include "KwGdiBitmaps.h"
#include "KwPlatformThreads.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "internal/KwUserInternal.h"

namespace {

thread_local KwPlatformCaretState t_Caret;

struct CKwBeeps
{
    std::mutex m_Mutex;
    std::vector<UINT> m_Types;
};

CKwBeeps& Beeps()
{
    static CKwBeeps* beeps = new CKwBeeps;
    return *beeps;
}

// Inverts the caret's rectangle on its window: drawing it and taking it off are the same step.
void Invert()
{
    HDC dc = GetDC(t_Caret.m_hWnd);
    if (dc == nullptr)
        return;
    PatBlt(dc, t_Caret.m_Position.x, t_Caret.m_Position.y, t_Caret.m_nWidth, t_Caret.m_nHeight, DSTINVERT);
    ReleaseDC(t_Caret.m_hWnd, dc);
}

void TakeOff()
{
    // The flag keeps the inversions paired: a second one in a row would bring the caret back
    // instead of removing it.
    if (t_Caret.m_bDrawn) {
        Invert();
        t_Caret.m_bDrawn = false;
    }
}

void PutOn()
{
    if (t_Caret.m_hWnd != nullptr && t_Caret.m_nHidden == 0 && !t_Caret.m_bDrawn && IsWindow(t_Caret.m_hWnd)) {
        Invert();
        t_Caret.m_bDrawn = true;
    }
}

bool Mine(HWND aWindow)
{
    return t_Caret.m_hWnd != nullptr && (aWindow == nullptr || aWindow == t_Caret.m_hWnd);
}

} // namespace

BOOL CreateCaret(HWND aWindow, HBITMAP aBitmap, int aWidth, int aHeight)
{
    if (!IsWindow(aWindow) || GetWindowThreadProcessId(aWindow, nullptr) != GetCurrentThreadId()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Comes after the window check, so a refused call leaves the old caret alone, and before the
    // new state, because taking the old caret off needs its window, place and size.
    DestroyCaret();
    BITMAP picture{};
    // The value 1 is a marker and not a bitmap handle, so it must not reach GetObjectW. If that
    // call fails, the passed size stands.
    if (aBitmap != nullptr && aBitmap != reinterpret_cast<HBITMAP>(1) &&
        GetObjectW(aBitmap, sizeof picture, &picture) != 0) {
        aWidth = picture.bmWidth;
        aHeight = picture.bmHeight;
    }
    t_Caret = KwPlatformCaretState{};
    t_Caret.m_hWnd = aWindow;
    t_Caret.m_nWidth = aWidth > 0 ? aWidth : GetSystemMetrics(SM_CXBORDER);
    t_Caret.m_nHeight = aHeight > 0 ? aHeight : GetSystemMetrics(SM_CYBORDER);
    t_Caret.m_nHidden = 1;
    return TRUE;
}

BOOL DestroyCaret()
{
    if (t_Caret.m_hWnd == nullptr)
        return FALSE;
    TakeOff();
    t_Caret = KwPlatformCaretState{};
    return TRUE;
}

BOOL ShowCaret(HWND aWindow)
{
    if (!Mine(aWindow) || t_Caret.m_nHidden == 0)
        return FALSE;
    --t_Caret.m_nHidden;
    PutOn();
    return TRUE;
}

BOOL HideCaret(HWND aWindow)
{
    if (!Mine(aWindow))
        return FALSE;
    // Hides add up: from 1, another HideCaret makes 2, and two ShowCaret calls are needed.
    ++t_Caret.m_nHidden;
    TakeOff();
    return TRUE;
}

BOOL SetCaretPos(int aX, int aY)
{
    if (t_Caret.m_hWnd == nullptr)
        return FALSE;
    // The old place has to be inverted before m_Position changes. A caret that was off, hidden or
    // taken off for painting, stays off and just moves.
    bool drawn = t_Caret.m_bDrawn;
    TakeOff();
    t_Caret.m_Position = POINT{aX, aY};
    if (drawn)
        PutOn();
    return TRUE;
}

BOOL GetCaretPos(LPPOINT aPoint)
{
    if (aPoint == nullptr || t_Caret.m_hWnd == nullptr)
        return FALSE;
    *aPoint = t_Caret.m_Position;
    return TRUE;
}

BOOL MessageBeep(UINT aType)
{
    CKwBeeps& beeps = Beeps();
    std::lock_guard<std::mutex> lock(beeps.m_Mutex);
    beeps.m_Types.push_back(aType);
    return TRUE;
}

KwPlatformCaretState KwPlatformCaret()
{
    return t_Caret;
}

std::vector<UINT> KwPlatformBeeps()
{
    CKwBeeps& beeps = Beeps();
    std::lock_guard<std::mutex> lock(beeps.m_Mutex);
    return beeps.m_Types;
}

void KwPlatformClearBeeps()
{
    CKwBeeps& beeps = Beeps();
    std::lock_guard<std::mutex> lock(beeps.m_Mutex);
    beeps.m_Types.clear();
}

void KwUserCaretPainting(HWND aWindow, bool aBegin)
{
    if (t_Caret.m_hWnd != aWindow)
        return;
    if (aBegin)
        TakeOff();
    else
        PutOn();
}

void KwUserCaretWindowGoing(HWND aWindow)
{
    // Its pixels go with the window.
    if (t_Caret.m_hWnd != nullptr && KwUserIsSelfOrAncestor(aWindow, t_Caret.m_hWnd))
        t_Caret = KwPlatformCaretState{};
}
