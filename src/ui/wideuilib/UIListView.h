#pragma once
// The report list (window class "UI_ListView"): a list view that paints its cells itself with grid lines (only with
// LVS_EX_GRIDLINES), shows link cells in blue with a hand cursor over their text and reports clicks on that text,
// reports double clicks, asks its sink for the row colours of a list without column header, scrolls by pixels while
// a scroll thumb is dragged and hands right clicks to its parent. With editing enabled a double click opens an
// in-place editor over the cell; in face mode the cells are a grid of pictures that report hover and click. The
// parent must reflect WM_NOTIFY to the list. CUIHeaderCtrl paints the list's header flat. UI thread only.
#include <vector>

#include "KwAtlMisc.h"
#include "KwAtlWindow.h"
#include "KwControlsListView.h"
#include "UFlatHeaderImpl.h"
#include "UInPlaceEdit.h"
#include "WideUiLibExport.h"

// What the owner of a CUIListView hears. Calls come on the UI thread, inside the list's message handling.
class KW_WIDEUILIB_EXPORT IListViewSink
{
public:
    // A row of a list without column header is about to be drawn: *aTextColor (0 on entry) is its text colour.
    virtual void OnGetItemTextColor(HWND aList, LPARAM aItemData, COLORREF* aTextColor) = 0;
    virtual void OnPictureClick(HWND aList, int aPicture) = 0;
    virtual void OnPictureHover(HWND aList, BOOL aHot, int aPicture, int aColumn) = 0;
    virtual void OnItemDblClick(HWND aList, int aItem, int aSubItem) = 0;
    // The text of a link cell was clicked.
    virtual void OnLinkClick(HWND aList, int aItem, int aSubItem) = 0;
    virtual ~IListViewSink() = default;

protected:
    IListViewSink() = default;
    IListViewSink(const IListViewSink&) = default;
    IListViewSink& operator=(const IListViewSink&) = default;
};

class KW_WIDEUILIB_EXPORT CUIListView : public CWindowImpl<CUIListView, CWindow>, public IListViewSink
{
public:
    DECLARE_WND_SUPERCLASS(reinterpret_cast<LPCWSTR>(u"UI_ListView"), reinterpret_cast<LPCWSTR>(u"SysListView32"))

    // The sink is not owned and may be NULL; it must outlive the list or be replaced first.
    explicit CUIListView(IListViewSink* aSink = nullptr);
    CUIListView(const CUIListView& aOther);
    CUIListView& operator=(const CUIListView& aOther);
    ~CUIListView() override;

    BEGIN_MSG_MAP(CUIListView)
    REFLECTED_NOTIFY_CODE_HANDLER(NM_CUSTOMDRAW, OnCustomDraw)
    MESSAGE_HANDLER(WM_HSCROLL, OnScroll)
    MESSAGE_HANDLER(WM_VSCROLL, OnScroll)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
    MESSAGE_HANDLER(WM_MOUSEWHEEL, OnMouseWheel)
    REFLECTED_NOTIFY_CODE_HANDLER(NM_CLICK, OnClick)
    REFLECTED_NOTIFY_CODE_HANDLER(NM_DBLCLK, OnDblClick)
    MESSAGE_HANDLER(WM_RBUTTONDOWN, OnRButtonDown)
    MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
    END_MSG_MAP()

    void SetSink(IListViewSink* aSink) { m_pSink = aSink; }

    int InsertItem(UINT aMask, int aItem, LPCWSTR aText, UINT aState, UINT aStateMask, int aImage, LPARAM aData);
    int AddItem(int aItem, int aSubItem, LPCWSTR aText, int aImage = -1);
    int AddItem(int aItem, int aSubItem, const char* aText, int aImage = -1); // ANSI code page
    int GetItemText(int aItem, int aSubItem, LPWSTR aBuffer, int aLength) const;
    BOOL SetItemText(int aItem, int aSubItem, LPCWSTR aText);
    BOOL SetItemText(int aItem, int aSubItem, const char* aText); // ANSI code page
    // Deletes the row and selects the one that took its place, or the previous one after the last row.
    void DeleteItem(int aItem);
    void SetFont(HFONT aFont);
    HFONT GetFont() const { return m_hFont; }
    void SetFontColor(COLORREF aColor);
    COLORREF GetFontColor() const { return m_clrText; }
    void SetImageBorderColor(COLORREF aColor) { m_clrImageBorder = aColor; }
    void SetLinkCtrl(int aLinkMode) { m_nLinkMode = aLinkMode; }
    // Link records keep their row and column when rows move: the owner sets them again after changing rows.
    void SetLink(int aItem, int aSubItem);
    void RemoveLink(int aItem, int aSubItem);
    BOOL IsLink(int aItem, int aSubItem, POINT aScreenPoint);
    BOOL GetLink(int aItem, int aSubItem, CRect aClientRect);
    void GetCellRect(int aColumn, const CRect& aItem, CRect& aCell);

