/*
 * Runs the sharing windows: the sliding share bar, the viewer toolbar, the small restore window
 * and the control popup. The first three build their picture buttons from static tables through
 * CAsButtonRow, which maps a clicked window back to an index that OnCommand switches on. The
 * windows hold little sharing state themselves: clicks go to the shared manager m_Mgr. Each window
 * must release its subclassed buttons in OnDestroy, while the child windows still exist.
 */
#include "CAsBars.h"

#include "AsLibrary.h"
#include "CAsMgrWin.h"
#include "KwControlsStandard.h"
#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwLog.h"
#include "KwUserImages.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

namespace {

constexpr COLORREF kBarColor = RGB(199, 214, 235);
constexpr COLORREF kRetColor = RGB(212, 208, 200);
constexpr UINT kSeparator = 14076;

// Rectangles are left, top, right, bottom in the bar's client area, so {2, 2, 80, 26} is 78 by 24.
// An entry without a name is a separator and takes no button index: m_btnControl is the fifth
// entry but button 3. The order of the named entries must agree with the index constants used in
// OnCommand.
const CAsButtonSpec kShareBarButtons[] = {
    {"m_btnShare", "1", {2, 2, 80, 26}, 14031, 14033, 14032, 14033},
    {"m_btnSharePause", "Pause", {80, 2, 158, 26}, 14055, 14056, 14056, 14057},
    {"m_btnShareOff", "2", {158, 2, 236, 26}, 14037, 14036, 14038, 14036},
    {nullptr, "2", {237, 3, 239, 24}, kSeparator, 0, 0, 0},
    {"m_btnControl", "3", {239, 2, 317, 26}, 14021, 14023, 14022, 14023},
    {"m_btnControlOff", "4", {317, 2, 395, 26}, 14047, 14046, 14045, 14046},
    {nullptr, "2", {396, 3, 398, 24}, kSeparator, 0, 0, 0},
    {"m_btnComment", "5", {398, 2, 476, 26}, 14024, 14053, 14025, 14029},
    {"m_btnCommentForOther", "5", {476, 2, 591, 26}, 14077, 14078, 14078, 14079},
    {"m_btnAudioCtrl", "6", {591, 2, 669, 26}, 14073, 14075, 14074, 14074},
    {nullptr, "2", {670, 3, 672, 24}, kSeparator, 0, 0, 0},
    {"m_btnExit", "7", {672, 2, 732, 26}, 14040, 14039, 14041, 14039},
};

// The same layout for the viewer toolbar. Here m_btnRequest is the third entry but button 1,
// because the separator before it is not counted.
const CAsButtonSpec kBrowseBarButtons[] = {
    {"m_btnFullScreen", "1", {2, 1, 62, 25}, 14027, 14026, 14028, 14026},
    {nullptr, "2", {63, 2, 65, 23}, kSeparator, 0, 0, 0},
    {"m_btnRequest", "2", {65, 1, 125, 25}, 14043, 14042, 14044, 14042},
    {"m_btnEndControl", "3", {125, 1, 203, 25}, 14015, 14017, 14016, 14017},
    {"m_btnAudio", "4", {203, 1, 281, 25}, 14073, 14075, 14074, 14074},
    {"m_btnRestoreApp", "RestoreApp", {281, 1, 410, 25}, 14058, 14060, 14059, 14060},
    {nullptr, "2", {411, 2, 413, 23}, kSeparator, 0, 0, 0},
    {"m_btnHide", "3", {413, 1, 473, 25}, 14040, 14039, 14041, 14039},
};

const CAsButtonSpec kRetButton[] = {{"m_btnRet", "1", {0, 0, 115, 24}, 14050, 14049, 14051, 14049}};

// Fills the whole client area and returns 1, which tells Windows, as the answer to WM_ERASEBKGND,
// that the background is done. The brush is made and deleted within each call.
LRESULT FillBackground(HWND aWindow, HDC aDc, COLORREF aColor)
{
    RECT client{};
    ::GetClientRect(aWindow, &client);
    HBRUSH brush = CreateSolidBrush(aColor);
    FillRect(aDc, &client, brush);
    DeleteObject(brush);
    return 1;
}

// A window centred on its parent, or on the work area when the parent is hidden, minimised or missing.
void CentreOn(HWND aWindow, HWND aParent)
{
    RECT area{};
    if (aParent != nullptr && ::IsWindowVisible(aParent) && !::IsIconic(aParent))
        ::GetWindowRect(aParent, &area);
    else
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT own{};
    ::GetWindowRect(aWindow, &own);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    ::SetWindowPos(aWindow, nullptr, area.left + (area.right - area.left - width) / 2,
                   area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

// Only the first %s is replaced, and a format without one comes back unchanged. The name is
// inserted as plain text, so percent signs in it have no effect.
std::u16string AsFormatName(const std::u16string& aFormat, const std::u16string& aName)
{
    std::u16string text = aFormat;
    const size_t at = text.find(u"%s");
    if (at != std::u16string::npos)
        text.replace(at, 2, aName);
    return text;
}

// --- the button row -------------------------------------------------------------------------------------------------

void CAsButtonRow::Create(HWND aParent, const CAsButtonSpec* aSpecs, size_t aCount)
{
    // Starting from an empty row lets Create be called again without doubling the buttons or
    // shifting their indices.
    Release();
    HCURSOR hand = LoadCursorA(nullptr, IDC_HAND);
    for (size_t i = 0; i < aCount; ++i) {
        const CAsButtonSpec& spec = aSpecs[i];
        if (spec.m_Name == nullptr) {
            m_Separators.push_back(spec);
            continue;
        }
        HWND window = ::CreateWindowExA(0, "BUTTON", spec.m_Caption, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW,
                                        spec.m_Rect.left, spec.m_Rect.top, spec.m_Rect.right - spec.m_Rect.left,
                                        spec.m_Rect.bottom - spec.m_Rect.top, aParent, nullptr, nullptr, nullptr);
        // The button object is stored even if its window could not be made, so that the later
        // buttons keep their indices. The other methods therefore have to cope with a null window
        // handle.
        auto button = std::make_unique<CPellamBmpButton>();
        if (window != nullptr) {
            button->SubclassWindow(window);
            // The caption is the window's name only: the picture is the face.
            button->SetCaption(nullptr);
            button->SetBitmaps(spec.m_Normal, spec.m_Pressed, spec.m_Hover, spec.m_Disabled);
            button->SetCursor(hand);
        }
        m_Buttons.push_back(std::move(button));
    }
}

void CAsButtonRow::Release()
{
    for (auto& button : m_Buttons) {
        // The window procedure is given back before the button object is destroyed, since the
        // window may outlive it and would otherwise call into freed memory.
        if (button->m_hWnd != nullptr)
            button->UnsubclassWindow();
    }
    m_Buttons.clear();
    m_Separators.clear();
}

// Gives the index among the buttons, separators not counted, or -1. The null test keeps a message
// without a control handle from matching a button whose window was not created.
int CAsButtonRow::IndexOf(HWND aWindow) const
{
    for (size_t i = 0; i < m_Buttons.size(); ++i) {
        if (aWindow != nullptr && m_Buttons[i]->m_hWnd == aWindow)
            return static_cast<int>(i);
    }
    return -1;
}

void CAsButtonRow::Enable(size_t aIndex, bool aOn)
{
    if (aIndex < m_Buttons.size() && m_Buttons[aIndex]->m_hWnd != nullptr)
        ::EnableWindow(m_Buttons[aIndex]->m_hWnd, aOn ? TRUE : FALSE);
}

bool CAsButtonRow::IsEnabled(size_t aIndex) const
{
    return aIndex < m_Buttons.size() && ::IsWindowEnabled(m_Buttons[aIndex]->m_hWnd) != FALSE;
}

// Separators have no windows, so the owner has to draw them in each of its paints, after the
// background. A picture that cannot be loaded is skipped.
void CAsButtonRow::PaintSeparators(HDC aDc) const
{
    for (const CAsButtonSpec& spec : m_Separators) {
        HBITMAP picture = LoadBitmapA(AsResourceInstance(), MAKEINTRESOURCEA(spec.m_Normal));
        if (picture == nullptr)
            continue;
        HDC memory = CreateCompatibleDC(aDc);
        HGDIOBJ old = SelectObject(memory, picture);
        BitBlt(aDc, spec.m_Rect.left, spec.m_Rect.top, spec.m_Rect.right - spec.m_Rect.left,
               spec.m_Rect.bottom - spec.m_Rect.top, memory, 0, 0, SRCCOPY);
        // The old bitmap goes back into the memory DC first, because a bitmap that is still
        // selected into a DC cannot be deleted.
        SelectObject(memory, old);
        DeleteDC(memory);
        DeleteObject(picture);
    }
}

// --- the share bar --------------------------------------------------------------------------------------------------

CAsDlgShareBar::~CAsDlgShareBar()
{
    // The comment goes first, while the bar and its window still exist.
    m_pComment.reset();
    // The window is destroyed here, while this class's members and message handlers are still in
    // place, so OnDestroy can release the buttons. In a base class destructor that handler would
    // no longer be reached.
    if (m_hWnd != nullptr && IsWindow())
        DestroyWindow();
    KW_INFO_TRACE("AS.CAsDlgShareBar::~CAsDlgShareBar()");
}

LRESULT CAsDlgShareBar::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_Buttons.Create(m_hWnd, kShareBarButtons, std::size(kShareBarButtons));
    m_Buttons.Enable(kControlOff, false);
    m_Buttons.Enable(kCommentForOther, false);
    RECT own{};
    GetWindowRect(&own);
    m_nHeight = own.bottom - own.top;
    // The bar is centred across the screen and starts in its fully shown position, one pixel above
    // the top edge. Slide moves only m_nY from then on.
    m_nX = (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2;
    m_nY = -1;
    ::SetWindowPos(m_hWnd, nullptr, m_nX, m_nY, kWidth, m_nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

LRESULT CAsDlgShareBar::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return FillBackground(m_hWnd, reinterpret_cast<HDC>(aWParam), kBarColor);
}

LRESULT CAsDlgShareBar::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    FillBackground(m_hWnd, dc, kBarColor);
    m_Buttons.PaintSeparators(dc);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

void CAsDlgShareBar::ShowBar(bool aShow)
{
    if (m_hWnd == nullptr)
        return;
    // The slide and topmost timers run only while the bar is shown. The comment timer is left
    // alone, which BeginComment depends on when it hides the bar.
    if (aShow) {
        SetTimer(kSlideTimer, 100);
        SetTimer(kTopmostTimer, 2000);
    } else {
        KillTimer(kSlideTimer);
        KillTimer(kTopmostTimer);
    }
    ShowWindow(aShow ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void CAsDlgShareBar::KeepTopmost()
{
    if (IsWindowVisible())
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// One step of the bar's movement, taken every 100 ms. With the cursor over it the bar comes down 5
// pixels a step until its top is at -1. With the cursor away it waits for the tenth tick, about a
// second, then rises until 5 pixels are left on the screen.
void CAsDlgShareBar::Slide()
{
    POINT point{};
    ::GetCursorPos(&point);
    if (point.y <= 0)
        point.y = 1;
    ++m_nTicks;
    RECT own{};
    GetWindowRect(&own);
    const int before = m_nY;
    if (::PtInRect(&own, point)) {
        m_nY += 5;
        if (m_nY >= -1) {
            m_nY = -1;
            // The count restarts while the cursor rests on the fully shown bar, so the wait before
            // hiding begins when the cursor leaves.
            m_nTicks = 0;
        }
    } else if (m_nTicks >= 10) {
        m_nY -= 5;
        // With a height of 28 the top goes -1, -6, -11, -16, -21, and the next step to -26 is held
        // at -23, which leaves the bottom at 5. That strip is what the cursor has to reach to
        // bring the bar back.
        if (m_nY + m_nHeight <= 5) {
            m_nY = 5 - m_nHeight;
            m_nTicks = 0;
        }
    }
    // At either end the clamped position equals the old one, so a resting bar is not moved or
    // repainted.
    if (m_nY != before)
        ::MoveWindow(m_hWnd, m_nX, m_nY, kWidth, m_nHeight, TRUE);
}

LRESULT CAsDlgShareBar::OnTimer(UINT, WPARAM aId, LPARAM, BOOL&)
{
    switch (aId) {
    case kSlideTimer:
        if (IsWindowVisible())
            Slide();
        break;
    case kTopmostTimer:
        KeepTopmost();
        break;
    case kCommentTimer:
        // The timer is used once: it is stopped before the comment is opened, so a later tick
        // cannot replace the open comment.
        KillTimer(kCommentTimer);
        m_pComment = std::make_unique<CAsComment>(m_Mgr);
        m_pComment->Open();
        m_Mgr.RefreshButtons();
        ShowBar(true);
        break;
    default:
        break;
    }
    return 0;
}

// Starts commenting in two stages: the share is paused and the bar hidden now, and 200 ms later
// OnTimer opens the comment and shows the bar again. The earlier pause state is remembered for
// EndComment.
void CAsDlgShareBar::BeginComment()
{
    m_bPausedBeforeComment = m_Mgr.IsPaused();
    if (!m_bPausedBeforeComment)
        m_Mgr.PauseShare();
    ShowBar(false);
    SetTimer(kCommentTimer, 200);
}

// Closes the comment and does nothing if none is open. A share that was running before the comment
// is resumed, unless aKeepPaused is nonzero; one already paused by then stays paused.
void CAsDlgShareBar::EndComment(int aKeepPaused)
{
    if (m_pComment == nullptr)
        return;
    m_pComment.reset();
    // PauseShare is also the call that resumes, so it is made only while the share is still
    // paused. Without that test a share resumed in the meantime would be paused again.
    if (aKeepPaused == 0 && !m_bPausedBeforeComment && m_Mgr.IsPaused())
        m_Mgr.PauseShare();
    // If commenting is still granted, the same Grant(1) as the button's is called, and the button
    // is redrawn. The size test covers a row that has already been released.
    if (m_Mgr.IsCommentGranted() != 0) {
        m_Mgr.Grant(1);
        if (m_Buttons.Size() > kCommentForOther)
            ::InvalidateRect(m_Buttons.Window(kCommentForOther), nullptr, TRUE);
    }
}

LRESULT CAsDlgShareBar::OnCommand(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    const int index = m_Buttons.IndexOf(reinterpret_cast<HWND>(aLParam));
    if (index < 0 || HIWORD(aWParam) != BN_CLICKED) {
        aHandled = FALSE;
        return 0;
    }
    const char* name = kShareBarButtons[0].m_Name;
    // Finds the table name for the trace by counting named entries only, because the button index
    // leaves separators out. Index 3 passes one separator and ends at m_btnControl.
    for (size_t i = 0, button = 0; i < std::size(kShareBarButtons); ++i) {
        if (kShareBarButtons[i].m_Name == nullptr)
            continue;
        if (button++ == static_cast<size_t>(index))
            name = kShareBarButtons[i].m_Name;
    }
    if (index == kCommentForOther)
        KW_INFO_TRACE("CAsDlgShareBar::OnBtn " << name << ".");
    else
        KW_INFO_TRACE("AS.CAsDlgShareBar::OnBtn " << name << ".");
    switch (index) {
    case kShare:
        m_Mgr.ShowChooser(true);
        break;
    case kSharePause:
        m_Mgr.PauseShare();
        // Commenting can be started from here only while the share is not paused, so the button
        // follows the state after the call.
        m_Buttons.Enable(kComment, !m_Mgr.IsPaused());
        break;
    case kShareOff:
        m_Mgr.ChangeWorkMode(AS_MODE_NONE);
        break;
    case kControl:
        m_Mgr.ChooseControlledUser(m_hWnd);
        break;
    case kControlOff:
        m_Mgr.StopControl();
        break;
    case kComment:
        // The same button opens and closes the comment. Closing passes 0, so the share may resume.
        if (m_pComment != nullptr) {
            EndComment(0);
            m_Mgr.RefreshButtons();
        } else {
            BeginComment();
        }
        break;
    case kCommentForOther:
        m_Mgr.Grant(1);
        break;
    case kAudio:
        m_Mgr.ToggleAudio();
        break;
    case kExit:
        m_Mgr.Suspend();
        break;
    default:
        break;
    }
    return 0;
}

LRESULT CAsDlgShareBar::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // A parent receives WM_DESTROY before its children are destroyed, so the buttons can still be
    // unsubclassed here. Clearing aHandled lets the default processing go on.
    m_Buttons.Release();
    aHandled = FALSE;
    return 0;
}

// --- the viewer toolbar ---------------------------------------------------------------------------------------------

CAsDlgBrowseBar::~CAsDlgBrowseBar()
{
    if (m_hWnd != nullptr && IsWindow())
        DestroyWindow();
    KW_INFO_TRACE("AS.CAsDlgBrowseBar::~CAsDlgBrowseBar()");
}

LRESULT CAsDlgBrowseBar::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_Buttons.Create(m_hWnd, kBrowseBarButtons, std::size(kBrowseBarButtons));
    m_Buttons.Enable(kEndControl, false);
    m_Buttons.Enable(kRestoreApp, false);
    RECT client{};
    GetClientRect(&client);
    // The wanted client size, the fixed width and the dialog's own height plus 2, is widened by
    // the frame that the current styles need. SetWindowPos takes the outer size, so passing the
    // client size alone would cut the buttons.
    RECT frame{0, 0, kClientWidth, client.bottom - client.top + 2};
    AdjustWindowRectEx(&frame, GetStyle(), FALSE, GetExStyle());
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetTimer(kTopmostTimer, 1500);
    return TRUE;
}

LRESULT CAsDlgBrowseBar::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return FillBackground(m_hWnd, reinterpret_cast<HDC>(aWParam), kBarColor);
}

LRESULT CAsDlgBrowseBar::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    FillBackground(m_hWnd, dc, kBarColor);
    m_Buttons.PaintSeparators(dc);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CAsDlgBrowseBar::OnTimer(UINT, WPARAM aId, LPARAM, BOOL&)
{
    CAsBrowser* browser = m_Mgr.Browser();
    // A toolbar docked in the browser is a child window and is left alone; only a visible floating
    // one is raised again, every 1.5 seconds.
    if (aId == kTopmostTimer && (browser == nullptr || GetParent() != browser->m_hWnd) && IsWindowVisible())
        KeepTopmost();
    return 0;
}

void CAsDlgBrowseBar::KeepTopmost()
{
    if (IsWindowVisible())
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Gives the full screen button one set of pictures while docked and another while floating. Dock
// and Float call it after changing m_bDocked, as it reads that flag. It returns early when the row
// has no buttons.
void CAsDlgBrowseBar::SetFullScreenPictures()
{
    if (m_Buttons.Size() <= kFullScreen)
        return;
    if (m_bDocked)
        m_Buttons.At(kFullScreen).SetBitmaps(14027, 14028, 14026, 14026);
    else
        m_Buttons.At(kFullScreen).SetBitmaps(14034, 14035, 14030, 14026);
    ::InvalidateRect(m_Buttons.Window(kFullScreen), nullptr, TRUE);
}

// Turns the floating toolbar into a child of the browser. Nothing changes if it is already docked
// or the browser has no window.
void CAsDlgBrowseBar::Dock()
{
    if (m_bDocked || m_hWnd == nullptr)
        return;
    m_hOldParent = GetParent();
    // The style and rectangle are saved before they are changed, since Float needs them to rebuild
    // the floating window.
    m_nOldStyle = ::GetWindowLongW(m_hWnd, GWL_STYLE);
    GetWindowRect(&m_OldRect);
    CAsBrowser* browser = m_Mgr.Browser();
    if (browser == nullptr || browser->m_hWnd == nullptr)
        return;
    ::SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>(WS_CHILD | WS_VISIBLE));
    // WS_CHILD is set before the parent is changed because SetParent does not adjust the style
    // itself.
    SetParent(browser->m_hWnd);
    m_bDocked = true;
    ::PostMessageW(browser->m_hWnd, WM_SIZE, SIZE_RESTORED, 0);
    SetFullScreenPictures();
}

// Undoes Dock: the window goes to the desktop first and then gets its saved style back, made
// visible. It keeps its old size but is placed at (50, 50), not where it was.
void CAsDlgBrowseBar::Float()
{
    if (!m_bDocked || m_hWnd == nullptr)
        return;
    SetParent(GetDesktopWindow());
    ::SetWindowLongW(m_hWnd, GWL_STYLE, m_nOldStyle | static_cast<LONG>(WS_VISIBLE));
    ::MoveWindow(m_hWnd, 50, 50, m_OldRect.right - m_OldRect.left, m_OldRect.bottom - m_OldRect.top, TRUE);
    m_bDocked = false;
    CAsBrowser* browser = m_Mgr.Browser();
    // The size message is posted, so the browser handles it after this call, when the toolbar is
    // already floating and m_bDocked is false.
    if (browser != nullptr && browser->m_hWnd != nullptr)
        ::PostMessageW(browser->m_hWnd, WM_SIZE, SIZE_RESTORED, 0);
    SetFullScreenPictures();
}

LRESULT CAsDlgBrowseBar::OnCommand(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    const int index = m_Buttons.IndexOf(reinterpret_cast<HWND>(aLParam));
    // A button that reports gaining the focus passes it on to the toolbar, so the focus does not
    // stay on the button.
    if (index >= 0 && HIWORD(aWParam) == BN_SETFOCUS) {
        ::SetFocus(m_hWnd);
        return 0;
    }
    if (index < 0 || HIWORD(aWParam) != BN_CLICKED) {
        aHandled = FALSE;
        return 0;
    }
    switch (index) {
    case kFullScreen:
        // The docked state is the argument: a click while docked asks for full screen, and a click
        // while floating asks to leave it.
        if (CAsBrowser* browser = m_Mgr.Browser())
            browser->SetFullScreen(m_bDocked);
        SetFullScreenPictures();
        break;
    case kRequest:
        m_Mgr.RequestControl();
        break;
    case kEndControl:
        m_Mgr.StopControl();
        break;
    case kAudio:
        m_Mgr.ToggleAudio();
        break;
    case kRestoreApp:
        m_Mgr.AskBringToFront();
        break;
    case kHide:
        m_Mgr.Suspend();
        break;
    default:
        break;
    }
    return 0;
}

LRESULT CAsDlgBrowseBar::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    m_Buttons.Release();
    aHandled = FALSE;
    return 0;
}

// --- the restore window ---------------------------------------------------------------------------------------------

CAsDlgRet::~CAsDlgRet()
{
    if (m_hWnd != nullptr && IsWindow())
        DestroyWindow();
    KW_INFO_TRACE("AS.CAsDlgRet::~CAsDlgRet()");
}

LRESULT CAsDlgRet::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_Buttons.Create(m_hWnd, kRetButton, std::size(kRetButton));
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 115 + 5, 24 + 1, SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

LRESULT CAsDlgRet::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return FillBackground(m_hWnd, reinterpret_cast<HDC>(aWParam), kRetColor);
}

// The place near the top right of the parent's client area, in its coordinates: 5 pixels from the
// right edge and 57 down. In a client area 800 wide, a window 120 wide gets x = 675. It measures
// the current parent, so the parent has to be set first.
POINT CAsDlgRet::Corner() const
{
    RECT client{};
    ::GetClientRect(GetParent(), &client);
    RECT own{};
    GetWindowRect(&own);
    return POINT{client.right - (own.right - own.left) - 5, 57};
}

// Shows or hides the restore window inside the top-level window that contains aHost. Without a
// host it is shown where it is, under its present parent.
void CAsDlgRet::ShowAtHost(HWND aHost, bool aShow)
{
    if (m_hWnd == nullptr)
        return;
    HWND top = aHost != nullptr ? ::GetAncestor(aHost, GA_ROOT) : nullptr;
    if (top != nullptr && aShow) {
        ::SetWindowLongW(m_hWnd, GWL_STYLE,
                         (::GetWindowLongW(m_hWnd, GWL_STYLE) & ~static_cast<LONG>(WS_POPUP)) |
                             static_cast<LONG>(WS_CHILD));
        // The popup style has been exchanged for the child style before this call. The corner is
        // worked out after it, because Corner measures the new parent.
        SetParent(top);
        const POINT corner = Corner();
        ::SetWindowPos(m_hWnd, HWND_TOP, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    }
    if (aShow)
        SetTimer(kWatchTimer, 300);
    else
        KillTimer(kWatchTimer);
    ShowWindow(aShow ? SW_SHOWNOACTIVATE : SW_HIDE);
}

// Checks every 300 ms that the window still lies wholly inside its parent, and puts it back in the
// corner if not. While it fits it is not moved, even if the parent has grown.
LRESULT CAsDlgRet::OnTimer(UINT, WPARAM aId, LPARAM, BOOL&)
{
    HWND parent = GetParent();
    if (aId != kWatchTimer || parent == nullptr)
        return 0;
    RECT own{};
    GetWindowRect(&own);
    RECT client{};
    ::GetClientRect(parent, &client);
    ::MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&client), 2);
    const POINT topLeft{own.left, own.top};
    // PtInRect leaves out the right and bottom edges, so the last pixel inside is tested. Without
    // the -1, a window that exactly touches the parent's edge would count as outside.
    const POINT bottomRight{own.right - 1, own.bottom - 1};
    if (!::PtInRect(&client, topLeft) || !::PtInRect(&client, bottomRight)) {
        const POINT corner = Corner();
        ::SetWindowPos(m_hWnd, nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return 0;
}

LRESULT CAsDlgRet::OnCommand(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    // The row has a single button, so any index but 0 is not its click and goes on to the default
    // processing.
    if (m_Buttons.IndexOf(reinterpret_cast<HWND>(aLParam)) != 0 || HIWORD(aWParam) != BN_CLICKED) {
        aHandled = FALSE;
        return 0;
    }
    m_Mgr.Resume();
    return 0;
}

LRESULT CAsDlgRet::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    m_Buttons.Release();
    aHandled = FALSE;
    return 0;
}

// --- the control popup ----------------------------------------------------------------------------------------------

CAsDlgNotify::~CAsDlgNotify()
{
    if (m_hWnd != nullptr && IsWindow())
        DestroyWindow();
    KW_INFO_TRACE("AS.CAsDlgNotify::~CAsDlgNotify()");
}

// IsWindowVisible also looks at the parents, so this is false while the popup itself is hidden,
// even if the button is switched on.
bool CAsDlgNotify::IsOkShown() const
{
    return m_Ok.m_hWnd != nullptr && ::IsWindowVisible(m_Ok.m_hWnd) != FALSE;
}

LRESULT CAsDlgNotify::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    HCURSOR hand = LoadCursorA(nullptr, IDC_HAND);
    if (m_Ok.SubclassWindow(GetDlgItem(IDOK))) {
        m_Ok.SetCaption(nullptr);
        m_Ok.SetBitmaps(14061, 14062, 14062);
        m_Ok.SetCursor(hand);
        m_Ok.SetAutoSize(TRUE);
    }
    if (m_Cancel.SubclassWindow(GetDlgItem(IDCANCEL))) {
        m_Cancel.SetCaption(nullptr);
        m_Cancel.SetBitmaps(14064, 14065, 14065);
        m_Cancel.SetCursor(hand);
        m_Cancel.SetAutoSize(TRUE);
    }
    const std::u16string title = AsLoadString(14301);
    ::SetWindowTextW(m_hWnd, reinterpret_cast<LPCWSTR>(title.c_str()));
    const CKwString bytes = m_Mgr.GetPartnerName();
    std::u16string name;
    // The name is read as UTF-16, low byte first: 41 00 42 00 gives "AB". Reading stops at a zero
    // unit, and an odd last byte is ignored. The casts to unsigned char keep bytes from 0x80 up
    // from spreading their sign into the high half.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                    (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (unit == 0)
            break;
        name.push_back(unit);
    }
    bool ok = false;
    // The kind picks the text and whether OK is offered: 3 and 6 show both buttons, the others
    // only Cancel. Kind 1 uses its text without a name. A kind not listed sets no text here.
    switch (m_nKind) {
    case 1:
        m_Text = AsLoadString(14302);
        break;
    case 2:
        m_Text = AsFormatName(AsLoadString(14305), name);
        break;
    case 3:
        m_Text = AsFormatName(AsLoadString(14304), name);
        ok = true;
        break;
    case 5:
        m_Text = AsFormatName(AsLoadString(14303), name);
        break;
    case 6:
        m_Text = AsFormatName(AsLoadString(14306), name);
        ok = true;
        break;
    default:
        break;
    }
    if (m_Static.SubclassWindow(GetDlgItem(kTextId))) {
        m_Static.SetTransparent(TRUE);
        m_Static.SetFont(reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0)));
        m_Static.SetText(reinterpret_cast<const WCHAR*>(m_Text.c_str()));
    }
    if (m_Ok.m_hWnd != nullptr)
        m_Ok.ShowWindow(ok ? SW_SHOW : SW_HIDE);
    // The popup is placed before it is shown, so it does not appear in one spot and jump to
    // another.
    CentreOn(m_hWnd, GetParent());
    ShowWindow(SW_SHOW);
    return TRUE;
}

