/*
 * Downloads or reads a proxy configuration file and turns it into proxies for a given host.
 * StartUp opens a channel with the getter as its sink, OnConnect sends the HTTP request, OnReceive
 * takes the text, and a failed or timed-out try passes through OnDisconnect, which fetches again
 * or gives up. GetProxyInfo answers 2 or 1 until OnReceive has set m_dwState to 0. The PAC getter
 * then evaluates its script on demand, while the INS getter starts an inner fetch and answers
 * through it. Observers may release the getter, so the methods that can lead to a notification
 * hold a reference of their own.
 */
#include "proxy/KwHttpProxyInfoGetterFile.h"

#include <cstring>

#include "http/KwChannelManager.h"
#include "KwDebug.h"
#include "proxy/KwHttpAutoConfig.h"
#include "http/KwHttpUrl.h"
#include "KwLog.h"
#include "KwMessageBlock.h"

namespace {

constexpr DWORD kKwFetchSeconds = 120;
// Counts restarts, not tries: OnDisconnect increments first and then compares, so failures 1 to 5
// start again and the sixth is final.
constexpr DWORD kKwMaxRestarts = 5;

} // namespace

// ---- CKwHttpProxyInfoGetterFileBase

CKwHttpProxyInfoGetterFileBase::CKwHttpProxyInfoGetterFileBase(CKwHttpProxyManager* aManager, IKwObserver* aObserver)
    : m_pManager(aManager), m_lReference(0), m_pHttpChannel(NULL), m_dwState(2), m_pObserver(aObserver),
      m_dwRetryCount(0), m_pFileChannel(NULL)
{}

// The channels were opened with this object as their sink, so they are disconnected before it goes
// away. The manager and the observer are not owned and stay untouched.
CKwHttpProxyInfoGetterFileBase::~CKwHttpProxyInfoGetterFileBase()
{
    if (m_pHttpChannel) {
        m_pHttpChannel->Disconnect(0);
        m_pHttpChannel->ReleaseReference();
    }
    if (m_pFileChannel) {
        m_pFileChannel->Disconnect(0);
        m_pFileChannel->ReleaseReference();
    }
    m_Timer.Cancel();
}

DWORD CKwHttpProxyInfoGetterFileBase::AddReference()
{
    return static_cast<DWORD>(++m_lReference);
}

DWORD CKwHttpProxyInfoGetterFileBase::ReleaseReference()
{
    LONG lLeft = --m_lReference;
    if (lLeft == 0)
        delete this;
    return static_cast<DWORD>(lLeft);
}

void CKwHttpProxyInfoGetterFileBase::TellObserver()
{
    // The pointer is cleared before the call, so a notification that leads back here finds no
    // observer and the news goes out once.
    IKwObserver* pObserver = m_pObserver;
    m_pObserver = NULL;
    // The class has several bases and the pointer travels as void*, so the cast fixes which
    // address is sent. A receiver must cast back to IKwHttpProxyInfoGetter*, not to the concrete
    // class.
    if (pObserver)
        pObserver->OnObserve("HttpProxyInfoGetterFile", static_cast<IKwHttpProxyInfoGetter*>(this));
}

