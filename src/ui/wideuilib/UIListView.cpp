#include "UIListView.h"

#include "UListViewCtrl.h"

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiImageLists.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserPaint.h"
#include "internal/UNListHelpers.h"
#include "internal/UNFlatHeader.h"

#include <string>

#include "KwControlsStandard.h"
#include "KwPlatformCodePages.h"

namespace {

constexpr int kCellTextMax = 512;
constexpr int kEditLimit = 512;
constexpr int kDefaultRowStep = 18;
constexpr COLORREF kLinkColor = RGB(0, 0, 255);
constexpr COLORREF kGridColor = RGB(207, 218, 233);
constexpr COLORREF kDisabledSelection = RGB(192, 192, 192);
constexpr COLORREF kOddRow = RGB(238, 243, 249);
constexpr COLORREF kEvenRow = RGB(221, 231, 243);

std::u16string FromAnsi(const char* aText)
{
    if (aText == nullptr) {
        return std::u16string();
    }
    int n = MultiByteToWideChar(CP_ACP, 0, aText, -1, nullptr, 0);
    if (n <= 0) {
        return std::u16string();
    }
    std::u16string out(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(CP_ACP, 0, aText, -1, reinterpret_cast<LPWSTR>(out.data()), n);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

bool RowRect(HWND aList, int aRow, int aKind, RECT& aRect)
{
    aRect = RECT{aKind, 0, 0, 0};
    return ::SendMessageW(aList, LVM_GETITEMRECT, static_cast<WPARAM>(aRow), reinterpret_cast<LPARAM>(&aRect)) != 0;
}

int SmallImageHeight(HWND aList, int* aWidth = nullptr)
{
    auto images = reinterpret_cast<HIMAGELIST>(::SendMessageW(aList, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    int cx = 0;
    int cy = 0;
    if (images != nullptr) {
        ImageList_GetIconSize(images, &cx, &cy);
    }
    if (aWidth != nullptr) {
        *aWidth = cx;
    }
    return images != nullptr ? cy : -1;
}

} // namespace

// --- CUIListView ---------------------------------------------------------------------------------------------------

CUIListView::CUIListView(IListViewSink* aSink)
    : m_clrText(GetSysColor(COLOR_BTNTEXT)), m_pSink(aSink), m_clrImageBorder(RGB(151, 169, 193))
{}

// A copy is a new, unbound list with the same sink, colours and links: the window and its editor have one owner.
CUIListView::CUIListView(const CUIListView& aOther)
    : CWindowImpl<CUIListView, CWindow>(), IListViewSink(), m_clrText(aOther.m_clrText), m_hFont(aOther.m_hFont),
      m_bEditEnabled(aOther.m_bEditEnabled), m_pSink(aOther.m_pSink), m_nPictureCount(aOther.m_nPictureCount),
      m_bFaceMode(aOther.m_bFaceMode), m_nLinkMode(aOther.m_nLinkMode), m_clrImageBorder(aOther.m_clrImageBorder),
      m_Links(aOther.m_Links)
{}

CUIListView& CUIListView::operator=(const CUIListView& aOther)
{
    if (this != &aOther) {
        m_clrText = aOther.m_clrText;
        m_hFont = aOther.m_hFont;
        m_bEditEnabled = aOther.m_bEditEnabled;
        m_pSink = aOther.m_pSink;
        m_nPictureCount = aOther.m_nPictureCount;
        m_bFaceMode = aOther.m_bFaceMode;
        m_nLinkMode = aOther.m_nLinkMode;
        m_clrImageBorder = aOther.m_clrImageBorder;
        m_Links = aOther.m_Links;
    }
    return *this;
}

CUIListView::~CUIListView()
{
    m_Links.clear();
}

void CUIListView::Redraw()
{
    if (m_hWnd != nullptr) {
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

// The rows and cells as the list view wrapper handles them.
int CUIListView::InsertItem(UINT aMask, int aItem, LPCWSTR aText, UINT aState, UINT aStateMask, int aImage,
                            LPARAM aData)
{
    return CUListViewCtrlS(m_hWnd).InsertItem(aMask, aItem, aText, aState, aStateMask, aImage, aData);
}

int CUIListView::AddItem(int aItem, int aSubItem, LPCWSTR aText, int aImage)
{
    return CUListViewCtrlS(m_hWnd).AddItem(aItem, aSubItem, aText, aImage);
}

int CUIListView::AddItem(int aItem, int aSubItem, const char* aText, int aImage)
{
    std::u16string text = FromAnsi(aText);
    return AddItem(aItem, aSubItem, reinterpret_cast<LPCWSTR>(text.c_str()), aImage);
}

int CUIListView::GetItemText(int aItem, int aSubItem, LPWSTR aBuffer, int aLength) const
{
    return CUListViewCtrlS(m_hWnd).GetItemText(aItem, aSubItem, aBuffer, aLength);
}

BOOL CUIListView::SetItemText(int aItem, int aSubItem, LPCWSTR aText)
{
    return CUListViewCtrlS(m_hWnd).SetItemText(aItem, aSubItem, aText);
}

BOOL CUIListView::SetItemText(int aItem, int aSubItem, const char* aText)
{
    std::u16string text = FromAnsi(aText);
    return SetItemText(aItem, aSubItem, reinterpret_cast<LPCWSTR>(text.c_str()));
}

void CUIListView::DeleteItem(int aItem)
{
    SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(aItem), 0);
    int count = static_cast<int>(SendMessage(LVM_GETITEMCOUNT));
    int select = aItem < count ? aItem : count - 1;
    if (select >= 0) {
        LVITEMW state{};
        state.state = LVIS_SELECTED;
        state.stateMask = LVIS_SELECTED;
        SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(select), reinterpret_cast<LPARAM>(&state));
        SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(select), FALSE);
    }
    Redraw();
}

void CUIListView::SetFont(HFONT aFont)
{
    m_hFont = aFont;
    Redraw();
}

void CUIListView::SetFontColor(COLORREF aColor)
{
    m_clrText = aColor;
    Redraw();
}

void CUIListView::SetLink(int aItem, int aSubItem)
{
    m_Links.push_back(CULink{aItem, aSubItem, RECT{0, 0, 0, 0}});
}

void CUIListView::RemoveLink(int aItem, int aSubItem)
{
    for (auto it = m_Links.begin(); it != m_Links.end(); ++it) {
        if (it->m_nItem == aItem && it->m_nSubItem == aSubItem) {
            m_Links.erase(it);
            return;
        }
    }
}

BOOL CUIListView::IsLink(int aItem, int aSubItem, POINT aScreenPoint)
{
    for (const CULink& link : m_Links) {
        if (link.m_nItem == aItem && link.m_nSubItem == aSubItem && ::PtInRect(&link.m_rcText, aScreenPoint)) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CUIListView::GetLink(int aItem, int aSubItem, CRect aClientRect)
{
    for (CULink& link : m_Links) {
        if (link.m_nItem == aItem && link.m_nSubItem == aSubItem) {
            ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(&aClientRect), 2);
            link.m_rcText = aClientRect;
            return TRUE;
        }
    }
    return FALSE;
}

void CUIListView::GetCellRect(int aColumn, const CRect& aItem, CRect& aCell)
{
    aCell = UNListCellRect(m_hWnd, aColumn, aItem);
}

void CUIListView::InvalidateCell(UINT aItem, UINT aSubItem)
{
    RECT bounds{};
    RowRect(m_hWnd, static_cast<int>(aItem), LVIR_BOUNDS, bounds);
    CRect cell;
    GetCellRect(static_cast<int>(aSubItem), CRect(bounds), cell);
    InvalidateRect(&cell, TRUE);
}

// --- custom draw ---------------------------------------------------------------------------------------------------

LRESULT CUIListView::OnCustomDraw(int aId, LPNMHDR aHeader, BOOL& aHandled)
{
    auto* draw = reinterpret_cast<LPNMCUSTOMDRAW>(aHeader);
    m_bHandledCD = TRUE;
    switch (draw->dwDrawStage) {
    case CDDS_PREPAINT:
        return OnPrePaint(aId, draw);
    case CDDS_POSTPAINT:
        return OnPostPaint(aId, draw);
    case CDDS_ITEMPREPAINT:
        return OnItemPrePaint(aId, draw);
    case CDDS_ITEMPOSTPAINT:
        return OnItemPostPaint(aId, draw);
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
    case CDDS_PREERASE:
    case CDDS_POSTERASE:
    case CDDS_ITEMPREERASE:
    case CDDS_ITEMPOSTERASE:
        return CDRF_DODEFAULT;
    default:
        aHandled = FALSE;
        return CDRF_DODEFAULT;
    }
}

DWORD CUIListView::OnPrePaint(int, LPNMCUSTOMDRAW)
{
    DWORD ex = static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE));
    return (ex & LVS_EX_GRIDLINES) ? (CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT) : CDRF_DODEFAULT;
}

DWORD CUIListView::OnItemPrePaint(int, LPNMCUSTOMDRAW aDraw)
{
    if (m_bFaceMode) {
        return CDRF_DODEFAULT;
    }
    if (m_nLinkMode || !(GetStyle() & LVS_NOCOLUMNHEADER)) {
        return CDRF_NOTIFYPOSTPAINT;
    }
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(aDraw);
    COLORREF text = 0;
    if (m_pSink != nullptr) {
        m_pSink->OnGetItemTextColor(aDraw->hdr.hwndFrom, aDraw->lItemlParam, &text);
    }
    bool odd = (aDraw->dwItemSpec % 2) != 0;
    draw->clrText = text;
    draw->clrTextBk = odd ? kOddRow : kEvenRow;
    return CDRF_DODEFAULT;
}

DWORD CUIListView::OnItemPostPaint(int, LPNMCUSTOMDRAW aDraw)
{
    HDC dc = aDraw->hdc;
    int row = static_cast<int>(aDraw->dwItemSpec);
    RECT label{};
    RowRect(m_hWnd, row, LVIR_LABEL, label);
    bool selected = (aDraw->uItemState & CDIS_SELECTED) != 0;
    auto images = reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, LVSIL_SMALL));
    DWORD ex = static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE));
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldText = GetTextColor(dc);
    int columns = UNListHeaderCount(m_hWnd);
    for (int c = 0; c < columns; ++c) {
        LVCOLUMNW column{};
        column.mask = LVCF_FMT;
        SendMessage(LVM_GETCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
        int align = column.fmt & LVCFMT_JUSTIFYMASK;
        CRect cell;
        GetCellRect(c, CRect(label), cell);
        char16_t text[kCellTextMax] = {};
        int n = UNListCellText(m_hWnd, row, c, text, kCellTextMax);
        SIZE extent{};
        GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(text), n, &extent);
        int top = cell.top + (cell.Height() - extent.cy) / 2;
        int left = align == LVCFMT_RIGHT    ? cell.right - extent.cx
                   : align == LVCFMT_CENTER ? cell.left + (cell.Width() - extent.cx) / 2
                                            : cell.left;
        CRect linkRect(left, top, left + extent.cx, top + extent.cy);

        if (m_bEditEnabled && m_InPlaceEdit.IsWindow() && m_InPlaceEdit.GetRow() == row &&
            m_InPlaceEdit.GetColumn() == c) {
            // The open editor follows its cell and stands in for its painting.
            m_InPlaceEdit.SetWindowPos(nullptr, cell.left, cell.top, cell.Width(), cell.Height(),
                                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
            m_InPlaceEdit.Invalidate(TRUE);
            continue;
        }
        COLORREF back = RGB(255, 255, 255);
        COLORREF color = m_clrText;
        if (selected) {
            back = (aDraw->uItemState & CDIS_DISABLED) ? kDisabledSelection : GetSysColor(COLOR_HIGHLIGHT);
            color = GetSysColor(COLOR_HIGHLIGHTTEXT);
        }
        HGDIOBJ oldFont = m_hFont != nullptr ? SelectObject(dc, m_hFont) : nullptr;
        UNFillCell(dc, cell, back);
        if (GetLink(row, c, linkRect)) {
            color = kLinkColor;
        }
        cell.DeflateRect(1, 0, 1, 0);
        if (images != nullptr && (c == 0 || (ex & LVS_EX_SUBITEMIMAGES))) {
            LVITEMW item{};
            item.mask = LVIF_IMAGE;
            item.iItem = row;
            item.iSubItem = c;
            if (SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) && item.iImage >= 0) {
                int cx = 0;
                int cy = 0;
                ImageList_GetIconSize(images, &cx, &cy);
                ImageList_Draw(images, item.iImage, dc, cell.left, cell.top, ILD_NORMAL);
                cell.left += cx;
            }
        }
        UINT format = DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
        format |= align == LVCFMT_CENTER ? DT_CENTER : align == LVCFMT_RIGHT ? DT_RIGHT : 0u;
        SetTextColor(dc, color);
        DrawTextW(dc, reinterpret_cast<LPCWSTR>(text), n, &cell, format);
        if (oldFont != nullptr) {
            SelectObject(dc, oldFont);
        }
    }
    SetTextColor(dc, oldText);
    SetBkMode(dc, oldMode);
    return CDRF_DODEFAULT;
}

