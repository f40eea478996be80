#include "CAsMgr.h"

#include <algorithm>

#include "AsInputRecords.h"
#include "AsLibrary.h"
#include "KwLog.h"
#include "KwPlatformMessageBox.h"
#include "KwUserHooks.h"
#include "KwUserInput.h"
#include "KwUserWindows.h"

namespace {

// The manager whose hook is installed: the hook procedure has no other way to it.
CAsMgr* g_pHookOwner = nullptr;
// Ctrl+Alt+Del pressed while the viewer was in front: the presenter must not keep Ctrl and Alt down.
bool g_bSecureAttention = false;
constexpr DWORD kEscapeKey = 0x1B;
constexpr DWORD kDeleteKey = 0x2E;

} // namespace

CAsMgr::CAsMgr() = default;

CAsMgr::~CAsMgr()
{
    RemoveHook();
    IVideoEngineShare::Release();
    IVideoEngineBrowse::Release();
    Detach(0);
    DestroyWin();
    SetSession(nullptr);
}

void CAsMgr::LaunchAppShare(DWORD aArgument)
{
    m_nLaunchArgument = aArgument;
    if (m_bSharingOn) {
        KW_INFO_TRACE("AS.Aleady Running.");
        return;
    }
    CAsUnit unit;
    unit.m_Type = AS_UNIT_SHARE;
    unit.m_Id = m_OwnSid.GetBuffer();
    unit.m_State = AS_SHARE_START;
    SendUnit(m_DefaultChannelSid, unit, DATA_PRIORITY_LOW);
    KW_INFO_TRACE("AS.Trace 1");
}

void CAsMgr::StopAppShare()
{
    if (m_nWorkMode == AS_MODE_SHARE)
        ChangeWorkMode(AS_MODE_NONE);
}

void CAsMgr::OnStartAnswer(const CQuenSID& aSource, BYTE aState)
{
    KW_INFO_TRACE("AS.Trace 2");
    if (aState != AS_SHARE_GRANTED && aState != AS_SHARE_REFUSED)
        return;
    // Only the server grants or refuses a start.
    if (aSource.GetBuffer() != m_ServerSid.GetBuffer()) {
        KW_WARNING_TRACE("AS.CAsMgr::OnStartAnswer, answer not from the server dropped, SrcID = " << aSource);
        return;
    }
    if (aState == AS_SHARE_REFUSED) {
        m_bSharingOn = false;
        const std::u16string text = AsLoadString(14311);
        const std::u16string caption = AsLoadString(14310);
        MessageBoxW(GetActiveWindow(), text.c_str(), caption.c_str(), MB_ICONWARNING);
        return;
    }
    if (m_bStartGuard)
        return;
    m_bStartGuard = true;
    IVideoEngineShare* engine = ShareEngine();
    if (engine == nullptr) {
        KW_INFO_TRACE("AS.Trace 2 ... pVES==NULL");
    } else if (engine->Start(static_cast<int>(m_nLaunchArgument)) == 0) {
        KW_INFO_TRACE("AS.Trace 2 ... ok");
        ChangeWorkMode(AS_MODE_SHARE);
        m_bStartGuard = false;
        return;
    } else {
        KW_INFO_TRACE("AS.Trace 2 ... VEEngineStart() fail");
        CAsUnit stop;
        stop.m_Type = AS_UNIT_SHARE;
        stop.m_Id = m_OwnSid.GetBuffer();
        stop.m_State = AS_SHARE_STOP;
        SendUnit(m_DefaultChannelSid, stop, DATA_PRIORITY_LOW);
    }
    m_bStartGuard = false;
    m_bSharingOn = false;
}

