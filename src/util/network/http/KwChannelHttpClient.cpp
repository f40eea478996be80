#include "http/KwChannelHttpClient.h"

#include <strings.h>

#include <atomic>

#include "KwConnectionFactory.h"
#include "KwDebug.h"
#include "proxy/KwHttpAuthInfoSource.h"
#include "proxy/KwHttpProxyManager.h"
#include "proxy/KwHttpAuthenticator.h"
#include "proxy/KwHttpProxyInfo.h"
#include "internal/KwHttpTextCheck.h"
#include "http/KwHttpUrl.h"
#include "KwInetAddr.h"
#include "KwLog.h"
#include "KwThreadManager.h"
#include "KwTimeValue.h"
#include "KwUtils.h"

namespace {

std::atomic<IKwHttpAuthInfoSource*> g_pAuthInfoSource{NULL};

// The largest response body the client takes (proxy scripts and tunnel answers are small).
constexpr DWORD kMaxResponseBody = 0x4000000;

// Reopens a channel whose connection went away while a challenge was answered.
class CKwEventHttpClientAsyncOpen : public IKwEvent
{
public:
    explicit CKwEventHttpClientAsyncOpen(CKwChannelHttpClient* aChannel) : m_pChannel(aChannel)
    {
        m_pChannel->AddReference();
    }
    ~CKwEventHttpClientAsyncOpen() override { m_pChannel->ReleaseReference(); }

    int OnEventFire() override
    {
        KW_INFO_TRACE("CKwEventHttpClientAsyncOpen::OnEventFire, httpClient=" << (const void*)m_pChannel
                                                                              << " this=" << (const void*)this);
        return m_pChannel->CKwChannelHttpClient::AsyncOpen(m_pChannel->GetSavedSink());
    }

private:
    CKwChannelHttpClient* m_pChannel;
};

} // namespace

void KwHttpSetAuthInfoSource(IKwHttpAuthInfoSource* aSource)
{
    g_pAuthInfoSource.store(aSource);
}

IKwHttpAuthInfoSource* KwHttpGetAuthInfoSource()
{
    return g_pAuthInfoSource.load();
}

CKwChannelHttpClient::CKwChannelHttpClient(CKwHttpUrl* aURL, CKwHttpProxyInfo* aPi, IKwConnectionFactory& aFactory)
    : CKwChannelHttpBase(this), m_pProxyInfo(aPi), m_pUrl(aURL), m_pFactory(&aFactory), m_pConnector(NULL),
      m_Parser(&m_ResponseHead, this, kMaxResponseBody), m_pSavedSink(NULL), m_pAuthenticator(NULL), m_nAuthTries(3),
      m_bIsAuthing(0), m_dwFlags(0), m_bFirstTryWithoutUserName(1), m_bServerAuth(0)
{
    KW_INFO_TRACE_THIS("CKwChannelHttpClient::CKwChannelHttpClient, aURL="
                       << (m_pUrl ? m_pUrl->GetAsciiSpec() : CKwString()) << " aPi=" << (const void*)aPi);
    Construct();
}

CKwChannelHttpClient::CKwChannelHttpClient(CKwHttpUrl* aURL, DWORD aFlag, IKwConnectionFactory& aFactory)
    : CKwChannelHttpBase(this), m_pProxyInfo(NULL), m_pUrl(aURL), m_pFactory(&aFactory), m_pConnector(NULL),
      m_Parser(&m_ResponseHead, this, kMaxResponseBody), m_pSavedSink(NULL), m_pAuthenticator(NULL), m_nAuthTries(3),
      m_bIsAuthing(0), m_dwFlags(aFlag), m_bFirstTryWithoutUserName(1), m_bServerAuth(0)
{
    KW_INFO_TRACE_THIS("CKwChannelHttpClient::CKwChannelHttpClient, aURL="
                       << (m_pUrl ? m_pUrl->GetAsciiSpec() : CKwString()) << " aFlag=" << (unsigned long)aFlag);
    Construct();
}

void CKwChannelHttpClient::Construct()
{
    if (m_pUrl)
        m_pUrl->AddReference();
    if (m_pProxyInfo)
        m_pProxyInfo->AddReference();
    m_RequestHead.SetVersion(11);
    m_RequestHead.SetMethod(CKwHttpAtomList::Get);
    m_RequestHead.SetRequestURI(MakeRequestURI(CKwHttpAtomList::Get));
    if (m_pUrl)
        m_RequestHead.SetHeader(CKwHttpAtomList::Host, m_pUrl->GetNameAndPort(0));
    m_RequestHead.SetHeader(CKwHttpAtomList::Accept, "*/*");
    m_RequestHead.SetHeader(CKwHttpAtomList::User_Agent, "vantorel httpclient");
    if (m_pProxyInfo && !m_pProxyInfo->GetUserNameA().empty())
        m_bFirstTryWithoutUserName = 0;
}

