#include "proxy/KwHttpAuthInfoGetter.h"

#include <algorithm>

#include "KwDebug.h"
#include "KwDnsManager.h"
#include "KwEventQueue.h"
#include "KwLog.h"
#include "KwPlatformModules.h"
#include "KwThreadManager.h"
#include "KwUtilTemplates.h"

namespace {

constexpr int kKwDialogPassword = 26501;
constexpr int kKwDialogDomain = 26502;
constexpr int kKwTextFirewall = 26511;
constexpr int kKwTextRealm = 26512;
constexpr int kKwEditDomain = 26513;
constexpr int kKwEditUserName = 26514;
constexpr int kKwEditPassword = 26515;
constexpr int kKwMaxInput = 1024;

// One waiter's answer, run on the waiter's own thread.
class CKwEventAuthInfoNotify : public IKwEvent
{
public:
    CKwEventAuthInfoNotify(CKwHttpAuthInfoGetterWin32* aGetter, IKwObserver* aObserver,
                           const CKwHttpAuthInfoNotify& aNotify)
        : m_pGetter(aGetter), m_pObserver(aObserver), m_Notify(aNotify)
    {}
    ~CKwEventAuthInfoNotify() override { std::fill(m_Notify.m_strPassword.begin(), m_Notify.m_strPassword.end(), 0); }
    int OnEventFire() override
    {
        m_pGetter->Notify(m_pObserver, m_Notify);
        return 0;
    }

private:
    CKwHttpAuthInfoGetterWin32* m_pGetter;
    IKwObserver* m_pObserver;
    CKwHttpAuthInfoNotify m_Notify;
};

void KwWipe(CKwString& aSecret)
{
    std::fill(aSecret.begin(), aSecret.end(), '\0');
    aSecret.clear();
}

} // namespace

CKwHttpAuthInfoGetterWin32* CKwHttpAuthInfoGetterWin32::Instance()
{
    return CKwSingletonT<CKwHttpAuthInfoGetterWin32>::Instance();
}

CKwHttpAuthInfoGetterWin32::CKwHttpAuthInfoGetterWin32() : m_nDialog(kKwDialogPassword), m_pDlgHwnd(NULL)
{
    KW_INFO_TRACE_THIS("CKwHttpAuthInfoGetterWin32::CKwHttpAuthInfoGetterWin32");
}

CKwHttpAuthInfoGetterWin32::~CKwHttpAuthInfoGetterWin32()
{
    KwWipe(m_strPassword);
}

size_t CKwHttpAuthInfoGetterWin32::GetWaiterCount()
{
    CKwMutexGuard guard(m_Lock);
    return m_Waiters.size();
}

int CKwHttpAuthInfoGetterWin32::GetAuthInfoBlocked(const CKwString& aShow, int aKind, CKwString& aUserName,
                                                   CKwString& aPassword, IKwObserver* aObserver)
{
    KW_INFO_TRACE_THIS("CKwHttpAuthInfoGetterWin32::GetAuthInfoBlocked, aShow=" << aShow << " aType=" << aKind);
    // Typed credentials live only in the proxy description they were typed for; none are remembered here.
    if (aKind == -1)
        return 4;
    int nResult = DoGetAuthInfo_i(aShow, aKind);
    if (nResult == 5) {
        CKwThreadManager* pManager = CKwThreadManager::Instance();
        IKwEventQueue* pQueue = pManager ? pManager->GetThreadEventQueue(CKwThreadManager::TT_CURRENT) : NULL;
        if (!pQueue)
            return 4; // a waiter that could never be told
        CKwMutexGuard guard(m_Lock);
        bool bKnown = std::any_of(m_Waiters.begin(), m_Waiters.end(),
                                  [aObserver](const CWaiter& aWaiter) { return aWaiter.m_pObserver == aObserver; });
        if (aObserver && !bKnown)
            m_Waiters.push_back(CWaiter{aObserver, pQueue, aShow});
        return 5;
    }
    if (nResult == 1) {
        aUserName = m_strUserName;
        aPassword = m_strPassword;
    }
    PostNotifications(nResult);
    KwWipe(m_strUserName);
    KwWipe(m_strPassword);
    return nResult;
}

int CKwHttpAuthInfoGetterWin32::DoGetAuthInfo_i(const CKwString& aShow, int aKind)
{
    if (m_pDlgHwnd) {
        KW_WARNING_TRACE_THIS(
            "CKwHttpAuthInfoGetterWin32::DoGetAuthInfo_i, dialog is popuping, m_pDlgHwnd=" << (const void*)m_pDlgHwnd);
        return 5;
    }
    m_strShow = aShow;
    if (aKind == 1) {
        m_strFirstLine = aShow;
        m_strSecondLine.clear();
        m_nDialog = kKwDialogDomain;
    } else {
        CKwString::size_type nFeed = aShow.find('\n');
        m_strFirstLine = nFeed == CKwString::npos ? aShow : aShow.substr(0, nFeed);
        m_strSecondLine = nFeed == CKwString::npos ? CKwString() : aShow.substr(nFeed + 1);
        m_nDialog = kKwDialogPassword;
    }
    HINSTANCE hInstance =
        KwPlatformModuleFromAddress(reinterpret_cast<const void*>(&CKwHttpAuthInfoGetterWin32::DialogProc));
    KW_INFO_TRACE_THIS("CKwHttpAuthInfoGetterWin32::GetAuthInfoBlocked, popup dialog, hInstance="
                       << (const void*)hInstance << " bNeedFree=" << 0);
    KwWipe(m_strUserName);
    KwWipe(m_strPassword);
    INT_PTR nDlg = DialogBoxParamA(hInstance, MAKEINTRESOURCEA(m_nDialog), GetDesktopWindow(), DialogProc,
                                   reinterpret_cast<LPARAM>(this));
    int nResult = static_cast<int>(nDlg);
    if (nDlg == -1) {
        KW_ERROR_TRACE_THIS("CKwHttpAuthInfoGetterWin32::GetAuthInfoBlocked, nDlg=" << -1 << " err=" << GetLastError());
        nResult = 4;
    }
    m_pDlgHwnd = NULL;
    return nResult;
}

