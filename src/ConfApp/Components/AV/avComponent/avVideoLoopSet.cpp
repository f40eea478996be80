/*
 * Runs the dialog that asks for the rotation's interval and video count. OnInitDialog resets both
 * values, takes over the template's controls and makes the background brush; OnDestroy gives these
 * back, so one object can be run again. OK reads both edits, works out the highest count from the
 * panel's numbers and ends the dialog when both values are in range. Without a panel that highest
 * count is 0, so OK accepts nothing.
 */
#include "avVideoLoopSet.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwUserWindows.h"
#include "avDialogPlace.h"
#include "avResources.h"
#include "avVideoPresentWnd.h"

namespace {

constexpr UINT kMessageTitle = 13181;
constexpr UINT kIntervalTooShort = 13182;
constexpr UINT kCountOutOfRange = 13183;
constexpr DWORD kMaxVideoQuery = 63;
constexpr DWORD kOwnerDrawStyle = 0x000B;

} // namespace

CVideoLoopSet::~CVideoLoopSet()
{
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        ::DestroyWindow(m_hWnd);
    }
}

// " -12abc" gives -12, "abc" gives 0 and "99999999999" gives 2147483647.
int CVideoLoopSet::ReadNumber(int aId) const
{
    char16_t text[64] = {};
    ::GetDlgItemTextW(m_hWnd, aId, reinterpret_cast<LPWSTR>(text), 64);
    // As a C library's decimal conversion reads it: blanks, a sign, digits; nothing else gives 0.
    const char16_t* at = text;
    while (*at == u' ' || *at == u'\t') {
        ++at;
    }
    const bool negative = *at == u'-';
    if (*at == u'-' || *at == u'+') {
        ++at;
    }
    long long value = 0;
    // Stops at the first digit that takes the value past 0x7FFFFFFF, so the 64-bit value cannot
    // overflow, however many digits follow; the clamp below brings it back into range.
    for (; *at >= u'0' && *at <= u'9' && value <= 0x7FFFFFFF; ++at) {
        value = value * 10 + (*at - u'0');
    }
    value = std::min<long long>(value, 0x7FFFFFFF);
    return static_cast<int>(negative ? -value : value);
}

void CVideoLoopSet::Place()
{
    // Stays empty when there is no panel window; otherwise it is turned into screen coordinates.
    RECT panel{};
    if (m_pPanel != nullptr && m_pPanel->GetHwnd() != nullptr) {
        m_pPanel->GetClientRect(&panel);
        ::MapWindowPoints(m_pPanel->GetHwnd(), nullptr, reinterpret_cast<POINT*>(&panel), 2);
    }
    KwAVPlaceDialog(m_hWnd, panel);
}

LRESULT CVideoLoopSet::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    // Hidden until the last step, so the move and the change of the buttons are not seen.
    ShowWindow(SW_HIDE);
    Place();
    // Full-screen play windows are topmost too; a dialog in the normal band could open beneath
    // them.
    SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    for (auto [edit, id] : {std::pair{&m_intervalEdit, kIntervalEdit}, std::pair{&m_countEdit, kCountEdit}}) {
        edit->SubclassWindow(::GetDlgItem(m_hWnd, id));
        edit->SetBorderColor(kEditBorder);
    }
    m_hBackBrush = ::CreateSolidBrush(kBack);
    // Each run starts from one video every minute.
    m_nVideoNum = kVideoNum;
    // Needed on each run, since an earlier Cancel leaves 0 in both values.
    m_nInterval = kInterval;
    // The texts repeat kVideoNum and kInterval as literals and must change together with them.
    for (auto [edit, text] : {std::pair{&m_intervalEdit, u"60"}, std::pair{&m_countEdit, u"1"}}) {
        ::SetWindowTextW(edit->m_hWnd, reinterpret_cast<LPCWSTR>(text));
        edit->SetSelAll(FALSE);
    }
    m_ok.SubclassWindow(::GetDlgItem(m_hWnd, IDOK));
    m_ok.SetBitmaps(3556, 3560, 3561);
    m_cancel.SubclassWindow(::GetDlgItem(m_hWnd, IDCANCEL));
    m_cancel.SetBitmaps(3557, 3558, 3559);
    for (CConfBmpButton* button : {&m_ok, &m_cancel}) {
        // As owner-drawn buttons they make the dialog receive their draw messages, which
        // REFLECT_NOTIFICATIONS hands back to them.
        button->ModifyStyle(0, kOwnerDrawStyle);
    }
    ShowWindow(SW_SHOW);
    return TRUE;
}

