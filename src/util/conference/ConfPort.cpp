/*
 * Keeps a conference's two connection wrappers and picks one for each send. SetConnection installs
 * or drops them, SendPdu encodes a unit and passes it to SendData, and SendData chooses by data
 * flag. The keys in m_DataSessions keep the data connection in use: removing the last one closes
 * it. m_dataLock covers just the data wrapper's pointer, and calls into that wrapper are made
 * after the lock is released.
 */
#include "ConfPort.h"

#include <algorithm>

#include "Conference.h"
#include "KwLog.h"
#include "KwNetworkInterface.h"

CConfPort::CConfPort(CConference* aConference) : m_pConference(aConference) {}

CConfPort::~CConfPort() {}

int CConfPort::SetConnection(IConnection* aConn, int aReliable)
{
    KW_INFO_TRACE_THIS("CConfPort::SetConnection, pConn=" << static_cast<const void*>(aConn)
                                                          << ",bReliable=" << aReliable);
    if (aReliable) {
        if (!aConn) {
            if (m_reliable_connection.Get()) {
                m_reliable_connection->Destory();
                m_reliable_connection = NULL;
            }
            DestroyDataTransport();
            return KW_OK;
        }
        // A second command connection is refused, not swapped in; the old one has to be dropped
        // with a null first.
        KW_ASSERTE_RETURN(!m_reliable_connection.Get(), KW_ERROR_NOT_CONNECTED);
        m_reliable_connection = new CConfConnection(m_pConference, aConn, 1);
        aConn->SetOption(KW_OPT_TRANSPORT_MAX_BUFF_LEN, 8192);
        return KW_OK;
    }
    if (!aConn) {
        DestroyDataTransport();
        return KW_OK;
    }
    CKwMutexGuard guard(m_dataLock);
    KW_ASSERTE_RETURN(!m_assistant_connection.Get(), KW_ERROR_NOT_CONNECTED);
    // The wrapper is built and started without the lock and stored only after Start, so a sending
    // thread cannot pick up one that has not been started.
    guard.UnLock();
    CKwAutoPtr<CConfAssistantConnection> wrapper(new CConfAssistantConnection(m_pConference, aConn));
    wrapper->Start();
    CKwMutexGuard set(m_dataLock);
    m_assistant_connection = wrapper;
    return KW_OK;
}

bool CConfPort::HasDataConnection()
{
    CKwMutexGuard guard(m_dataLock);
    return m_assistant_connection.Get() != NULL;
}

int CConfPort::SendPdu(const CQuenSvrPduBase* aPdu, int aPriority, DWORD aFlag)
{
    KW_ASSERTE_RETURN(aPdu, KW_ERROR_INVALID_ARG);
    CKwMessageBlock block(aPdu->GetLength());
    int ret = aPdu->Encode(block);
    if (ret != KW_OK) {
        return ret;
    }
    // A payload linked behind the block stays the unit's: the queues keep duplicates, so nothing is freed here.
    return SendData(block, aPriority, aFlag);
}

int CConfPort::SendData(CKwMessageBlock& aData, int aPriority, DWORD aFlag)
{
    // Flag 3 prefers the data connection and falls back to the command connection when there is
    // none. The reference taken under the lock keeps the wrapper alive if it is dropped during the
    // send.
    if (aFlag == 3) {
        CKwMutexGuard guard(m_dataLock);
        CKwAutoPtr<CConfAssistantConnection> data(m_assistant_connection);
        guard.UnLock();
        if (data.Get()) {
            return data->SendDataAny(aData, aPriority, aFlag);
        }
    }
    if (m_reliable_connection.Get()) {
        return m_reliable_connection->SendData(aData, aPriority, aFlag);
    }
    return KW_ERROR_INVALID_ARG;
}

void CConfPort::AddDataSession(const CSessionKey& aKey)
{
    // A key is kept once, so a single RemoveDataSession is enough however often it was added.
    if (std::find(m_DataSessions.begin(), m_DataSessions.end(), aKey) == m_DataSessions.end()) {
        m_DataSessions.push_back(aKey);
    }
}

void CConfPort::RemoveDataSession(const CSessionKey& aKey)
{
    auto it = std::find(m_DataSessions.begin(), m_DataSessions.end(), aKey);
    if (it == m_DataSessions.end()) {
        // Not a data session: a connection still being bound for a waiting session stays.
        return;
    }
    m_DataSessions.erase(it);
    if (m_DataSessions.empty()) {
        DestroyDataTransport();
    }
}

void CConfPort::DestroyDataTransport()
{
    KW_INFO_TRACE_THIS("CConfPort::DestroyDataTransport, ");
    CKwMutexGuard guard(m_dataLock);
    // The member is emptied under the lock and the wrapper closed outside it, so new sends already
    // see no data connection while Destory runs. Without a wrapper the session list is left as it
    // is.
    CKwAutoPtr<CConfAssistantConnection> data(m_assistant_connection);
    m_assistant_connection = NULL;
    guard.UnLock();
    if (data.Get()) {
        data->Destory();
        m_DataSessions.clear();
        if (m_pConference) {
            m_pConference->ClearDataConnState();
        }
    }
}

void CConfPort::Destory()
{
    KW_INFO_TRACE_THIS("CConfPort::Destory, ");
    if (m_reliable_connection.Get()) {
        m_reliable_connection->Destory();
        m_reliable_connection = NULL;
    }
    DestroyDataTransport();
}

int CConfPort::GetOption(DWORD aType, void* aValue)
{
    if (!m_reliable_connection.Get()) {
        return KW_ERROR_NOT_CONNECTED;
    }
    return m_reliable_connection->GetConnectionOption(aType, aValue);
}
