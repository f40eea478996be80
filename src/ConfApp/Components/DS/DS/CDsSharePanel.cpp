/*
 * Builds, lays out and paints the column of share buttons and turns their clicks into calls on the
 * application. The constructor enters the panel with the privilege observers and the destructor
 * takes it out, so a change of rights reaches UpdateButtons for as long as the panel lives. A
 * button without a normal picture gets no place in the column. Rights are tested twice, once to
 * enable the buttons and again when a click arrives.
 */
#include "CDsSharePanel.h"

#include <algorithm>

#include "CDsApplication.h"
#include "ComponentFeatures.h"
#include "DsLibrary.h"
#include "DsPrivilege.h"
#include "KwControls.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserResources.h"
#include "KwUserWindows.h"

namespace {

// A COLORREF holds blue, green and red from the high byte down, so this is red 0xE0, green 0xE8,
// blue 0xF3.
constexpr COLORREF kPanelBack = 0xF3E8E0;
constexpr COLORREF kPanelLine = 0xC0A795;
constexpr int kGap = 25;
constexpr int kMargin = 10;
// Panels made in this process: only the first has the movie button's picture.
int g_nPanels = 0;

// Number 0 stands for no picture and gives null, as does a missing resource module; OnSize takes a
// null normal picture as a button to leave out.
HBITMAP Picture(UINT aId)
{
    return aId != 0 && DsResourceInstance() != nullptr ? LoadBitmapA(DsResourceInstance(), MAKEINTRESOURCEA(aId))
                                                       : nullptr;
}

} // namespace

CDsSharePanel::CDsSharePanel(CDsApplication* aApplication)
    : m_pApplication(aApplication), m_bFirstPanel(g_nPanels == 0 ? 1 : 0)
{
    // The count does not go down when a panel is destroyed, so a later panel does not become the
    // first again.
    ++g_nPanels;
    if (m_pApplication != nullptr)
        m_pApplication->PrivilegeMgr().Add(this);
}

CDsSharePanel::~CDsSharePanel()
{
    if (m_pApplication != nullptr)
        m_pApplication->PrivilegeMgr().Remove(this);
}

LRESULT CDsSharePanel::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    struct Button
    {
        CDsBmpButton* m_pButton;
        UINT m_nId;
        const char16_t* m_Title;
        UINT m_Normal, m_Over, m_Disabled;
    };
    const Button buttons[] = {
        {&m_Share, kDsPanelShare, u"Label_Share", 2009, 2012, 2015},
        {&m_Board, kDsPanelBoard, u"Label_Board", 2007, 2010, 2013},
        {&m_Movie, kDsPanelMovie, u"Label_Movie", m_bFirstPanel != 0 ? 2008u : 0u, 2011, 2014},
    };
    HCURSOR hand = LoadCursorA(nullptr, IDC_HAND);
    for (const Button& b : buttons) {
        // The title is the button's name, not a text drawn over its picture: it is given after the subclassing.
        HWND window = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(u"BUTTON"), reinterpret_cast<LPCWSTR>(u""),
                                      WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 0, 0, m_hWnd,
                                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(b.m_nId)), nullptr, nullptr);
        // A button that cannot be made or subclassed is passed over and the others are still set
        // up; the rest of the code therefore tests m_hWnd before using a button.
        if (window == nullptr || !b.m_pButton->SubclassWindow(window))
            continue;
        ::SetWindowTextW(window, reinterpret_cast<LPCWSTR>(b.m_Title));
        b.m_pButton->SetBmpNormal(Picture(b.m_Normal), TRUE);
        b.m_pButton->SetBmpOver(Picture(b.m_Over), TRUE);
        b.m_pButton->SetBmpDisable(Picture(b.m_Disabled), TRUE);
        b.m_pButton->SetCursor(hand);
    }
    m_bMoviePicture = m_Movie.GetBmpNormal() != nullptr;
    return 0;
}

HWND CDsSharePanel::ButtonWindow(UINT aId) const
{
    // Any number other than the share and board ones gives the movie button's window.
    return aId == kDsPanelShare ? m_Share.m_hWnd : aId == kDsPanelBoard ? m_Board.m_hWnd : m_Movie.m_hWnd;
}

