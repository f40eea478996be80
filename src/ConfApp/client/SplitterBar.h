#pragma once
// CSplitterBar: the thin bar between two panes of the conference window, with a collapse/expand button in its
// middle and, while expanded, a drag edge along its left (vertical bar) or top (horizontal bar) side. It never moves
// anything: it posts WM_SPLITTER_NOTIFY to its parent with the address of its notification record, which lives as
// long as the bar. The owner creates it (Create of the window library), sets its pictures, pane sizes and state.
// UI thread only.
#include "KwAtlWindow.h"
#include "KwMeetCoreExport.h"

// Posted to the parent: wParam one of the events below, lParam the bar's CSplitterNotify.
constexpr UINT WM_SPLITTER_NOTIFY = 2025;
constexpr WPARAM SPLITTER_CLICK_HORZ = 0; // the state has already been toggled
constexpr WPARAM SPLITTER_DRAG_HORZ = 1; // distance: start y - end y
constexpr WPARAM SPLITTER_CLICK_VERT = 2;
constexpr WPARAM SPLITTER_DRAG_VERT = 3; // distance: start x - end x

struct CSplitterNotify
{
    HWND m_hWnd = nullptr;
    int m_nDistance = 0;
};

class KW_MEETCORE_EXPORT CSplitterBar : public CWindowImpl<CSplitterBar>
{
public:
    // The bar's background, also the splitter pictures' background.
    static constexpr COLORREF kBackColor = RGB(224, 232, 243);
    // The drag edge's depth and the tracker's width.
    static constexpr int kEdgeDepth = 13;
    static constexpr int kTrackerWidth = 4;

    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"CSplitterBar"), 0, -1)

    BEGIN_MSG_MAP(CSplitterBar)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
    END_MSG_MAP()

    CSplitterBar() = default;
    CSplitterBar(const CSplitterBar&) = delete;
    CSplitterBar& operator=(const CSplitterBar&) = delete;
    ~CSplitterBar() override;

    // Once per bar: the system's cursors and, when the bar has a button, its pictures from the client core's
    // resource library by the ids SetColors gave.
    void LoadCursors();
    // aWhich 0: the smallest size a drag leaves to the pane before the bar, else to the pane after it.
    void SetPaneSize(int aSize, int aWhich);
    void SetColors(UINT aExpandedId, UINT aCollapsedId, UINT aHighlightId);
    // Stores the state and repaints, unless it is already the state and no highlight mark asks for a repaint.
    void SetState(BOOL aExpanded);
    BOOL GetState() const { return m_bExpanded; }
    void SetHighlight(BOOL aHighlight) { m_bHighlight = aHighlight; }
    BOOL GetHighlight() const { return m_bHighlight; }
    BOOL IsDragging() const { return m_bDragging; }
    int GetPaneSize(int aWhich) const { return aWhich == 0 ? m_nMinFirstPane : m_nMinSecondPane; }

    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSetCursor(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLButtonDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseMove(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLButtonUp(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

    BOOL m_bExpanded = 0;
    BOOL m_bOverButton = 0;
    BOOL m_bButtonEnabled = 1; // set by the owner before LoadCursors
    HRGN m_hRgnCollapsed = nullptr;
    HRGN m_hRgnExpanded = nullptr;
    HBITMAP m_hBmpCollapsed = nullptr;
    HBITMAP m_hBmpExpanded = nullptr;
    HBITMAP m_hBmpHighlight = nullptr;
    HCURSOR m_hCurHand = nullptr;
    HCURSOR m_hCurArrow = nullptr;
    BOOL m_bDraggable = 1; // set by the owner
    BOOL m_bOverEdge = 0;
    BOOL m_bDragging = 0;
    HCURSOR m_hCurSizeWE = nullptr;
    HCURSOR m_hCurSizeNS = nullptr;
    POINT m_ptStart{};
    POINT m_ptCurrent{};
    UINT m_nBmpExpandedId = 0;
    UINT m_nBmpCollapsedId = 0;
    UINT m_nBmpHighlightId = 0;
    int m_nMinFirstPane = 50;
    int m_nMinSecondPane = 50;
    BOOL m_bVertical = 1; // set by the owner
    BOOL m_bHighlight = 0;
    CSplitterNotify m_Notify;

private:
    void Notify(WPARAM aEvent, int aDistance);
    // XOR-draws the band at the current point on the parent; a second call erases it.
    void DrawTracker();
    static HBITMAP LoadPicture(UINT aId);
};
