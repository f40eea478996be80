#include "MessageWnd.h"

#include "KwControlsProgress.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwPlatformModules.h"
#include "KwUserDialogs.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "UpdateLog.h"

namespace {

constexpr UINT_PTR kHideTimer = 1;
constexpr DWORD kProofQuality = 2;

HINSTANCE OwnModule()
{
    return KwPlatformModuleFromAddress(reinterpret_cast<const void*>(&OwnModule));
}

// Over the owner, or over the work area when the owner is hidden or minimised; inside the work area either way.
void CentreOverOwner(HWND aWindow)
{
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    RECT area = work;
    HWND owner = GetWindow(aWindow, GW_OWNER);
    if (owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner)) {
        GetWindowRect(owner, &area);
    }
    RECT own{};
    GetWindowRect(aWindow, &own);
    int width = own.right - own.left;
    int height = own.bottom - own.top;
    int x = area.left + (area.right - area.left - width) / 2;
    int y = area.top + (area.bottom - area.top - height) / 2;
    x = x + width > work.right ? work.right - width : x;
    y = y + height > work.bottom ? work.bottom - height : y;
    x = x < work.left ? work.left : x;
    y = y < work.top ? work.top : y;
    SetWindowPos(aWindow, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

CMessageWnd::~CMessageWnd()
{
    Destroy();
}

bool CMessageWnd::Create(HWND aOwner)
{
    if (m_hWnd != nullptr) {
        return true;
    }
    INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES | ICC_PROGRESS_CLASS | ICC_COOL_CLASSES};
    InitCommonControlsEx(&init);
    HWND window = CreateDialogParamA(OwnModule(), MAKEINTRESOURCEA(kTemplate), aOwner, &CMessageWnd::DialogProc,
                                     reinterpret_cast<LPARAM>(this));
    if (window == nullptr) {
        WriteUpdateLog("upgrader", "CMessageWnd::Create", "the progress window could not be made");
        return false;
    }
    ShowWindow(window, SW_HIDE);
    return true;
}

void CMessageWnd::Destroy()
{
    if (m_hWnd != nullptr && IsWindow(m_hWnd)) {
        DestroyWindow(m_hWnd);
    }
    m_hWnd = nullptr;
    m_hBar = nullptr;
}

INT_PTR CALLBACK CMessageWnd::DialogProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == WM_INITDIALOG) {
        auto* self = reinterpret_cast<CMessageWnd*>(aLParam);
        SetWindowLongPtrA(aWindow, DWLP_USER, aLParam);
        self->m_hWnd = aWindow;
        self->OnInitDialog();
        return TRUE;
    }
    auto* self = reinterpret_cast<CMessageWnd*>(GetWindowLongPtrA(aWindow, DWLP_USER));
    if (self == nullptr) {
        return FALSE;
    }
    switch (aMessage) {
    case WM_COMMAND:
        // Enter and Escape do not close it.
        return LOWORD(aWParam) == IDOK || LOWORD(aWParam) == IDCANCEL ? TRUE : FALSE;
    case WM_TIMER:
        if (aWParam == kHideTimer) {
            KillTimer(aWindow, kHideTimer);
            ShowWindow(aWindow, SW_HIDE);
            SendMessageA(self->m_hBar, PBM_SETPOS, 0, 0);
            return TRUE;
        }
        return FALSE;
    case kWmUpdateStatus:
        self->OnUpdateStatus(static_cast<int>(aWParam), reinterpret_cast<UpdateStatusMessage*>(aLParam));
        SetWindowLongPtrA(aWindow, DWLP_MSGRESULT, 0);
        return TRUE;
    case kWmShowProgress:
        SetWindowPos(aWindow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        return TRUE;
    case WM_DESTROY:
        self->m_skin.Detach();
        if (self->m_hFont != nullptr) {
            DeleteObject(self->m_hFont);
            self->m_hFont = nullptr;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

void CMessageWnd::OnInitDialog()
{
    CentreOverOwner(m_hWnd);
    m_hFont = CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, kProofQuality, VARIABLE_PITCH | FF_ROMAN, "宋体");
    m_hBar = GetDlgItem(m_hWnd, kBarId);
    m_skin.Attach(m_hBar);
    SendMessageA(m_hBar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    SendMessageA(m_hBar, PBM_SETPOS, 0, 0);
    m_skin.m_bShowText = 1;
    m_skin.m_hFont = m_hFont != nullptr ? m_hFont : m_skin.m_hFont;
    LONG exStyle = GetWindowLongA(m_hWnd, GWL_EXSTYLE);
    SetWindowLongA(m_hWnd, GWL_EXSTYLE, exStyle & ~static_cast<LONG>(WS_EX_APPWINDOW));
}

void CMessageWnd::SetBar(int aPos, bool aShow)
{
    SendMessageA(m_hBar, PBM_SETPOS, static_cast<WPARAM>(aPos), 0);
    if (aShow) {
        ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    }
    RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

LRESULT CMessageWnd::OnUpdateStatus(int aShow, UpdateStatusMessage* aMessage)
{
    if (aMessage == nullptr || aMessage->sink == nullptr) {
        ShowWindow(m_hWnd, SW_HIDE);
    } else if (aShow != 0) {
        char buffer[256];
        CUpdateLogText text(buffer, sizeof(buffer));
        text.Append(": type=").Append(aMessage->status).Append(",pos=").Append(aMessage->value);
        WriteUpdateLog("upgrader", "CMessageWnd::OnUpdateStatus", text.Text());
        KillTimer(m_hWnd, kHideTimer);
        switch (aMessage->status) {
        case kUpdateStatusStarted:
            SetBar(0, true);
            break;
        case kUpdateStatusWorkingFailure:
        case kUpdateStatusWorkingSuccess:
            SetBar(aMessage->value, true);
            break;
        case kUpdateStatusFinishedFailure:
        case kUpdateStatusFinishedSuccess:
            // The full bar for a moment, then hidden and back at 0; the thread keeps serving meanwhile.
            SetBar(100, false);
            SetTimer(m_hWnd, kHideTimer, kFinishedMs, nullptr);
            break;
        default:
            ShowWindow(m_hWnd, SW_HIDE);
            break;
        }
    } else {
        ShowWindow(m_hWnd, SW_HIDE);
    }
    if (aMessage != nullptr && aMessage->sink != nullptr) {
        aMessage->sink->OnUpdateStatus(aMessage->status, aMessage->value, aMessage->result);
    }
    delete aMessage;
    return 0;
}