CKwChannelHttpClient::~CKwChannelHttpClient()
{
    Disconnect(0);
    if (m_pAuthenticator)
        m_pAuthenticator->ReleaseReference();
    if (m_pUrl)
        m_pUrl->ReleaseReference();
    if (m_pConnector)
        m_pConnector->ReleaseReference();
    if (m_pProxyInfo)
        m_pProxyInfo->ReleaseReference();
}

DWORD CKwChannelHttpClient::AddReference()
{
    return CKwReferenceControlSingleThread::AddReference();
}

DWORD CKwChannelHttpClient::ReleaseReference()
{
    return CKwReferenceControlSingleThread::ReleaseReference();
}

CKwString CKwChannelHttpClient::MakeRequestURI(const CKwHttpAtom& aMethod)
{
    if (!m_pUrl)
        return "/";
    CKwString strUri;
    if (aMethod == CKwHttpAtomList::Connect)
        strUri = m_pUrl->GetNameAndPort(1);
    else if (m_pProxyInfo)
        strUri = m_pUrl->GetAsciiSpec();
    else
        strUri = m_pUrl->GetPath();
    CKwString::size_type nHash = strUri.find('#');
    if (nHash != CKwString::npos)
        strUri.erase(nHash);
    return strUri;
}

const CKwHttpAtom& CKwChannelHttpClient::AuthorizationHeader() const
{
    return m_bServerAuth ? CKwHttpAtomList::Authorization : CKwHttpAtomList::Proxy_Authorization;
}

void CKwChannelHttpClient::CancelConnector()
{
    if (m_pConnector) {
        m_pConnector->CancelConnect();
        m_pConnector->ReleaseReference();
        m_pConnector = NULL;
    }
}

// ---- IKwTransport

int CKwChannelHttpClient::Open(IKwTransportSink* aSink)
{
    (void)aSink;
    return KW_ERROR_UNEXPECTED;
}

IKwTransportSink* CKwChannelHttpClient::GetSink()
{
    return m_pSink;
}

int CKwChannelHttpClient::SendData(CKwMessageBlock& aData, int aReliability, int aResendBudget, int aPriority,
                                   int aChannel)
{
    (void)aReliability;
    (void)aResendBudget;
    (void)aPriority;
    (void)aChannel;
    return SendData(aData, NULL);
}

int CKwChannelHttpClient::SendData(CKwMessageBlock& aData, CKwTransportParameter* aPara)
{
    (void)aPara;
    KW_ASSERTE_RETURN(m_pTransport, KW_ERROR_NOT_INITIALIZED);
    if (!m_bSendHead)
        return SendBody_i(aData);
    DWORD dwLength = aData.GetChainedLength();
    if (!m_bNoAutoLength)
        m_RequestHead.SetHeader(CKwHttpAtomList::Content_Length, dwLength ? std::to_string(dwLength) : CKwString());
    if (dwLength && m_strSavedBody.empty())
        m_strSavedBody = aData.FlattenChained();
    const CKwHttpAtom atMethod = m_RequestHead.GetMethod();
    m_Parser.SetRequestKind(atMethod == CKwHttpAtomList::Head ? CKwHttpParserT<CKwHttpResponseHead>::REQUEST_HEAD
                            : atMethod == CKwHttpAtomList::Connect
                                ? CKwHttpParserT<CKwHttpResponseHead>::REQUEST_CONNECT
                                : CKwHttpParserT<CKwHttpResponseHead>::REQUEST_OTHER);
    CKwString strHead;
    m_RequestHead.Flatten(strHead);
    return SendHeadAndBody_i(strHead, aData, "CKwChannelHttpClient::SendPrivateData");
}

int CKwChannelHttpClient::SetOption(DWORD aCommand, LPVOID aArg)
{
    if (aCommand == KW_OPT_CHANNEL_HTTP_NO_BODY) {
        KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
        m_Parser.SetNoBody(*static_cast<int*>(aArg));
        return KW_OK;
    }
    return SetOption_i(aCommand, aArg);
}

int CKwChannelHttpClient::GetOption(DWORD aCommand, LPVOID aArg)
{
    if (aCommand == KW_OPT_TRANSPORT_TYPE) {
        KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
        BOOL bHttps = m_pUrl && m_pUrl->GetScheme() == CKwHttpUrl::s_pszSchemeHttps;
        *static_cast<DWORD*>(aArg) = bHttps ? KW_CHANNEL_TYPE_HTTPS : KW_CHANNEL_TYPE_HTTP;
        return KW_OK;
    }
    if (aCommand == KW_OPT_CHANNEL_HTTP_NO_BODY) {
        KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
        *static_cast<int*>(aArg) = m_Parser.GetNoBody();
        return KW_OK;
    }
    return GetOption_i(aCommand, aArg);
}