INT_PTR CALLBACK CKwHttpAuthInfoGetterWin32::DialogProc(HWND aDialog, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    static CKwHttpAuthInfoGetterWin32* s_pGetter = NULL;
    switch (aMessage) {
    case WM_INITDIALOG:
        s_pGetter = reinterpret_cast<CKwHttpAuthInfoGetterWin32*>(aLParam);
        SetDlgItemTextA(aDialog, kKwTextFirewall, s_pGetter->m_strFirstLine.c_str());
        if (s_pGetter->m_nDialog == kKwDialogPassword)
            SetDlgItemTextA(aDialog, kKwTextRealm, s_pGetter->m_strSecondLine.c_str());
        s_pGetter->m_pDlgHwnd = aDialog;
        SetFocus(GetDlgItem(aDialog, kKwEditUserName));
        ShowWindow(aDialog, SW_HIDE);
        ShowWindow(aDialog, SW_SHOW);
        return FALSE;
    case WM_COMMAND:
        if (!s_pGetter)
            return FALSE;
        if (LOWORD(aWParam) == IDOK) {
            char szText[kKwMaxInput + 1] = {0};
            if (GetDlgItemTextA(aDialog, kKwEditUserName, szText, kKwMaxInput) == 0)
                return TRUE; // an empty name keeps the dialog open
            s_pGetter->m_strUserName = szText;
            if (s_pGetter->m_nDialog == kKwDialogDomain) {
                char szDomain[kKwMaxInput + 1] = {0};
                if (GetDlgItemTextA(aDialog, kKwEditDomain, szDomain, kKwMaxInput) > 0)
                    s_pGetter->m_strUserName = CKwString(szDomain) + "\\" + s_pGetter->m_strUserName;
            }
            GetDlgItemTextA(aDialog, kKwEditPassword, szText, kKwMaxInput);
            s_pGetter->m_strPassword = szText;
            std::fill(szText, szText + sizeof(szText), '\0');
            EndDialog(aDialog, 1);
            return TRUE;
        }
        if (LOWORD(aWParam) == IDCANCEL) {
            EndDialog(aDialog, 2);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        EndDialog(aDialog, 2);
        return TRUE;
    default:
        return FALSE;
    }
}

void CKwHttpAuthInfoGetterWin32::PostNotifications(int aResult)
{
    std::list<CWaiter> waiters;
    {
        CKwMutexGuard guard(m_Lock);
        waiters.swap(m_Waiters);
    }
    for (const CWaiter& waiter : waiters) {
        // Only a waiter for the same host, port and realm may have what was typed for them.
        bool bSame = waiter.m_strShow == m_strShow;
        CKwHttpAuthInfoNotify notify;
        notify.m_nResult = bSame ? aResult : 4;
        if (bSame && aResult == 1) {
            notify.m_strUserName = m_strUserName;
            notify.m_strPassword = m_strPassword;
        }
        CKwEventAuthInfoNotify* pEvent = new (std::nothrow) CKwEventAuthInfoNotify(this, waiter.m_pObserver, notify);
        KwWipe(notify.m_strPassword);
        if (!pEvent)
            continue;
        {
            CKwMutexGuard guard(m_Lock);
            m_Notifying.push_back(waiter.m_pObserver);
        }
        int rv = waiter.m_pEventQueue->PostEvent(pEvent);
        if (KW_FAILED(rv)) {
            // Refused (and destroyed): the observer's thread has stopped, so no answer is on its way to it.
            KW_WARNING_TRACE_THIS("CKwHttpAuthInfoGetterWin32::PostNotifications, answer not posted. rv=" << rv);
            CKwMutexGuard guard(m_Lock);
            auto found = std::find(m_Notifying.begin(), m_Notifying.end(), waiter.m_pObserver);
            if (found != m_Notifying.end())
                m_Notifying.erase(found);
        }
    }
}

void CKwHttpAuthInfoGetterWin32::Notify(IKwObserver* aObserver, const CKwHttpAuthInfoNotify& aNotify)
{
    {
        CKwMutexGuard guard(m_Lock);
        auto found = std::find(m_Notifying.begin(), m_Notifying.end(), aObserver);
        if (found == m_Notifying.end())
            return; // it went away meanwhile
        m_Notifying.erase(found);
    }
    CKwHttpAuthInfoNotify notify = aNotify;
    aObserver->OnObserve("AuthInfoGetter", &notify);
    KwWipe(notify.m_strPassword);
}

void CKwHttpAuthInfoGetterWin32::InterruptGetAuthInfoBlocked(IKwObserver* aObserver)
{
    if (aObserver) {
        CKwMutexGuard guard(m_Lock);
        m_Waiters.remove_if([aObserver](const CWaiter& aWaiter) { return aWaiter.m_pObserver == aObserver; });
        m_Notifying.remove(aObserver);
    }
    if (m_pDlgHwnd) {
        KW_INFO_TRACE_THIS("CKwHttpAuthInfoGetterWin32::InterruptGetAuthInfoBlocked.");
        EndDialog(m_pDlgHwnd, 3);
        m_pDlgHwnd = NULL;
    }
}
