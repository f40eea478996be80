/*
 * Chooses the proxy for a connection and remembers the choice. InitGetterArray turns the settings
 * into getters; GetProxyInfo returns the selected list entry or asks the getters in slot order,
 * and they call back into CreateProxyInfo, which adds the proxy to m_ProxyList and selects it.
 * RestartProxyInfo drops the selection so that the next candidate can take its place. These
 * methods share m_nCurrent, m_bExhausted and the list under m_Lock, which must be recursive
 * because of that call back. A caller told 2 can register with AddObserver and ask again once
 * OnObserve has run.
 */
#include "proxy/KwHttpProxyManager.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "KwDebug.h"
#include "proxy/KwHttpAuthInfoGetter.h"
#include "proxy/KwHttpProxyInfoGetterFile.h"
#include "proxy/KwHttpProxySetting.h"
#include "KwLog.h"
#include "KwUtilTemplates.h"
#include "KwUtils.h"

namespace {

// g_pExisting lets ExistingInstance answer without creating the singleton; g_pInUse, when set,
// takes precedence over it in both lookups.
std::atomic<CKwHttpProxyManager*> g_pExisting{NULL};
std::atomic<CKwHttpProxyManager*> g_pInUse{NULL};

// The singleton's holder makes the manager with the browser settings.
struct CKwHttpProxyManagerHolder
{
    CKwHttpProxyManager m_Manager;
};

} // namespace

CKwHttpProxyManager* CKwHttpProxyManager::Instance()
{
    if (CKwHttpProxyManager* pInUse = g_pInUse.load())
        return pInUse;
    CKwHttpProxyManagerHolder* pHolder = CKwSingletonT<CKwHttpProxyManagerHolder>::Instance();
    return pHolder ? &pHolder->m_Manager : NULL;
}

CKwHttpProxyManager* CKwHttpProxyManager::ExistingInstance()
{
    if (CKwHttpProxyManager* pInUse = g_pInUse.load())
        return pInUse;
    return g_pExisting.load();
}

void CKwHttpProxyManager::UseInstance(CKwHttpProxyManager* aManager)
{
    g_pInUse.store(aManager);
}

// All slots start exhausted, so GetProxyInfo answers 1 if the settings cannot be read and
// InitGetterArray returns early. The null entry makes the list size 1, and m_nCurrent equal to
// that size means nothing is selected.
CKwHttpProxyManager::CKwHttpProxyManager(CKwHttpProxySettingWin32* aSetting)
    : m_pGetters{NULL, NULL, NULL}, m_bExhausted{1, 1, 1}, m_nCurrent(0), m_nBrowserType(4), m_pSetting(aSetting),
      m_pAuthInfoGetter(NULL)
{
    KW_INFO_TRACE_THIS("CKwHttpProxyManager::CKwHttpProxyManager");
    m_ProxyList.push_back(NULL);
    m_nCurrent = m_ProxyList.size();
    InitGetterArray();
    // A manager with its own settings reader is not registered, and the exchange keeps the first
    // registration if there already is one.
    if (!aSetting) {
        CKwHttpProxyManager* pNone = NULL;
        g_pExisting.compare_exchange_strong(pNone, this);
    }
}

CKwHttpProxyManager::~CKwHttpProxyManager()
{
    CKwHttpProxyManager* pSelf = this;
    // Clears the registration only if it names this object, so destroying another manager leaves
    // the singleton's entry in place.
    g_pExisting.compare_exchange_strong(pSelf, NULL);
    // The getters go first because they hold a pointer to this manager, and their calls into
    // CreateProxyInfo use the list and m_pSetting freed below.
    for (IKwHttpProxyInfoGetter*& pGetter : m_pGetters) {
        if (pGetter)
            pGetter->ReleaseReference();
        pGetter = NULL;
    }
    for (CKwHttpProxyInfo* pInfo : m_ProxyList)
        if (pInfo)
            pInfo->ReleaseReference();
    delete m_pSetting;
}