int CKwChannelHttpClient::Disconnect(int aReason)
{
    m_strSavedBody.clear();
    return Disconnect_i(aReason);
}

int CKwChannelHttpClient::Disconnect_i(int aReason)
{
    CancelConnector();
    // An open prompt is closed; the proxy manager is not made only for that.
    IKwHttpAuthInfoSource* pSource = KwHttpGetAuthInfoSource();
    if (!pSource)
        pSource = CKwHttpProxyManager::ExistingInstance();
    if (pSource)
        pSource->InterruptGetAuthInfoBlocked(this);
    return CKwChannelHttpBase::Disconnect_i(aReason);
}

// ---- IKwChannel

int CKwChannelHttpClient::AsyncOpen(IKwChannelSink* aSink)
{
    KW_ASSERTE_RETURN(aSink, KW_ERROR_INVALID_ARG);
    KW_ASSERTE_RETURN(m_pUrl, KW_ERROR_NOT_INITIALIZED);
    if (aSink != m_pSink) {
        m_pSink = aSink;
        m_pSavedSink = aSink;
        // Credentials already known for this proxy go with the first request. While an authenticator answers a
        // challenge its header is in place already.
        if (m_pProxyInfo && !m_pAuthenticator) {
            CKwString strScheme = m_pProxyInfo->GetAuthScheme();
            if (!strScheme.empty())
                SetAuthorizationHeader(strScheme);
        }
    }

    CKwString strHost;
    WORD wPort;
    if (m_pProxyInfo) {
        m_RequestHead.SetHeader(CKwHttpAtomList::Proxy_Connection, "keep-alive");
        m_RequestHead.SetHeader(CKwHttpAtomList::Connection, CKwString());
        strHost = m_pProxyInfo->GetHostName();
        wPort = m_pProxyInfo->GetPort();
    } else {
        m_RequestHead.SetHeader(CKwHttpAtomList::Connection, "keep-alive");
        m_RequestHead.SetHeader(CKwHttpAtomList::Proxy_Connection, CKwString());
        strHost = m_pUrl->GetHostName();
        wPort = m_pUrl->GetPort();
    }
    m_bSendHead = 1;

    DWORD dwType = KW_CONN_TCP;
    if (m_pUrl->GetScheme() == CKwHttpUrl::s_pszSchemeHttps && m_RequestHead.GetMethod() != CKwHttpAtomList::Connect)
        dwType = (m_dwFlags & 2) ? 12 : 4;
    if (m_dwFlags & 1)
        dwType += KW_CONN_PKG_SENDER;
    if (m_pConnector) {
        m_pConnector->CancelConnect();
        m_pConnector->ReleaseReference();
        m_pConnector = NULL;
    }
    int rv = m_pFactory->CreateConnectionClient(dwType, m_pConnector);
    if (KW_FAILED(rv)) {
        m_pConnector = NULL;
        return rv;
    }
    CKwInetAddr addr(strHost.c_str(), wPort);
    CKwTimeValue tvTimeout(60L);
    rv = m_pConnector->AsycConnect(this, addr, &tvTimeout, NULL);
    if (KW_FAILED(rv)) {
        // Refused at once: no outcome follows, so the refusal is the open's result.
        KW_ERROR_TRACE_THIS("CKwChannelHttpClient::AsyncOpen, connect refused. rv=" << rv);
        m_pConnector->ReleaseReference();
        m_pConnector = NULL;
        return rv;
    }
    return KW_OK;
}

int CKwChannelHttpClient::GetUrl(CKwHttpUrl*& aUrl)
{
    if (!m_pUrl)
        return KW_ERROR_NOT_INITIALIZED;
    aUrl = m_pUrl;
    aUrl->AddReference();
    return KW_OK;
}

// ---- IKwChannelHttpClient

int CKwChannelHttpClient::SetRequestHeader(const CKwString& aHeader, const CKwString& aValue)
{
    if (KwHttpHasControlChar(aHeader) || KwHttpHasControlChar(aValue)) {
        KW_WARNING_TRACE_THIS("CKwChannelHttpClient::SetRequestHeader, control byte refused. name=" << aHeader);
        return KW_ERROR_INVALID_ARG;
    }
    CKwHttpAtom atHead = aHeader.find_first_not_of(' ') == CKwString::npos
                             ? CKwHttpAtom()
                             : CKwHttpAtomList::Instance()->ResolveAtom(aHeader, 1);
    KW_ASSERTE_RETURN(atHead.get(), KW_ERROR_NOT_FOUND);
    m_RequestHead.SetHeader(atHead, aValue);
    return KW_OK;
}