    // In-place editing and the picture grid.
    void EnableEdit(int aEnable) { m_bEditEnabled = aEnable; }
    void EditSubitem(UINT aItem, UINT aSubItem);
    void OnBeginEdit(UINT aItem, UINT aSubItem, RECT aCell, UINT aId, HFONT aFont, int aLimit, LPCWSTR aText);
    void OnEndEdit(UINT aItem, UINT aSubItem, LPCWSTR aText, int aCancel, UINT aKey);
    void SetFaceCtrl(int aFaceMode) { m_bFaceMode = aFaceMode; }
    void SetPictureNum(int aCount) { m_nPictureCount = aCount; }
    int IsEditing() const { return m_bEditing; }
    HWND GetEditorWindow() const { return m_InPlaceEdit.m_hWnd; }
    // The cell the editor is over, -1 without one.
    int GetEditorRow() const { return m_InPlaceEdit.IsWindow() ? m_InPlaceEdit.GetRow() : -1; }
    int GetEditorColumn() const { return m_InPlaceEdit.IsWindow() ? m_InPlaceEdit.GetColumn() : -1; }

    // IListViewSink: the list itself hears nothing.
    void OnGetItemTextColor(HWND, LPARAM, COLORREF*) override {}
    void OnPictureClick(HWND, int) override {}
    void OnPictureHover(HWND, BOOL, int, int) override {}
    void OnItemDblClick(HWND, int, int) override {}
    void OnLinkClick(HWND, int, int) override {}

    LRESULT OnCustomDraw(int aId, LPNMHDR aHeader, BOOL& aHandled);
    DWORD OnPrePaint(int aId, LPNMCUSTOMDRAW aDraw);
    DWORD OnPostPaint(int aId, LPNMCUSTOMDRAW aDraw);
    DWORD OnItemPrePaint(int aId, LPNMCUSTOMDRAW aDraw);
    DWORD OnItemPostPaint(int aId, LPNMCUSTOMDRAW aDraw);
    LRESULT OnScroll(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLButtonDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseWheel(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnClick(int aId, LPNMHDR aHeader, BOOL& aHandled);
    LRESULT OnDblClick(int aId, LPNMHDR aHeader, BOOL& aHandled);
    LRESULT OnRButtonDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnKillFocus(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseMove(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSetCursor(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    struct CULink
    {
        int m_nItem;
        int m_nSubItem;
        RECT m_rcText; // screen coordinates; empty until the cell is painted
    };

    void Redraw();
    void InvalidateCell(UINT aItem, UINT aSubItem);

    BOOL m_bHandledCD = FALSE;
    COLORREF m_clrText;
    HFONT m_hFont = nullptr;
    CUInPlaceEdit m_InPlaceEdit;
    int m_bEditEnabled = 0;
    int m_bEditing = 0;
    IListViewSink* m_pSink;
    RECT m_rcHot{};
    RECT m_rcPrevHot{};
    int m_nHotColumn = -1;
    int m_nHotRow = -1;
    int m_nPictureCount = 0;
    int m_bFaceMode = 0;
    int m_nLinkMode = 0;
    COLORREF m_clrImageBorder;
    std::vector<CULink> m_Links;
};

class KW_WIDEUILIB_EXPORT CUIHeaderCtrl : public CUFlatHeaderImpl<CUIHeaderCtrl>
{
public:
    CUIHeaderCtrl();
    CUIHeaderCtrl(const CUIHeaderCtrl& aOther) = default;
    CUIHeaderCtrl& operator=(const CUIHeaderCtrl& aOther) = default;
    ~CUIHeaderCtrl() override = default;

    BEGIN_MSG_MAP(CUIHeaderCtrl)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    END_MSG_MAP()

    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
};
