/*
 * Runs the caption bar of the video panel: it paints the title and background, lays out a row of
 * picture buttons and turns clicks into actions. A click updates the bar's own flag and the
 * button's look, then drives the panel or its parent window and forwards a numbered command
 * through the panel. Setters change the same flags from outside, and they work before the window
 * exists because OnCreate builds the buttons from the flags. Collapsing stores the container's
 * rectangle and restoring reads it back, so a collapse has to come first. The panel pointer may be
 * null, in which case the panel's part of an action is skipped.
 */
#include "avVideoCaptionWnd.h"

#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwLog.h"
#include "KwUserImages.h"
#include "KwUserMenus.h"
#include "KwUserPaint.h"
#include "KwUserResources.h"
#include "KwUserWindows.h"
#include "avResources.h"
#include "avVideoPresentWnd.h"

namespace {

constexpr UINT kTitleString = 13060;
// One picture strip serves all the buttons. Each look starts four cells after the one before, from
// 0 for the name button up to 40 for kCell169.
constexpr int kStrip = 13150;
constexpr UINT kBackground = 13140;
constexpr UINT kLoopWarningText = 13188;
constexpr UINT kLoopWarningTitle = 13189;
constexpr COLORREF kFill = RGB(156, 173, 195);
constexpr COLORREF kButtonGround = RGB(206, 216, 229);
constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | 0x000B;
// Sent to the panel's parent window with 1 in the first parameter for floating and 0 for docked.
constexpr UINT kPopMessage = WM_USER + 12345;
constexpr UINT kCollapseMessage = WM_USER + 12346;
// Menu ids are this value plus the window's index. It must stay above 0, because TrackPopupMenu
// returns 0 when nothing was chosen.
constexpr UINT kPrimaryMenuFirst = 2000;
// Commands to the component.
constexpr DWORD kCmdShowName = 2;
constexpr DWORD kCmdFlat = 3;
constexpr DWORD kCmdPrimary = 4;
constexpr DWORD kCmdSync = 5;
constexpr DWORD kCmdLoop = 6;
constexpr DWORD kCmdHide = 7;
constexpr DWORD kCmd43 = 8;
// First cells of the pictures and their tool tips.
constexpr int kCell43 = 36;
constexpr int kCell169 = 40;
constexpr int kCellShown = 32;
constexpr int kCellCollapsed = 28;
constexpr int kCellDocked = 20;
constexpr int kCellFloating = 24;
constexpr UINT kTip43 = 13084;
constexpr UINT kTip169 = 13085;
constexpr UINT kTipShown = 13080;
constexpr UINT kTipCollapsed = 13081;
constexpr UINT kTipDocked = 13062;
constexpr UINT kTipFloating = 13063;
constexpr UINT kTipSyncOff = 13066;
constexpr UINT kTipSyncOn = 13082;
constexpr UINT kTipLoopOff = 13067;
constexpr UINT kTipLoopOn = 13083;

} // namespace

// Covers a bitmap that OnDestroy did not release; that handler sets the member to null, so the
// bitmap is not deleted twice.
CVideoCaptionWnd::~CVideoCaptionWnd()
{
    if (m_hBkBitmap != nullptr) {
        DeleteObject(m_hBkBitmap);
    }
}

// For the sync and loop commands the parameter is the address of a two-value array on the caller's
// stack, so the receiver has to read it before this call returns.
void CVideoCaptionWnd::SendCommand(DWORD aCmd, DWORD_PTR aParam)
{
    if (m_pPanel != nullptr) {
        m_pPanel->SendCommand(aCmd, aParam);
    }
}

// Creates one button at the origin; OnSize gives it its place. If creation fails, the member keeps
// a null window, and the helpers below test for that, so the bar works on without the button.
void CVideoCaptionWnd::MakeButton(Button aButton, const char* aName, int aFirst, UINT aTip, BOOL aCheckMode,
                                  BOOL aChecked)
{
    HWND wnd = CreateWindowExA(0, "BUTTON", aName, kButtonStyle, 0, 0, kButtonWidth, kButtonHeight, m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(aButton + 1)), nullptr, nullptr);
    if (wnd == nullptr) {
        return;
    }
    CConfBmpButton& button = m_buttons[aButton];
    // The member has to be attached to the window first, since the settings that follow act on
    // that window's button.
    button.SubclassWindow(wnd);
    // The name tells the buttons apart; only the picture shows.
    button.SetCaption("");
    // What shows around a picture's corners: the bar's own colour at the buttons' height.
    button.SetBkColor(kButtonGround);
    button.SetCheckMode(aCheckMode);
    button.SetCheck(aChecked);
    button.SetAutoSize(TRUE);
    SetButtonLook(aButton, aFirst, aTip);
}

