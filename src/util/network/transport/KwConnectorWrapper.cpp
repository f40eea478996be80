/*
 * Runs one connect attempt at a time on an inner connector that Init picks by type, while
 * m_Indication holds the user's sink and the timer. An outcome comes either from the inner
 * connector through OnConnectIndication or from the timer through OnTimeout. Both call Close
 * first, which silences the other source, and then deliver to the sink. Init has to succeed before
 * the first connect, otherwise every attempt ends in the failure report.
 */
#include "transport/KwConnectorWrapper.h"

#include <cerrno>
#include <new>

#include "internal/KwConnectorProxy.h"
#include "internal/KwConnectorTcpT.h"
#include "internal/KwConnectorUdpT.h"
#include "KwDebug.h"
#include "KwInetAddr.h"
#include "KwLog.h"
#include "KwNetworkError.h"
#include "KwThreadManager.h"
#include "transport/KwTransportBase.h"

CKwConnectorWrapper::CKwConnectorWrapper(IKwConnectionFactory& aFactory)
    : m_Deleter(this), m_pFactory(&aFactory), m_pReactor(NULL), m_Indication(this, this), m_pConnector(NULL),
      m_bClosed(TRUE)
{}

CKwConnectorWrapper::~CKwConnectorWrapper()
{
    Close();
    m_Indication.Disarm();
    delete m_pConnector;
    m_pConnector = NULL;
}

// When the delete timer cannot be launched the object is deleted right here, so a caller must not
// touch it after its last release.
void CKwConnectorWrapper::OnReferenceDestroy()
{
    CancelConnect();
    if (KW_FAILED(m_Deleter.Launch()))
        delete this;
}

int CKwConnectorWrapper::Init(DWORD aType)
{
    KW_ASSERTE_RETURN(!m_pConnector, KW_ERROR_ALREADY_INITIALIZED);
    CKwThreadManager* pManager = CKwThreadManager::Instance();
    m_pReactor = pManager ? pManager->GetThreadReactor(CKwThreadManager::TT_NETWORK) : NULL;
    KW_ASSERTE_RETURN(m_pReactor, KW_ERROR_NOT_INITIALIZED);

    // The whole word has to match: 0x8001, for example, is refused although both of its bits are
    // known separately.
    switch (aType) {
    case 1:
        m_pConnector = new (std::nothrow) CKwConnectorTcpT<CKwConnectorWrapper>(m_pReactor, *this);
        break;
    case 2:
        m_pConnector = new (std::nothrow) CKwConnectorUdpT<CKwConnectorWrapper>(m_pReactor, *this);
        break;
    case 0x8000:
        m_pConnector = new (std::nothrow) CKwConnectorProxyT(m_pReactor, *this, *m_pFactory);
        break;
    default:
        KW_ERROR_TRACE("CKwConnectorWrapper::Init, error type=" << (unsigned long)aType
                                                                << " this=" << (const void*)this);
        Close();
        return KW_ERROR_INVALID_ARG;
    }
    if (!m_pConnector) {
        Close();
        return KW_ERROR_OUT_OF_MEMORY;
    }
    return KW_OK;
}

int CKwConnectorWrapper::AsycConnect(IKwAcceptorConnectorSink* aSink, const CKwInetAddr& aAddrPeer,
                                     CKwTimeValue* aTimeout, CKwInetAddr* aAddrLocal)
{
    KW_ASSERTE_RETURN(aSink, KW_ERROR_INVALID_ARG);
    // One attempt at a time: a new one gives the running one up.
    Close();
    m_Indication.Arm(aSink);
    // Cleared before Connect so that the next Close really stops the attempt; while it is TRUE,
    // Close returns without doing anything.
    m_bClosed = FALSE;

    if (m_pConnector) {
        int rv = m_pConnector->Connect(aAddrPeer, aAddrLocal);
        // Only -1 means failure. Without a time-out this class sets no limit, and the attempt runs
        // until the inner connector reports or somebody cancels.
        if (rv != -1) {
            if (!aTimeout)
                return rv;
            return m_Indication.DeliverAfter(*aTimeout, KW_ERROR_NETWORK_CONNECT_TIMEOUT);
        }
    }
    // Read before tracing, because the calls made while logging may change errno.
    int nErr = errno;
    KW_WARNING_TRACE("CKwConnectorWrapper::AsycConnect, connect failed. addr=" << aAddrPeer.GetIpDisplayName()
                                                                               << " err=" << KwSystemErrorText(nErr)
                                                                               << " this=" << (const void*)this);
    return m_Indication.DeliverLater(KW_ERROR_NETWORK_ABORTED);
}

int CKwConnectorWrapper::CancelConnect()
{
    Close();
    m_Indication.Disarm();
    return KW_OK;
}

void CKwConnectorWrapper::OnTimeout(const CKwTimeValue& aCurTime, void* aArg)
{
    (void)aCurTime;
    // The reason given when the timer was armed comes back in its argument, so one handler serves
    // both the time-out and the deferred failure.
    int nReason = CKwConnectIndicationHelper::ArgToReason(aArg);
    if (nReason == KW_ERROR_NETWORK_ABORTED) {
        KW_INFO_TRACE("CKwConnectorWrapper::OnTimeout, connect failed. this=" << (const void*)this);
    } else if (nReason == KW_ERROR_NETWORK_CONNECT_TIMEOUT) {
        KW_INFO_TRACE("CKwConnectorWrapper::OnTimeout, connect timeout. this=" << (const void*)this);
    } else {
        KW_ERROR_TRACE("CKwConnectorWrapper::OnTimeout, unkown nReason=" << nReason << " this=" << (const void*)this);
        return;
    }
    // Stops the inner connector first, so that a connection completing just after the time-out
    // cannot become a second outcome.
    Close();
    m_Indication.Deliver(nReason, NULL);
}

int CKwConnectorWrapper::OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwConnectorInternal* aId)
{
    (void)aId;
    if (!m_Indication.IsArmed()) {
        KwAssertFailed(__FILE__, __LINE__, "m_pSink");
        // Nobody waits for it: a transport nobody takes goes away.
        if (aTrpt) {
            // The transport arrives without a reference; taking one and dropping it after
            // Disconnect is what lets it be destroyed.
            aTrpt->AddReference();
            aTrpt->Disconnect(KW_ERROR_NETWORK_ABORTED);
            aTrpt->ReleaseReference();
        }
        return KW_OK;
    }
    // Keeps the transport alive across the sink's call; a sink that keeps it took its own reference.
    if (aTrpt)
        aTrpt->AddReference();
    // Closing before delivery matters because the sink may start a new attempt inside its
    // callback, which a later Close would stop. The inner connector must therefore accept Close
    // during its own report.
    Close();
    m_Indication.Deliver(aReason, aReason == KW_OK ? aTrpt : NULL);
    // The sink may have released this wrapper: only locals from here on.
    if (aTrpt)
        aTrpt->ReleaseReference();
    return KW_OK;
}

void CKwConnectorWrapper::Close()
{
    if (m_bClosed)
        return;
    // Set first, so a nested Close returns at once. The sink stays armed here, which is why
    // callers can still deliver after closing.
    m_bClosed = TRUE;
    if (m_pConnector)
        m_pConnector->Close();
    m_Indication.CancelTimer();
}