LRESULT CAsDlgNotify::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return FillBackground(m_hWnd, reinterpret_cast<HDC>(aWParam), kBarColor);
}

LRESULT CAsDlgNotify::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    FillBackground(m_hWnd, dc, kBarColor);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CAsDlgNotify::OnCtlColorStatic(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    SetBkMode(reinterpret_cast<HDC>(aWParam), TRANSPARENT);
    // The empty brush leaves the bar colour behind the text. It is a stock object, so nobody has
    // to delete it.
    return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}

LRESULT CAsDlgNotify::OnCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    const int id = LOWORD(aWParam);
    // Both buttons end in AnswerNotify, with true for OK and false for Cancel. Other commands go
    // on to the default processing.
    if ((id != IDOK && id != IDCANCEL) || HIWORD(aWParam) != BN_CLICKED) {
        aHandled = FALSE;
        return 0;
    }
    // The manager closes this popup: the object outlives the call.
    m_Mgr.AnswerNotify(id == IDOK);
    return 0;
}

LRESULT CAsDlgNotify::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // The two buttons and the text are given back before the popup's children are destroyed. The
    // handle tests cover controls that were not subclassed in OnInitDialog.
    for (CPellamBmpButton* button : {&m_Ok, &m_Cancel}) {
        if (button->m_hWnd != nullptr)
            button->UnsubclassWindow();
    }
    if (m_Static.m_hWnd != nullptr)
        m_Static.UnsubclassWindow();
    aHandled = FALSE;
    return 0;
}
