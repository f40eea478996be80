// The status bar of the meeting window (declared with the conference windows).
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "CColorLabel.h"
#include "CPellamBmpButton.h"
#include "ConfSuperclass.h"
#include "ConfManage.h"
#include "ConfWindows.h"
#include "IConference.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwPlatformClock.h"
#include "KwUserPaint.h"
#include "KwUserResources.h"
#include "KwUserWindows.h"
#include "MeetCoreResources.h"

namespace {

constexpr COLORREF kBarFace = RGB(201, 215, 235);
constexpr COLORREF kTopLine = RGB(149, 167, 192);
constexpr COLORREF kLightLine = RGB(228, 235, 245);
constexpr COLORREF kGraphPen = RGB(0, 204, 255);
constexpr int kNotImplemented = 10004;
constexpr int kNotConnected = 10015;

// Left edge from the right edge and width of each label, in the order of the labels.
constexpr struct
{
    const char* m_pszName;
    int m_nFromRight;
    int m_nWidth;
    UINT m_nCaption; // 0: a value
} kLabels[] = {
    {"EDITBOX_TIME", 46, 42, 0},     {"EDITBOX_CPU", 94, 24, 0}, {"CPU", 186, 36, 73},
    {"EDITBOX_BYTEOUT", 246, 48, 0}, {"KBYTE_OUT", 306, 56, 56}, {"EDITBOX_BYTEIN", 358, 48, 0},
    {"KBYTE_IN", 418, 56, 57},
};
constexpr int kGraphFromRight = 146;
constexpr UINT kClockPicture = 187;
constexpr UINT kGetBackPictures[] = {188, 312, 313, 314};
constexpr UINT kSynOnPicture = 281;
constexpr UINT kSynOffPicture = 258;
constexpr UINT kSeparatorPicture = 311;
constexpr UINT kCommandSynchronise = 40128;
constexpr int kSeparatorsFromRight[] = {70, 196, 427};
constexpr int kVideoBarSeparator = 623;

} // namespace

CConfStatusBar::CConfStatusBar(CConfManage* aManage)
    : CConfWindowBase(aManage, "", kBarFace), m_pTimeButton(std::make_unique<CPellamBmpButton>()),
      m_pGetBackButton(std::make_unique<CPellamBmpButton>()), m_pSynButton(std::make_unique<CPellamBmpButton>())
{}

CConfStatusBar::~CConfStatusBar()
{
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        ::DestroyWindow(m_hWnd);
    }
    if (m_hSeparator != nullptr) {
        ::DeleteObject(m_hSeparator);
    }
}

HWND CConfStatusBar::GetTimeButton() const
{
    return m_pTimeButton->m_hWnd;
}

HWND CConfStatusBar::GetGetBackButton() const
{
    return m_pGetBackButton->m_hWnd;
}

HWND CConfStatusBar::GetSynWindowButton() const
{
    return m_pSynButton->m_hWnd;
}

UINT CConfStatusBar::GetButtonPicture(HWND aButton) const
{
    for (const CPellamBmpButton* button : {m_pTimeButton.get(), m_pGetBackButton.get(), m_pSynButton.get()}) {
        if (aButton != nullptr && button->m_hWnd == aButton) {
            return button->GetNormalId();
        }
    }
    return 0;
}

void CConfStatusBar::ShowGetBackButton(BOOL aShow)
{
    m_bGetBackShown = aShow;
    if (m_pGetBackButton->m_hWnd != nullptr) {
        m_pGetBackButton->ShowWindow(aShow ? SW_SHOW : SW_HIDE);
    }
}

void CConfStatusBar::EnableGetBackButton(BOOL aEnable)
{
    m_bGetBackEnabled = aEnable;
    if (m_pGetBackButton->m_hWnd != nullptr) {
        m_pGetBackButton->EnableWindow(aEnable);
    }
}

void CConfStatusBar::ShowSynWindowButton(BOOL aShow)
{
    const DWORD role = m_pManage->m_ConfCreateInfo.m_UserInfo.GetRole();
    m_bSynShown = aShow && (CConfManage::IsHostRole(role) || CConfManage::IsPresentorRole(role)) ? TRUE : FALSE;
    if (m_pSynButton->m_hWnd != nullptr) {
        m_pSynButton->ShowWindow(m_bSynShown ? SW_SHOW : SW_HIDE);
    }
}

BOOL CConfStatusBar::IsVideoBarShown() const
{
    return m_pManage->m_VideoManage.IsComponentReady() &&
                   (m_pManage->m_ConfCreateInfo.m_UserInfo.GetStatus() & KW_STATE_MICROPHONE) != 0
               ? TRUE
               : FALSE;
}

