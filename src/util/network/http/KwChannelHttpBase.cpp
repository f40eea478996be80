#include "http/KwChannelHttpBase.h"

#include "KwDebug.h"
#include "KwLog.h"
#include "KwMessageBlock.h"

CKwChannelHttpBase::CKwChannelHttpBase(IKwTransport* aOwner)
    : m_pOwner(aOwner), m_pSink(NULL), m_pTransport(NULL), m_bSendHead(1), m_pPendingSend(NULL),
      m_dwPendingLimit(0x100000), m_bNoAutoLength(0), m_bHeadOnce(0), m_bResetParser(0), m_bSendBlocked(0)
{}

CKwChannelHttpBase::~CKwChannelHttpBase()
{
    FreePending();
    if (m_pTransport) {
        m_pTransport->Disconnect(0);
        m_pTransport->ReleaseReference();
        m_pTransport = NULL;
    }
}

void CKwChannelHttpBase::FreePending()
{
    if (m_pPendingSend) {
        m_pPendingSend->DestroyChained();
        m_pPendingSend = NULL;
    }
    m_bSendBlocked = 0;
}

void CKwChannelHttpBase::OnParseComplete()
{
    m_bResetParser = 1;
}

int CKwChannelHttpBase::SendData_i(CKwMessageBlock& aData)
{
    KW_ASSERTE_RETURN(m_pTransport, KW_ERROR_NOT_INITIALIZED);
    if (m_bSendBlocked)
        return KW_ERROR_PARTIAL_DATA;
    if (m_pPendingSend) {
        if (m_pPendingSend->GetChainedLength() >= m_dwPendingLimit) {
            m_bSendBlocked = 1;
            return KW_ERROR_PARTIAL_DATA;
        }
        CKwMessageBlock* pCopy = aData.DuplicateChained();
        if (!pCopy)
            return KW_ERROR_OUT_OF_MEMORY;
        m_pPendingSend->Append(pCopy);
        aData.AdvanceChainedReadPtr(aData.GetChainedLength());
        return KW_OK;
    }
    int rv = m_pTransport->SendData(aData);
    if (rv == KW_ERROR_PARTIAL_DATA) {
        // What the connection did not take waits; the caller's chain is done with either way.
        CKwMessageBlock* pCopy = aData.DuplicateChained();
        if (!pCopy)
            return KW_ERROR_OUT_OF_MEMORY;
        m_pPendingSend = pCopy->ReclaimGarbage();
        aData.AdvanceChainedReadPtr(aData.GetChainedLength());
        return KW_OK;
    }
    return rv;
}

int CKwChannelHttpBase::SendBody_i(CKwMessageBlock& aData)
{
    if (aData.GetChainedLength() == 0)
        return KW_ERROR_INVALID_ARG;
    return SendData_i(aData);
}

int CKwChannelHttpBase::SendHeadAndBody_i(const CKwString& aHead, CKwMessageBlock& aData, const char* aWho)
{
    DWORD dwLength = aData.GetChainedLength();
    CKwString strMessage = aHead;
    strMessage += "\r\n";
    // A small body travels in the head's buffer: one send for the whole message.
    const DWORD dwInline = 4096;
    if (dwLength <= dwInline) {
        size_t nHead = strMessage.size();
        strMessage.resize(nHead + dwLength);
        (void)aData.Read(&strMessage[nHead], dwLength, NULL, FALSE); // the chain's whole length: it cannot fall short
    }
    CKwMessageBlock mbHead((DWORD)strMessage.size(), strMessage.data(), CKwMessageBlock::DONT_DELETE,
                           (DWORD)strMessage.size());
    CKwMessageBlock* pBody = NULL;
    if (dwLength > dwInline) {
        pBody = aData.DuplicateChained();
        if (!pBody)
            return KW_ERROR_OUT_OF_MEMORY;
        mbHead.Append(pBody);
    }
    int rv = SendData_i(mbHead);
    if (pBody)
        pBody->DestroyChained();
    if (KW_FAILED(rv)) {
        KW_ERROR_TRACE_THIS(aWho << ", it's impossible that sending first packet failed!");
        return rv;
    }
    aData.AdvanceChainedReadPtr(dwLength);
    if (m_bHeadOnce)
        m_bSendHead = 0;
    return KW_OK;
}

