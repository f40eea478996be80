/*
 * Builds the row of picture buttons from one constant table and keeps its look in step with the
 * meeting. OnCreate attaches a child window to each button object and measures the pictures,
 * OnSize decides which modules stand in the row and where, and UpdateButtons chooses enabling and
 * pictures. Two words carry the state between calls: m_dwSelected, the command whose button looks
 * selected, and m_dwAlert, one bit per module with news. SelectCommand posts a WM_SIZE, so a new
 * selection also runs the layout again. Clicks are matched by window handle in OnCommand and sent
 * on to the main window.
 */
#include "ConfToolBar.h"

#include <algorithm>

#include "CPellamBmpButton.h"
#include "ConfManage.h"
#include "ConfSuperclass.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserPaint.h"
#include "KwUserResources.h"
#include "KwUserWindows.h"
#include "MeetCoreResources.h"

namespace {

constexpr COLORREF kToolFace = RGB(224, 232, 243);
constexpr COLORREF kToolEdge = RGB(149, 167, 192);
constexpr UINT kToolBackgroundPicture = 298;
constexpr UINT kToolSeparatorPicture = 307;
constexpr UINT kToolWhiteboardString = 8615;
constexpr DWORD kToolSessionLoadAward = 0x200000;
constexpr int kToolModuleHeight = 22;
constexpr int kToolEndHeight = 26;
constexpr int kToolEndWidth = 83;
constexpr int kToolGap = 4;

// What each button is: its name, its command, the picture whose width it takes, and its picture triples (idle,
// enabled, alert, selected); a triple of zeros is one the button does not have.
struct CToolButtonKind
{
    const char* m_pszName;
    DWORD m_dwCommand;
    UINT m_nWidthPicture;
    UINT m_Idle[3];
    UINT m_Normal[3];
    UINT m_Alert[3];
    UINT m_Selected[3];
    DWORD m_dwAlertBit;
};

// Indexed by CConfToolBar::Button, so the rows must stay in the order of that enum. A command of 0
// marks a button that sends nothing, and a width picture of 0 keeps the width set in the
// constructor.
constexpr CToolButtonKind kToolButtons[CConfToolBar::BUTTON_COUNT] = {
    {"TB_DVDOC", 40002, 192, {192, 192, 192}, {133, 133, 135}, {}, {}, 0},
    {"TB_DVWHITE", 40004, 193, {193, 193, 193}, {136, 136, 137}, {}, {}, 0},
    {"TB_AS", 40248, 195, {195, 195, 195}, {180, 180, 181}, {}, {181, 299, 181}, 0},
    {"TB_FT", 40245, 197, {197, 197, 197}, {143, 143, 144}, {212, 212, 212}, {144, 306, 144}, 0x20000000},
    {"TB_CB", 40246, 196, {200, 200, 200}, {160, 160, 161}, {257, 257, 257}, {161, 161, 161}, 0x01000000},
    {"TB_POLL", 40247, 201, {201, 201, 201}, {162, 162, 163}, {214, 214, 214}, {163, 301, 163}, 0x10000000},
    {"TB_DV", 40244, 198, {198, 198, 198}, {145, 145, 134}, {211, 211, 211}, {134, 300, 134}, 0x80000000},
    {"TB_PLAYER", 40249, 194, {194, 194, 194}, {138, 138, 146}, {213, 213, 213}, {146, 303, 146}, 0x08000000},
    {"TB_SUB", 40250, 220, {220, 220, 220}, {221, 221, 222}, {223, 223, 223}, {222, 302, 222}, 0x04000000},
    {"TB_AWARD", 40105, 233, {233, 233, 233}, {234, 234, 235}, {236, 236, 236}, {235, 305, 235}, 0x02000000},
    {"TB_LOCK", 0, 219, {219, 219, 219}, {}, {}, {}, 0},
    {"TB_SUB_TERM", 40053, 0, {232, 232, 231}, {}, {}, {}, 0},
};
constexpr UINT kToolEndForHost[3] = {232, 232, 231};
constexpr UINT kToolEndForOthers[3] = {252, 252, 251};
// The module row from the left.
constexpr CConfToolBar::Button kToolRow[] = {CConfToolBar::TB_DVDOC,  CConfToolBar::TB_DVWHITE, CConfToolBar::TB_AS,
                                             CConfToolBar::TB_PLAYER, CConfToolBar::TB_FT,      CConfToolBar::TB_CB,
                                             CConfToolBar::TB_POLL,   CConfToolBar::TB_SUB,     CConfToolBar::TB_DV};

// The index of the button with this command, or -1. TB_LOCK has command 0 in the table, so 0 is
// refused here; otherwise "nothing selected" would find the lock. For example 40245 gives 3, which
// is TB_FT.
int ToolButtonOf(DWORD aCommand)
{
    for (int i = 0; i < CConfToolBar::BUTTON_COUNT; ++i) {
        if (aCommand != 0 && kToolButtons[i].m_dwCommand == aCommand) {
            return i;
        }
    }
    return -1;
}

bool HasPictures(const UINT* aTriple)
{
    return aTriple[0] != 0;
}

} // namespace