void CConfStatusBar::ShowTipText(const char* aText)
{
    m_strTip = aText != nullptr ? aText : "";
    if (m_pTip && m_pTip->m_hWnd != nullptr) {
        m_pTip->SetText(m_strTip.c_str());
        m_pTip->ShowWindow(SW_SHOW);
        SetTimer(kTipTimer, kTipPeriod);
    }
}

BOOL CConfStatusBar::IsTipShown() const
{
    return m_pTip && m_pTip->m_hWnd != nullptr && m_pTip->IsWindowVisible();
}

void CConfStatusBar::SetSynWindowState(BOOL aOn)
{
    m_bSynOn = aOn;
    const UINT picture = aOn ? kSynOnPicture : kSynOffPicture;
    m_pSynButton->SetBitmaps(picture, picture, picture);
    if (m_pSynButton->m_hWnd != nullptr) {
        m_pSynButton->Invalidate();
    }
}

LRESULT CConfStatusBar::OnCommand(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    const HWND control = reinterpret_cast<HWND>(aLParam);
    if (HIWORD(aWParam) != BN_CLICKED || control == nullptr || !::IsWindowVisible(control)) {
        aHandled = control != nullptr && HIWORD(aWParam) == BN_CLICKED;
        return 0;
    }
    CConfManage& manage = *m_pManage;
    if (control == m_pGetBackButton->m_hWnd) {
        // Full screen falls back to the standard layout; the second screen's layout to its one-screen form.
        int back = manage.m_nPrevUIType;
        if (back == 4 || back == 5) {
            back = 0;
            manage.m_nPrevUIType = 0;
        } else if (back == 6) {
            back = 1;
        }
        manage.SetUIType(back, TRUE);
        ShowGetBackButton(manage.m_nUIType == 4 || manage.m_nUIType == 5 ? TRUE : FALSE);
    } else if (control == m_pSynButton->m_hWnd) {
        const UINT picture = manage.m_dwSyncWord == 0 ? kSynOnPicture : kSynOffPicture;
        m_pSynButton->SetBitmaps(picture, picture, picture);
        m_pSynButton->Invalidate();
        ::SendMessageW(manage.m_hMainWnd, WM_COMMAND, kCommandSynchronise, 0);
    }
    return 0;
}

void CConfStatusBar::SetStatusText(const CKwString& aText)
{
    m_strStatus = aText;
    if (m_hWnd != nullptr) {
        Invalidate(TRUE);
    }
}

CKwString CConfStatusBar::GetLabelText(Label aLabel) const
{
    return m_strLabels[aLabel];
}

RECT CConfStatusBar::GetLabelRect(Label aLabel) const
{
    RECT r{};
    if (m_Labels[aLabel] && m_Labels[aLabel]->m_hWnd != nullptr) {
        ::GetWindowRect(m_Labels[aLabel]->m_hWnd, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(&r), 2);
    }
    return r;
}

void CConfStatusBar::SetLabel(Label aLabel, const CKwString& aText)
{
    m_strLabels[aLabel] = aText;
    if (m_Labels[aLabel] && m_Labels[aLabel]->m_hWnd != nullptr) {
        m_Labels[aLabel]->SetText(aText.c_str());
    }
}

LRESULT CConfStatusBar::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    // The owner's shared font, or the system's small one before the owner has made it.
    HFONT font = m_hFont != nullptr              ? m_hFont
                 : m_pManage->m_hFont != nullptr ? m_pManage->m_hFont
                                                 : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    for (int i = 0; i < LABEL_COUNT; ++i) {
        m_Labels[i] = std::make_unique<CColorLabel>();
        RECT none{};
        m_Labels[i]->Create(m_hWnd, none, nullptr, WS_CHILD | WS_VISIBLE);
        ::SetWindowTextA(m_Labels[i]->m_hWnd, kLabels[i].m_pszName);
        m_Labels[i]->SetFillColor(kBarFace);
        m_Labels[i]->SetTransparent(TRUE);
        m_Labels[i]->SetFont(font);
        m_Labels[i]->SetTextColor(RGB(51, 51, 51));
        SetLabel(static_cast<Label>(i), kLabels[i].m_nCaption != 0 ? KwMeetCoreString(kLabels[i].m_nCaption) : "");
    }
    const struct
    {
        CPellamBmpButton* m_pButton;
        const char* m_pszName;
    } buttons[] = {
        {m_pTimeButton.get(), "TIME"}, {m_pGetBackButton.get(), "GET_BACK"}, {m_pSynButton.get(), "SYN_WINDOW"}};
    HCURSOR hand = ::LoadCursorA(nullptr, IDC_HAND);
    for (const auto& button : buttons) {
        if (HWND window = KwConfCreateSuperclassChild(m_hWnd, button.m_pszName, "BUTTON", 0)) {
            button.m_pButton->SubclassWindow(window);
            button.m_pButton->SetBkColor(kBarFace);
            if (button.m_pButton != m_pTimeButton.get()) {
                button.m_pButton->SetCursor(hand);
            }
        }
    }
    m_pTip = std::make_unique<CColorLabel>();
    RECT none{};
    m_pTip->Create(m_hWnd, none, nullptr, WS_CHILD);
    if (!m_pManage->m_VideoBarHost.IsWindow()) {
        m_pManage->m_VideoBarHost.Create(m_hWnd, none, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    }
    m_pTip->SetFillColor(kBarFace);
    m_pTip->SetTransparent(TRUE);
    m_pTip->SetFont(font);
    m_pTip->SetTextColor(RGB(51, 51, 51));
    m_pTimeButton->SetBitmaps(kClockPicture, kClockPicture, kClockPicture);
    m_pGetBackButton->SetBitmaps(kGetBackPictures[0], kGetBackPictures[1], kGetBackPictures[2], kGetBackPictures[3]);
    SetSynWindowState(m_bSynOn);
    ShowGetBackButton(m_bGetBackShown);
    EnableGetBackButton(m_bGetBackEnabled);
    m_pSynButton->ShowWindow(SW_HIDE);
    m_bSynShown = FALSE;
    RefreshValues(m_Load.IsMeasuring() ? m_Load.GetHistory()[CConfLoadMeter::kHistory - 1] : -1);
    SetTimer(kRefreshTimer, kRefreshPeriod);
    return 0;
}