int CKwHttpProxyInfoGetterFileBase::StartUp(const CKwString& aData)
{
    KW_INFO_TRACE_THIS("CKwHttpProxyInfoGetterFileBase::StartUp, aData=" << aData);
    KW_ASSERTE_RETURN(!aData.empty(), 10008);
    // After CreateUrl succeeds, pUrl holds a reference that each later path gives back, the error
    // returns included.
    CKwHttpUrl* pUrl = NULL;
    int rv = CKwChannelManager::Instance()->CreateUrl(pUrl, aData);
    if (rv != 0)
        return rv;
    IKwChannel* pChannel = NULL;
    // An HTTP fetch gets a new channel each time, whereas the file channel is made once and
    // initialised again. The timer is set for HTTP only.
    if (pUrl->GetScheme() != CKwHttpUrl::s_pszSchemeFile) {
        if (m_pHttpChannel) {
            m_pHttpChannel->Disconnect(0);
            m_pHttpChannel->ReleaseReference();
            m_pHttpChannel = NULL;
        }
        rv = CKwChannelManager::Instance()->CreateChannelHttpClient(m_pHttpChannel, pUrl, 0);
        if (rv != 0) {
            pUrl->ReleaseReference();
            return rv;
        }
        m_Timer.Schedule(this, CKwTimeValue(static_cast<long>(kKwFetchSeconds), 0), 1);
        pChannel = m_pHttpChannel;
    } else {
        if (!m_pFileChannel) {
            m_pFileChannel = new (std::nothrow) CKwChannelFile();
            if (!m_pFileChannel) {
                pUrl->ReleaseReference();
                return 10007;
            }
            m_pFileChannel->AddReference();
        }
        // Init reports success as nonzero here, the reverse of the rv codes around it.
        if (!m_pFileChannel->Init(pUrl)) {
            pUrl->ReleaseReference();
            return 10001;
        }
        pChannel = m_pFileChannel;
    }
    pUrl->ReleaseReference();
    // State and address are set before the open. A channel that delivers inside AsyncOpen has
    // already moved the state to 0, and a later assignment would put it back to 2. The address is
    // what OnDisconnect restarts with.
    m_dwState = 2;
    m_strAddress = aData;
    AddReference(); // the open may report inside the call
    rv = pChannel->AsyncOpen(this);
    if (rv != 0) {
        m_dwState = 1;
        pChannel->Disconnect(rv);
        if (pChannel == m_pHttpChannel) {
            m_pHttpChannel->ReleaseReference();
            m_pHttpChannel = NULL;
        }
    }
    // This can be the last reference if a callback dropped the others, so nothing but the local rv
    // is used afterwards.
    ReleaseReference();
    return rv;
}

void CKwHttpProxyInfoGetterFileBase::OnConnect(int aReason, IKwChannel* aChannelId)
{
    // A failed connect takes the same path as a lost connection, so it counts towards the restarts
    // too.
    if (aReason != 0) {
        OnDisconnect(aReason, aChannelId);
        return;
    }
    // The request has no body, so a block of length zero is sent. A file channel needs no send.
    if (m_pHttpChannel && aChannelId == m_pHttpChannel) {
        CKwMessageBlock empty(0);
        int rv = m_pHttpChannel->SendData(empty);
        if (rv != 0)
            OnDisconnect(rv, aChannelId);
    }
}

void CKwHttpProxyInfoGetterFileBase::OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter*)
{
    AddReference();
    if (m_pHttpChannel && aTrptId == m_pHttpChannel) {
        int nStatus = 0;
        m_pHttpChannel->GetResponseStatus(nStatus);
        KW_INFO_TRACE_THIS("CKwHttpProxyInfoGetterFileBase::OnReceive, len=" << aData.GetChainedLength() << " lState="
                                                                             << nStatus << " m_dwState=" << m_dwState);
        // Any status but 200, or an empty body, counts as a failed try. A 404 on the first try
        // raises the retry count to 1 and fetches the same address again.
        if (nStatus != 200 || aData.GetChainedLength() == 0) {
            OnDisconnect(10001, aTrptId);
            ReleaseReference();
            return;
        }
        m_dwState = 0;
        // The member is cleared before Disconnect, so a callback from inside it no longer matches
        // the HTTP channel and cannot trigger a restart.
        IKwChannelHttpClient* pChannel = m_pHttpChannel;
        m_pHttpChannel = NULL;
        pChannel->Disconnect(0);
        pChannel->ReleaseReference();
    } else {
        m_dwState = 0;
        if (m_pFileChannel)
            m_pFileChannel->Disconnect(0);
    }
    m_Timer.Cancel();
    // The state is already 0 here because the PAC getter notifies from inside this call, and an
    // observer may ask for a proxy at once. A nonzero result means the text arrived but is
    // unusable, so the fetch fails without another try.
    int rv = OnReceiveResonpse(aData);
    if (rv != 0) {
        m_dwState = 1;
        TellObserver();
    }
    ReleaseReference();
}

void CKwHttpProxyInfoGetterFileBase::OnTimer(CKwTimerWrapper*)
{
    // Naming the HTTP channel makes the time-out look like its disconnect, which is what qualifies
    // it for a restart.
    OnDisconnect(10014, m_pHttpChannel);
}

