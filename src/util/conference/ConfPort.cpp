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
        KW_ASSERTE_RETURN(!m_reliable_connection.Get(), KW_ERROR_NOT_CONNECTED);
        m_reliable_connection = new CConfConnection(m_pConference, aConn, 1);
        aConn->SetOption(KW_OPT_TRANSPORT_MAX_BUFF_LEN, 8192);
        return KW_OK;
    }
    if (!aConn) {
        DestroyDataTransport();
        return KW_OK;
    }
    // The data connection's wrapper is built with the voice session that needs it.
    KW_ASSERTE_RETURN(!m_assistant_connection.Get(), KW_ERROR_NOT_CONNECTED);
    return KW_ERROR_NOT_IMPLEMENTED;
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
    if (aFlag == 3 && m_assistant_connection.Get()) {
        return m_assistant_connection->SendData(aData, aPriority, aFlag);
    }
    if (m_reliable_connection.Get()) {
        return m_reliable_connection->SendData(aData, aPriority, aFlag);
    }
    return KW_ERROR_INVALID_ARG;
}

void CConfPort::AddDataSession(const CSessionKey& aKey)
{
    if (std::find(m_DataSessions.begin(), m_DataSessions.end(), aKey) == m_DataSessions.end()) {
        m_DataSessions.push_back(aKey);
    }
}

void CConfPort::RemoveDataSession(const CSessionKey& aKey)
{
    m_DataSessions.erase(std::remove(m_DataSessions.begin(), m_DataSessions.end(), aKey), m_DataSessions.end());
    if (m_DataSessions.empty()) {
        DestroyDataTransport();
    }
}

void CConfPort::DestroyDataTransport()
{
    KW_INFO_TRACE_THIS("CConfPort::DestroyDataTransport, ");
    if (m_assistant_connection.Get()) {
        m_assistant_connection->Destory();
        m_assistant_connection = NULL;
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
