#include "CPellamTabCtrlEx.h"

#include <algorithm>

#include "KwControls.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserPaint.h"
#include "KwControlsStandard.h"
#include "KwUserWindows.h"
#include "PellamDrawing.h"

namespace {

constexpr int kItemSlot = 100; // the width an item counts for in the overflow test
constexpr int kScrollWidth = 30;

void Line(HDC aDc, int aX1, int aY1, int aX2, int aY2)
{
    MoveToEx(aDc, aX1, aY1, nullptr);
    LineTo(aDc, aX2, aY2);
}

} // namespace

CPellamTabCtrlEx::CPellamTabCtrlEx(COLORREF aBack, COLORREF aInactive, COLORREF aActive, COLORREF aHead)
    : m_BackColor(aBack), m_InactiveColor(aInactive), m_ActiveColor(aActive), m_HeadColor(aHead)
{}

CPellamTabCtrlEx::~CPellamTabCtrlEx()
{
    for (CTabItem* item : m_Items) {
        delete item;
    }
    FreeObjects();
    if (m_hFont != nullptr) {
        DeleteObject(m_hFont);
    }
}

void CPellamTabCtrlEx::FreeObjects()
{
    for (HGDIOBJ object :
         {static_cast<HGDIOBJ>(m_hBack), static_cast<HGDIOBJ>(m_hInactive), static_cast<HGDIOBJ>(m_hActive),
          static_cast<HGDIOBJ>(m_hHead), static_cast<HGDIOBJ>(m_hLine)}) {
        if (object != nullptr) {
            DeleteObject(object);
        }
    }
    m_hBack = m_hInactive = m_hActive = m_hHead = nullptr;
    m_hLine = nullptr;
}

void CPellamTabCtrlEx::SetColors(COLORREF aBack, COLORREF aInactive, COLORREF aActive, COLORREF aHead)
{
    m_BackColor = aBack;
    m_InactiveColor = aInactive;
    m_ActiveColor = aActive;
    m_HeadColor = aHead;
}