void CKwHttpProxyInfoGetterFileBase::OnDisconnect(int aReason, IKwTransport* aTrptId)
{
    KW_INFO_TRACE_THIS("CKwHttpProxyInfoGetterFileBase::OnDisconnect, aReason="
                       << aReason << " m_dwState=" << m_dwState << " m_dwRetryCount=" << m_dwRetryCount);
    AddReference();
    if (m_pFileChannel)
        m_pFileChannel->Disconnect(aReason);
    bool bHttp = false;
    if (m_pHttpChannel) {
        // The comparison has to come before the member is cleared. A report that does not come
        // from the current HTTP channel ends the fetch without a restart.
        bHttp = aTrptId == m_pHttpChannel;
        IKwChannelHttpClient* pChannel = m_pHttpChannel;
        m_pHttpChannel = NULL;
        pChannel->Disconnect(aReason);
        pChannel->ReleaseReference();
    }
    m_Timer.Cancel();
    if (bHttp) {
        ++m_dwRetryCount;
        // A zero from StartUp means a new try has begun, so the observer is not told yet. If
        // StartUp itself fails, the fetch ends here even with restarts left.
        if (m_dwRetryCount <= kKwMaxRestarts && StartUp(m_strAddress) == 0) {
            ReleaseReference();
            return;
        }
    }
    m_dwState = 1;
    TellObserver();
    ReleaseReference();
}

// ---- CKwHttpProxyInfoGetterPacFile

CKwHttpProxyInfoGetterPacFile::CKwHttpProxyInfoGetterPacFile(CKwHttpProxyManager* aManager, IKwObserver* aObserver)
    : CKwHttpProxyInfoGetterFileBase(aManager, aObserver), m_pAnaly(NULL)
{}

CKwHttpProxyInfoGetterPacFile::~CKwHttpProxyInfoGetterPacFile()
{
    delete m_pAnaly;
}

int CKwHttpProxyInfoGetterPacFile::OnReceiveResonpse(CKwMessageBlock& aData)
{
    // Only the text is stored. A script that does not parse shows up later, when Reset fails and
    // GetProxyInfo answers 1.
    m_strPacFile = aData.FlattenChained();
    TellObserver();
    return 0;
}

int CKwHttpProxyInfoGetterPacFile::Reset(const CKwString& aHost, WORD aPort)
{
    if (m_dwState != 0)
        return 0;
    // The old answer goes first, so after any failure below m_pAnaly is null and the next
    // GetProxyInfo evaluates the script again.
    delete m_pAnaly;
    m_pAnaly = NULL;
    KW_INFO_TRACE_THIS("CKwHttpProxyInfoGetterPacFile::Reset, m_strPacFile=" << m_strPacFile);
    CVTLAutoConfigJSParser parser;
    if (parser.Init() != 0 || parser.LoadScript(m_strPacFile.c_str()) != 0)
        return 0;
    CKwString strUrl = (aPort == 443 ? "https://" : "http://") + aHost;
    char* pszAnswer = NULL;
    if (parser.FindProxyFromURL(strUrl.c_str(), aHost.c_str(), pszAnswer) != 0)
        return 0;
    m_pAnaly = new (std::nothrow) CPacResultAnaly(pszAnswer);
    delete[] pszAnswer;
    return m_pAnaly ? 1 : 0;
}

int CKwHttpProxyInfoGetterPacFile::GetProxyInfo(const CKwString& aHost, WORD aPort, CKwHttpProxyInfo*& aPi)
{
    aPi = NULL;
    if (m_dwState == 2)
        return 2;
    if (m_dwState == 1)
        return 1;
    if (!m_pAnaly && !Reset(aHost, aPort))
        return 1;
    CKwString strEntry;
    int nType = 0;
    // Each call goes on where the last one stopped in the answer. An entry CreateProxyInfo rejects
    // with 0 is skipped; an empty entry is accepted and leaves aPi null, a direct connection.
    while (m_pAnaly->GetAProxy(strEntry, nType)) {
        if (m_pManager->CreateProxyInfo(strEntry, static_cast<CKwHttpProxyInfo::PROXY_TYPE>(nType), aPi))
            return 0;
    }
    return 1;
}

// ---- CKwHttpProxyInfoGetterInsFile

CKwHttpProxyInfoGetterInsFile::CKwHttpProxyInfoGetterInsFile(CKwHttpProxyManager* aManager, IKwObserver* aObserver)
    : CKwHttpProxyInfoGetterFileBase(aManager, aObserver), m_InnerObserver(this), m_pInner(NULL)
{}