int CKwHttpProxyManager::InitGetterArray()
{
    if (!m_pSetting)
        m_pSetting = new (std::nothrow) CKwHttpProxySettingWin32();
    if (!m_pSetting)
        return 0;
    if (!m_pSetting->GetProxySetting(m_strConfig[0], m_strConfig[1], m_strConfig[2], m_strByPass, m_nBrowserType)) {
        KW_ERROR_TRACE("CKwHttpProxyManager::InitGetterArray, GetProxySetting() failed!");
        return 0;
    }
    KW_INFO_TRACE("CKwHttpProxyManager::InitGetterArray, 0=" << m_strConfig[0] << " 1=" << m_strConfig[1]
                                                             << " 2=" << m_strConfig[2] << " bypass=" << m_strByPass
                                                             << " type=" << m_nBrowserType);
    for (int i = 0; i < 2; ++i) {
        if (m_strConfig[i].empty())
            continue;
        const CKwString& strText = m_strConfig[i];
        // The suffix must match in lower case and have something before it: "a.ins" is an INS
        // file, while ".ins" and "a.INS" go to the PAC getter.
        bool bIns = strText.size() > 4 && strText.compare(strText.size() - 4, 4, ".ins") == 0;
        if (bIns)
            m_pGetters[i] = new (std::nothrow) CKwHttpProxyInfoGetterInsFile(this, this);
        else
            m_pGetters[i] = new (std::nothrow) CKwHttpProxyInfoGetterPacFile(this, this);
        if (m_pGetters[i])
            m_pGetters[i]->AddReference();
    }
    if (!m_strConfig[2].empty()) {
        CKwHttpProxyInfoGetterManual* pManual = new (std::nothrow) CKwHttpProxyInfoGetterManual(this);
        if (pManual) {
            pManual->AddReference();
            pManual->SetByPass(m_strByPass, m_nBrowserType);
            m_pGetters[2] = pManual;
        }
    }
    // A getter that reads from disk can finish inside StartUp and call OnObserve on this thread,
    // which takes the same lock again.
    CKwMutexGuard guard(m_Lock);
    for (int i = 0; i < 3; ++i) {
        m_bExhausted[i] = 0;
        if (m_pGetters[i]) {
            int rv = m_pGetters[i]->StartUp(m_strConfig[i]);
            if (rv != 0) {
                KW_WARNING_TRACE("CKwHttpProxyManager::InitGetterArray, StartUp() failed! i=" << i << " rv=" << rv);
                m_pGetters[i]->ReleaseReference();
                m_pGetters[i] = NULL;
            }
        }
        if (!m_pGetters[i])
            m_bExhausted[i] = 1;
    }
    return 1;
}

int CKwHttpProxyManager::GetProxyInfo(const CKwString& aHost, WORD aPort, CKwHttpProxyInfo*& aPi)
{
    CKwMutexGuard guard(m_Lock);
    aPi = NULL;
    // Once a proxy is selected it serves every host and port, and the arguments are not looked at.
    // Index 0 returns 0 with a null aPi, meaning a direct connection.
    if (m_nCurrent < m_ProxyList.size()) {
        aPi = m_ProxyList[m_nCurrent];
        if (aPi)
            aPi->AddReference();
        return 0;
    }
    for (int i = 0; i < 3; ++i) {
        if (m_bExhausted[i] || !m_pGetters[i])
            continue;
        int rv = m_pGetters[i]->GetProxyInfo(aHost, aPort, aPi);
        // An exhausted getter is passed over until RestartProxyInfo resets it. An answer of 2 is
        // returned at once, so a script still downloading holds back the getters after it instead
        // of letting a lower one win.
        if (rv == 1) {
            m_bExhausted[i] = 1;
            continue;
        }
        return rv;
    }
    return 1;
}