void CConfStatusBar::PlaceButtons(const RECT& aClient)
{
    const int h = static_cast<int>(aClient.bottom - aClient.top);
    const int r = aClient.right;
    if (m_pTimeButton->m_hWnd != nullptr) {
        ::MoveWindow(*m_pTimeButton, r - 62, aClient.top + 4, 14, std::max(0, h - 8), FALSE);
    }
    // Without the video bar the two buttons sit right of where it would be.
    const BOOL videoBar = IsVideoBarShown();
    CVideoBarHost& host = m_pManage->m_VideoBarHost;
    if (host.IsWindow()) {
        if (videoBar) {
            ::MoveWindow(host.m_hWnd, r - 614, aClient.top + 2, 184, std::max(0, h - 4), FALSE);
        }
        host.ShowWindow(videoBar ? SW_SHOW : SW_HIDE);
    }
    const int top = (h - 14) / 2;
    if (m_pGetBackButton->m_hWnd != nullptr) {
        ::MoveWindow(*m_pGetBackButton, r - (videoBar ? 678 : 482), top, 52, 14, FALSE);
    }
    if (m_pSynButton->m_hWnd != nullptr) {
        ::MoveWindow(*m_pSynButton, r - (videoBar ? 789 : 593), top, 99, 14, FALSE);
    }
    if (m_pTip && m_pTip->m_hWnd != nullptr) {
        ::MoveWindow(m_pTip->m_hWnd, aClient.left + 4, aClient.top + 4, std::max(0, r - 793 - (aClient.left + 4)),
                     std::max(0, h - 6), FALSE);
        if (m_pTip->IsWindowVisible()) {
            m_pTip->SetText(m_strTip.c_str());
        }
    }
}

LRESULT CConfStatusBar::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT c{};
    GetClientRect(&c);
    for (int i = 0; i < LABEL_COUNT; ++i) {
        if (m_Labels[i] && m_Labels[i]->m_hWnd != nullptr) {
            ::MoveWindow(m_Labels[i]->m_hWnd, c.right - kLabels[i].m_nFromRight, c.top + 4, kLabels[i].m_nWidth,
                         std::max(0, static_cast<int>(c.bottom - 2 - (c.top + 4))), FALSE);
        }
    }
    PlaceButtons(c);
    // Placed without drawing, each child at once; the bar and all of them paint once at the new size.
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    return 0;
}

void CConfStatusBar::RefreshValues(int aLoad)
{
    char text[32] = {};
    if (aLoad >= 0) {
        std::snprintf(text, sizeof(text), "%d%%", aLoad);
    }
    SetLabel(LABEL_CPU, text);
    const DWORD joined = m_pManage->m_tJoinTime;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG seconds =
        ((static_cast<ULONGLONG>(now.dwHighDateTime) << 32 | now.dwLowDateTime) / 10000000ull) - 11644473600ull;
    SetLabel(LABEL_TIME, CConfLoadMeter::FormatElapsed(joined != 0 && seconds > joined ? seconds - joined : 0));
    IConference* conference = m_pManage->GetConference();
    const struct
    {
        Label m_Label;
        DWORD m_dwOption;
    } rates[] = {{LABEL_BYTE_IN, kOptionBytesIn}, {LABEL_BYTE_OUT, kOptionBytesOut}};
    for (const auto& r : rates) {
        CKwString shown = " -- ";
        DWORD value = 0;
        if (conference != nullptr) {
            int answer = conference->GetOption(r.m_dwOption, &value);
            if (answer != kNotImplemented && answer != kNotConnected) {
                shown = CConfLoadMeter::FormatRate(value);
            }
        }
        SetLabel(r.m_Label, shown);
    }
}