int CKwChannelHttpClient::SetRequestMethod(const CKwString& aMethod)
{
    CKwHttpAtom atMethod = aMethod.find_first_not_of(' ') == CKwString::npos
                               ? CKwHttpAtom()
                               : CKwHttpAtomList::Instance()->ResolveAtom(aMethod, 0);
    if (!atMethod.get())
        return KW_ERROR_NOT_FOUND;
    if (!m_RequestHead.SetMethod(atMethod))
        return KW_ERROR_FAILURE;
    m_RequestHead.SetRequestURI(MakeRequestURI(atMethod));
    return KW_OK;
}

int CKwChannelHttpClient::SetRequestPath(const CKwString& aPath)
{
    KW_ASSERTE_RETURN(!aPath.empty(), KW_ERROR_NOT_FOUND);
    if (KwHttpHasControlChar(aPath, true)) {
        KW_WARNING_TRACE_THIS("CKwChannelHttpClient::SetRequestPath, control byte or space refused. path=" << aPath);
        return KW_ERROR_INVALID_ARG;
    }
    m_RequestHead.SetRequestURI(aPath);
    return KW_OK;
}

int CKwChannelHttpClient::GetRequestMethod(CKwString& aMethod)
{
    const char* pszMethod = m_RequestHead.GetMethod().get();
    if (!pszMethod)
        return KW_ERROR_FAILURE;
    aMethod = pszMethod;
    return KW_OK;
}

int CKwChannelHttpClient::GetResponseStatus(int& aStatus)
{
    if (m_ResponseHead.GetStatusCode() == -1)
        return KW_ERROR_FAILURE;
    aStatus = m_ResponseHead.GetStatusCode();
    return KW_OK;
}

int CKwChannelHttpClient::GetResponseHeader(const CKwString& aHeader, CKwString& aValue)
{
    CKwHttpAtom atHead = aHeader.find_first_not_of(' ') == CKwString::npos
                             ? CKwHttpAtom()
                             : CKwHttpAtomList::Instance()->ResolveAtom(aHeader, 1);
    KW_ASSERTE_RETURN(atHead.get(), KW_ERROR_NOT_FOUND);
    return m_ResponseHead.GetHeader(atHead, aValue) ? KW_OK : KW_ERROR_FAILURE;
}

int CKwChannelHttpClient::GetTransport(IKwTransport*& aTransport)
{
    if (!m_pTransport)
        return KW_ERROR_NOT_INITIALIZED;
    aTransport = m_pTransport; // the channel's reference goes with it
    m_pTransport = NULL;
    return KW_OK;
}

// ---- connection

void CKwChannelHttpClient::OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId)
{
    (void)aRequestId;
    KW_INFO_TRACE_THIS("CKwChannelHttpClient::OnConnectIndication, rv=" << aReason << " trpt=" << (const void*)aTrpt);
    int rv = aReason;
    if (rv == KW_OK && aTrpt)
        rv = TakeTransport_i(aTrpt);
    if (m_pSavedSink)
        m_pSavedSink->OnConnect(rv, this);
}

int CKwChannelHttpClient::TakeTransport_i(IKwTransport* aTrpt)
{
    int rv = aTrpt->Open(this);
    if (rv != KW_OK)
        return rv;
    aTrpt->AddReference();
    if (m_pTransport) {
        m_pTransport->Disconnect(0);
        m_pTransport->ReleaseReference();
    }
    m_pTransport = aTrpt;
    return KW_OK;
}

void CKwChannelHttpClient::OnDisconnect(int aReason, IKwTransport* aTrptId)
{
    KW_WARNING_TRACE_THIS("CKwChannelHttpClient::OnDisconnect, rv=" << aReason << " trpt=" << (const void*)aTrptId
                                                                    << " m_bIsAuthing=" << m_bIsAuthing);
    if (m_pProxyInfo && m_bFirstTryWithoutUserName && m_pAuthenticator &&
        m_pAuthenticator->AllowFirstTryWithoutUserName()) {
        KW_WARNING_TRACE_THIS("CKwChannelHttpClient::OnDisconnect, NTLM again!");
        m_bFirstTryWithoutUserName = 0;
        m_pAuthenticator->ReleaseReference();
        m_pAuthenticator = NULL;
        m_RequestHead.SetHeader(AuthorizationHeader(), CKwString());
        if (DoAuthorizationOpen_i() == KW_OK)
            return;
    }
    if (!m_bIsAuthing) {
        CKwChannelHttpBase::OnDisconnect(aReason, aTrptId);
        return;
    }
    KW_WARNING_TRACE_THIS("CKwChannelHttpClient::OnDisconnect, dialog auth, don't callback OnDisconnect().");
    CancelConnector();
    if (m_pTransport) {
        m_pTransport->Disconnect(aReason);
        m_pTransport->ReleaseReference();
        m_pTransport = NULL;
    }
}

// ---- receiving