// Swaps picture and tool tip together, so that both tell the same state. It does nothing while the
// button has no window, and the caller's flag then takes effect in OnCreate.
void CVideoCaptionWnd::SetButtonLook(Button aButton, int aFirst, UINT aTip)
{
    CConfBmpButton& button = m_buttons[aButton];
    if (button.m_hWnd == nullptr) {
        return;
    }
    button.SetImageList(kStrip, kButtonWidth, kButtonHeight, aFirst, RGB(0, 0, 0));
    button.SetToolTip(KwAVLoadText(aTip).c_str());
    button.Invalidate();
}

void CVideoCaptionWnd::CheckButton(Button aButton, BOOL aChecked)
{
    if (m_buttons[aButton].m_hWnd != nullptr) {
        m_buttons[aButton].SetCheck(aChecked);
        m_buttons[aButton].Invalidate();
    }
}

void CVideoCaptionWnd::EnableButton(Button aButton, BOOL aEnable)
{
    if (m_buttons[aButton].m_hWnd != nullptr) {
        m_buttons[aButton].EnableWindow(aEnable);
    }
}

LRESULT CVideoCaptionWnd::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    m_strTitle = KwAVLoadText(kTitleString);
    MakeButton(k43, "4:3Wnd", m_b43 ? kCell43 : kCell169, m_b43 ? kTip43 : kTip169, FALSE, FALSE);
    MakeButton(kHideButton, "HideOrViewVideoWnd", m_bHide ? kCellCollapsed : kCellShown,
               m_bHide ? kTipCollapsed : kTipShown, FALSE, FALSE);
    // The button starts hidden, because collapsing is offered while the panel floats;
    // SetHideStatus shows it when the panel is popped out.
    if (m_buttons[kHideButton].m_hWnd != nullptr) {
        m_buttons[kHideButton].ShowWindow(SW_HIDE);
    }
    MakeButton(kPopButton, "PopOrEmbedVideoWnd", m_bPop ? kCellFloating : kCellDocked,
               m_bPop ? kTipFloating : kTipDocked, FALSE, FALSE);
    MakeButton(kName, "DispVideoName", 0, 13061, TRUE, m_bShowName);
    MakeButton(kFlat, "FlatArrgeVideo", 4, 13064, TRUE, m_bFlat);
    // Flat and primary are two views of one flag, so exactly one of them starts checked.
    MakeButton(kPrimary, "PrimSecondArragVideo", 8, 13065, TRUE, !m_bFlat);
    MakeButton(kSync, "VideoSychron", 12, m_bSync ? kTipSyncOn : kTipSyncOff, TRUE, m_bSync);
    // One button stands for two rotations, the user's own and the host's, and is shown checked
    // when either flag is set.
    MakeButton(kLoop, "VideoAlternation", 16, m_bLoopOn || m_bAlterByHost ? kTipLoopOn : kTipLoopOff, TRUE,
               m_bLoopOn || m_bAlterByHost);
    return 0;
}

LRESULT CVideoCaptionWnd::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    KW_INFO_TRACE_THIS("CVideoCaptionWnd::OnDestroy");
    for (CConfBmpButton& button : m_buttons) {
        if (button.m_hWnd != nullptr) {
            button.DestroyWindow();
        }
    }
    if (m_hBkBitmap != nullptr) {
        DeleteObject(m_hBkBitmap);
        m_hBkBitmap = nullptr;
    }
    KW_INFO_TRACE_THIS("CVideoCaptionWnd::OnDestroy End.");
    // Left unhandled so that the default processing of the message still follows.
    aHandled = FALSE;
    return 0;
}