// The button objects exist from here on, before they have windows, so the methods test m_hWnd and
// not the pointer. The width of 90 stands in for any picture that OnCreate can't load.
CConfToolBar::CConfToolBar(CConfManage* aManage) : CConfWindowBase(aManage, "", kToolFace)
{
    for (auto& button : m_pButtons) {
        button = std::make_unique<CPellamBmpButton>();
    }
    std::fill(std::begin(m_nWidths), std::end(m_nWidths), 90);
    m_nWidths[TB_SUB_TERM] = kToolEndWidth;
}

CConfToolBar::~CConfToolBar()
{
    // The window goes first, while the buttons and bitmaps its handlers use still exist; the two
    // bitmaps are deleted after it.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        ::DestroyWindow(m_hWnd);
    }
    for (HBITMAP picture : {m_hBackground, m_hSeparator}) {
        if (picture != nullptr) {
            ::DeleteObject(picture);
        }
    }
}

HWND CConfToolBar::GetButton(Button aButton) const
{
    return m_pButtons[aButton]->m_hWnd;
}

UINT CConfToolBar::GetButtonPicture(Button aButton) const
{
    return m_pButtons[aButton]->GetNormalId();
}

// Buttons without a component of their own (TB_SUB, TB_AWARD, TB_LOCK, TB_SUB_TERM) count as
// ready. The three document buttons share one component, so they become ready together.
BOOL CConfToolBar::Ready(Button aButton) const
{
    const CComponentManage* manage = nullptr;
    switch (aButton) {
    case TB_DVDOC:
    case TB_DVWHITE:
    case TB_DV:
        manage = &m_pManage->m_DVManage;
        break;
    case TB_AS:
        manage = &m_pManage->m_ASManage;
        break;
    case TB_FT:
        manage = &m_pManage->m_FTManage;
        break;
    case TB_CB:
        manage = &m_pManage->m_CBManage;
        break;
    case TB_POLL:
        manage = &m_pManage->m_PollingManage;
        break;
    case TB_PLAYER:
        manage = &m_pManage->m_MPManage;
        break;
    default:
        return TRUE;
    }
    return m_IsReady ? m_IsReady(*manage) : manage->IsComponentReady();
}

void CConfToolBar::Show(Button aButton, bool aShown)
{
    if (m_pButtons[aButton]->m_hWnd != nullptr) {
        m_pButtons[aButton]->ShowWindow(aShown ? SW_SHOW : SW_HIDE);
    }
}

void CConfToolBar::SetPictures(Button aButton, const UINT* aTriple)
{
    CPellamBmpButton& button = *m_pButtons[aButton];
    button.SetBitmaps(aTriple[0], aTriple[1], aTriple[2]);
    if (button.m_hWnd != nullptr) {
        button.Invalidate();
    }
}

// Disabled wins over alert, and alert over normal. The alert bit is not cleared by disabling, so
// the alert pictures come back when the module is enabled again. A kind whose alert bit is 0 can't
// reach the alert branch. The selected look is not handled here: UpdateButtons puts it back
// afterwards.
void CConfToolBar::SetModulePictures(Button aButton, bool aEnabled)
{
    const CToolButtonKind& kind = kToolButtons[aButton];
    if (m_pButtons[aButton]->m_hWnd != nullptr) {
        m_pButtons[aButton]->EnableWindow(aEnabled);
    }
    if (!aEnabled) {
        SetPictures(aButton, kind.m_Idle);
    } else if ((m_dwAlert & kind.m_dwAlertBit) != 0 && HasPictures(kind.m_Alert)) {
        SetPictures(aButton, kind.m_Alert);
    } else {
        SetPictures(aButton, kind.m_Normal);
    }
}