int CKwChannelHttpClient::ParserHttpProtocol_t(CKwMessageBlock& aData)
{
    if (m_bResetParser) {
        m_bResetParser = 0;
        m_ResponseHead.Clear();
        m_Parser.Reset();
    }
    if (m_Parser.IsFinished())
        return KW_OK;
    if (!m_ResponseHead.HaveAllHeaders()) {
        int rv = m_Parser.ParseHead(aData);
        if (KW_FAILED(rv))
            return rv;
        if (!m_ResponseHead.HaveAllHeaders())
            return KW_ERROR_PARTIAL_DATA;
    }
    int rv = m_Parser.HandleContent(aData);
    if (KW_FAILED(rv))
        return rv;

    int nStatus = m_ResponseHead.GetStatusCode();
    switch (nStatus) {
    case 200:
        break;
    case 401:
    case 407: {
        if (nStatus == 401)
            KW_INFO_TRACE_THIS("CKwChannelHttpClient::ParserHttpProtocol_t, status=" << nStatus);
        CKwAutoPtr<CKwChannelHttpClient> pKeep(this);
        m_bIsAuthing = 1;
        rv = ProcessAuthorization();
        m_bIsAuthing = 0;
        if (m_pSink) {
            if (rv == KW_ERROR_WOULD_BLOCK) {
                m_bIsAuthing = 1;
            } else if (rv != KW_OK) {
                return rv;
            } else {
                rv = DoAuthorizationOpen_i();
                if (KW_FAILED(rv))
                    return rv;
            }
        } else {
            KW_WARNING_TRACE_THIS("CKwChannelHttpClient::ParserHttpProtocol_t, channel is closed when dialog.");
        }
        // The challenge's body is not the caller's.
        return KW_ERROR_PARTIAL_DATA;
    }
    case 501:
    case 502:
    case 503:
    case 505:
        m_nAuthTries = 0;
        KW_WARNING_TRACE_THIS(
            "CKwChannelHttpClient::ParserHttpProtocol_t status=" << nStatus << " text=" << m_ResponseHead.GetReason());
        break;
    default:
        KW_WARNING_TRACE_THIS(
            "CKwChannelHttpClient::ParserHttpProtocol_t status=" << nStatus << " text=" << m_ResponseHead.GetReason());
        break;
    }

    if (!m_Parser.IsFinished() && !m_Parser.GetPassPartialContent()) {
        KW_ASSERTE_RETURN(m_Parser.IsFinished(), KW_ERROR_NOT_INITIALIZED);
    }
    CKwString& strContent = m_Parser.GetContent();
    CKwMessageBlock mbBody((DWORD)strContent.size(), strContent.data(), CKwMessageBlock::DONT_DELETE,
                           (DWORD)strContent.size());
    if (m_pSink)
        m_pSink->OnReceive(mbBody, this, NULL);
    if (m_Parser.GetPassPartialContent())
        strContent.clear();
    return KW_OK;
}

// ---- authentication

int CKwChannelHttpClient::SetAuthorizationHeader(const CKwString& aChallenge)
{
    if (!m_pAuthenticator) {
        m_pAuthenticator =
            IKwHttpAuthenticator::GetAuthenticatorFromScheme(IKwHttpAuthenticator::GetSchemeFromChallenge(aChallenge));
        if (!m_pAuthenticator)
            return KW_ERROR_NOT_FOUND;
        m_pAuthenticator->AddReference();
    }
    CKwString strUser = m_pProxyInfo ? m_pProxyInfo->GetUserNameA() : CKwString();
    CKwString strPassword = m_pProxyInfo ? m_pProxyInfo->GetPasswd() : CKwString();
    CKwString strValue =
        m_pAuthenticator->GenerateCredentials(this, aChallenge.c_str(), strUser.c_str(), strPassword.c_str());
    if (strValue.empty())
        return KW_ERROR_FAILURE;
    // The value carries texts of the peer's challenge and of the user: it must not split the request.
    if (KwHttpHasControlChar(strValue)) {
        KW_ERROR_TRACE_THIS("CKwChannelHttpClient::SetAuthorizationHeader, control byte in the credentials refused.");
        return KW_ERROR_FAILURE;
    }
    m_RequestHead.SetHeader(AuthorizationHeader(), strValue);
    return KW_OK;
}

