/*
 * Builds the row of camera buttons over a play window, lays them out and turns their presses into
 * commands. One table, kBarLooks, gives a button its name, pictures, tip and two command numbers,
 * so OnCreate and OnHold share the same index. OnHold finds the sender by its handle and passes
 * the command to the panel's sink with the play window's channel id. A button that could not be
 * created keeps a null handle, and the other methods skip it.
 */
#include "avVideoCloudCtrlToolBar.h"

#include "KwLog.h"
#include "avResources.h"
#include "avVideoClientWnd.h"
#include "avVideoPlayWnd.h"
#include "avVideoPresentWnd.h"

namespace {

constexpr DWORD kBarButtonStyle = WS_CHILD | WS_VISIBLE | 0x000B;

struct BarButtonLook
{
    const char* m_name;
    UINT m_first; // normal, hover, pressed, disabled from here on
    UINT m_tip;
    DWORD m_press;
    DWORD m_release;
};

// By field: the hold buttons, then Close.
constexpr BarButtonLook kBarLooks[] = {{"MoveLeft", 13124, 13068, 11, 19}, {"MoveRight", 13120, 13069, 12, 19},
                                       {"MoveTop", 13116, 13070, 13, 19},  {"MoveBottom", 13112, 13071, 14, 19},
                                       {"Zoomout", 13104, 13073, 15, 20},  {"ZoomIn", 13108, 13072, 16, 20},
                                       {"Close", 13100, 13074, 0, 0}};
// Row 6 of kBarLooks. m_hold has six entries, so this index must never reach it.
constexpr int kBarClose = CVideoCloudCtrlToolBar::kHoldCount;

} // namespace

CVideoCloudCtrlToolBar::CVideoCloudCtrlToolBar(CVideoClientWnd* aClient)
    : m_pPanel(aClient != nullptr ? aClient->GetPanel() : nullptr)
{}

// The pointer is borrowed. With null, OnHold sends channel id 0 and the Close button does nothing.
BOOL CVideoCloudCtrlToolBar::SetPlayWnd(CVideoPlayWnd* aWnd)
{
    if (aWnd != m_pPlayWnd) {
        m_pPlayWnd = aWnd;
    }
    return m_pPlayWnd != nullptr;
}

void CVideoCloudCtrlToolBar::RedrawButtons()
{
    for (CPellamHoldButton& button : m_hold) {
        if (button.m_hWnd != nullptr) {
            button.Invalidate();
        }
    }
    for (CConfBmpButton* button : {&m_unused, &m_close}) {
        if (button->m_hWnd != nullptr) {
            button->Invalidate();
        }
    }
}

LRESULT CVideoCloudCtrlToolBar::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    // Made in the order the bar has always made them: the directions, the zooms (in before out), Close.
    constexpr int kOrder[] = {kMoveLeft, kMoveRight, kMoveTop, kMoveBottom, kZoomIn, kZoomOut, kBarClose};
    for (int index : kOrder) {
        const BarButtonLook& look = kBarLooks[index];
        HWND wnd = CreateWindowExA(0, "BUTTON", look.m_name, kBarButtonStyle, 0, 0, kHeight, kHeight, m_hWnd, nullptr,
                                   nullptr, nullptr);
        if (wnd == nullptr) {
            KW_WARNING_TRACE_THIS("CVideoCloudCtrlToolBar::OnCreate, can not create " << look.m_name);
            // A failed button leaves the rest of the bar usable; OnSize closes the gap.
            continue;
        }
        CPellamBmpButton& button = index == kBarClose ? static_cast<CPellamBmpButton&>(m_close) : m_hold[index];
        button.SubclassWindow(wnd);
        // The name tells the buttons apart; only the picture shows.
        button.SetCaption("");
        // The table's pictures run normal, hover, pressed, disabled, but pressed is passed before
        // hover: MoveLeft gets 13124, 13126, 13125, 13127.
        button.SetBitmaps(look.m_first, look.m_first + 2, look.m_first + 1, look.m_first + 3);
        button.SetAutoSize(FALSE);
        button.SetToolTip(KwAVLoadText(look.m_tip).c_str());
    }
    // Comes after the buttons exist, because the size change brings WM_SIZE and OnSize then places
    // them.
    SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

// A parent gets WM_DESTROY before its children are destroyed, so the button handles are still
// valid here.
LRESULT CVideoCloudCtrlToolBar::OnDestroy(UINT, WPARAM, LPARAM, BOOL&)
{
    for (CPellamHoldButton& button : m_hold) {
        if (button.m_hWnd != nullptr) {
            button.DestroyWindow();
        }
    }
    for (CConfBmpButton* button : {&m_unused, &m_close}) {
        if (button->m_hWnd != nullptr) {
            button->DestroyWindow();
        }
    }
    return 0;
}

LRESULT CVideoCloudCtrlToolBar::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT client{};
    GetClientRect(&client);
    // Whole pixels: a width of 118 gives cells of 16, with Close at x 102 and MoveTop at x 6; the
    // 6 pixels left over stay empty at the left.
    const int w = (client.right - client.left) / kCells;
    const int h = client.bottom - client.top;
    KW_INFO_TRACE_THIS("CVideoCloudCtrlToolBar::OnSize w: " << w << ", h:" << h);
    // From the right edge leftwards; a button without a window takes no cell.
    CPellamBmpButton* const order[] = {&m_close,           &m_hold[kZoomOut],    &m_hold[kZoomIn], &m_hold[kMoveRight],
                                       &m_hold[kMoveLeft], &m_hold[kMoveBottom], &m_hold[kMoveTop]};
    int right = client.right;
    for (CPellamBmpButton* button : order) {
        if (button->m_hWnd == nullptr) {
            continue;
        }
        right -= w;
        button->MoveWindow(right, 0, w, h, TRUE);
    }
    return 0;
}

LRESULT CVideoCloudCtrlToolBar::OnHold(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    const HWND from = reinterpret_cast<HWND>(aLParam);
    int index = 0;
    // The null test keeps a message without a sender from matching a button that has no window.
    while (index < kHoldCount && (m_hold[index].m_hWnd == nullptr || m_hold[index].m_hWnd != from)) {
        ++index;
    }
    if (index == kHoldCount) {
        aHandled = FALSE;
        return 0;
    }
    // A wParam of 1 is the press, anything else the release: ZoomIn sends 16, then 20.
    const DWORD command = aWParam == 1 ? kBarLooks[index].m_press : kBarLooks[index].m_release;
    const DWORD id = m_pPlayWnd != nullptr ? m_pPlayWnd->GetChannelId() : 0;
    if (m_pPanel != nullptr && m_pPanel->GetSink() != nullptr) {
        // The record lives on the stack and ends with this call.
        VideoWndCmd cmd{command, id};
        m_pPanel->GetSink()->VideoWndCallBack(&cmd);
    }
    return 0;
}

LRESULT CVideoCloudCtrlToolBar::OnCommand(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    if (HIWORD(aWParam) != 0 || m_close.m_hWnd == nullptr || reinterpret_cast<HWND>(aLParam) != m_close.m_hWnd) {
        aHandled = FALSE;
        return 0;
    }
    if (m_pPlayWnd != nullptr) {
        // Hiding goes through the play window, so its m_bCloudCtrlShown changes together with the
        // bar.
        m_pPlayWnd->ShowCloudCtrl(FALSE);
    }
    return 0;
}