DWORD CUIListView::OnPostPaint(int, LPNMCUSTOMDRAW aDraw)
{
    HDC dc = aDraw->hdc;
    RECT client{};
    GetClientRect(&client);
    HWND header = UNListHeader(m_hWnd);
    bool hasHeader = !(GetStyle() & LVS_NOCOLUMNHEADER);
    HPEN pen = CreatePen(PS_SOLID, 1, kGridColor);
    HGDIOBJ old = SelectObject(dc, pen);
    int x = -GetScrollPos(m_hWnd, SB_HORZ);
    int columns = UNListHeaderCount(m_hWnd);
    for (int c = 0; c + 1 < columns; ++c) {
        x += static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c)));
        MoveToEx(dc, x, client.top, nullptr);
        LineTo(dc, x, client.bottom);
    }
    RECT first{};
    bool hasRow = RowRect(m_hWnd, 0, LVIR_BOUNDS, first);
    int rowStep = hasRow ? static_cast<int>(first.bottom - first.top) : kDefaultRowStep;
    int y = 1;
    int step = rowStep;
    if (hasHeader) {
        RECT headerClient{};
        if (header != nullptr) {
            ::GetClientRect(header, &headerClient);
        }
        step = headerClient.bottom;
    } else {
        y = hasRow ? static_cast<int>(first.top) - 1 : 1;
        int imageHeight = SmallImageHeight(m_hWnd);
        step = imageHeight >= 0 ? imageHeight + 1 : rowStep;
    }
    // A step of 0 (a header of no height) would never reach the bottom.
    if (step <= 0) {
        step = rowStep > 0 ? rowStep : kDefaultRowStep;
    }
    while (y <= client.bottom) {
        MoveToEx(dc, client.left, y, nullptr);
        LineTo(dc, client.right, y);
        y += step;
        step = rowStep > 0 ? rowStep : kDefaultRowStep;
    }
    SelectObject(dc, old);
    DeleteObject(pen);
    return CDRF_DODEFAULT;
}