void CAsMgr::ChangeWorkMode(int aMode)
{
    switch (aMode) {
    case AS_MODE_SHARE:
        KW_INFO_TRACE("AS.CAsMgr::ChangeWorkMode >> SHARE");
        break;
    case AS_MODE_BROWSE:
        KW_INFO_TRACE("AS.CAsMgr::ChangeWorkMode >> BROWSE");
        break;
    case AS_MODE_NONE:
        KW_INFO_TRACE("AS.CAsMgr::ChangeWorkMode >> NONE");
        break;
    default:
        KW_WARNING_TRACE("AS.CAsMgr::ChangeWorkMode >> Unkown!");
        return;
    }
    const int old = m_nWorkMode;
    m_nWorkMode = aMode;
    m_bSharingOn = false;
    m_bPaused = false;
    m_bSuspended = false;
    RemoveHook();
    EndCtrl();
    NotifyClose();
    if (aMode == AS_MODE_SHARE) {
        KW_INFO_TRACE("AS.Trace 3");
        InitializeWin();
        ShareEngine();
        if (m_pContainerAS != nullptr) {
            KW_INFO_TRACE("AS.Trace 3 ... do hide mainframe");
            m_pContainerAS->ShowConference(0);
        } else {
            KW_INFO_TRACE("AS.Trace 3 ... m_pContainerAS==NULL");
        }
        // The application chooser has not come yet: sharing begins with its first choice, the whole desktop.
        BeginShare(1);
        if (m_pShareBar != nullptr)
            m_pShareBar->ShowBar(true);
    } else if (aMode == AS_MODE_BROWSE) {
        m_bDeferredBrowse = false;
        InitializeWin();
        m_bBrowseEngine = true;
        ShowBrowser();
        BeginBrowse();
        InstallHook();
        if (m_pContainerAS != nullptr)
            m_pContainerAS->ShowConference(0);
    } else {
        m_bDeferredBrowse = false;
        if (m_nSubState != 2 && m_pContainerAS != nullptr)
            m_pContainerAS->ShowConference(1);
        if (old == AS_MODE_SHARE) {
            CAsUnit stop;
            stop.m_Type = AS_UNIT_SHARE;
            stop.m_Id = m_OwnSid.GetBuffer();
            stop.m_State = AS_SHARE_STOP;
            SendUnit(m_DefaultChannelSid, stop, DATA_PRIORITY_LOW);
            StopShare(1);
            IVideoEngineShare::Release();
            if (m_pShareBar != nullptr)
                m_pShareBar->ShowBar(false);
        } else {
            LeaveASChannel();
            StopBrowse();
            m_bBrowseEngine = false;
            IVideoEngineBrowse::Release();
            if (m_pBrowser != nullptr) {
                m_pBrowser->SetFullScreen(false);
                m_pBrowser->ShowWindow(SW_HIDE);
            }
            if (m_pBrowseBar != nullptr)
                m_pBrowseBar->ShowWindow(SW_HIDE);
        }
        if (m_pRet != nullptr)
            m_pRet->ShowAtHost(nullptr, false);
        m_nShareType = AS_SHARE_TYPE_DESKTOP;
    }
    RefreshButtons();
}

void CAsMgr::ChangeSubState(int aState)
{
    KW_INFO_TRACE("AS.CAsMgr::ChangeSubState state=" << aState);
    m_nSubState = aState;
    if (aState == 1 && m_nWorkMode != AS_MODE_NONE) {
        Suspend();
    } else if (aState == 3 && m_bDeferredBrowse) {
        JoinASChannel();
        ChangeWorkMode(AS_MODE_BROWSE);
    }
}

void CAsMgr::Suspend()
{
    if (m_nWorkMode == AS_MODE_SHARE) {
        if (m_pShareBar != nullptr)
            m_pShareBar->ShowBar(false);
        if (!m_bPaused)
            StopShare(0);
        PauseCtrl(1);
    } else if (m_nWorkMode == AS_MODE_BROWSE) {
        if (m_pBrowseBar != nullptr)
            m_pBrowseBar->ShowWindow(SW_HIDE);
        if (m_pBrowser != nullptr && m_pBrowser->m_hWnd != nullptr)
            m_pBrowser->ShowWindow(SW_HIDE);
        PauseCtrl(1);
        LeaveASChannel();
    }
    if (m_pContainerAS != nullptr)
        m_pContainerAS->ShowConference(1);
    if (m_pRet != nullptr)
        m_pRet->ShowAtHost(m_pContainerAS != nullptr ? m_pContainerAS->GetMainWindow() : nullptr, true);
    m_bSuspended = true;
}

void CAsMgr::Resume()
{
    if (m_pRet != nullptr)
        m_pRet->ShowAtHost(nullptr, false);
    if (m_nShareType != AS_SHARE_TYPE_OWN && m_pContainerAS != nullptr)
        m_pContainerAS->ShowConference(0);
    if (m_nWorkMode == AS_MODE_SHARE) {
        if (m_pShareBar != nullptr)
            m_pShareBar->ShowBar(true);
        if (!m_bPaused)
            BeginShare(0);
        PauseCtrl(0);
    } else if (m_nWorkMode == AS_MODE_BROWSE) {
        if (m_pBrowseBar != nullptr)
            m_pBrowseBar->ShowWindow(SW_SHOW);
        if (m_pBrowser != nullptr && m_pBrowser->m_hWnd != nullptr) {
            m_pBrowser->ShowWindow(SW_SHOW);
            m_pBrowser->View().SetTimer(CAsBrowserView::kRejoinTimer, 100);
        } else {
            JoinASChannel();
        }
        PauseCtrl(0);
    }
    m_bSuspended = false;
}

