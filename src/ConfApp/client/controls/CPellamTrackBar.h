#pragma once
// CPellamTrackBar: a dialog's track bar that paints its own channel (filled up to the position) and an optional
// thumb picture, jumps to the clicked position, refuses programmatic moves while the user drags, and posts
// WM_USER + 16 to its parent when a press ends at another position than it started from. The owner reflects
// WM_NOTIFY and WM_CTLCOLORSTATIC to it. UI thread only.
#include "KwAtlWindow.h"

class CPellamTrackBar : public CWindowImpl<CPellamTrackBar>
{
public:
    static constexpr UINT kPositionMessage = WM_USER + 16;

    BEGIN_MSG_MAP(CPellamTrackBar)
    MESSAGE_HANDLER(OCM_NOTIFY, OnReflectedNotify)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
    MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocus)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(OCM_CTLCOLORSTATIC, OnCtlColorStatic)
    END_MSG_MAP()

    CPellamTrackBar();
    CPellamTrackBar(const CPellamTrackBar&) = delete;
    CPellamTrackBar& operator=(const CPellamTrackBar&) = delete;
    ~CPellamTrackBar() override;

    BOOL SubclassWindow(HWND aWindow) { return CWindowImpl<CPellamTrackBar>::SubclassWindow(aWindow); }
    // The thumb picture from the client's resource library; a missing one leaves the default thumb.
    void SetThumbBitmap(UINT aId);
    void SetBkColor(COLORREF aColor);
    void SetThumbLength(int aLength);
    // Ignored while a drag has moved the thumb; otherwise remembers the position it replaces.
    void SetPos(int aPosition);
    int GetPos() const;
    BOOL IsDragging() const { return m_bDragging; }

    // Fields the owning window writes.
    COLORREF m_ChannelColor = RGB(128, 128, 128);
    COLORREF m_FillColor = RGB(0, 255, 0);
    COLORREF m_TransparentColor = RGB(243, 243, 243);
    int m_nChannelThickness = 2;
    BOOL m_bDrawChannel = TRUE;

    LRESULT OnReflectedNotify(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLButtonDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseMove(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLButtonUp(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSetFocus(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColorStatic(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    RECT ChannelRect() const;
    void RepaintChannel();

    HBRUSH m_hBackBrush = nullptr;
    COLORREF m_BkColor = RGB(212, 209, 200);
    HBITMAP m_hThumb = nullptr;
    int m_nThumbWidth = 0;
    int m_nThumbHeight = 0;
    BOOL m_bThumbLarger = FALSE;
    BOOL m_bDragging = FALSE;
    BOOL m_bMovedWhileDragging = FALSE;
    BOOL m_bPassingFocus = FALSE;
    int m_nLastPos = -1;
};