LRESULT CVideoCaptionWnd::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT rect{};
    GetClientRect(&rect);
    HBRUSH brush = CreateSolidBrush(kFill);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    HINSTANCE resources = KwAVResourceInstance();
    // Loaded at the first paint and kept for later ones. If loading fails, the plain fill stays
    // visible and the next paint tries again.
    if (m_hBkBitmap == nullptr && resources != nullptr) {
        m_hBkBitmap = LoadBitmapA(resources, MAKEINTRESOURCEA(kBackground));
    }
    if (m_hBkBitmap != nullptr) {
        BITMAP info{};
        GetObjectA(m_hBkBitmap, sizeof(info), &info);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, m_hBkBitmap);
        SetStretchBltMode(dc, COLORONCOLOR);
        // The picture is stretched to one pixel inside each edge, which leaves the fill colour as
        // a thin frame.
        StretchBlt(dc, rect.left + 1, rect.top + 1, rect.right - rect.left - 2, rect.bottom - rect.top - 2, memory, 0,
                   0, info.bmWidth, info.bmHeight, SRCCOPY);
        // The bitmap must leave the memory DC before the DC is deleted; a bitmap still selected
        // into a DC cannot be deleted later.
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    if (!m_strTitle.empty()) {
        HGDIOBJ old = SelectObject(dc, m_pPanel != nullptr ? m_pPanel->GetFont() : GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        RECT title = m_rcTitle;
        DrawTextA(dc, m_strTitle.c_str(), static_cast<int>(m_strTitle.size()), &title,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, old);
    }
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

// Reports the background as erased, because OnPaint fills the whole client area itself; erasing
// here as well would flicker.
LRESULT CVideoCaptionWnd::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    return 1;
}

// Measures the title with the same font that OnPaint draws with, so the stored rectangle fits the
// text. With a left edge of 0 and a title 60 wide, the title spans 5 to 65 and the first button
// starts at 75. The pop and hide buttons are placed from the right edge instead.
LRESULT CVideoCaptionWnd::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT rect{};
    GetClientRect(&rect);
    SIZE text{0, 0};
    if (!m_strTitle.empty()) {
        HDC dc = ::GetDC(m_hWnd);
        HGDIOBJ old = SelectObject(dc, m_pPanel != nullptr ? m_pPanel->GetFont() : GetStockObject(DEFAULT_GUI_FONT));
        GetTextExtentPoint32A(dc, m_strTitle.c_str(), static_cast<int>(m_strTitle.size()), &text);
        SelectObject(dc, old);
        ::ReleaseDC(m_hWnd, dc);
    }
    const int y = rect.top + (kHeight - text.cy) / 2;
    m_rcTitle = RECT{rect.left + 5, y, rect.left + 5 + text.cx, y + text.cy};
    auto place = [&](Button aButton, int aX) {
        if (m_buttons[aButton].m_hWnd != nullptr) {
            m_buttons[aButton].SetWindowPos(nullptr, aX, rect.top + 2, kButtonWidth, kButtonHeight,
                                            SWP_NOZORDER | SWP_NOACTIVATE);
        }
    };
    const int pop = rect.right - 5 - kButtonWidth;
    place(kPopButton, pop);
    place(kHideButton, pop - 5 - kButtonWidth);
    int x = m_rcTitle.right + 10;
    // The step is taken even for a button without a window, so a missing button leaves a gap and
    // the others keep their places.
    for (Button button : {kName, kFlat, kPrimary, kSync, kLoop, k43}) {
        place(button, x);
        x += kButtonWidth + 1;
    }
    // Each resize also refreshes which buttons the user's rights allow.
    UpdateButtonState();
    return 0;
}