// --- input ---------------------------------------------------------------------------------------------------------

LRESULT CUIListView::OnScroll(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& /*aHandled*/)
{
    SetFocus();
    int code = LOWORD(aWParam);
    if (code != SB_THUMBTRACK && code != SB_THUMBPOSITION) {
        return DefWindowProc(aMessage, aWParam, aLParam);
    }
    SCROLLINFO h{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    SCROLLINFO v{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(m_hWnd, SB_HORZ, &h);
    GetScrollInfo(m_hWnd, SB_VERT, &v);
    RECT client{};
    GetClientRect(&client);
    long long width = h.nPage != 0 ? static_cast<long long>(h.nMax + 1) * client.right / h.nPage : client.right;
    long long height = v.nPage != 0 ? static_cast<long long>(v.nMax + 1) * client.bottom / v.nPage : client.bottom;
    int thumb = static_cast<short>(HIWORD(aWParam));
    // Only the dragged axis moves; the other keeps its place.
    long long dx = 0;
    long long dy = 0;
    if (aMessage == WM_VSCROLL) {
        dy = static_cast<long long>(thumb - v.nPos) * height / (v.nMax + 1);
    } else {
        dx = static_cast<long long>(thumb - h.nPos) * width / (h.nMax + 1);
    }
    SendMessage(LVM_SCROLL, static_cast<WPARAM>(dx), static_cast<LPARAM>(dy));
    return 1;
}

LRESULT CUIListView::OnLButtonDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& /*aHandled*/)
{
    SetFocus();
    if (m_nHotColumn == -1) {
        return DefWindowProc(aMessage, aWParam, aLParam);
    }
    if (m_pSink != nullptr) {
        int columns = UNListHeaderCount(m_hWnd);
        m_pSink->OnPictureClick(m_hWnd, m_nHotRow * columns + m_nHotColumn);
    }
    return 0;
}

LRESULT CUIListView::OnMouseWheel(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& /*aHandled*/)
{
    SetFocus();
    return DefWindowProc(aMessage, aWParam, aLParam);
}

LRESULT CUIListView::OnClick(int, LPNMHDR aHeader, BOOL& /*aHandled*/)
{
    auto* activate = reinterpret_cast<NMITEMACTIVATE*>(aHeader);
    LVHITTESTINFO hit{};
    hit.pt = activate->ptAction;
    SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if (hit.iItem < 0) {
        return 1;
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    if (IsLink(hit.iItem, hit.iSubItem, cursor) && m_pSink != nullptr) {
        m_pSink->OnLinkClick(m_hWnd, hit.iItem, hit.iSubItem);
    }
    return 0;
}

LRESULT CUIListView::OnDblClick(int, LPNMHDR aHeader, BOOL& /*aHandled*/)
{
    auto* activate = reinterpret_cast<NMITEMACTIVATE*>(aHeader);
    LVHITTESTINFO hit{};
    hit.pt = activate->ptAction;
    SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if (hit.iItem < 0) {
        return 1;
    }
    if (m_bEditEnabled) {
        EditSubitem(static_cast<UINT>(hit.iItem), static_cast<UINT>(hit.iSubItem));
    }
    if (m_pSink != nullptr) {
        m_pSink->OnItemDblClick(m_hWnd, hit.iItem, hit.iSubItem);
    }
    return 0;
}

LRESULT CUIListView::OnRButtonDown(UINT, WPARAM aWParam, LPARAM, BOOL& /*aHandled*/)
{
    ::SendMessageW(GetParent(), WM_RBUTTONDOWN, aWParam, reinterpret_cast<LPARAM>(m_hWnd));
    return 0;
}

LRESULT CUIListView::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& /*aHandled*/)
{
    Invalidate(TRUE);
    return 0;
}

LRESULT CUIListView::OnMouseMove(UINT, WPARAM, LPARAM aLParam, BOOL& /*aHandled*/)
{
    if (!m_bFaceMode) {
        return 0;
    }
    int w = 0;
    int h = SmallImageHeight(m_hWnd, &w);
    RECT icon{};
    if (h < 0 || !RowRect(m_hWnd, 0, LVIR_ICON, icon) || icon.right == icon.left || icon.bottom == icon.top) {
        return 0;
    }
    w = icon.right - icon.left;
    h = icon.bottom - icon.top;
    CPoint p(aLParam);
    int column = p.x < 0 ? -1 : p.x / w;
    int row = p.y < 0 ? -1 : p.y / h;
    RECT hot{column * w, row * h, (column + 1) * w, (row + 1) * h};
    int rows = static_cast<int>(SendMessage(LVM_GETITEMCOUNT));
    int columns = UNListHeaderCount(m_hWnd);
    auto valid = [&](int aColumn, int aRow) {
        return aColumn >= 0 && aColumn < columns && aRow >= 0 && aRow < rows &&
               aRow * columns + aColumn + 1 <= m_nPictureCount;
    };
    bool mouseValid = valid(column, row);
    bool differs = column != m_nHotColumn || row != m_nHotRow;
    if (differs && mouseValid) {
        m_rcHot = hot;
        CRect grown(m_rcHot);
        grown.InflateRect(1, 1);
        InvalidateRect(&grown, TRUE);
        CRect previous(m_rcPrevHot);
        previous.InflateRect(1, 1);
        InvalidateRect(&previous, TRUE);
        m_rcPrevHot = m_rcHot;
        m_nHotColumn = column;
        m_nHotRow = row;
        if (m_pSink != nullptr) {
            m_pSink->OnPictureHover(m_hWnd, TRUE, row * columns + column, column);
        }
    } else if (differs && m_nHotColumn != -1 && valid(m_nHotColumn, m_nHotRow)) {
        CRect previous(m_rcPrevHot);
        previous.InflateRect(1, 1);
        InvalidateRect(&previous, TRUE);
        m_nHotColumn = -1;
        if (m_pSink != nullptr) {
            m_pSink->OnPictureHover(m_hWnd, FALSE, 0, 0);
        }
    }
    return 0;
}

LRESULT CUIListView::OnSetCursor(UINT, WPARAM, LPARAM, BOOL& /*aHandled*/)
{
    POINT cursor{};
    GetCursorPos(&cursor);
    bool overLink = false;
    for (const CULink& link : m_Links) {
        if (::PtInRect(&link.m_rcText, cursor)) {
            overLink = true;
            break;
        }
    }
    ::SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(overLink ? IDC_HAND : IDC_ARROW)));
    return 0;
}

