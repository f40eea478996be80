#include "transport/KwAcceptorUdp.h"

#include "KwDebug.h"
#include "transport/KwUdpEndpoint.h"

CKwUdpAcceptor::CKwUdpAcceptor() : m_pEndpointManager(CKwUdpEndpointManager::Instance())
{
    KW_ASSERTE(m_pEndpointManager);
}

CKwUdpAcceptor::~CKwUdpAcceptor()
{
    StopListen(0);
}

int CKwUdpAcceptor::StartListen(IKwAcceptorConnectorSink* aSink, const CKwInetAddr& aAddrListen)
{
    KW_ASSERTE_RETURN(aSink, KW_ERROR_INVALID_ARG);
    KW_ASSERTE_RETURN(m_pEndpointManager, KW_ERROR_NULL_POINTER);
    // The endpoint is found again under the address it is bound to, which differs from the one asked for
    // when that has port 0.
    CKwInetAddr addrBound;
    int rv = m_pEndpointManager->StartListen(this, aSink, aAddrListen, &addrBound);
    if (KW_FAILED(rv))
        return rv;
    m_pSink = aSink;
    m_addrListen = addrBound;
    m_StopFlag.SetStartFlag();
    return KW_OK;
}

int CKwUdpAcceptor::StopListen(int aReason)
{
    (void)aReason;
    if (!m_StopFlag.IsFlagStopped()) {
        if (m_pEndpointManager)
            m_pEndpointManager->StopListen(m_addrListen);
        m_StopFlag.SetStopFlag();
        m_pSink = NULL;
    }
    return KW_OK;
}