int CKwChannelHttpClient::ProcessAuthorization()
{
    if (!m_pProxyInfo) {
        KW_ERROR_TRACE_THIS("CKwChannelHttpClient::ProcessAuthorization, there is no proxy, should be www "
                            "authorization, url="
                            << (m_pUrl ? m_pUrl->GetAsciiSpec() : CKwString()));
        CKwHttpProxyInfo* pServer = new (std::nothrow) CKwHttpProxyInfo();
        if (!pServer)
            return KW_ERROR_OUT_OF_MEMORY;
        pServer->AddReference();
        pServer->Init(m_pUrl ? m_pUrl->GetNameAndPort(0) : CKwString(), CKwHttpProxyInfo::HTTP_PROXY);
        m_pProxyInfo = pServer;
        m_bServerAuth = 1;
    }

    if (m_pAuthenticator && m_pAuthenticator->HaveAuthenticateComplete()) {
        // A challenge after the last answer: the credentials were refused.
        m_pProxyInfo->SetUserName(CKwString());
        m_pProxyInfo->SetPasswd(CKwString());
        BOOL bEndedFirstTry = m_bFirstTryWithoutUserName && m_pAuthenticator->AllowFirstTryWithoutUserName();
        m_pAuthenticator->ReleaseReference();
        m_pAuthenticator = NULL;
        m_RequestHead.SetHeader(AuthorizationHeader(), CKwString());
        m_bFirstTryWithoutUserName = 0;
        if (bEndedFirstTry || m_nAuthTries > 0) {
            --m_nAuthTries;
        } else {
            KW_WARNING_TRACE_THIS("CKwChannelHttpClient::ProcessAuthorization, exceed auth times.");
            return KW_ERROR_FAILURE;
        }
    }

    CKwString strChallengeAll;
    m_ResponseHead.GetHeader(m_bServerAuth ? CKwHttpAtomList::WWW_Authenticate : CKwHttpAtomList::Proxy_Authenticate,
                             strChallengeAll);

    CKwString strChallenge;
    if (m_pAuthenticator) {
        strChallenge = strChallengeAll;
    } else {
        CKwString strScheme;
        size_t nStart = 0;
        while (nStart <= strChallengeAll.size()) {
            CKwString::size_type nLf = strChallengeAll.find('\n', nStart);
            CKwString strLine = strChallengeAll.substr(nStart, nLf == CKwString::npos ? CKwString::npos : nLf - nStart);
            nStart = nLf == CKwString::npos ? strChallengeAll.size() + 1 : nLf + 1;
            CKwString strLineScheme = IKwHttpAuthenticator::GetSchemeFromChallenge(strLine);
            IKwHttpAuthenticator* pAuth = IKwHttpAuthenticator::GetAuthenticatorFromScheme(strLineScheme);
            if (pAuth) {
                m_pAuthenticator = pAuth;
                m_pAuthenticator->AddReference();
                strChallenge = strLine;
                strScheme = strLineScheme;
                break;
            }
        }
        if (!m_pAuthenticator) {
            KW_ERROR_TRACE_THIS(
                "CKwChannelHttpClient::ProcessAuthorization, unknown strChallengeAll=" << strChallengeAll);
            return KW_ERROR_NOT_FOUND;
        }
        if (m_pAuthenticator->CanPreAuthenticate())
            m_pProxyInfo->SetAuthScheme(strScheme);
        m_strAuthScheme = strScheme;
        if (strScheme == "NTLM") {
            // The NTLM exchange runs on a connection of its own.
            CancelConnector();
            if (m_pTransport) {
                m_pTransport->Disconnect(0);
                m_pTransport->ReleaseReference();
                m_pTransport = NULL;
            }
        }
    }
    m_strChallenge = strChallenge;

    int rv;
    if (m_pProxyInfo->GetUserNameA().empty()) {
        if (m_bFirstTryWithoutUserName && m_pAuthenticator->AllowFirstTryWithoutUserName()) {
            KW_INFO_TRACE_THIS("CKwChannelHttpClient::ProcessAuthorization, First Try Without User Name");
            rv = SetAuthorizationHeader(strChallenge);
        } else {
            KW_WARNING_TRACE_THIS("CKwChannelHttpClient::ProcessAuthorization, need input user name and password.");
            IKwHttpAuthInfoSource* pSource = KwHttpGetAuthInfoSource();
            if (!pSource)
                pSource = CKwHttpProxyManager::Instance();
            int nAnswer = pSource ? pSource->GetAuthInfoFromDialog(strChallenge, m_pProxyInfo, this) : 4;
            if (nAnswer == 1) {
                rv = SetAuthorizationHeader(strChallenge);
            } else if (nAnswer == 2) {
                m_nAuthTries = 0;
                rv = KW_ERROR_NETWORK_PROXY_REFUSED;
            } else if (nAnswer == 5) {
                rv = KW_ERROR_WOULD_BLOCK;
            } else {
                rv = KW_ERROR_FAILURE;
            }
        }
    } else {
        rv = SetAuthorizationHeader(strChallenge);
    }

    if (rv != KW_OK && rv != KW_ERROR_WOULD_BLOCK && m_pAuthenticator) {
        m_pAuthenticator->ReleaseReference();
        m_pAuthenticator = NULL;
    }
    KW_INFO_TRACE_THIS("CKwChannelHttpClient::ProcessAuthorization() rv = " << rv);
    return rv;
}

