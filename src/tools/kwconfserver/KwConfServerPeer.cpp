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
    if (m_pConn) {
        m_pConn->SetSink(nullptr);
        m_pConn->ReleaseReference();
        m_pConn = nullptr;
    }
    m_pServer->OnPeerGone(this);
}

int CKwConfServerPeer::Send(CKwMessageBlock& aData)
{
    if (!m_pConn) {
        return KW_ERROR_NOT_CONNECTED;
    }
    return m_pConn->SendData(aData, 4, 0, static_cast<DWORD>(-1));
}

int CKwConfServerPeer::GetOption(DWORD aType, void* aValue)
{
    return m_pConn ? m_pConn->GetOption(aType, aValue) : KW_ERROR_NOT_CONNECTED;
}

void CKwConfServerPeer::Close()
{
    if (m_pConn) {
        IConnection* pConn = m_pConn;
        m_pConn = nullptr;
        pConn->SetSink(nullptr);
        pConn->Disconnect(0);
        pConn->ReleaseReference();
    }
}
