#include "palette/AtnDropDownWnd.h"

#include "KwControlsStandard.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"
#include "palette/AtnBitmapButton.h"
#include "palette/AtnToolBar.h"

CAtnDropDownWnd::CAtnDropDownWnd(CAtnToolBar& aBar, int aGroup) : m_Bar(aBar), m_nGroup(aGroup) {}

CAtnDropDownWnd::~CAtnDropDownWnd()
{
    for (auto& item : m_Items) {
        if (item->m_hWnd != nullptr && ::IsWindow(item->m_hWnd)) {
            item->DestroyWindow();
        }
    }
}

LRESULT CAtnDropDownWnd::OnCreate(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    aHandled = FALSE;
    const AtnButtonGroup* group = m_Bar.GetGroup(m_nGroup);
    if (group == nullptr) {
        return 0;
    }
    for (int i = 0; i < group->m_nItemCount; ++i) {
        auto item = std::make_unique<CAtnBitmapButton>();
        item->Create(m_hWnd, RECT{0, 0, kAtnCellWidth, kAtnCellHeight}, nullptr, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW,
                     0, static_cast<UINT_PTR>(i));
        const auto& bitmaps = group->m_ItemBitmaps[static_cast<size_t>(i)];
        if (i == 0) {
            item->SetBitmaps(bitmaps[1], bitmaps[1], bitmaps[1]);
        } else {
            item->SetBitmaps(bitmaps[0], bitmaps[1], bitmaps[2]);
        }
        item->SetToolTipText(group->m_ItemToolTips[static_cast<size_t>(i)].c_str());
        m_Items.push_back(std::move(item));
    }
    return 0;
}

LRESULT CAtnDropDownWnd::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    int dock = m_Bar.GetDockPosition();
    int count = static_cast<int>(m_Items.size());
    for (int i = 0; i < count; ++i) {
        HWND item = m_Items[static_cast<size_t>(i)]->m_hWnd;
        if (dock == kAtnDockLeft) {
            ::MoveWindow(item, kAtnCellWidth * i, 0, kAtnCellWidth, kAtnCellHeight, TRUE);
        } else if (dock == kAtnDockRight) {
            ::MoveWindow(item, kAtnCellWidth * (count - 1 - i), 0, kAtnCellWidth, kAtnCellHeight, TRUE);
        } else {
            ::MoveWindow(item, 0, kAtnCellHeight * i, kAtnCellWidth, kAtnCellHeight, TRUE);
        }
    }
    return 0;
}

LRESULT CAtnDropDownWnd::OnCommand(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    if (aLParam == 0) {
        aHandled = FALSE;
        return 0;
    }
    size_t index = m_Items.size();
    for (size_t i = 0; i < m_Items.size(); ++i) {
        if (m_Items[i]->m_hWnd == reinterpret_cast<HWND>(aLParam)) {
            index = i;
        }
    }
    if (index >= m_Items.size() || HIWORD(aWParam) != 0) {
        return 0;
    }
    m_Bar.OnListItem(m_nGroup, static_cast<int>(index));
    const AtnButtonGroup* group = m_Bar.GetGroup(m_nGroup);
    for (size_t i = 0; i < m_Items.size() && group != nullptr; ++i) {
        const auto& bitmaps = group->m_ItemBitmaps[i];
        if (i == index) {
            m_Items[i]->SetBitmaps(bitmaps[1], bitmaps[1], bitmaps[1]);
        } else {
            m_Items[i]->SetBitmaps(bitmaps[0], bitmaps[1], bitmaps[2]);
        }
    }
    m_Items[index]->HideToolTip();
    ShowWindow(SW_HIDE);
    return 0;
}

LRESULT CAtnDropDownWnd::OnKillFocus(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    aHandled = FALSE;
    HWND next = reinterpret_cast<HWND>(aWParam);
    for (const auto& item : m_Items) {
        if (item->m_hWnd == next) {
            return 0;
        }
    }
    ShowWindow(SW_HIDE);
    return 0;
}

LRESULT CAtnDropDownWnd::OnGetMinMaxInfo(UINT, WPARAM, LPARAM aLParam, BOOL& aHandled)
{
    if (!m_bHasRect) {
        aHandled = FALSE;
        return 0;
    }
    auto* info = reinterpret_cast<MINMAXINFO*>(aLParam);
    POINT size{m_rcFixed.right - m_rcFixed.left, m_rcFixed.bottom - m_rcFixed.top};
    info->ptMinTrackSize = size;
    info->ptMaxTrackSize = size;
    return 0;
}

LRESULT CAtnDropDownWnd::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    HBRUSH back = ::CreateSolidBrush(m_BkColor);
    ::FillRect(dc, &client, back);
    ::DeleteObject(back);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CAtnDropDownWnd::OnSetCursor(UINT, WPARAM, LPARAM, BOOL&)
{
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
    return TRUE;
}