void CConfStatusBar::Refresh()
{
    RefreshValues(m_Load.Sample());
    if (m_hWnd != nullptr) {
        HDC dc = ::GetDC(m_hWnd);
        DrawGraph(dc);
        ::ReleaseDC(m_hWnd, dc);
    }
}

LRESULT CConfStatusBar::OnTimer(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    if (aWParam == kTipTimer) {
        // The hint has had its ten seconds.
        KillTimer(kTipTimer);
        if (m_pTip && m_pTip->m_hWnd != nullptr) {
            m_pTip->ShowWindow(SW_HIDE);
        }
        return 0;
    }
    if (aWParam != kRefreshTimer) {
        aHandled = FALSE;
        return 0;
    }
    Refresh();
    return 0;
}

void CConfStatusBar::DrawGraph(HDC aDc)
{
    RECT c{};
    GetClientRect(&c);
    const int g = static_cast<int>(c.bottom - c.top) - 6;
    if (g <= 0) {
        return;
    }
    const int left = c.right - kGraphFromRight;
    const int top = c.top + 3;
    RECT graph{left, top, left + kGraphWidth, top + g};
    ::FillRect(aDc, &graph, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    HPEN pen = ::CreatePen(PS_SOLID, 1, kGraphPen);
    HGDIOBJ old = ::SelectObject(aDc, pen);
    ::MoveToEx(aDc, left, top + g, nullptr);
    const int* history = m_Load.GetHistory();
    for (int x = 0; x < kGraphWidth; ++x) {
        ::LineTo(aDc, left + x, top + CConfLoadMeter::GraphY(history[x], g));
    }
    ::SelectObject(aDc, old);
    ::DeleteObject(pen);
}

LRESULT CConfStatusBar::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    RECT r{};
    GetClientRect(&r);
    HBRUSH brush = ::CreateSolidBrush(RGB(224, 232, 243));
    ::FillRect(reinterpret_cast<HDC>(aWParam), &r, brush);
    ::DeleteObject(brush);
    return 1;
}

LRESULT CConfStatusBar::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT c{};
    GetClientRect(&c);
    HBRUSH face = ::CreateSolidBrush(kBarFace);
    ::FillRect(dc, &c, face);
    ::DeleteObject(face);
    auto Line = [&](COLORREF aColour, int aY) {
        RECT r{c.left, aY, c.right, aY + 1};
        HBRUSH brush = ::CreateSolidBrush(aColour);
        ::FillRect(dc, &r, brush);
        ::DeleteObject(brush);
    };
    Line(kTopLine, c.top);
    Line(kLightLine, c.top + 1);
    Line(kLightLine, c.bottom - 1);
    if (m_hSeparator == nullptr) {
        m_hSeparator = ::LoadBitmapA(KwMeetCoreResourceInstance(), MAKEINTRESOURCEA(kSeparatorPicture));
    }
    BITMAP size{};
    if (m_hSeparator != nullptr && ::GetObjectA(m_hSeparator, sizeof(size), &size) != 0) {
        HDC memory = ::CreateCompatibleDC(dc);
        HGDIOBJ oldPicture = ::SelectObject(memory, m_hSeparator);
        for (int fromRight : kSeparatorsFromRight) {
            ::BitBlt(dc, c.right - fromRight, c.top + 2, size.bmWidth, size.bmHeight, memory, 0, 0, SRCCOPY);
        }
        if (IsVideoBarShown()) {
            ::BitBlt(dc, c.right - kVideoBarSeparator, c.top + 2, size.bmWidth, size.bmHeight, memory, 0, 0, SRCCOPY);
        }
        ::SelectObject(memory, oldPicture);
        ::DeleteDC(memory);
    }
    DrawGraph(dc);
    if (!m_strStatus.empty()) {
        HGDIOBJ old =
            ::SelectObject(dc, m_hFont != nullptr ? static_cast<HGDIOBJ>(m_hFont) : ::GetStockObject(DEFAULT_GUI_FONT));
        ::SetTextColor(dc, RGB(255, 0, 0));
        ::SetBkMode(dc, TRANSPARENT);
        ::DrawTextA(dc, m_strStatus.c_str(), static_cast<int>(m_strStatus.size()), &c,
                    DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        ::SelectObject(dc, old);
    }
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CConfStatusBar::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    KillTimer(kRefreshTimer);
    KillTimer(kTipTimer);
    aHandled = FALSE;
    return 0;
}