int CKwChannelHttpClient::DoAuthorizationOpen_i()
{
    KW_INFO_TRACE_THIS("CKwChannelHttpClient::DoAuthorizationOpen_i()");
    // A peer that said it closes the connection after its challenge gets the answer on a new one.
    BOOL bPeerCloses = FALSE;
    for (const CKwHttpAtom* pAtom : {&CKwHttpAtomList::Connection, &CKwHttpAtomList::Proxy_Connection}) {
        CKwString strValue;
        if (m_ResponseHead.GetHeader(*pAtom, strValue) && ::kw_strcaserstr(strValue.c_str(), "close"))
            bPeerCloses = TRUE;
    }
    m_ResponseHead.Clear();
    m_Parser.Reset();
    m_bResetParser = 0;
    m_bSendHead = 1;

    BOOL bAlive = FALSE;
    if (bPeerCloses || (m_pTransport && KW_FAILED(m_pTransport->GetOption(KW_OPT_TRANSPORT_ALIVE, &bAlive))))
        bAlive = FALSE;
    if (bAlive) {
        CKwMessageBlock mbBody((DWORD)m_strSavedBody.size(), m_strSavedBody.data(), CKwMessageBlock::DONT_DELETE,
                               (DWORD)m_strSavedBody.size());
        int rv = SendData(mbBody);
        KW_INFO_TRACE_THIS("CKwChannelHttpClient::DoAuthorizationOpen_i() Send Data rv = " << rv);
        return rv;
    }

    KW_WARNING_TRACE_THIS("CKwChannelHttpClient::DoAuthorizationOpen_i, trpt not alive! trpt="
                          << (const void*)m_pTransport << " connector=" << (const void*)m_pConnector);
    CancelConnector();
    if (m_pTransport) {
        m_pTransport->Disconnect(0);
        m_pTransport->ReleaseReference();
        m_pTransport = NULL;
    }
    IKwEventQueue* pQueue = CKwThreadManager::Instance()->GetThreadEventQueue(CKwThreadManager::TT_CURRENT);
    if (!pQueue)
        return KW_ERROR_NULL_POINTER;
    return pQueue->PostEvent(new CKwEventHttpClientAsyncOpen(this));
}

void CKwChannelHttpClient::OnObserve(const char* aTopic, void* aData)
{
    if (!aTopic || ::strcmp(aTopic, "AuthInfoGetter") != 0 || !aData)
        return;
    const CKwHttpAuthInfoNotify* pNotify = static_cast<const CKwHttpAuthInfoNotify*>(aData);
    KW_INFO_TRACE_THIS("CKwChannelHttpClient::OnObserve, m_Result=" << pNotify->m_nResult
                                                                    << " UserName=" << pNotify->m_strUserName);
    // The prompt is closed: a disconnect from now on is the caller's to hear.
    m_bIsAuthing = 0;
    if (pNotify->m_nResult != 1 || !m_pProxyInfo) {
        CKwChannelHttpBase::OnDisconnect(KW_ERROR_FAILURE, m_pTransport);
        return;
    }
    if (m_pAuthenticator) {
        m_pAuthenticator->ReleaseReference();
        m_pAuthenticator = NULL;
    }
    m_pProxyInfo->SetUserName(pNotify->m_strUserName);
    m_pProxyInfo->SetPasswd(pNotify->m_strPassword);
    CKwString strChallenge = m_strChallenge.empty() ? m_strAuthScheme : m_strChallenge;
    int rv = SetAuthorizationHeader(strChallenge);
    if (rv == KW_OK)
        rv = DoAuthorizationOpen_i();
    if (KW_FAILED(rv))
        CKwChannelHttpBase::OnDisconnect(rv, m_pTransport);
}

// ---- CKwChannelHttpClientWithBrowerProxy

CKwChannelHttpClientWithBrowerProxy::CKwChannelHttpClientWithBrowerProxy(CKwHttpUrl* aURL, DWORD aFlag,
                                                                         IKwConnectionFactory& aFactory)
    : CKwChannelHttpClient(aURL, aFlag, aFactory), m_pManager(CKwHttpProxyManager::Instance()), m_pBrowserSink(NULL),
      m_nAttempts(0), m_bConnectedOnce(0), m_bObserving(0)
{}

CKwChannelHttpClientWithBrowerProxy::~CKwChannelHttpClientWithBrowerProxy()
{
    Disconnect(0);
}