LRESULT CConfToolBar::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    for (int i = 0; i < BUTTON_COUNT; ++i) {
        CPellamBmpButton& button = *m_pButtons[i];
        // The children are created with identifier 0, so the identifier in WM_COMMAND can't tell
        // them apart; OnCommand compares window handles for that reason.
        if (HWND window = KwConfCreateSuperclassChild(m_hWnd, kToolButtons[i].m_pszName, "BUTTON", 0)) {
            button.SubclassWindow(window);
            button.SetBkColor(kToolFace);
            button.SetBitmaps(kToolButtons[i].m_Idle[0], kToolButtons[i].m_Idle[1], kToolButtons[i].m_Idle[2]);
            if (i == TB_AWARD) {
                button.ShowWindow(SW_HIDE);
            }
        }
    }
    Show(TB_CB, false);
    for (int i = 0; i < BUTTON_COUNT; ++i) {
        if (kToolButtons[i].m_nWidthPicture == 0) {
            continue;
        }
        // Loaded only to read its width and deleted again at once. When loading or measuring
        // fails, the width from the constructor stays.
        if (HBITMAP picture =
                ::LoadBitmapA(KwMeetCoreResourceInstance(), MAKEINTRESOURCEA(kToolButtons[i].m_nWidthPicture))) {
            BITMAP size{};
            if (::GetObjectA(picture, sizeof(size), &size) != 0) {
                m_nWidths[i] = size.bmWidth;
            }
            ::DeleteObject(picture);
        }
    }
    char flag[16] = {};
    ::LoadStringA(KwMeetCoreResourceInstance(), kToolWhiteboardString, flag, sizeof(flag));
    // Only the exact text "0" turns the whiteboard button off; a string that can't be loaded
    // leaves it on.
    m_bWhiteboard = CKwString(flag) == "0" ? FALSE : TRUE;
    return 0;
}

// Works from the client rectangle and not from the message's parameters, because SelectCommand
// posts WM_SIZE with both set to 0. Visibility is settled first, then the modules are placed from
// the left and the lock and exit buttons from the right.
LRESULT CConfToolBar::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_pButtons[TB_DVDOC]->m_hWnd == nullptr) {
        return 0;
    }
    CConfManage& manage = *m_pManage;
    const CConfCreateInfo& info = manage.m_ConfCreateInfo;
    for (Button module : {TB_AS, TB_PLAYER, TB_CB, TB_FT, TB_POLL}) {
        Show(module, Ready(module) != FALSE);
    }
    Show(TB_SUB, info.m_dwSubConfNumber != 0);
    Show(TB_AWARD, (info.m_dwSessionLoad & kToolSessionLoadAward) != 0);
    Show(TB_LOCK, manage.m_bLocked != 0);
    Show(TB_SUB_TERM, true); // nothing marks a sub-conference window as open yet
    RECT c{};
    GetClientRect(&c);
    const int h = c.bottom - c.top;
    const int top = (h - kToolModuleHeight) / 2;
    const bool documents = Ready(TB_DVDOC) != FALSE;
    // A module that is not placed takes no space, so the next one closes up. With widths of 90 the
    // first button runs from 4 to 94 and the second starts at 98.
    int x = kToolGap;
    int last = 0; // right edge of the last placed module
    for (Button module : kToolRow) {
        bool placed = false;
        switch (module) {
        case TB_DVDOC:
        case TB_DV:
            placed = documents;
            break;
        case TB_DVWHITE:
            placed = documents && m_bWhiteboard;
            break;
        case TB_SUB:
            placed = info.m_dwSubConfNumber != 0;
            break;
        default:
            placed = Ready(module) != FALSE;
            break;
        }
        if (placed) {
            ::MoveWindow(*m_pButtons[module], x, top, m_nWidths[module], kToolModuleHeight, TRUE);
            last = x + m_nWidths[module];
            x = last + kToolGap;
        }
    }
    // The height passed for both end buttons is 26 less endTop, so their lower edge lies at 26
    // whatever the bar's height. In a bar 28 high endTop is 1 and the buttons are 25 high.
    const int endTop = (h - kToolEndHeight) / 2;
    const int lockWidth = m_nWidths[TB_LOCK];
    // The lock stands at the right edge when a gap of 4 fits on both sides of it, and otherwise
    // directly after the last module. With a client width of 1000 and a lock 90 wide, a last edge
    // of 850 leaves 150, at least 98, so the lock starts at 906; a last edge of 950 leaves 50, so
    // it starts at 954.
    const int lockLeft = c.right - last >= lockWidth + 8 ? c.right - kToolGap - lockWidth : last + kToolGap;
    ::MoveWindow(*m_pButtons[TB_LOCK], lockLeft, endTop, lockWidth, c.top + kToolEndHeight - endTop, TRUE);
    // The exit button stands left of a shown lock and takes the right edge itself when the meeting
    // is not locked. With the lock at 906 it ends at 902 and starts at 819.
    const int endRight = manage.m_bLocked != 0 ? lockLeft - kToolGap : c.right - kToolGap;
    ::MoveWindow(*m_pButtons[TB_SUB_TERM], endRight - kToolEndWidth, endTop, kToolEndWidth,
                 c.top + kToolEndHeight - endTop, TRUE);
    return 0;
}

