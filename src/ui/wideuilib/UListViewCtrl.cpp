#include "UListViewCtrl.h"

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserPaint.h"
#include "internal/UNListHelpers.h"

#include "KwControlsStandard.h"

namespace {

constexpr int kTipWidth = 260;
constexpr int kTipAutoPopMs = 10000;
constexpr int kGridStep = 21;
constexpr COLORREF kOddRow = RGB(224, 232, 243);
constexpr COLORREF kEvenRow = RGB(238, 243, 249);
constexpr COLORREF kDisabledSelection = RGB(192, 192, 192);

} // namespace

// --- CUListViewCtrlS -----------------------------------------------------------------------------------------------

int CUListViewCtrlS::InsertItem(UINT aMask, int aItem, LPCWSTR aText, UINT aState, UINT aStateMask, int aImage,
                                LPARAM aData)
{
    LVITEMW item{};
    item.mask = aMask;
    item.iItem = aItem;
    item.iSubItem = 0;
    item.state = aState;
    item.stateMask = aStateMask;
    item.pszText = const_cast<LPWSTR>(aText);
    item.iImage = aImage;
    item.lParam = aData;
    return static_cast<int>(::SendMessageW(m_hWnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

int CUListViewCtrlS::AddItem(int aItem, int aSubItem, LPCWSTR aText, int aImage)
{
    LVITEMW item{};
    item.mask = LVIF_TEXT | (aImage != -1 ? LVIF_IMAGE : 0u);
    item.iItem = aItem;
    item.iSubItem = aSubItem;
    item.pszText = const_cast<LPWSTR>(aText);
    item.iImage = aImage;
    if (aSubItem == 0) {
        return static_cast<int>(::SendMessageW(m_hWnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }
    return ::SendMessageW(m_hWnd, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)) ? aItem : -1;
}

int CUListViewCtrlS::GetItemText(int aItem, int aSubItem, LPWSTR aBuffer, int aLength) const
{
    LVITEMW item{};
    item.iSubItem = aSubItem;
    item.pszText = aBuffer;
    item.cchTextMax = aLength;
    return static_cast<int>(
        ::SendMessageW(m_hWnd, LVM_GETITEMTEXTW, static_cast<WPARAM>(aItem), reinterpret_cast<LPARAM>(&item)));
}

BOOL CUListViewCtrlS::SetItemText(int aItem, int aSubItem, LPCWSTR aText)
{
    LVITEMW item{};
    item.iSubItem = aSubItem;
    item.pszText = const_cast<LPWSTR>(aText);
    return static_cast<BOOL>(
        ::SendMessageW(m_hWnd, LVM_SETITEMTEXTW, static_cast<WPARAM>(aItem), reinterpret_cast<LPARAM>(&item)));
}

BOOL CUListViewCtrlS::SetItemImage(int aItem, int aSubItem, int aImage)
{
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = aItem;
    item.iSubItem = aSubItem;
    if (::SendMessageW(m_hWnd, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) && item.iImage == aImage) {
        return TRUE;
    }
    item.iImage = aImage;
    return static_cast<BOOL>(::SendMessageW(m_hWnd, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

// --- CUListViewCtrl ------------------------------------------------------------------------------------------------

CUListViewCtrl::CUListViewCtrl() : m_clrGrid(RGB(207, 218, 233)), m_clrText(GetSysColor(COLOR_WINDOWTEXT)) {}

// A copy is a new, unbound list with the same colours: the window and its tool tip have one owner only.
CUListViewCtrl::CUListViewCtrl(const CUListViewCtrl& aOther)
    : CWindowImpl<CUListViewCtrl, CWindow>(), m_clrGrid(aOther.m_clrGrid), m_clrText(aOther.m_clrText),
      m_hFont(aOther.m_hFont)
{}

CUListViewCtrl& CUListViewCtrl::operator=(const CUListViewCtrl& aOther)
{
    if (this != &aOther) {
        m_clrGrid = aOther.m_clrGrid;
        m_clrText = aOther.m_clrText;
        m_hFont = aOther.m_hFont;
    }
    return *this;
}

CUListViewCtrl::~CUListViewCtrl()
{
    if (m_hToolTip != nullptr && ::IsWindow(m_hToolTip)) {
        ::DestroyWindow(m_hToolTip);
    }
    m_hToolTip = nullptr;
}

BOOL CUListViewCtrl::SubclassWindow(HWND aWindow, BOOL aToolTips)
{
    if (!CWindowImpl<CUListViewCtrl, CWindow>::SubclassWindow(aWindow)) {
        return FALSE;
    }
    if (aToolTips) {
        CreateToolTip();
    }
    return TRUE;
}

void CUListViewCtrl::CreateToolTip()
{
    m_hToolTip = ::CreateWindowExW(0, reinterpret_cast<LPCWSTR>(u"tooltips_class32"), nullptr, 0, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr, nullptr, nullptr);
    if (m_hToolTip == nullptr) {
        return;
    }
    ::SendMessageW(m_hToolTip, TTM_ACTIVATE, FALSE, 0);
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = GetParent();
    tool.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    ::SendMessageW(m_hToolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    ::SendMessageW(m_hToolTip, TTM_SETMAXTIPWIDTH, 0, kTipWidth);
    ::SendMessageW(m_hToolTip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(kTipAutoPopMs, 0));
}

void CUListViewCtrl::DestroyToolTip()
{
    if (m_hToolTip == nullptr) {
        return;
    }
    ::SendMessageW(m_hToolTip, TTM_ACTIVATE, FALSE, 0);
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = GetParent();
    tool.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
    ::SendMessageW(m_hToolTip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    ::DestroyWindow(m_hToolTip);
    m_hToolTip = nullptr;
}

HWND CUListViewCtrl::UnsubclassWindow(BOOL aForce)
{
    if (m_hWnd == nullptr) {
        return nullptr;
    }
    DestroyToolTip();
    WNDPROC ours = &CWindowImplBaseT<CWindow, CControlWinTraits>::WindowProc;
    if (!aForce && reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC)) != ours) {
        return nullptr;
    }
    return CWindowImpl<CUListViewCtrl, CWindow>::UnsubclassWindow();
}

void CUListViewCtrl::DeactivateTip()
{
    m_nTipItem = -1;
    if (m_hToolTip != nullptr) {
        ::SendMessageW(m_hToolTip, TTM_ACTIVATE, FALSE, 0);
    }
}

void CUListViewCtrl::SetFontColor(COLORREF aColor)
{
    m_clrText = aColor;
    if (m_hWnd != nullptr) {
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

void CUListViewCtrl::ForceMeasureItemMessage()
{
    RECT r{};
    GetWindowRect(&r);
    HWND parent = GetParent();
    if (parent != nullptr && (GetStyle() & WS_CHILD)) {
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&r), 2);
    }
    MoveWindow(r.left, r.top + 1, r.right - r.left, r.bottom - r.top - 1, TRUE);
    MoveWindow(&r, TRUE);
}

void CUListViewCtrl::MeasureItem(LPMEASUREITEMSTRUCT aItem)
{
    if (aItem == nullptr) {
        return;
    }
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = m_hFont != nullptr ? SelectObject(dc, m_hFont) : nullptr;
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    if (old != nullptr) {
        SelectObject(dc, old);
    }
    ::ReleaseDC(m_hWnd, dc);
    aItem->itemHeight = static_cast<UINT>((metrics.tmHeight + metrics.tmExternalLeading) * 3 / 2);
}

void CUListViewCtrl::DeleteItem(int aItem)
{
    ::SendMessageW(m_hWnd, LVM_DELETEITEM, static_cast<WPARAM>(aItem), 0);
}

void CUListViewCtrl::DeleteItem(DELETEITEMSTRUCT* /*aItem*/) {}

void CUListViewCtrl::GetCellRect(int aColumn, const CRect& aItem, CRect& aCell)
{
    aCell = UNListCellRect(m_hWnd, aColumn, aItem);
}

LRESULT CUListViewCtrl::OnMouseMessage(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    if (m_hToolTip != nullptr) {
        MSG msg{m_hWnd, aMessage, aWParam, aLParam, 0, {0, 0}};
        ::SendMessageW(m_hToolTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CUListViewCtrl::OnMouseMove(UINT, WPARAM, LPARAM aLParam, BOOL& aHandled)
{
    aHandled = FALSE;
    if (m_hToolTip == nullptr) {
        return 0;
    }
    LVHITTESTINFO hit{};
    hit.pt = CPoint(aLParam);
    int row = static_cast<int>(::SendMessageW(m_hWnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (row < 0) {
        DeactivateTip();
    } else if (row != m_nTipItem) {
        ::SendMessageW(m_hToolTip, TTM_ACTIVATE, FALSE, 0);
        m_nTipItem = row;
        ::SendMessageW(m_hToolTip, TTM_ACTIVATE, TRUE, 0);
    }
    return 0;
}

LRESULT CUListViewCtrl::OnToolTipText(int, LPNMHDR aHeader, BOOL& aHandled)
{
    if (aHeader == nullptr || aHeader->hwndFrom != m_hToolTip || m_hToolTip == nullptr) {
        aHandled = FALSE;
        return 0;
    }
    if (m_nTipItem != -1) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(aHeader);
        UNListCellText(m_hWnd, m_nTipItem, 0, m_szTipText, kTipWidth + 1);
        info->lpszText = reinterpret_cast<LPWSTR>(m_szTipText);
    }
    return 0;
}

LRESULT CUListViewCtrl::OnCustomDraw(int aId, LPNMHDR aHeader, BOOL& aHandled)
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
        return OnSubItemPrePaint(aId, draw);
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

DWORD CUListViewCtrl::OnPrePaint(int, LPNMCUSTOMDRAW)
{
    return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
}

DWORD CUListViewCtrl::OnPostPaint(int, LPNMCUSTOMDRAW aDraw)
{
    HDC dc = aDraw->hdc;
    RECT client{};
    GetClientRect(&client);
    HPEN pen = CreatePen(PS_SOLID, 1, m_clrGrid);
    HGDIOBJ old = SelectObject(dc, pen);
    HWND header = UNListHeader(m_hWnd);
    int x = -GetScrollPos(m_hWnd, SB_HORZ);
    int columns = UNListHeaderCount(m_hWnd);
    for (int c = 0; c < columns; ++c) {
        HDITEMW item{};
        item.mask = HDI_WIDTH;
        ::SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&item));
        x += item.cxy;
        MoveToEx(dc, x, client.top, nullptr);
        LineTo(dc, x, client.bottom);
    }
    int y = 0;
    RECT first{};
    first.left = LVIR_BOUNDS;
    if (::SendMessageW(m_hWnd, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first))) {
        y = first.top - 1;
    }
    RECT headerClient{};
    if (header != nullptr) {
        ::GetClientRect(header, &headerClient);
    }
    while (y <= client.bottom) {
        MoveToEx(dc, client.left, y, nullptr);
        LineTo(dc, client.right, y);
        y += y == 0 ? headerClient.bottom + 1 : kGridStep;
    }
    SelectObject(dc, old);
    DeleteObject(pen);
    return CDRF_DODEFAULT;
}

DWORD CUListViewCtrl::OnItemPrePaint(int, LPNMCUSTOMDRAW)
{
    return CDRF_NOTIFYPOSTPAINT;
}

DWORD CUListViewCtrl::OnItemPostPaint(int, LPNMCUSTOMDRAW aDraw)
{
    HDC dc = aDraw->hdc;
    int row = static_cast<int>(aDraw->dwItemSpec);
    RECT label{};
    label.left = LVIR_LABEL;
    ::SendMessageW(m_hWnd, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&label));
    bool odd = (row % 2) != 0;
    bool selected = (aDraw->uItemState & CDIS_SELECTED) != 0;
    COLORREF back = selected ? ((aDraw->uItemState & CDIS_DISABLED) ? kDisabledSelection : GetSysColor(COLOR_HIGHLIGHT))
                             : (odd ? kOddRow : kEvenRow);
    COLORREF text = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : m_clrText;
    HGDIOBJ oldFont = m_hFont != nullptr ? SelectObject(dc, m_hFont) : nullptr;
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldText = SetTextColor(dc, text);
    int columns = UNListHeaderCount(m_hWnd);
    for (int c = 0; c < columns; ++c) {
        CRect cell;
        GetCellRect(c, CRect(label), cell);
        UNFillCell(dc, cell, back);
        char16_t buffer[256];
        int n = UNListCellText(m_hWnd, row, c, buffer, 256);
        cell.DeflateRect(1, 0, 1, 0);
        DrawTextW(dc, reinterpret_cast<LPCWSTR>(buffer), n, &cell,
                  DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    }
    SetTextColor(dc, oldText);
    SetBkMode(dc, oldMode);
    if (oldFont != nullptr) {
        SelectObject(dc, oldFont);
    }
    return CDRF_DODEFAULT;
}

DWORD CUListViewCtrl::OnSubItemPrePaint(int, LPNMCUSTOMDRAW)
{
    return CDRF_DODEFAULT;
}

// --- CUListView ----------------------------------------------------------------------------------------------------

CUListView::CUListView(const CUListView& /*aOther*/) : CWindowImpl<CUListView, CWindow>() {}

CUListView& CUListView::operator=(const CUListView& /*aOther*/)
{
    return *this;
}