LRESULT CVideoLoopSet::OnCloseCmd(WORD, WORD aId, HWND, BOOL&)
{
    if (aId == IDCANCEL) {
        m_nInterval = m_nVideoNum = 0;
        EndDialog(IDCANCEL);
        return 0;
    }
    const int count = ReadNumber(kCountEdit);
    const int interval = ReadNumber(kIntervalEdit);
    const int maxVideo = m_pPanel != nullptr ? static_cast<int>(m_pPanel->GetInfoFromSession(kMaxVideoQuery, 0)) : 0;
    const int users = m_pPanel != nullptr ? static_cast<int>(m_pPanel->GetClientWnd().m_nVideoUserCount) : 0;
    const int plays = m_pPanel != nullptr ? static_cast<int>(m_pPanel->PlayWndCount()) : 0;
    // While neither difference is negative, the limit is the smaller of half the users not shown
    // and the room left. With 10 users, 4 play windows and a maximum of 9 it is 3; with a maximum
    // of 6 it is 2.
    int loopMax = (users - plays) / 2;
    if (static_cast<unsigned>(loopMax) >= static_cast<unsigned>(maxVideo - plays)) {
        loopMax = maxVideo - plays;
    }
    KW_INFO_TRACE_THIS("CVideoLoopSet::OnCloseCmd get videomax num: " << maxVideo << ", videousercount: " << users
                                                                      << ", videoplaycount: " << plays
                                                                      << ", loopmaxnum: " << loopMax);
    const std::string title = KwAVLoadText(kMessageTitle);
    // Checked before the count, so two bad values bring just this message. 30 passes, 29 does not,
    // and returning without EndDialog keeps the dialog open with its texts.
    if (interval < kShortestInterval) {
        ::MessageBoxA(m_hWnd, KwAVLoadText(kIntervalTooShort).c_str(), title.c_str(), MB_ICONEXCLAMATION);
        return 0;
    }
    if (count >= 1 && count <= loopMax) {
        m_nVideoNum = count;
        m_nInterval = interval;
        EndDialog(IDOK);
        return 0;
    }
    char text[512] = {};
    // The resource text is the format and loopMax its one argument, so a translation must keep a
    // single int conversion.
    std::snprintf(text, sizeof(text), KwAVLoadText(kCountOutOfRange).c_str(), loopMax);
    ::MessageBoxA(m_hWnd, text, title.c_str(), MB_ICONEXCLAMATION);
    return 0;
}

LRESULT CVideoLoopSet::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    RECT client{};
    GetClientRect(&client);
    ::FillRect(reinterpret_cast<HDC>(aWParam), &client, m_hBackBrush);
    return 1;
}

LRESULT CVideoLoopSet::OnCtlColorStatic(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    ::SetBkColor(reinterpret_cast<HDC>(aWParam), kBack);
    // The null brush leaves the dialog's own background in place; the text cells are filled with
    // the same kBack.
    return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
}

LRESULT CVideoLoopSet::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (m_hBackBrush != nullptr) {
        ::DeleteObject(m_hBackBrush);
        m_hBackBrush = nullptr;
    }
    for (CFlatEdit* edit : {&m_intervalEdit, &m_countEdit}) {
        if (edit->m_hWnd != nullptr) {
            // Clears the member's handle, so the next run can subclass a new control.
            edit->UnsubclassWindow();
        }
    }
    for (CConfBmpButton* button : {&m_ok, &m_cancel}) {
        if (button->m_hWnd != nullptr) {
            button->UnsubclassWindow();
        }
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CVideoLoopSet::OnEndByHost(UINT, WPARAM, LPARAM, BOOL&)
{
    // Leaves m_nInterval and m_nVideoNum as they are; the result 0 is what tells this end from OK.
    EndDialog(0);
    return 0;
}