LRESULT CConfToolBar::OnCommand(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    const HWND control = reinterpret_cast<HWND>(aLParam);
    // Other notifications, and commands from a menu or accelerator, which carry no control handle,
    // are left unhandled for others to take.
    if (HIWORD(aWParam) != BN_CLICKED || control == nullptr) {
        aHandled = FALSE;
        return 0;
    }
    for (int i = 0; i < BUTTON_COUNT; ++i) {
        if (m_pButtons[i]->m_hWnd != control || kToolButtons[i].m_dwCommand == 0) {
            continue;
        }
        // Cleared before the send: SendMessageW returns only after the main window has dealt with
        // the command, and an UpdateButtons call made meanwhile must already find the alert gone.
        m_dwAlert &= ~kToolButtons[i].m_dwAlertBit;
        ::SendMessageW(m_pManage->m_hMainWnd, WM_COMMAND, kToolButtons[i].m_dwCommand, 0);
        break;
    }
    return 0;
}

void CConfToolBar::UpdateButtons()
{
    CConfManage& manage = *m_pManage;
    const bool joined = manage.m_bConnect != 0;
    if (!joined) {
        // Alerts belong to one meeting; none is carried over once the connection is gone.
        m_dwAlert = 0;
    }
    for (Button module : {TB_DV, TB_FT, TB_POLL, TB_PLAYER, TB_CB}) {
        SetModulePictures(module, joined && Ready(module));
    }
    const CQuenRosterInfo& me = manage.m_ConfCreateInfo.m_UserInfo;
    // TB_AS needs more than a ready component: the resource found must hold this user's own
    // identifier. With no such resource the button is disabled.
    const CQuenResource* sharing = manage.FindResource(8);
    const bool sharer = sharing != nullptr && sharing->GetValue() == me.GetImUserId().m_dwUserId;
    SetModulePictures(TB_AS, joined && Ready(TB_AS) && sharer);
    SetModulePictures(TB_SUB, joined);
    SetModulePictures(TB_AWARD, joined);
    const DWORD role = me.GetRole();
    // The two document buttons are open to the host, presentor and assistant roles, and to others
    // only through the privilege bit tested last.
    const bool documents = joined && Ready(TB_DVDOC) &&
                           (CConfManage::IsHostRole(role) || CConfManage::IsPresentorRole(role) ||
                            CConfManage::IsAssistantRole(role) || (me.GetPri() & 0x10000000u) != 0);
    SetModulePictures(TB_DVDOC, documents);
    SetModulePictures(TB_DVWHITE, documents);
    Show(TB_LOCK, manage.m_bLocked != 0);
    SetPictures(TB_SUB_TERM, CConfManage::IsHostRole(role) ? kToolEndForHost : kToolEndForOthers);
    // The calls above have overwritten the selected pictures, and SelectCommand returns early for
    // a command that is already selected. Setting m_dwSelected to 0 first makes it draw the
    // selection again; with nothing selected it returns at once and posts no layout.
    const DWORD selected = m_dwSelected;
    m_dwSelected = 0;
    SelectCommand(selected);
}