LRESULT CVideoCaptionWnd::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&)
{
    HWND container = m_pPanel != nullptr ? m_pPanel->GetParent() : nullptr;
    if (container != nullptr) {
        ::SendMessageW(container, WM_LBUTTONDOWN, 0, 0);
    }
    if (m_pPanel != nullptr && m_pPanel->GetClientWnd().m_bInFullScreen) {
        // Starts the system's own window move as if a title bar had been pressed, so the
        // full-screen panel can be dragged by this bar. The call returns when the drag ends.
        m_pPanel->SendMessage(WM_SYSCOMMAND, SC_MOVE + HTCAPTION, 0);
    }
    // An open loop dialog is raised last, after the click and any drag have been dealt with, so
    // that it does not stay behind the panel.
    if (m_dlgLoopSet.m_hWnd != nullptr) {
        ::SetWindowPos(m_dlgLoopSet.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    return 0;
}

LRESULT CVideoCaptionWnd::OnCommand(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    // A click has notification code 0; other notifications go on to the default handling.
    if (HIWORD(aWParam) != 0) {
        aHandled = FALSE;
        return 0;
    }
    // Buttons are recognised by window handle, not by control id. An unknown sender leaves -1 and
    // falls to the default case.
    const HWND from = reinterpret_cast<HWND>(aLParam);
    int which = -1;
    for (int i = 0; i < kButtonCount; ++i) {
        if (m_buttons[i].m_hWnd != nullptr && m_buttons[i].m_hWnd == from) {
            which = i;
        }
    }
    switch (which) {
    case kPopButton:
        SetPopStatus(!m_bPop);
        // Runs before the container is told. When docking, a collapsed panel therefore gets its
        // full size back first; when popping out, the hide button appears in its expanded state.
        SetHideStatus(FALSE, m_bPop);
        SendToContainer(kPopMessage, m_bPop ? 1 : 0);
        break;
    case kHideButton:
        m_bHide = !m_bHide;
        SendCommand(kCmdHide, m_bHide);
        SetButtonLook(kHideButton, m_bHide ? kCellCollapsed : kCellShown, m_bHide ? kTipCollapsed : kTipShown);
        if (m_bHide) {
            Collapse();
        } else {
            Restore(true);
        }
        break;
    case kName:
        m_bShowName = !m_bShowName;
        CheckButton(kName, m_bShowName);
        if (m_pPanel != nullptr) {
            m_pPanel->ShowAllNameLabels(m_bShowName);
        }
        SendCommand(kCmdShowName, 0);
        break;
    case kFlat:
        // Set rather than toggled: a second click on the flat button keeps the flat layout.
        m_bFlat = TRUE;
        CheckButton(kPrimary, FALSE);
        CheckButton(kFlat, TRUE);
        if (m_pPanel != nullptr) {
            m_pPanel->RelayoutVideo();
        }
        SendCommand(kCmdFlat, 0);
        break;
    case kPrimary:
        // The menu opens even if the primary layout is already on, so that another window can be
        // made primary. Its result is not used: dismissing the menu still switches to the primary
        // layout.
        ChoosePrimaryWnd();
        m_bFlat = FALSE;
        CheckButton(kPrimary, TRUE);
        CheckButton(kFlat, FALSE);
        if (m_pPanel != nullptr) {
            m_pPanel->RelayoutVideo();
        }
        SendCommand(kCmdPrimary, 0);
        break;
    case kSync: {
        SetSyncStatus(!m_bSync);
        DWORD sync[2] = {static_cast<DWORD>(m_bSync), 0};
        SendCommand(kCmdSync, reinterpret_cast<DWORD_PTR>(sync));
        break;
    }
    case kLoop: {
        // The flag changes before the dialog opens. The dialog pumps messages while it is up, so
        // the host's rotation can start during the call below.
        m_bLoopOn = !m_bLoopOn;
        DWORD loop[2] = {0, 0};
        // A run the host ended (its rotation took over) starts none of the user's own.
        if (m_bLoopOn && DoModuleLoopSetWnd()) {
            loop[0] = static_cast<DWORD>(m_dlgLoopSet.m_nInterval);
            loop[1] = static_cast<DWORD>(m_dlgLoopSet.m_nVideoNum);
        }
        // Turning off, cancelling the dialog and entering a zero all meet here and send {0, 0},
        // which means off. An interval of 10 with 4 videos is sent as {10, 4}.
        if (loop[0] == 0 || loop[1] == 0) {
            m_bLoopOn = FALSE;
            loop[0] = loop[1] = 0;
        }
        CheckButton(kLoop, m_bLoopOn || m_bAlterByHost);
        SetButtonLook(kLoop, 16, m_bLoopOn ? kTipLoopOn : kTipLoopOff);
        SendCommand(kCmdLoop, reinterpret_cast<DWORD_PTR>(loop));
        break;
    }
    case k43:
        Toggle43();
        SendCommand(kCmd43, 0);
        break;
    default:
        aHandled = FALSE;
        break;
    }
    return 0;
}

// Keeps the whole panel disabled while the dialog is up, so its other controls cannot be used
// meanwhile, and enables it again whatever the outcome. TRUE means the user confirmed, and the
// values can then be read from the dialog member.
BOOL CVideoCaptionWnd::DoModuleLoopSetWnd()
{
    KW_INFO_TRACE_THIS("CVideoCaptionWnd::DoModuleLoopSetWnd enter.");
    HWND panel = m_pPanel != nullptr ? m_pPanel->GetHwnd() : nullptr;
    if (panel != nullptr) {
        ::EnableWindow(panel, FALSE);
    }
    ::SetLastError(0);
    const INT_PTR result = m_dlgLoopSet.DoModal(m_hWnd);
    // The error code was cleared before the call, so a non-zero value here is not left over from
    // earlier work. It is logged and does not change the result.
    if (result != IDOK && ::GetLastError() != 0) {
        KW_INFO_TRACE_THIS("CVideoCaptionWnd::DoModuleLoopSetWnd rv:" << ::GetLastError());
    }
    if (panel != nullptr) {
        ::EnableWindow(panel, TRUE);
    }
    return result == IDOK;
}

// Offers the play windows by display name with the current primary one checked, and rotates the
// chosen one into place. FALSE means there was nothing to choose from or nothing was chosen.
BOOL CVideoCaptionWnd::ChoosePrimaryWnd()
{
    if (m_pPanel == nullptr || m_pPanel->PlayWndCount() == 0) {
        return FALSE;
    }
    CVideoPresentWnd& panel = *m_pPanel;
    HMENU menu = CreatePopupMenu();
    CVideoPlayWnd* primary = panel.GetPrimaryPlayWnd();
    UINT id = kPrimaryMenuFirst;
    for (size_t i = 0; i < panel.PlayWndCount(); ++i, ++id) {
        CVideoPlayWnd* wnd = panel.PlayWnd(i);
        // Full-screen windows are left out, yet the id still advances in the loop header, so id
        // and index stay in step. If window 1 of 3 is full screen, the entries are 2000 and 2002,
        // and choosing 2002 gives index 2.
        if (wnd == nullptr || wnd->IsFullScreen()) {
            continue;
        }
        AppendMenuW(menu, MF_STRING | (wnd == primary ? MF_CHECKED : 0), id,
                    reinterpret_cast<LPCWSTR>(wnd->GetDisplayName().c_str()));
    }
    RECT button{};
    if (m_buttons[kPrimary].m_hWnd != nullptr) {
        m_buttons[kPrimary].GetWindowRect(&button);
    }
    // The choice comes back as the return value and not as a WM_COMMAND, so it does not reach
    // OnCommand.
    const UINT chosen =
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, button.left, button.bottom, 0, m_hWnd, nullptr);
    DestroyMenu(menu);
    // A dismissed menu returns 0 and fails the first test.
    if (chosen < kPrimaryMenuFirst || chosen >= id) {
        return FALSE;
    }
    panel.GetClientWnd().RotatePlayWnds(chosen - kPrimaryMenuFirst);
    return TRUE;
}

// Ends the user's own loop. The warning appears if that loop is running, and it blocks until
// answered, so the loop stops after the user has closed it. The off command is sent even when no
// loop was on.
void CVideoCaptionWnd::StopLoop(BOOL aWarn)
{
    if (m_bLoopOn && aWarn) {
        const std::string text = KwAVLoadText(kLoopWarningText);
        const std::string title = KwAVLoadText(kLoopWarningTitle);
        MessageBoxA(m_hWnd, text.c_str(), title.c_str(), MB_ICONWARNING | MB_TOPMOST);
    }
    m_bLoopOn = FALSE;
    CheckButton(kLoop, FALSE);
    SetButtonLook(kLoop, 16, kTipLoopOff);
    DWORD off[2] = {0, 0};
    SendCommand(kCmdLoop, reinterpret_cast<DWORD_PTR>(off));
}

// Shows the host's rotation without sending a command. With aByHost set, aOn becomes the state and
// an open settings dialog is told to end; without it, aOn is not looked at and a host rotation
// that was shown is cleared.
void CVideoCaptionWnd::SetLoopStatus(BOOL aOn, BOOL aByHost)
{
    if (aByHost) {
        m_bAlterByHost = aOn;
        CheckButton(kLoop, aOn);
        if (m_dlgLoopSet.m_hWnd != nullptr) {
            ::PostMessageW(m_dlgLoopSet.m_hWnd, CVideoLoopSet::kEndByHost, 0, 0);
        }
    } else if (m_bAlterByHost) {
        m_bAlterByHost = FALSE;
        CheckButton(kLoop, FALSE);
    }
    SetButtonLook(kLoop, 16, m_bAlterByHost ? kTipLoopOn : kTipLoopOff);
    KW_INFO_TRACE_THIS("CVideoCaptionWnd::SetLoopStatus m_bAlterByHost: " << m_bAlterByHost);
}

// Updates flag and look without a command; the click handler sends that itself, so outside callers
// can show a state without sending it back.
void CVideoCaptionWnd::SetSyncStatus(BOOL aSync)
{
    m_bSync = aSync;
    CheckButton(kSync, aSync);
    SetButtonLook(kSync, 12, aSync ? kTipSyncOn : kTipSyncOff);
    KW_INFO_TRACE_THIS("CVideoCaptionWnd::SetSyncStatus bsync: " << aSync);
}

void CVideoCaptionWnd::SetPopStatus(BOOL aPop)
{
    m_bPop = aPop;
    SetButtonLook(kPopButton, aPop ? kCellFloating : kCellDocked, aPop ? kTipFloating : kTipDocked);
}

void CVideoCaptionWnd::EnablePopButton(BOOL aEnable)
{
    m_bPopEnabled = aEnable;
    EnableButton(kPopButton, aEnable);
}

// Docks a floating panel with the same steps and order as a click on the pop button. A docked
// panel is left alone, so repeated calls are harmless.
void CVideoCaptionWnd::ResetPopState()
{
    if (!m_bPop) {
        return;
    }
    SetPopStatus(FALSE);
    SetHideStatus(FALSE, FALSE);
    SendToContainer(kPopMessage, 0);
}

// Sets whether the hide button is offered and whether the panel is collapsed. Without the button a
// collapse could not be undone by the user, so aHide is then ignored and the panel is expanded.
void CVideoCaptionWnd::SetHideStatus(BOOL aHide, BOOL aShowButton)
{
    m_bHideVisible = aShowButton;
    if (m_buttons[kHideButton].m_hWnd != nullptr) {
        m_buttons[kHideButton].ShowWindow(aShowButton ? SW_SHOW : SW_HIDE);
    }
    const BOOL before = m_bHide;
    if (aShowButton) {
        m_bHide = aHide;
    } else if (m_bHide) {
        m_bHide = FALSE;
    }
    // Stops here if nothing changed. A second Collapse would otherwise store the already shrunken
    // rectangle and lose the full size. Both sides are reduced to true or false because a BOOL may
    // hold any non-zero value.
    if ((m_bHide != 0) == (before != 0)) {
        return;
    }
    SendCommand(kCmdHide, m_bHide);
    SetButtonLook(kHideButton, m_bHide ? kCellCollapsed : kCellShown, m_bHide ? kTipCollapsed : kTipShown);
    if (m_bHide) {
        Collapse();
    } else {
        Restore(false);
    }
}

void CVideoCaptionWnd::SendToContainer(UINT aMessage, WPARAM aWParam)
{
    HWND container = m_pPanel != nullptr ? m_pPanel->GetParent() : nullptr;
    if (container != nullptr) {
        ::SendMessageW(container, aMessage, aWParam, 0);
    }
}

// Shrinks the container to the size of this bar and then tells it so. The rectangle has to be
// stored before the resize, as Restore takes the full size from it.
void CVideoCaptionWnd::Collapse()
{
    HWND container = m_pPanel != nullptr ? m_pPanel->GetParent() : nullptr;
    if (container == nullptr) {
        return;
    }
    ::GetWindowRect(container, &m_rcSaved);
    HWND outer = ::GetParent(container);
    // A child window is positioned in its parent's client coordinates, so the screen rectangle is
    // converted corner by corner. Without a parent the screen coordinates stay as they are.
    POINT corners[2] = {{m_rcSaved.left, m_rcSaved.top}, {m_rcSaved.right, m_rcSaved.bottom}};
    if (outer != nullptr) {
        ::ScreenToClient(outer, &corners[0]);
        ::ScreenToClient(outer, &corners[1]);
    }
    m_rcSaved = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    RECT mine{};
    GetClientRect(&mine);
    ::SetWindowPos(container, nullptr, m_rcSaved.left, m_rcSaved.top, mine.right - mine.left, mine.bottom - mine.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(container, kCollapseMessage, 1, 0);
}

// Gives the container back the size that Collapse stored. The hide button's way keeps the stored
// position unless the bottom would pass the screen; the other way places it kHeight plus 4 higher
// than stored.
void CVideoCaptionWnd::Restore(bool aFromHideButton)
{
    HWND container = m_pPanel != nullptr ? m_pPanel->GetParent() : nullptr;
    if (container == nullptr) {
        return;
    }
    const int width = m_rcSaved.right - m_rcSaved.left;
    const int height = m_rcSaved.bottom - m_rcSaved.top;
    if (aFromHideButton) {
        HDC screen = ::GetDC(nullptr);
        const int screenHeight = GetDeviceCaps(screen, VERTRES);
        ::ReleaseDC(nullptr, screen);
        // For a screen 1080 high, a stored top of 700 and a height of 600, the bottom would be at
        // 1300, so the top moves to 480 less kHeight. That leaves one bar height free below.
        if (m_rcSaved.top + height > screenHeight) {
            OffsetRect(&m_rcSaved, 0, screenHeight - height - kHeight - m_rcSaved.top);
        }
        ::SetWindowPos(container, nullptr, m_rcSaved.left, m_rcSaved.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        ::SetWindowPos(container, nullptr, m_rcSaved.left, m_rcSaved.top - kHeight - 4, width, height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// aFlat counts when the buttons are being disabled, because the layout is then imposed. When they
// are enabled, the user's present choice stays. The panel is not laid out again here.
void CVideoCaptionWnd::SetFlatStatus(BOOL aFlat, BOOL aEnable)
{
    KW_INFO_TRACE_THIS("CVideoCaptionWnd::SetFlatStatus, flat: " << aFlat << ", enbale: " << aEnable);
    m_bFlatEnabled = aEnable;
    EnableButton(kFlat, aEnable);
    EnableButton(kPrimary, aEnable);
    if (!aEnable) {
        m_bFlat = aFlat;
        CheckButton(kPrimary, !aFlat);
        CheckButton(kFlat, m_bFlat);
    }
}

void CVideoCaptionWnd::SetView43Status(BOOL a43, BOOL aEnable)
{
    KW_INFO_TRACE_THIS("CVideoCaptionWnd::SetView43Status, 43: " << a43 << ", enbale: " << aEnable);
    // An imposed view is reached by toggling, so the two states are compared first; toggling when
    // they already agree would switch to the wrong one.
    if (!aEnable && (m_b43 != 0) != (a43 != 0)) {
        Toggle43();
    }
    m_b43Enabled = aEnable;
    EnableButton(k43, aEnable);
}

// Flips the flag before the play windows are arranged again. The command to the component is left
// to the click handler, so a change through SetView43Status sends none.
void CVideoCaptionWnd::Toggle43()
{
    m_b43 = !m_b43;
    SetButtonLook(k43, m_b43 ? kCell43 : kCell169, m_b43 ? kTip43 : kTip169);
    if (m_pPanel != nullptr) {
        m_pPanel->GetClientWnd().ArrangeVideo();
    }
}

// Asks the panel for one right per group: 1 for the loop, 2 for sync and 64 for the three layout
// buttons together. Without a panel the buttons keep their present state.
void CVideoCaptionWnd::UpdateButtonState()
{
    if (m_pPanel == nullptr) {
        return;
    }
    EnableButton(kLoop, m_pPanel->GetPriviledgeState(1));
    EnableButton(kSync, m_pPanel->GetPriviledgeState(2));
    const BOOL arrange = m_pPanel->GetPriviledgeState(64);
    EnableButton(k43, arrange);
    EnableButton(kFlat, arrange);
    EnableButton(kPrimary, arrange);
}
