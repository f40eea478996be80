/*
 * Carries whole blocks between one connection and the server that owns the peer. Outgoing data
 * passes through a queue: Send appends a copy, and Flush sends from the front until the connection
 * refuses, then resumes from OnSend, so the order of blocks holds. Received data and the loss of
 * the connection go straight to the server, while Close ends the connection without telling it.
 */
#include "KwConfServerPeer.h"

#include "KwConfServer.h"

CKwConfServerPeer::CKwConfServerPeer(CKwConfServer* aServer, IConnection* aConn, int aId)
    : m_nId(aId), m_pServer(aServer), m_pConn(aConn)
{
    m_pConn->AddReference();
    m_pConn->SetSink(this);
}

CKwConfServerPeer::~CKwConfServerPeer()
{
    Close();
}

void CKwConfServerPeer::OnReceiveData(CKwMessageBlock& aData, IConnection* /*aConn*/)
{
    m_pServer->OnPeerData(this, aData);
}

void CKwConfServerPeer::OnDisconnect(int /*aReason*/, IConnection* /*aConn*/)
{
    DropWaiting();
    if (m_pConn) {
        m_pConn->SetSink(nullptr);
        m_pConn->ReleaseReference();
        m_pConn = nullptr;
    }
    m_pServer->OnPeerGone(this);
}

void CKwConfServerPeer::OnSend(IConnection* /*aConn*/)
{
    if (Flush()) {
        m_pServer->OnPeerCanSend(this);
    }
}

bool CKwConfServerPeer::Flush()
{
    while (m_pConn && !m_Waiting.empty()) {
        // Measured before the send, so that m_nBacklog falls by what Send added even if sending
        // moves the block's read pointer.
        const size_t length = m_Waiting.front()->GetChainedLength();
        if (m_pConn->SendData(*m_Waiting.front(), 4, 0, static_cast<DWORD>(-1)) != KW_OK) {
            return false;
        }
        m_nBacklog -= length;
        m_Waiting.front()->DestroyChained();
        m_Waiting.pop_front();
    }
    return m_pConn != nullptr;
}

int CKwConfServerPeer::Send(CKwMessageBlock& aData)
{
    if (!m_pConn) {
        return KW_ERROR_NOT_CONNECTED;
    }
    // A refused send leaves its block whole: the copy is sent again once the connection can take it.
    CKwMessageBlock* pCopy = aData.DuplicateChained();
    if (!pCopy) {
        return KW_ERROR_OUT_OF_MEMORY;
    }
    m_nBacklog += pCopy->GetChainedLength();
    m_Waiting.push_back(pCopy);
    Flush();
    // The caller finds its block consumed even while the copy still waits.
    aData.AdvanceChainedReadPtr(aData.GetChainedLength());
    if (m_nBacklog > m_pServer->GetBacklogLimit()) {
        m_pServer->OnPeerOverflow(this);
        return KW_ERROR_NOT_CONNECTED;
    }
    return KW_OK;
}

int CKwConfServerPeer::GetOption(DWORD aType, void* aValue)
{
    return m_pConn ? m_pConn->GetOption(aType, aValue) : KW_ERROR_NOT_CONNECTED;
}

void CKwConfServerPeer::DropWaiting()
{
    for (CKwMessageBlock* pBlock : m_Waiting) {
        pBlock->DestroyChained();
    }
    m_Waiting.clear();
    m_nBacklog = 0;
}

void CKwConfServerPeer::Close()
{
    DropWaiting();
    if (m_pConn) {
        // The member is cleared before Disconnect, so a call that comes back during it finds the
        // peer closed and releases nothing twice.
        IConnection* pConn = m_pConn;
        m_pConn = nullptr;
        pConn->SetSink(nullptr);
        pConn->Disconnect(0);
        pConn->ReleaseReference();
    }
}