// --- in-place editing ----------------------------------------------------------------------------------------------

void CUIListView::EditSubitem(UINT aItem, UINT aSubItem)
{
    if (!m_bEditEnabled) {
        return;
    }
    LVITEMW state{};
    state.state = LVIS_SELECTED;
    state.stateMask = LVIS_SELECTED;
    SendMessage(LVM_SETITEMSTATE, aItem, reinterpret_cast<LPARAM>(&state));
    SendMessage(LVM_ENSUREVISIBLE, aItem, TRUE);
    RECT bounds{};
    RowRect(m_hWnd, static_cast<int>(aItem), LVIR_BOUNDS, bounds);
    CRect cell;
    GetCellRect(static_cast<int>(aSubItem), CRect(bounds), cell);
    char16_t text[kCellTextMax] = {};
    UNListCellText(m_hWnd, static_cast<int>(aItem), static_cast<int>(aSubItem), text, kCellTextMax);
    OnBeginEdit(aItem, aSubItem, cell, static_cast<UINT>(GetDlgCtrlID()), m_hFont, kEditLimit,
                reinterpret_cast<LPCWSTR>(text));
}

void CUIListView::OnBeginEdit(UINT aItem, UINT aSubItem, RECT aCell, UINT aId, HFONT aFont, int aLimit, LPCWSTR aText)
{
    if (!m_bEditEnabled) {
        return;
    }
    m_bEditing = 1;
    // One editor at a time: a second open while one is up would lose the first one's window.
    if (m_InPlaceEdit.IsWindow()) {
        return;
    }
    m_InPlaceEdit.Open(this, m_hWnd, aItem, aSubItem, aCell, aId, aFont, aLimit, aText);
}