void CKwChannelHttpBase::OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara)
{
    (void)aTrptId;
    (void)aPara;
    if (m_pPendingSend && m_pTransport) {
        int rv = m_pTransport->SendData(*m_pPendingSend);
        if (rv == KW_ERROR_PARTIAL_DATA) {
            m_pPendingSend = m_pPendingSend->ReclaimGarbage();
        } else {
            m_pPendingSend->DestroyChained();
            m_pPendingSend = NULL;
        }
    }
    if (m_bSendBlocked && (!m_pPendingSend || m_pPendingSend->GetChainedLength() < m_dwPendingLimit)) {
        m_bSendBlocked = 0;
        if (m_pSink)
            m_pSink->OnSend(m_pOwner, NULL);
    }
}

void CKwChannelHttpBase::OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara)
{
    (void)aTrptId;
    (void)aPara;
    int rv = ParserHttpProtocol_t(aData);
    if (rv == KW_OK) {
        if (aData.GetChainedLength() > 0 && m_pSink)
            m_pSink->OnReceive(aData, m_pOwner, NULL);
        return;
    }
    if (rv == KW_ERROR_PARTIAL_DATA)
        return;
    IKwTransportSink* pSink = m_pSink;
    Disconnect_i(rv);
    if (pSink)
        pSink->OnDisconnect(rv, m_pOwner);
}

void CKwChannelHttpBase::OnDisconnect(int aReason, IKwTransport* aTrptId)
{
    KW_WARNING_TRACE_THIS("CKwChannelHttpBase::OnDisconnect, rv=" << aReason << " trpt=" << (const void*)aTrptId
                                                                  << " sink=" << (const void*)m_pSink);
    IKwTransportSink* pSink = m_pSink;
    Disconnect_i(aReason);
    if (pSink)
        pSink->OnDisconnect(aReason, m_pOwner);
}

int CKwChannelHttpBase::Disconnect_i(int aReason)
{
    int rv = KW_OK;
    if (m_pTransport) {
        IKwTransport* pTransport = m_pTransport;
        m_pTransport = NULL;
        rv = pTransport->Disconnect(aReason);
        pTransport->ReleaseReference();
    }
    // Unsent bytes of this connection must never open the next one.
    FreePending();
    m_pSink = NULL;
    return rv;
}

int CKwChannelHttpBase::SetOption_i(DWORD aCommand, LPVOID aArg)
{
    switch (aCommand) {
    case KW_OPT_TRANSPORT_MAX_BUFF_LEN:
        KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
        m_dwPendingLimit = *static_cast<DWORD*>(aArg);
        return KW_OK;
    case KW_OPT_CHANNEL_HTTP_NO_AUTO_LENGTH:
        KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
        m_bNoAutoLength = *static_cast<int*>(aArg);
        return KW_OK;
    case KW_OPT_CHANNEL_HTTP_HEAD_ONCE:
        KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
        m_bHeadOnce = *static_cast<int*>(aArg);
        m_bSendHead = 1;
        return KW_OK;
    default:
        return m_pTransport ? m_pTransport->SetOption(aCommand, aArg) : KW_ERROR_NULL_POINTER;
    }
}

int CKwChannelHttpBase::GetOption_i(DWORD aCommand, LPVOID aArg)
{
    switch (aCommand) {
    case KW_OPT_TRANSPORT_TYPE:
        KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
        *static_cast<DWORD*>(aArg) = KW_CHANNEL_TYPE_HTTP;
        return KW_OK;
    case KW_OPT_TRANSPORT_MAX_BUFF_LEN:
        KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
        *static_cast<DWORD*>(aArg) = m_dwPendingLimit;
        return KW_OK;
    case KW_OPT_CHANNEL_HTTP_NO_AUTO_LENGTH:
        KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
        *static_cast<int*>(aArg) = m_bNoAutoLength;
        return KW_OK;
    case KW_OPT_CHANNEL_HTTP_HEAD_ONCE:
        KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
        *static_cast<int*>(aArg) = m_bHeadOnce;
        return KW_OK;
    default:
        return m_pTransport ? m_pTransport->GetOption(aCommand, aArg) : KW_ERROR_NULL_POINTER;
    }
}