// The old button returns to its normal pictures before the new one takes its selected ones.
// Buttons without selected pictures, such as TB_DVDOC with 40002, keep their look, but their
// command is still stored, and SetModuleAlert compares against it.
void CConfToolBar::SelectCommand(DWORD aCommand)
{
    if (aCommand == m_dwSelected) {
        return;
    }
    const int before = ToolButtonOf(m_dwSelected);
    if (before >= 0 && HasPictures(kToolButtons[before].m_Selected)) {
        SetPictures(static_cast<Button>(before), kToolButtons[before].m_Normal);
    }
    const int after = ToolButtonOf(aCommand);
    if (after >= 0 && HasPictures(kToolButtons[after].m_Selected)) {
        SetPictures(static_cast<Button>(after), kToolButtons[after].m_Selected);
    }
    m_dwSelected = aCommand;
    if (m_hWnd != nullptr) {
        // Posted, not sent, so the layout runs after the present caller has finished.
        PostMessage(WM_SIZE, 0, 0);
        // The buttons lie on the background: they are drawn again with it.
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
}

void CConfToolBar::SetModuleAlert(DWORD aCommand)
{
    if (aCommand == m_dwSelected) {
        return;
    }
    // These seven commands are the ones whose table rows have alert pictures and an alert bit, so
    // the lookup below can't return -1. A command added here needs both in the table. The stored
    // bit lets SetModulePictures show the alert again after an UpdateButtons.
    switch (aCommand) {
    case 40105:
    case 40244:
    case 40245:
    case 40246:
    case 40247:
    case 40249:
    case 40250: {
        const int button = ToolButtonOf(aCommand);
        SetPictures(static_cast<Button>(button), kToolButtons[button].m_Alert);
        m_dwAlert |= kToolButtons[button].m_dwAlertBit;
        break;
    }
    default:
        break;
    }
}

LRESULT CConfToolBar::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT c{};
    GetClientRect(&c);
    if (m_hBackground == nullptr) {
        m_hBackground = ::LoadBitmapA(KwMeetCoreResourceInstance(), MAKEINTRESOURCEA(kToolBackgroundPicture));
    }
    if (m_hSeparator == nullptr) {
        m_hSeparator = ::LoadBitmapA(KwMeetCoreResourceInstance(), MAKEINTRESOURCEA(kToolSeparatorPicture));
    }
    HDC memory = ::CreateCompatibleDC(dc);
    BITMAP size{};
    if (m_hBackground != nullptr && ::GetObjectA(m_hBackground, sizeof(size), &size) != 0) {
        // The previous bitmap is selected back after drawing: a bitmap can be selected into only
        // one device context at a time, and it can't be deleted while selected.
        HGDIOBJ old = ::SelectObject(memory, m_hBackground);
        ::StretchBlt(dc, 0, 0, c.right, c.bottom, memory, 0, 0, size.bmWidth, size.bmHeight, SRCCOPY);
        ::SelectObject(memory, old);
    }
    auto Line = [&](COLORREF aColour, int aY) {
        RECT r{c.left, aY, c.right, aY + 1};
        HBRUSH brush = ::CreateSolidBrush(aColour);
        ::FillRect(dc, &r, brush);
        ::DeleteObject(brush);
    };
    Line(kToolEdge, c.top);
    Line(kToolEdge, c.bottom - 1);
    Line(RGB(255, 255, 255), c.top + 1);
    // The separator follows TB_AS when that button is visible, and otherwise TB_DVWHITE.
    const CPellamBmpButton& after = m_pButtons[TB_AS]->m_hWnd != nullptr && m_pButtons[TB_AS]->IsWindowVisible()
                                        ? *m_pButtons[TB_AS]
                                        : *m_pButtons[TB_DVWHITE];
    if (after.m_hWnd != nullptr && m_hSeparator != nullptr && ::GetObjectA(m_hSeparator, sizeof(size), &size) != 0) {
        // The button's rectangle comes in screen coordinates and is mapped to this window's as two
        // points. The separator begins 2 pixels past the right edge: an edge at 200 puts it at
        // 202.
        RECT r{};
        ::GetWindowRect(after.m_hWnd, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(&r), 2);
        // A button never placed has no edge to stand beside.
        if (r.right > r.left) {
            HGDIOBJ old = ::SelectObject(memory, m_hSeparator);
            ::BitBlt(dc, r.right + 2, r.top, size.bmWidth, size.bmHeight, memory, 0, 0, SRCCOPY);
            ::SelectObject(memory, old);
        }
    }
    ::DeleteDC(memory);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}
