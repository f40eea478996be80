#include "WizardMainDlg.h"

#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "WizardLook.h"
#include "KwUserDialogs.h"
#include "MeetCoreResources.h"

namespace {

constexpr UINT kWizardAudioLine = 3536;
constexpr UINT kWizardVideoLine = 3537;
constexpr int kWizardPageLeftGap = 12;
constexpr int kWizardPageTop = 4;
constexpr int kWizardCaptionHeight = 22;
constexpr WORD kWizardCloseId = 8; // IDCLOSE

} // namespace

CWizardMainDlg::CWizardMainDlg() = default;

CWizardMainDlg::~CWizardMainDlg() = default;

RECT CWizardMainDlg::PageRect() const
{
    RECT list{};
    ::GetClientRect(::GetDlgItem(m_hWnd, kPageListId), &list);
    RECT frame{};
    ::GetClientRect(::GetDlgItem(m_hWnd, kPageFrameId), &frame);
    const int left = list.right - list.left + kWizardPageLeftGap;
    return RECT{left, kWizardPageTop, left + (frame.right - frame.left), kWizardPageTop + (frame.bottom - frame.top)};
}

LRESULT CWizardMainDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_bInCancel = FALSE;
    m_hBrush = ::CreateSolidBrush(kWizardBackColor);
    struct
    {
        CPellamBmpButton& m_Button;
        int m_nId;
        UINT m_Normal, m_Pressed, m_Hover, m_Disabled;
    } const buttons[] = {{m_OK, kOkId, 3556, 3561, 3560, 3561}, {m_Cancel, kCancelId, 3557, 3559, 3558, 3559}};
    for (const auto& b : buttons) {
        HWND window = GetDlgItem(b.m_nId);
        if (window != nullptr && b.m_Button.SubclassWindow(window)) {
            b.m_Button.SetBitmaps(b.m_Normal, b.m_Pressed, b.m_Hover, b.m_Disabled);
            b.m_Button.SetAutoSize(TRUE);
        }
    }
    HWND apply = GetDlgItem(kApplyId);
    if (apply != nullptr && m_Apply.SubclassWindow(apply)) {
        m_Apply.ShowWindow(SW_HIDE);
    }
    HWND list = GetDlgItem(kPageListId);
    const CKwString audio = KwMeetCoreString(kWizardAudioLine);
    ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(audio.c_str()));
    if ((m_dwMask & kMaskVideo) != 0) {
        const CKwString video = KwMeetCoreString(kWizardVideoLine);
        ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(video.c_str()));
    }
    ::SendMessageA(list, LB_SETCURSEL, 0, 0);

    KW_INFO_TRACE_THIS("CWizardMainDlg::OnInitDialog, create AudioPanel.");
    if (!m_AudioPanel.CreatePage(m_hWnd)) {
        KW_WARNING_TRACE_THIS("CWizardMainDlg::OnInitDialog, create AudioPanel failed.");
    } else {
        const RECT page = PageRect();
        m_AudioPanel.MoveWindow(page.left, page.top, page.right - page.left, page.bottom - page.top, TRUE);
    }
    RECT client{};
    GetClientRect(&client);
    SetWindowPos(nullptr, 0, 0, client.right - client.left, client.bottom - client.top + kWizardCaptionHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow(GetParent());
    ShowSelectedPage();
    return 0;
}

void CWizardMainDlg::ShowSelectedPage()
{
    if (m_AudioPanel.m_hWnd == nullptr) {
        return;
    }
    const LRESULT line = ::SendDlgItemMessageA(m_hWnd, kPageListId, LB_GETCURSEL, 0, 0);
    if (line == 1) {
        if (m_VideoPanel.m_hWnd == nullptr) {
            KW_INFO_TRACE_THIS("CWizardMainDlg::OnInitDialog, create VideoPanel.");
            if (!m_VideoPanel.CreatePage(m_hWnd)) {
                KW_WARNING_TRACE_THIS("CWizardMainDlg::OnInitDialog, create VideoPanel error.");
                return;
            }
            const RECT page = PageRect();
            m_VideoPanel.MoveWindow(page.left, page.top, page.right - page.left, page.bottom - page.top, TRUE);
            // The new page was made over the list before it moved: the list shows itself again.
            HWND list = ::GetDlgItem(m_hWnd, kPageListId);
            ::ShowWindow(list, SW_HIDE);
            ::ShowWindow(list, SW_SHOW);
        }
        m_AudioPanel.ShowWindow(SW_HIDE);
        m_VideoPanel.ShowWindow(SW_SHOW);
    } else {
        m_AudioPanel.ShowWindow(SW_SHOW);
        if (m_VideoPanel.m_hWnd != nullptr) {
            m_VideoPanel.ShowWindow(SW_HIDE);
        }
    }
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

LRESULT CWizardMainDlg::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    const RECT page = PageRect();
    if (m_AudioPanel.m_hWnd != nullptr) {
        m_AudioPanel.MoveWindow(page.left, page.top, page.right - page.left, page.bottom - page.top, TRUE);
    }
    if (m_VideoPanel.m_hWnd != nullptr) {
        m_VideoPanel.MoveWindow(page.left, page.top, page.right - page.left, page.bottom - page.top, TRUE);
    }
    ShowSelectedPage();
    return 0;
}