int CKwChannelHttpClientWithBrowerProxy::AsyncOpen(IKwChannelSink* aSink)
{
    KW_ASSERTE_RETURN(aSink, KW_ERROR_INVALID_ARG);
    KW_ASSERTE_RETURN(m_pUrl, KW_ERROR_NOT_INITIALIZED);
    m_pBrowserSink = aSink;
    ++m_nAttempts;
    if (m_nAttempts == 1)
        return CKwChannelHttpClient::AsyncOpen(aSink);
    KW_ASSERTE_RETURN(m_pManager, KW_ERROR_FAILURE);
    if (m_pProxyInfo) {
        m_pProxyInfo->ReleaseReference();
        m_pProxyInfo = NULL;
    }
    const CKwString strHost = m_pUrl->GetHostName();
    const WORD wPort = m_pUrl->GetPort();
    CKwHttpProxyInfo* pPi = NULL;
    int rv = m_pManager->GetProxyInfo(strHost, wPort, pPi);
    if (rv == 0) {
        m_pProxyInfo = pPi; // the manager's reference (null: direct)
        m_RequestHead.SetRequestURI(MakeRequestURI(m_RequestHead.GetMethod()));
        if (m_pProxyInfo && !m_pProxyInfo->GetUserNameA().empty())
            m_bFirstTryWithoutUserName = 0;
        return CKwChannelHttpClient::AsyncOpen(aSink);
    }
    if (rv == 2) {
        if (!m_bObserving) {
            m_bObserving = 1;
            m_pManager->AddObserver(this);
        }
        return KW_OK;
    }
    KW_WARNING_TRACE_THIS("CKwChannelHttpClientWithBrowerProxy::AsyncOpen, GetProxyInfo() none. addr="
                          << strHost << " port=" << wPort << " this=" << (const void*)this);
    return KW_ERROR_FAILURE;
}

void CKwChannelHttpClientWithBrowerProxy::OnObserve(const char* aTopic, void* aData)
{
    if (!aTopic || ::strcmp(aTopic, "HttpProxyManager") != 0) {
        CKwChannelHttpClient::OnObserve(aTopic, aData);
        return;
    }
    m_bObserving = 0; // the manager removed it before telling
    if (!m_pBrowserSink)
        return;
    CKwAutoPtr<CKwChannelHttpClientWithBrowerProxy> pKeep(this);
    int rv = AsyncOpen(m_pBrowserSink);
    if (rv != KW_OK && m_pBrowserSink)
        m_pBrowserSink->OnConnect(rv, this);
}

void CKwChannelHttpClientWithBrowerProxy::OnConnectIndication(int aReason, IKwTransport* aTrpt,
                                                              IKwAcceptorConnectorId* aRequestId)
{
    (void)aRequestId;
    KW_INFO_TRACE_THIS("CKwChannelHttpClientWithBrowerProxy::OnConnectIndication, rv="
                       << aReason << " trpt=" << (const void*)aTrpt << " attempts=" << m_nAttempts);
    CKwAutoPtr<CKwChannelHttpClientWithBrowerProxy> pKeep(this);
    int rv = aReason;
    if (rv == KW_OK && aTrpt) {
        rv = TakeTransport_i(aTrpt);
    } else {
        if (rv == KW_OK)
            rv = KW_ERROR_NETWORK_SOCKET_ERROR;
        CancelConnector();
        BOOL bAgain = m_nAttempts < 2;
        if (!bAgain && rv != KW_ERROR_NETWORK_PROXY_REFUSED && m_pManager && m_pUrl) {
            if (m_pManager->RestartProxyInfo(m_pUrl->GetHostName(), m_pUrl->GetPort()) == KW_ERROR_FOUND)
                bAgain = TRUE;
            else
                rv = KW_ERROR_NOT_FOUND;
        }
        if (bAgain && m_pBrowserSink) {
            int rvOpen = AsyncOpen(m_pBrowserSink);
            if (rvOpen == KW_OK)
                return;
            rv = rvOpen;
        }
    }
    IKwChannelSink* pSink = m_pBrowserSink;
    if (!m_bConnectedOnce) {
        m_bConnectedOnce = 1;
        if (pSink)
            pSink->OnConnect(rv, this);
        return;
    }
    if (rv != KW_OK) {
        Disconnect_i(rv);
        if (pSink)
            pSink->OnDisconnect(rv, this);
        return;
    }
    m_ResponseHead.Clear();
    m_Parser.Reset();
    m_bSendHead = 1;
    CKwMessageBlock mbBody((DWORD)m_strSavedBody.size(), m_strSavedBody.data(), CKwMessageBlock::DONT_DELETE,
                           (DWORD)m_strSavedBody.size());
    rv = SendData(mbBody);
    if (KW_FAILED(rv)) {
        // The request would never go out: the sink hears of it instead of waiting for an answer.
        KW_ERROR_TRACE_THIS("CKwChannelHttpClientWithBrowerProxy::OnConnectIndication, resend failed. rv=" << rv);
        Disconnect_i(rv);
        if (pSink)
            pSink->OnDisconnect(rv, this);
    }
}

int CKwChannelHttpClientWithBrowerProxy::Disconnect_i(int aReason)
{
    m_bConnectedOnce = 0;
    if (m_bObserving && m_pManager) {
        m_bObserving = 0;
        m_pManager->RemoveObserver(this);
    }
    return CKwChannelHttpClient::Disconnect_i(aReason);
}