LRESULT CDsSharePanel::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // The share picture sets the size for all three buttons.
    SIZE size{0, 0};
    BITMAP info{};
    if (m_Share.GetBmpNormal() != nullptr && GetObjectW(m_Share.GetBmpNormal(), sizeof(info), &info) != 0)
        size = SIZE{info.bmWidth, info.bmHeight};
    CDsBmpButton* placed[] = {&m_Share, &m_Board, &m_Movie};
    int n = 0;
    for (CDsBmpButton* b : placed)
        n += b->GetBmpNormal() != nullptr ? 1 : 0;
    // With a client of 400 by 600 and three pictures of 100 by 80, x is (400 - 100) / 2 = 150 and
    // y is (600 - 3 * 105) / 2 = 142. The gap after the last button is counted too. A small client
    // falls back to the margin.
    const int x = std::max<int>(kMargin, client.left + (client.right - client.left - size.cx) / 2);
    int y = std::max<int>(kMargin, client.top + (client.bottom - client.top - n * (size.cy + kGap)) / 2);
    for (CDsBmpButton* b : placed) {
        // The buttons were created with no size, so one skipped here stays invisible, and the next
        // takes its place in the column.
        if (b->GetBmpNormal() == nullptr || b->m_hWnd == nullptr)
            continue;
        ::MoveWindow(b->m_hWnd, x, y, size.cx, size.cy, TRUE);
        y += size.cy + kGap;
    }
    return 0;
}

LRESULT CDsSharePanel::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    HBRUSH back = CreateSolidBrush(kPanelBack);
    FillRect(dc, &client, back);
    DeleteObject(back);
    HPEN pen = CreatePen(PS_SOLID, 1, kPanelLine);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, client.left, client.top, nullptr);
    // The right and bottom edges of a client rectangle lie outside it, so the line runs one pixel
    // further in.
    LineTo(dc, client.right - 1, client.top);
    LineTo(dc, client.right - 1, client.bottom - 1);
    LineTo(dc, client.left, client.bottom - 1);
    LineTo(dc, client.left, client.top);
    // The pen must be out of the context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CDsSharePanel::OnCommand(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    // Clicks (code 0) only; the rest goes on to the buttons.
    if (HIWORD(aWParam) != BN_CLICKED || aLParam == 0) {
        // A command from a menu or accelerator has no window in aLParam. Leaving the message
        // unhandled lets the reflection entry of the message map have it.
        aHandled = FALSE;
        return 0;
    }
    OnButtonClick(LOWORD(aWParam));
    return 0;
}

void CDsSharePanel::OnButtonClick(UINT aId)
{
    if (m_pApplication == nullptr)
        return;
    CDsRoleWords words;
    words.m_nRole = m_pApplication->GetOwnUser().GetRole();
    words.m_nPrivilege = m_pApplication->GetOwnUser().GetPri();
    // The movie button stays enabled without the share right, so this test is what stops its
    // click.
    if (CheckDsPrivilege28(words) == 0)
        return;
    if (aId == kDsPanelShare)
        m_pApplication->PickAndOpenFile();
    else if (aId == kDsPanelBoard)
        m_pApplication->ShareWhiteboard();
    else if (aId == kDsPanelMovie && m_pApplication->GetContainerDV() != nullptr)
        m_pApplication->GetContainerDV()->OnDVCommand(127, nullptr);
}

void CDsSharePanel::ShowPanel(int aShow)
{
    HWND parent = m_hWnd != nullptr ? ::GetParent(m_hWnd) : nullptr;
    RECT client{};
    if (parent != nullptr)
        ::GetClientRect(parent, &client);
    if (aShow != 0) {
        // The frame is hidden before the panel appears, and the other branch hides the panel
        // first, so the two do not cover each other.
        if (m_hFrame != nullptr)
            ::ShowWindow(m_hFrame, SW_HIDE);
        if (m_hWnd != nullptr) {
            ::MoveWindow(m_hWnd, client.left, client.top, client.right - client.left, client.bottom - client.top, TRUE);
            ::ShowWindow(m_hWnd, SW_SHOW);
        }
        UpdateButtons();
        return;
    }
    if (m_hWnd != nullptr)
        ::ShowWindow(m_hWnd, SW_HIDE);
    if (m_hFrame != nullptr) {
        ::MoveWindow(m_hFrame, client.left, client.top, client.right - client.left, client.bottom - client.top, TRUE);
        ::ShowWindow(m_hFrame, SW_SHOW);
    }
}

void CDsSharePanel::UpdateButtons()
{
    if (m_pApplication == nullptr)
        return;
    CDsRoleWords words;
    words.m_nRole = m_pApplication->GetOwnUser().GetRole();
    words.m_nPrivilege = m_pApplication->GetOwnUser().GetPri();
    const BOOL share = CheckDsPrivilege28(words) != 0 ? TRUE : FALSE;
    if (m_Movie.m_hWnd != nullptr)
        ::EnableWindow(m_Movie.m_hWnd, TRUE);
    for (HWND w : {m_Share.m_hWnd, m_Board.m_hWnd})
        if (w != nullptr)
            ::EnableWindow(w, share);
}