void CWizardMainDlg::ClearOpenFlag()
{
    if (m_pOpenFlag != nullptr) {
        *m_pOpenFlag = 0;
        m_pOpenFlag = nullptr;
    }
}

LRESULT CWizardMainDlg::OnCommand(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    const auto sender = reinterpret_cast<HWND>(aLParam);
    const WORD id = LOWORD(aWParam);
    const WORD code = HIWORD(aWParam);
    if (sender != nullptr && id == kPageListId && code == LBN_SELCHANGE) {
        ::SendMessageA(m_hWnd, WM_SIZE, 0, 0);
        ShowSelectedPage();
        return 0;
    }
    const bool click = code == BN_CLICKED && sender != nullptr;
    if (click && sender == m_OK.m_hWnd) {
        ClearOpenFlag();
        BtOk();
        EndDialog(0);
        return 0;
    }
    if ((click && sender == m_Cancel.m_hWnd) || (sender == nullptr && (id == IDCANCEL || id == kWizardCloseId))) {
        ClearOpenFlag();
        BtCancel();
        EndDialog(0);
        return 0;
    }
    if (click && sender == m_Apply.m_hWnd) {
        BtApply();
        return 0;
    }
    aHandled = FALSE;
    return 0;
}

void CWizardMainDlg::BtOk()
{
    KW_INFO_TRACE_THIS("CWizardMainDlg::BtOk.");
    if (::SendDlgItemMessageA(m_hWnd, kPageListId, LB_GETCURSEL, 0, 0) < 0) {
        return;
    }
    if (m_AudioPanel.m_hWnd != nullptr) {
        m_AudioPanel.Apply();
    }
    if (m_VideoPanel.m_hWnd != nullptr) {
        m_VideoPanel.Apply();
    }
}

void CWizardMainDlg::BtApply()
{
    KW_INFO_TRACE_THIS("CWizardMainDlg::BtApply.");
    const LRESULT line = ::SendDlgItemMessageA(m_hWnd, kPageListId, LB_GETCURSEL, 0, 0);
    if (line == 0 && m_AudioPanel.m_hWnd != nullptr) {
        m_AudioPanel.Apply();
    } else if (line == 1 && m_VideoPanel.m_hWnd != nullptr) {
        m_VideoPanel.Apply();
    }
}

void CWizardMainDlg::BtCancel()
{
    KW_INFO_TRACE_THIS("CWizardMainDlg::BtCancel.");
    if (m_bInCancel) {
        KW_INFO_TRACE("CWizardMainDlg::BtCancel no end yet.");
        return;
    }
    m_bInCancel = TRUE;
    if (::SendDlgItemMessageA(m_hWnd, kPageListId, LB_GETCURSEL, 0, 0) >= 0) {
        if (m_AudioPanel.m_hWnd != nullptr) {
            m_AudioPanel.Undo();
        }
        if (m_VideoPanel.m_hWnd != nullptr) {
            m_VideoPanel.Undo();
        }
    }
    m_bInCancel = FALSE;
}

LRESULT CWizardMainDlg::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return KwWizardEraseBack(m_hWnd, reinterpret_cast<HDC>(aWParam), m_hBrush);
}

LRESULT CWizardMainDlg::OnCtlColor(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return KwWizardControlColor(reinterpret_cast<HDC>(aWParam), m_hBrush);
}

LRESULT CWizardMainDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    KwWizardDeleteBrush(m_hBrush);
    for (CPellamBmpButton* button : {&m_OK, &m_Cancel, &m_Apply}) {
        if (button->m_hWnd != nullptr) {
            button->UnsubclassWindow();
        }
    }
    aHandled = FALSE;
    return 0;
}