int CPellamTabCtrlEx::AddItem(const char* aText, DWORD_PTR aData, int aWidth, int aValue, BOOL aMakeActive)
{
    auto* item = new CTabItem;
    item->m_strText = aText != nullptr ? aText : "";
    item->m_nData = aData;
    item->m_nWidth = aWidth;
    item->m_nValue = aValue;
    m_Items.push_back(item);
    if (aMakeActive) {
        for (CTabItem* other : m_Items) {
            other->m_nState = other == item ? STATE_ACTIVE : STATE_INACTIVE;
        }
        m_pActive = item;
    }
    if (m_hWnd != nullptr) {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
    return 0;
}

CPellamTabCtrlEx::CTabItem* CPellamTabCtrlEx::FindItemByData(DWORD_PTR aData) const
{
    for (CTabItem* item : m_Items) {
        if (item->m_nData == aData) {
            return item;
        }
    }
    return nullptr;
}

int CPellamTabCtrlEx::RemoveItem(CTabItem* aItem, CTabItem* aNewActive, BOOL aRedraw)
{
    if (aItem == nullptr || aItem == aNewActive || m_Items.size() < 2) {
        return -1;
    }
    const auto found = std::find(m_Items.begin(), m_Items.end(), aItem);
    if (found == m_Items.end()) {
        return -1;
    }
    CTabItem* active = aNewActive;
    if (active != nullptr) {
        if (std::find(m_Items.begin(), m_Items.end(), active) == m_Items.end()) {
            return -1;
        }
    } else {
        active = m_Items.front();
        if (active == aItem) {
            return -1;
        }
    }
    m_pActive = active;
    m_Items.erase(found);
    delete aItem;
    if (aRedraw && m_hWnd != nullptr) {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
    return 0;
}

LRESULT CPellamTabCtrlEx::OnCreate(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    FreeObjects();
    m_hBack = CreateSolidBrush(m_BackColor);
    m_hInactive = CreateSolidBrush(m_InactiveColor);
    m_hActive = CreateSolidBrush(m_ActiveColor);
    m_hHead = CreateSolidBrush(m_HeadColor);
    m_hLine = CreatePen(PS_SOLID, 1, kLineColor);
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(aLParam);
    m_nId = create != nullptr ? static_cast<UINT>(reinterpret_cast<UINT_PTR>(create->hMenu)) : 0;
    if (m_hFont == nullptr) {
        m_hFont = CreateLangFont("Arial", -12, 400, 0, 0, 0, 0);
    }
    const int width = create != nullptr ? create->cx : 0;
    const int height = create != nullptr ? create->cy : 0;
    m_hScroll = ::CreateWindowExA(WS_EX_WINDOWEDGE, "SCROLLBAR", "Scroll", WS_CHILD | WS_VISIBLE | SBS_HORZ, width - 60,
                                  3, kScrollWidth, height - 2 - 3, m_hWnd, nullptr, nullptr, nullptr);
    ::SetScrollRange(m_hScroll, SB_CTL, 0, 100, FALSE);
    ::SetScrollPos(m_hScroll, SB_CTL, 0, FALSE);
    return 0;
}

int CPellamTabCtrlEx::VisibleCount(const RECT& aClient) const
{
    return aClient.right / kItemSlot - 2;
}

void CPellamTabCtrlEx::DrawBackground(HDC aDc, const RECT& aClient)
{
    FillRect(aDc, &aClient, m_hBack);
}

void CPellamTabCtrlEx::DrawBaseLine(HDC aDc, const RECT& aClient)
{
    HGDIOBJ old = SelectObject(aDc, m_hLine);
    Line(aDc, aClient.left, aClient.bottom - 1, aClient.right, aClient.bottom - 1);
    SelectObject(aDc, old);
}

void CPellamTabCtrlEx::DrawItems(HDC aDc, const RECT& aClient)
{
    const int count = static_cast<int>(m_Items.size());
    const bool overflow = kItemSlot * count > aClient.right;
    const int visible = VisibleCount(aClient);
    if (m_hScroll != nullptr) {
        if (overflow) {
            ::MoveWindow(m_hScroll, aClient.right - 35, 3, kScrollWidth, aClient.bottom - 2 - 3, TRUE);
            ::ShowWindow(m_hScroll, SW_SHOW);
        } else {
            ::ShowWindow(m_hScroll, SW_HIDE);
        }
    }
    HGDIOBJ oldPen = SelectObject(aDc, m_hLine);
    int x = 0;
    int separator = 0;
    for (int i = 0; i < count; ++i) {
        if (overflow && i < m_nScrollPos) {
            continue;
        }
        if (overflow && i > m_nScrollPos + visible) {
            break;
        }
        CTabItem* item = m_Items[static_cast<size_t>(i)];
        item->m_Rect = RECT{x, aClient.top, x + item->m_nWidth + 16, aClient.bottom};
        const RECT& r = item->m_Rect;
        RECT text{r.left, 6, r.right, r.bottom};
        if (item->m_nState == STATE_ACTIVE) {
            RECT band{r.left, 3, r.right, 6};
            FillRect(aDc, &band, m_hHead);
            RECT body{r.left, 6, r.right, r.bottom};
            FillRect(aDc, &body, m_hActive);
            SetBkMode(aDc, TRANSPARENT);
            DrawTextA(aDc, item->m_strText.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        } else if (item->m_nState != STATE_HIDDEN) {
            Line(aDc, r.left, 5, r.right, 5);
            RECT body{r.left, 6, r.right, r.bottom};
            FillRect(aDc, &body, m_hInactive);
            SetBkMode(aDc, OPAQUE);
            SetBkColor(aDc, m_InactiveColor);
            DrawTextA(aDc, item->m_strText.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            Line(aDc, r.left, r.bottom - 1, r.right, r.bottom - 1);
        }
        separator += item->m_nWidth + 17;
        Line(aDc, separator, 6, separator, aClient.bottom);
        x = separator + 1;
    }
    SelectObject(aDc, oldPen);
}

LRESULT CPellamTabCtrlEx::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    RECT client{};
    GetClientRect(&client);
    HGDIOBJ oldFont = m_hFont != nullptr ? SelectObject(dc, m_hFont) : nullptr;
    DrawBackground(dc, client);
    DrawBaseLine(dc, client);
    DrawItems(dc, client);
    if (oldFont != nullptr) {
        SelectObject(dc, oldFont);
    }
    EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CPellamTabCtrlEx::OnLButtonUp(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    const POINT point{static_cast<short>(LOWORD(aLParam)), static_cast<short>(HIWORD(aLParam))};
    CTabItem* hit = nullptr;
    for (CTabItem* item : m_Items) {
        if (PtInRect(&item->m_Rect, point)) {
            hit = item;
            break;
        }
    }
    if (hit != nullptr && hit == m_pActive) {
        return 0;
    }
    if (hit != nullptr) {
        for (CTabItem* item : m_Items) {
            item->m_nState = item == hit ? STATE_ACTIVE : STATE_INACTIVE;
        }
        m_pActive = hit;
    }
    NMHDR header{m_hWnd, m_nId, kClickNotification};
    ::SendMessageW(GetParent(), WM_NOTIFY, m_nId, reinterpret_cast<LPARAM>(&header));
    if (m_hWnd != nullptr) {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
    return 0;
}

LRESULT CPellamTabCtrlEx::OnHScroll(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    RECT client{};
    GetClientRect(&client);
    const int visible = VisibleCount(client);
    const int count = static_cast<int>(m_Items.size());
    const int code = LOWORD(aWParam);
    if (code == SB_LINERIGHT) {
        if (count - m_nScrollPos - 1 > visible) {
            ++m_nScrollPos;
        }
    } else if (code == SB_LINELEFT) {
        if (m_nScrollPos >= 1) {
            --m_nScrollPos;
        }
    } else {
        return 0;
    }
    ::SetScrollPos(m_hScroll, SB_CTL, m_nScrollPos, TRUE);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return 0;
}

LRESULT CPellamTabCtrlEx::OnDestroy(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_hFont != nullptr) {
        DeleteObject(m_hFont);
        m_hFont = nullptr;
    }
    return 0;
}

LRESULT CPellamTabCtrlEx::OnIgnored(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}

LRESULT CPellamTabCtrlEx::OnNotify(UINT, WPARAM, LPARAM aLParam, BOOL& aHandled)
{
    const auto* header = reinterpret_cast<const NMHDR*>(aLParam);
    const int code = header != nullptr ? static_cast<int>(header->code) : 0;
    if (code == -520 || code == -521 || code == -522) {
        return 0; // the tool tips' notifications
    }
    aHandled = FALSE;
    return 0;
}
