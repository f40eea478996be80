/*
 * Passes a peer user's outgoing bytes straight to one transport and translates the transport's
 * address answers into the form the shared-data code uses. The transport is held from construction
 * to destruction, so the life of this object decides how long the connection lasts.
 */
#include "SDSimpleOnSend.h"

#include "KwDebug.h"
#include "KwInetAddr.h"
#include "KwLog.h"
#include "TransportAddress.h"

CSimpleOnSend::CSimpleOnSend(IKwTransport* aTrpt) : m_transport(aTrpt)
{
    KW_INFO_TRACE_THIS("CSimpleOnSend::CSimpleOnSend, aTrpt=" << (const void*)aTrpt);
}

CSimpleOnSend::~CSimpleOnSend()
{
    KW_INFO_TRACE_THIS("CSimpleOnSend::~CSimpleOnSend, aTrpt=" << (const void*)m_transport.Get());
    // Disconnecting here means that whoever drops the last reference to this sender also closes
    // the connection.
    if (m_transport.Get())
        m_transport->Disconnect(0);
    m_transport = NULL;
}

int CSimpleOnSend::SendData(CKwMessageBlock& aData)
{
    KW_ASSERTE_RETURN(m_transport.Get(), KW_ERROR_NOT_CONNECTED);
    return m_transport->SendData(aData, NULL);
}

int CSimpleOnSend::GetOption(DWORD aOption, void* aValue)
{
    KW_ASSERTE_RETURN(m_transport.Get(), KW_ERROR_NOT_CONNECTED);
    if (aOption != KW_OPT_TRANSPORT_LOCAL_ADDR && aOption != KW_OPT_TRANSPORT_PEER_ADDR)
        return m_transport->GetOption(aOption, aValue);

    // The transport fills a CKwInetAddr for the two address options, so the caller's
    // TransportAddress cannot be handed through and is filled from this local instead.
    CKwInetAddr addr;
    int ret = m_transport->GetOption(aOption, &addr);
    if (KW_FAILED(ret))
        return ret;
    TransportAddress* pAddr = static_cast<TransportAddress*>(aValue);
    KW_ASSERTE_RETURN(pAddr, KW_ERROR_INVALID_ARG);
    pAddr->strIP = addr.GetIpDisplayName();
    pAddr->nPort = addr.GetPort();

    // Asked last: if only this query fails, the caller gets the failure code although IP and port
    // are already filled.
    DWORD connType = 0;
    ret = m_transport->GetOption(KW_OPT_TRANSPORT_TYPE, &connType);
    KW_ASSERTE(KW_SUCCEEDED(ret));
    // An unknown stack is named "none" rather than guessed.
    pAddr->nTransportType = KW_SUCCEEDED(ret) ? TransportAddress::TransportTypeOfWord(connType) : TRANSPORT_TYPE_NONE;
    return ret;
}
