#include "CUTreeCtrlEx.h"

#include "KwUserInput.h"

CUTreeCtrlEx::CUTreeCtrlEx() = default;

CUTreeCtrlEx::CUTreeCtrlEx(const CUTreeCtrlEx& aOther)
    : CWindowImpl<CUTreeCtrlEx, CWindow, CControlWinTraits>(), m_crSelected(aOther.m_crSelected),
      m_crPlain(aOther.m_crPlain), m_crSelectedWithData(aOther.m_crSelectedWithData),
      m_crPlainWithData(aOther.m_crPlainWithData), m_crText(aOther.m_crText), m_bInit(aOther.m_bInit)
{}

CUTreeCtrlEx& CUTreeCtrlEx::operator=(const CUTreeCtrlEx& aOther)
{
    m_crSelected = aOther.m_crSelected;
    m_crPlain = aOther.m_crPlain;
    m_crSelectedWithData = aOther.m_crSelectedWithData;
    m_crPlainWithData = aOther.m_crPlainWithData;
    m_crText = aOther.m_crText;
    m_bInit = aOther.m_bInit;
    return *this;
}

CUTreeCtrlEx::~CUTreeCtrlEx() = default;

BOOL CUTreeCtrlEx::SubclassWindow(HWND aWindow)
{
    return CWindowImpl<CUTreeCtrlEx, CWindow, CControlWinTraits>::SubclassWindow(aWindow);
}

int CUTreeCtrlEx::InitTreeCtrl()
{
    m_bInit = 1;
    return 1;
}

void CUTreeCtrlEx::SetTreeColor(COLORREF aSelected, COLORREF aPlain, COLORREF aSelectedWithData,
                                COLORREF aPlainWithData)
{
    m_crSelected = aSelected;
    m_crPlain = aPlain;
    m_crSelectedWithData = aSelectedWithData;
    m_crPlainWithData = aPlainWithData;
}

void CUTreeCtrlEx::SetTreeItemTextColor(COLORREF aColor)
{
    m_crText = aColor;
}

LRESULT CUTreeCtrlEx::OnClick(int, LPNMHDR aHeader, BOOL&)
{
    DWORD at = GetMessagePos();
    POINT p{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    ScreenToClient(&p);
    RowClick(p);
    // A double click has been answered here: the tree does not toggle the row a second time.
    return aHeader->code == NM_DBLCLK ? 1 : 0;
}

LRESULT CUTreeCtrlEx::OnLButtonDBCLK(UINT, WPARAM, LPARAM, BOOL&)
{
    DWORD at = GetMessagePos();
    POINT p{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    ScreenToClient(&p);
    p.x = 42;
    RowClick(p);
    return 0;
}

void CUTreeCtrlEx::RowClick(POINT aClient)
{
    TVHITTESTINFO hit{};
    hit.pt = aClient;
    auto item = reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (item == nullptr) {
        return;
    }
    SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    if (SendMessage(TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)) == 0) {
        if (hit.flags & TVHT_ONITEMICON) {
            ::PostMessageW(GetParent(), UWM_TREE_LEAF_ICON, reinterpret_cast<WPARAM>(item), 0);
        }
        return;
    }
    TVITEMW tv{};
    tv.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
    tv.hItem = item;
    tv.stateMask = TVIS_EXPANDED;
    SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    bool expanded = (tv.state & TVIS_EXPANDED) != 0;
    int step = expanded ? -1 : 1;
    tv.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    tv.iImage += step;
    tv.iSelectedImage += step;
    SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    SendMessage(TVM_EXPAND, expanded ? TVE_COLLAPSE : TVE_EXPAND, reinterpret_cast<LPARAM>(item));
}

LRESULT CUTreeCtrlEx::OnCustomDraw(int, LPNMHDR aHeader, BOOL&)
{
    auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(aHeader);
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        return CDRF_NOTIFYITEMDRAW;
    }
    if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && m_bInit) {
        bool selected = (draw->nmcd.uItemState & CDIS_SELECTED) != 0;
        bool data = draw->nmcd.lItemlParam != 0;
        draw->clrText = m_crText;
        draw->clrTextBk =
            selected ? (data ? m_crSelectedWithData : m_crSelected) : (data ? m_crPlainWithData : m_crPlain);
    }
    return CDRF_DODEFAULT;
}
