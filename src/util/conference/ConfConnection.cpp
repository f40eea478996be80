#include "ConfConnection.h"

#include "Conference.h"
#include "KwLog.h"
#include "KwNetworkInterface.h"

CConfConnection::CConfConnection(CConference* aConference, IConnection* aConn, int aIsReliable)
    : m_conference(aConference), m_work_connection(aConn), m_bCanSend(TRUE), m_bDatagram(0), m_isReliable(aIsReliable)
{
    KW_INFO_TRACE_THIS("CConfConnection::CConfConnection pConn=" << static_cast<const void*>(aConn)
                                                                 << ",isReliable=" << aIsReliable);
    KW_ASSERTE(m_conference.Get() && m_work_connection.Get());
    if (m_work_connection.Get()) {
        m_work_connection->SetSink(this);
        DWORD type = 0;
        if (m_work_connection->GetOption(KW_OPT_TRANSPORT_TYPE, &type) != KW_OK) {
            type = 0;
        }
        // Bit 0 marks TCP; anything else is a datagram transport.
        m_bDatagram = (type & 1) ? 0 : 1;
    }
}

CConfConnection::~CConfConnection()
{
    FreeQueues();
}

void CConfConnection::FreeQueues()
{
    for (std::deque<CKwMessageBlock*>& queue : m_Queues) {
        for (CKwMessageBlock* pBlock : queue) {
            pBlock->DestroyChained();
        }
        queue.clear();
    }
}

void CConfConnection::OnReceiveData(CKwMessageBlock& aData, IConnection* /*aConn*/)
{
    KW_ASSERTE_RETURN_VOID(m_conference.Get());
    CKwAutoPtr<CConference> hold(m_conference);
    hold->OnReceiveData(aData);
}

void CConfConnection::OnDisconnect(int aReason, IConnection* /*aConn*/)
{
    KW_INFO_TRACE_THIS("CConfConnection::OnDisconnect, reason=" << aReason);
    if (m_work_connection.Get()) {
        m_work_connection->SetSink(NULL);
    }
    m_work_connection = NULL;
    KW_ASSERTE_RETURN_VOID(m_conference.Get());
    CKwAutoPtr<CConference> hold(m_conference);
    CKwAutoPtr<CConfConnection> self(this);
    hold->OnDisconnect(m_isReliable);
}

void CConfConnection::OnSend(IConnection* aConn)
{
    KW_INFO_TRACE_THIS("CConfConnection::OnSend, pConn=" << static_cast<const void*>(aConn)
                                                         << ", m_isReliable=" << m_isReliable);
    if (!m_bCanSend) {
        m_bCanSend = TRUE;
        SendData_i();
    }
}

void CConfConnection::Destory()
{
    KW_INFO_TRACE_THIS("CConfConnection::Destory,");
    m_bCanSend = FALSE;
    if (m_work_connection.Get()) {
        m_work_connection->SetSink(NULL);
    }
    m_work_connection = NULL;
    FreeQueues();
    m_conference = NULL;
}

int CConfConnection::SendImmediate(CKwMessageBlock& aData)
{
    if (!m_work_connection.Get()) {
        return KW_ERROR_NOT_CONNECTED;
    }
    return m_work_connection->SendData(aData, 4, m_bDatagram, m_bDatagram ? 3000 : static_cast<DWORD>(-1));
}

int CConfConnection::SendFromQueue(CKwMessageBlock& aData)
{
    if (!m_work_connection.Get()) {
        return KW_ERROR_NOT_CONNECTED;
    }
    return m_work_connection->SendData(aData, 4, 0, static_cast<DWORD>(-1));
}

int CConfConnection::SendData(CKwMessageBlock& aData, int aPriority, DWORD aFlag)
{
    if (IsImmediateFlag(aFlag)) {
        if (!m_bCanSend) {
            return KW_ERROR_NOT_CONNECTED;
        }
        int ret = SendImmediate(aData);
        if (ret == KW_OK) {
            return KW_OK;
        }
        m_bCanSend = FALSE;
        KW_WARNING_TRACE_THIS("CConfConnection::SendData, SendData Failed. ret=" << ret << ",isReliable="
                                                                                 << m_isReliable << ",nFlag=" << aFlag);
        return KW_ERROR_NOT_CONNECTED;
    }
    // Senders use 0 to 3; anything above waits with the lowest.
    if (aPriority < 0) {
        aPriority = 0;
    }
    if (aPriority >= QUEUE_COUNT) {
        aPriority = QUEUE_COUNT - 1;
    }
    CKwMessageBlock* pCopy = aData.DuplicateChained();
    if (!pCopy) {
        return KW_ERROR_OUT_OF_MEMORY;
    }
    m_Queues[aPriority].push_back(pCopy);
    SendData_i();
    return KW_OK;
}

void CConfConnection::SendData_i()
{
    for (int i = 0; i < QUEUE_COUNT && m_bCanSend; ++i) {
        std::deque<CKwMessageBlock*>& queue = m_Queues[i];
        while (m_bCanSend && !queue.empty()) {
            CKwMessageBlock* pBlock = queue.front();
            queue.pop_front();
            int ret = SendFromQueue(*pBlock);
            if (ret == KW_OK) {
                pBlock->DestroyChained();
                continue;
            }
            queue.push_front(pBlock);
            m_bCanSend = FALSE;
            KW_WARNING_TRACE_THIS("CConfConnection::SendData_i, ret=" << ret << ",isReliable=" << m_isReliable);
        }
    }
}