// Moves on from the current proxy. 10012 means another candidate was selected or a download is
// still running; 0 means all getters had run out and were reset, so the next GetProxyInfo starts
// from the first again.
int CKwHttpProxyManager::RestartProxyInfo(const CKwString& aHost, WORD aPort)
{
    CKwMutexGuard guard(m_Lock);
    m_nCurrent = m_ProxyList.size();
    for (int i = 0; i < 3; ++i) {
        if (m_bExhausted[i])
            continue;
        CKwHttpProxyInfo* pInfo = NULL;
        int rv = GetProxyInfo(aHost, aPort, pInfo);
        // The call served to advance the selection. The caller gets its own reference from a later
        // GetProxyInfo, so this one is given back.
        if (pInfo)
            pInfo->ReleaseReference();
        if (rv == 1) {
            m_bExhausted[i] = 1;
            continue;
        }
        return 10012;
    }
    // A getter that cannot offer anything for this host again, or a slot without one, is marked
    // exhausted straight away.
    for (int i = 0; i < 3; ++i)
        m_bExhausted[i] = m_pGetters[i] && m_pGetters[i]->Reset(aHost, aPort) ? 0 : 1;
    return 0;
}

// Returns 1 when the entry was usable and 0 when it was not, the opposite of the error codes
// elsewhere. Empty text is usable: it selects entry 0 and leaves aPi null.
int CKwHttpProxyManager::CreateProxyInfo(const CKwString& aHostAndPort, CKwHttpProxyInfo::PROXY_TYPE aType,
                                         CKwHttpProxyInfo*& aPi)
{
    CKwMutexGuard guard(m_Lock);
    aPi = NULL;
    if (aHostAndPort.empty()) {
        m_nCurrent = 0;
        return 1;
    }
    CKwHttpProxyInfo* pNew = new (std::nothrow) CKwHttpProxyInfo();
    if (!pNew || pNew->Init(aHostAndPort, aType) != 0) {
        KW_ERROR_TRACE("CKwHttpProxyManager::CreateProxyInfo, Init() failed!");
        // The count is still 0 at this point, so a plain delete is right, here and for the
        // duplicate below.
        delete pNew;
        return 0;
    }
    size_t nFound = m_ProxyList.size();
    // Starts at 1 because entry 0 is null and must not be dereferenced. A match reuses the stored
    // description, and with it any credentials already typed for that proxy.
    for (size_t i = 1; i < m_ProxyList.size(); ++i)
        if (m_ProxyList[i]->Equal(*pNew)) {
            nFound = i;
            break;
        }
    if (nFound < m_ProxyList.size()) {
        delete pNew;
    } else {
        // Credentials the settings give with this proxy go into its description only.
        CKwString strUserName, strPassword;
        if (m_pSetting &&
            m_pSetting->TakeProxyCredentials(pNew->GetHostName(), pNew->GetPort(), strUserName, strPassword)) {
            pNew->SetUserName(strUserName);
            pNew->SetPasswd(strPassword);
            std::fill(strPassword.begin(), strPassword.end(), '\0');
        }
        // This reference belongs to the list; the one taken before returning belongs to the
        // caller.
        pNew->AddReference();
        m_ProxyList.push_back(pNew);
    }
    // For a new proxy nFound is the size before push_back, which is now its index: with only the
    // null entry, 1.
    m_nCurrent = nFound;
    aPi = m_ProxyList[m_nCurrent];
    aPi->AddReference();
    return 1;
}

int CKwHttpProxyManager::AddObserver(IKwObserver* aObserver)
{
    KW_ASSERTE_RETURN(aObserver, 10008);
    CKwMutexGuard guard(m_Lock);
    // An observer can be registered once at a time; a second attempt gets 10012.
    for (IKwObserver* pObserver : m_Observers)
        if (pObserver == aObserver)
            return 10012;
    m_Observers.push_back(aObserver);
    return 0;
}

int CKwHttpProxyManager::RemoveObserver(IKwObserver* aObserver)
{
    KW_ASSERTE_RETURN(aObserver, 10008);
    CKwMutexGuard guard(m_Lock);
    for (auto it = m_Observers.begin(); it != m_Observers.end(); ++it)
        if (*it == aObserver) {
            m_Observers.erase(it);
            return 0;
        }
    return 10011;
}