CKwHttpProxyInfoGetterInsFile::~CKwHttpProxyInfoGetterInsFile()
{
    if (m_pInner)
        m_pInner->ReleaseReference();
}

void CKwHttpProxyInfoGetterInsFile::CInnerObserver::OnObserve(const char* aTopic, void*)
{
    // The observer knows the outer getter, so that pointer replaces the inner one. The owner's
    // m_pObserver is not cleared, since the inner getter's TellObserver already limits this to one
    // call.
    IKwObserver* pObserver = m_pOwner->m_pObserver;
    if (pObserver)
        pObserver->OnObserve(aTopic, static_cast<IKwHttpProxyInfoGetter*>(m_pOwner));
}

bool CKwHttpProxyInfoGetterInsFile::FindValue(const CKwString& aText, const char* aKey, CKwString& aValue)
{
    // The "=" keeps "AutoConfig" from matching "AutoConfigJSURL=". In "AutoConfig=1\r\n" the value
    // starts at 11, the LF is at 13 and the CR at 12, which leaves "1".
    CKwString strKey = CKwString(aKey) + "=";
    size_t nAt = aText.find(strKey);
    if (nAt == CKwString::npos)
        return false;
    nAt += strKey.size();
    size_t nEnd = aText.find('\n', nAt);
    if (nEnd == CKwString::npos)
        nEnd = aText.size();
    // An empty value has nEnd equal to nAt; the first test then keeps the character before the
    // value from being examined.
    if (nEnd > nAt && aText[nEnd - 1] == '\r')
        --nEnd;
    aValue = aText.substr(nAt, nEnd - nAt);
    return true;
}

int CKwHttpProxyInfoGetterInsFile::OnReceiveResonpse(CKwMessageBlock& aData)
{
    CKwString strIns = aData.FlattenChained();
    CKwString strValue;
    if (!FindValue(strIns, "AutoConfig", strValue)) {
        KW_ERROR_TRACE_THIS(
            "CKwHttpProxyInfoGetterInsFile::OnReceiveResonpse, can't find AutoConfig. strIns=" << strIns);
        return 10011;
    }
    // Text that is not a number gives 0 and is refused like any value other than 1.
    int nAutoConfig = std::atoi(strValue.c_str());
    if (nAutoConfig != 1) {
        KW_ERROR_TRACE_THIS("CKwHttpProxyInfoGetterInsFile::OnReceiveResonpse, nAutoConfig=" << nAutoConfig);
        return 10008;
    }
    CKwString strUrl;
    if (!FindValue(strIns, "AutoConfigJSURL", strUrl)) {
        KW_ERROR_TRACE_THIS(
            "CKwHttpProxyInfoGetterInsFile::OnReceiveResonpse, can't find AutoConfigJSURL. strIns=" << strIns);
        return 10011;
    }
    if (m_pInner)
        m_pInner->ReleaseReference();
    // The inner getter has its own timer and retry count. On success this method returns 0 without
    // telling the observer, because the news that matters is the end of the inner fetch.
    m_pInner = new (std::nothrow) CKwHttpProxyInfoGetterPacFile(m_pManager, &m_InnerObserver);
    if (!m_pInner)
        return 10007;
    m_pInner->AddReference();
    int rv = m_pInner->StartUp(strUrl);
    if (rv != 0) {
        m_pInner->ReleaseReference();
        m_pInner = NULL;
    }
    return rv;
}

int CKwHttpProxyInfoGetterInsFile::GetProxyInfo(const CKwString& aHost, WORD aPort, CKwHttpProxyInfo*& aPi)
{
    aPi = NULL;
    if (m_dwState == 2)
        return 2;
    if (m_dwState == 1)
        return 1;
    // State 0 means here that the INS file has been read. While the script is still downloading,
    // the inner getter supplies the answer 2.
    return m_pInner ? m_pInner->GetProxyInfo(aHost, aPort, aPi) : 1;
}

int CKwHttpProxyInfoGetterInsFile::Reset(const CKwString& aHost, WORD aPort)
{
    if (m_dwState != 0 || !m_pInner)
        return 0;
    return m_pInner->Reset(aHost, aPort);
}
