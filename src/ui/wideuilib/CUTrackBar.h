#pragma once
// The system track bar with a look of its own: a thin two-colour channel whose first part shows the position, an
// optional bitmap thumb, a background brush, a click that jumps to the clicked place, and one message to the parent
// (1040, posted: wParam the control's id, lParam its window) when a press changed the position. The parent must
// reflect its notifications (custom draw, colours) to the control. User-interface thread only.
#include "KwAtlWindow.h"
#include "KwControlsTrackBar.h"
#include "WideUiLibExport.h"

#define UWM_TRACKBAR_CHANGED (WM_USER + 16)

class KW_WIDEUILIB_EXPORT CUTrackBar : public CWindowImpl<CUTrackBar, CWindow, CControlWinTraits>
{
public:
    static CWndClassInfo& GetWndClassInfo();

    CUTrackBar();
    ~CUTrackBar() override;
    // No two objects may own the same brush or bitmap: a track bar is not copied.
    CUTrackBar(const CUTrackBar&) = delete;
    CUTrackBar& operator=(const CUTrackBar&) = delete;

    // A system track bar with these values, attached to this object; its window (NULL on failure).
    HWND Create(HWND aParent, RECT aRect, LPCWSTR aName, DWORD aStyle, DWORD aExStyle, UINT_PTR aId, LPVOID aParam);
    // Attaches to an existing track bar: 1, or 0 when attaching fails.
    BOOL SubclassWindow(HWND aWindow);

    BEGIN_MSG_MAP(CUTrackBar)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(OCM_CTLCOLORSTATIC, OnCtlColor)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
    MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
    MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocus)
    REFLECTED_NOTIFY_CODE_HANDLER(NM_CUSTOMDRAW, OnCustomDraw)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    LRESULT OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColor(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseMove(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLButtonDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLButtonUp(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSetFocus(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCustomDraw(int aId, LPNMHDR aHeader, BOOL& aHandled);

    void SetControlBkColor(COLORREF aColor);
    // A pattern brush of the bitmap resource; a null module changes nothing.
    void SetControlBkBmp(HINSTANCE aModule, UINT aBitmapId);
    // The old thumb bitmap goes; with a module the new one is loaded.
    void SetThumbBmp(HINSTANCE aModule, UINT aBitmapId);
    void SetThumbWidth(int aWidth);
    void SetDrawChannel(BOOL aDraw);
    // Ignored while the thumb is dragged; remembers the present position first.
    void SetPos(int aPosition);
    void SetChannelColor(COLORREF aColor);
    void SetTrackColor(COLORREF aColor);
    void SetTransparentColor(COLORREF aColor);
    void SetChannelHeight(int aPixels);
    // Posts 1040 to the parent now (nothing without a parent).
    void NotifyChange();
    // Kept for the callers; they change nothing.
    void SetCanDelGDI(BOOL aFlag);
    void SetRefrash(BOOL aFlag);
    void SetTestFlag(BOOL aFlag);

private:
    void InvalidateChannel();
    int Position();

    HBRUSH m_hBackground = nullptr;
    COLORREF m_crBackground = RGB(212, 208, 200);
    COLORREF m_crChannel = RGB(128, 128, 128);
    COLORREF m_crTrack = RGB(0, 255, 0);
    COLORREF m_crTransparent = RGB(243, 243, 243);
    HBITMAP m_hThumb = nullptr;
    int m_nThumbWidth = 0;
    int m_nThumbHeight = 0;
    BOOL m_bFullRepaint = FALSE;
    int m_nChannelHeight = 2;
    BOOL m_bDrawChannel = TRUE;
    BOOL m_bDragging = FALSE;
    BOOL m_bButtonDown = FALSE;
    BOOL m_bPassingFocus = FALSE;
    int m_nOldPos = -1;
    BOOL m_bCanDelGDI = FALSE;
    BOOL m_bRefresh = FALSE;
    BOOL m_bTest = FALSE;
};