void CKwHttpProxyManager::OnObserve(const char*, void*)
{
    std::list<IKwObserver*> observers;
    {
        CKwMutexGuard guard(m_Lock);
        observers = m_Observers;
    }
    // Works on a copy, so an observer may register again from its callback without being called
    // twice in this round. Removing it first makes each registration good for one call, and one
    // that has been removed in the meantime is skipped.
    for (IKwObserver* pObserver : observers)
        if (RemoveObserver(pObserver) == 0)
            pObserver->OnObserve("HttpProxyManager", NULL);
}

CKwString CKwHttpProxyManager::MakePromptText(const CKwString& aChallenge, const CKwHttpProxyInfo& aPi)
{
    char szPort[16];
    // A WORD has at most five digits, so 16 bytes are ample.
    std::snprintf(szPort, sizeof(szPort), "%hu", aPi.GetPort());
    CKwString strShow = aPi.GetHostName() + ":" + szPort + "\n";
    const char* pRealm = kw_strcaserstr(aChallenge.c_str(), "realm=");
    if (pRealm) {
        // Skips the six characters of "realm=" and an opening quote. For proxy:8080 and the
        // challenge Basic realm="Corp Net" the text is "proxy:8080", a line feed and "Corp Net".
        // Without any later quote the realm ends at a space or at the end of the text.
        pRealm += 6;
        if (*pRealm == '"')
            ++pRealm;
        const char* pEnd = std::strchr(pRealm, '"');
        if (!pEnd)
            pEnd = std::strchr(pRealm, ' ');
        strShow += pEnd ? CKwString(pRealm, pEnd - pRealm) : CKwString(pRealm);
    }
    return strShow;
}

int CKwHttpProxyManager::GetAuthInfoFromDialog(const CKwString& aChallenge, CKwHttpProxyInfo* aPi,
                                               IKwObserver* aObserver)
{
    KW_ASSERTE_RETURN(aPi, 4);
    // A challenge without a space, such as a bare "NTLM", makes find return npos, and substr then
    // takes the whole text.
    CKwString strScheme = aChallenge.substr(0, aChallenge.find(' '));
    int nKind;
    if (::strcasecmp(strScheme.c_str(), "Basic") == 0 || ::strcasecmp(strScheme.c_str(), "Digest") == 0)
        nKind = 0;
    else if (::strcasecmp(strScheme.c_str(), "NTLM") == 0)
        nKind = 1;
    else
        return 4;
    CKwString strShow = MakePromptText(aChallenge, *aPi);
    if (!m_pAuthInfoGetter)
        m_pAuthInfoGetter = CKwHttpAuthInfoGetterWin32::Instance();
    if (!m_pAuthInfoGetter) {
        KW_ERROR_TRACE("CKwHttpProxyManager::GetAuthInfoFromDialog, can't init dialog.");
        return 4;
    }
    CKwString strUserName, strPassword;
    // The call blocks until the prompt ends, and m_Lock is not held, so other threads can go on
    // using the manager. The result 1 brings credentials, 2 is a cancel and 3 an interruption; 4
    // above means that no prompt could be shown.
    int nResult = m_pAuthInfoGetter->GetAuthInfoBlocked(strShow, nKind, strUserName, strPassword, aObserver);
    if (nResult == 1) {
        KW_INFO_TRACE("CKwHttpProxyManager::GetAuthInfoFromDialog, user inputted the name and password.");
        aPi->SetUserName(strUserName);
        aPi->SetPasswd(strPassword);
    } else if (nResult == 3) {
        KW_WARNING_TRACE("CKwHttpProxyManager::GetAuthInfoFromDialog, user interepted the dialog.");
    } else if (nResult == 2) {
        KW_WARNING_TRACE("CKwHttpProxyManager::GetAuthInfoFromDialog, user canneled the dialog.");
    }
    // Overwrites the local password text whatever the result was.
    std::fill(strPassword.begin(), strPassword.end(), '\0');
    return nResult;
}

void CKwHttpProxyManager::InterruptGetAuthInfoBlocked(IKwObserver* aObserver)
{
    // The pointer is set by the first prompt, so before that there is nothing to interrupt.
    if (m_pAuthInfoGetter)
        m_pAuthInfoGetter->InterruptGetAuthInfoBlocked(aObserver);
}
