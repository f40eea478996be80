#pragma once
// A dialog's push button drawn from three bitmaps of the resource module (normal; active while hovered, focused or
// pressed; disabled), shaped like the normal bitmap without its 0xFF00FF pixels. The dialog hands its WM_DRAWITEM to
// DrawItem. UI thread only.
#include "KwControls.h"
#include "KwUserWindows.h"

class CKwDebugImageButton
{
public:
    CKwDebugImageButton() = default;
    ~CKwDebugImageButton();
    CKwDebugImageButton(const CKwDebugImageButton&) = delete;
    CKwDebugImageButton& operator=(const CKwDebugImageButton&) = delete;

    // Binds the dialog's button aItem to bitmaps aFirstBitmap (normal), +1 (active) and +2 (disabled) of aModule.
    // FALSE, and the button stays as it was, when the item or the normal bitmap is missing.
    BOOL Attach(HWND aDialog, int aItem, HMODULE aModule, int aFirstBitmap);
    // Paints the item when it is this button's; FALSE otherwise.
    BOOL DrawItem(const DRAWITEMSTRUCT* aItem) const;

private:
    static LRESULT CALLBACK WindowProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
    LRESULT OnMessage(UINT aMessage, WPARAM aWParam, LPARAM aLParam);
    void Detach();

    HWND m_hWnd = nullptr;
    WNDPROC m_pOldProc = nullptr;
    HBITMAP m_hNormal = nullptr;
    HBITMAP m_hActive = nullptr;
    HBITMAP m_hDisabled = nullptr;
    bool m_bHover = false;
    bool m_bTracking = false;
};