void CUIListView::OnEndEdit(UINT aItem, UINT aSubItem, LPCWSTR aText, int aCancel, UINT aKey)
{
    if (!m_bEditEnabled || !m_bEditing) {
        return;
    }
    SetFocus();
    if (!aCancel) {
        SetItemText(static_cast<int>(aItem), static_cast<int>(aSubItem), aText);
        InvalidateCell(aItem, aSubItem);
        m_bEditing = 0;
        if (aKey == VK_RETURN) {
            int columns = UNListHeaderCount(m_hWnd);
            int rows = static_cast<int>(SendMessage(LVM_GETITEMCOUNT));
            if (static_cast<int>(aSubItem) + 1 < columns) {
                EditSubitem(aItem, aSubItem + 1);
            } else if (static_cast<int>(aItem) + 1 < rows) {
                EditSubitem(aItem + 1, 0);
            } else {
                int added = InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE, static_cast<int>(aItem) + 1,
                                       reinterpret_cast<LPCWSTR>(u""), 0, 0, 0, 0);
                if (added >= 0) {
                    EditSubitem(static_cast<UINT>(added), 0);
                }
            }
        } else if (aText == nullptr || aText[0] == 0) {
            DeleteItem(static_cast<int>(aItem));
        }
        return;
    }
    InvalidateCell(aItem, aSubItem);
    m_bEditing = 0;
    char16_t text[kCellTextMax] = {};
    UNListCellText(m_hWnd, static_cast<int>(aItem), static_cast<int>(aSubItem), text, kCellTextMax);
    if (text[0] == 0) {
        DeleteItem(static_cast<int>(aItem));
    }
}

// --- CUIHeaderCtrl -------------------------------------------------------------------------------------------------

CUIHeaderCtrl::CUIHeaderCtrl() : CUFlatHeaderImpl(RGB(213, 229, 249), RGB(180, 180, 180)) {}

LRESULT CUIHeaderCtrl::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    UNPaintFlatHeader(m_hWnd, {m_hFont, m_clrText, m_clrBack, m_clrSeparator}, true, 0, DT_VCENTER);
    return 0;
}