void CAsMgr::SetUpCapture(IVideoEngineShare* aEngine, const char* aPosition)
{
    const int fps = GetFramesPerSecond();
    if (m_nShareType == AS_SHARE_TYPE_DESKTOP) {
        aEngine->Stop();
        if (aEngine->Begin(IVideoEngineShare::CAPTURE_DESKTOP, this, m_nQuality, fps) != 0)
            KW_INFO_TRACE("AS.VEShareBegin Fail(Position:" << aPosition
                                                           << ",ShareType:Desktop,ShareQuality:" << m_nQuality);
        return;
    }
    aEngine->Stop();
    if (aEngine->Begin(IVideoEngineShare::CAPTURE_PROCESSES, this, m_nQuality, fps) != 0)
        KW_INFO_TRACE("AS.VEShareBegin Fail(Position:" << aPosition
                                                       << ",ShareType:Application,ShareQuality:" << m_nQuality);
    if (m_nShareType == AS_SHARE_TYPE_APPS) {
        for (DWORD process : m_SharedProcesses)
            aEngine->AddProcess(process);
    } else if (m_pContainerAS != nullptr) {
        DWORD process = 0;
        GetWindowThreadProcessId(m_pContainerAS->GetMainWindow(), &process);
        aEngine->AddProcess(process);
    }
}

void CAsMgr::BeginShare(int aNotify)
{
    m_bPaused = false;
    RefreshButtons();
    IVideoEngineShare* engine = ShareEngine();
    if (engine == nullptr)
        return;
    if (aNotify != 0) {
        CAsUnit open;
        open.m_Type = AS_UNIT_NOTIFY;
        open.m_State = AS_NOTIFY_OPEN;
        SendUnit(m_DefaultChannelSid, open, DATA_PRIORITY_LOW);
        m_bSharingOn = true;
    }
    SetUpCapture(engine, "BeginShare");
    if (m_nShareType == AS_SHARE_TYPE_APPS)
        m_OutlinedProcesses = m_SharedProcesses;
    else
        m_OutlinedProcesses.clear();
}

void CAsMgr::PauseShare()
{
    IVideoEngineShare* engine = ShareEngine();
    if (engine == nullptr)
        return;
    if (m_bPaused)
        SetUpCapture(engine, m_nShareType == AS_SHARE_TYPE_OWN ? "BeginShare" : "PauseShare");
    else
        engine->Stop();
    m_bPaused = !m_bPaused;
    RefreshButtons();
}

void CAsMgr::StopShare(int aNotify)
{
    if (m_pShareBar != nullptr)
        m_pShareBar->EndComment(1);
    if (m_bCommentRight != 0)
        Grant(1);
    m_bPaused = false;
    RefreshButtons();
    m_OutlinedProcesses.clear();
    if (aNotify != 0) {
        CAsUnit close;
        close.m_Type = AS_UNIT_NOTIFY;
        close.m_State = AS_NOTIFY_CLOSE;
        SendUnit(m_DefaultChannelSid, close, DATA_PRIORITY_LOW);
        m_bSharingOn = false;
    }
    if (IVideoEngineShare* engine = ShareEngine())
        engine->Stop();
}

void CAsMgr::ShowBrowser()
{
    if (m_pBrowser == nullptr || m_pBrowser->m_hWnd == nullptr)
        return;
    m_hViewWindow = m_pBrowser->View().m_hWnd;
    PlaceToolbar(true);
    HWND frame = m_pBrowser->m_hWnd;
    ::ShowWindow(frame, SW_SHOWMAXIMIZED);
    m_pBrowser->SetFullScreen(true);
    ::SetFocus(frame);
    if (::IsIconic(frame))
        ::ShowWindow(frame, SW_RESTORE);
    ::SetWindowPos(frame, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    ::SetWindowPos(frame, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    ::BringWindowToTop(frame);
}

void CAsMgr::BeginBrowse()
{
    IVideoEngineBrowse* engine = BrowseEngine();
    if (engine == nullptr) {
        KW_WARNING_TRACE("CAsMgr::BeginBrowse videoengine init fail!");
        return;
    }
    engine->Begin(m_hViewWindow, this);
}

void CAsMgr::StopBrowse()
{
    if (IVideoEngineBrowse* engine = BrowseEngine())
        engine->Stop();
}

void CAsMgr::Grant(int aClear)
{
    m_bCommentRight = m_bCommentRight != 0 ? 0 : 1;
    for (const auto& entry : m_Users) {
        CAsUnit right;
        right.m_Type = AS_UNIT_CONTROL;
        right.m_Subtype = m_bCommentRight != 0 ? 11 : 12;
        right.m_Sequence = NextSequence();
        SendUnit(entry.second.m_Sid, right, DATA_PRIORITY_LOW);
    }
    if (m_bCommentRight == 0 && aClear != 0) {
        CAsUnit clear;
        clear.m_Type = AS_UNIT_COMMENT;
        clear.m_Op = AS_COMMENT_CLEAR;
        SendUnit(m_DefaultChannelSid, clear, DATA_PRIORITY_LOW);
        if (m_pShareBar != nullptr && m_pShareBar->Comment() != nullptr)
            m_pShareBar->Comment()->ClearOwner(0);
    }
    KW_INFO_TRACE("CAsMgr::Grant Comment Right To Others. bGrant =" << m_bCommentRight);
}

void CAsMgr::InstallHook()
{
    if (m_hHook != nullptr)
        return;
    m_hHook = SetWindowsHookExA(WH_KEYBOARD_LL, &CAsMgr::HookProc, nullptr, 0);
    if (m_hHook != nullptr)
        g_pHookOwner = this;
}

void CAsMgr::RemoveHook()
{
    if (m_hHook == nullptr)
        return;
    UnhookWindowsHookEx(m_hHook);
    m_hHook = nullptr;
    if (g_pHookOwner == this)
        g_pHookOwner = nullptr;
}

LRESULT CALLBACK CAsMgr::HookProc(int aCode, WPARAM aWParam, LPARAM aLParam)
{
    CAsMgr* owner = g_pHookOwner;
    HHOOK hook = owner != nullptr ? owner->m_hHook : nullptr;
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(aLParam);
    if (owner != nullptr && key != nullptr && key->vkCode == kEscapeKey && (key->flags & LLKHF_UP) != 0 &&
        owner->IsControlActive())
        owner->StopControl();
    if (owner != nullptr && key != nullptr && key->vkCode == kDeleteKey &&
        (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0 && (GetAsyncKeyState(VK_MENU) & 0x8000) != 0) {
        if ((key->flags & LLKHF_UP) == 0) {
            const CAsBrowser* browser = owner->Browser();
            if (browser != nullptr && browser->m_hWnd != nullptr && GetForegroundWindow() == browser->m_hWnd)
                g_bSecureAttention = true;
        } else if (g_bSecureAttention) {
            owner->BrowsePipe().Append(AsRecordBytes(AsKeyRecord(AS_MSG_KEYUP, VK_MENU)));
            owner->BrowsePipe().Append(AsRecordBytes(AsKeyRecord(AS_MSG_KEYUP, VK_CONTROL)));
            g_bSecureAttention = false;
        }
    }
    return CallNextHookEx(hook, aCode, aWParam, aLParam);
}

void CAsMgr::BringSharedAppToFront()
{
    if (m_nWorkMode != AS_MODE_SHARE || m_nShareType != AS_SHARE_TYPE_APPS || m_bSuspended || m_bPaused)
        return;
    EnumWindows(
        [](HWND aWindow, LPARAM aParam) -> BOOL {
            const auto* self = reinterpret_cast<const CAsMgr*>(aParam);
            DWORD process = 0;
            GetWindowThreadProcessId(aWindow, &process);
            const auto& shared = self->m_SharedProcesses;
            if (!IsWindowVisible(aWindow) || (GetWindowLongA(aWindow, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0 ||
                GetWindow(aWindow, GW_OWNER) != nullptr ||
                std::find(shared.begin(), shared.end(), process) == shared.end())
                return TRUE;
            if (IsIconic(aWindow)) {
                ShowWindow(aWindow, SW_RESTORE);
            } else {
                const LONG style = GetWindowLongA(aWindow, GWL_STYLE);
                SetWindowPos(aWindow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
                SetWindowPos(aWindow, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
                SetWindowLongA(aWindow, GWL_STYLE, style);
            }
            SetForegroundWindow(aWindow);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(this));
}
