#include "rudp/KwRudpFlowControl.h"

#include "KwLog.h"
#include "rudp/KwRudpConn.h"
#include "KwThreadManager.h"
#include "KwUtilTemplates.h"

CKwRudpFlowControl* CKwRudpFlowControl::Instance()
{
    return CKwSingletonT<CKwRudpFlowControl>::Instance();
}

CKwRudpFlowControl::CKwRudpFlowControl() : m_pTimerQueue(NULL), m_nNext(0), m_bTicking(false), m_Pool(64)
{
    KW_INFO_TRACE("[RUDP] CKwRudpFlowControl::CKwRudpFlowControl this=" << (const void*)this);
    CKwThreadManager* pManager = CKwThreadManager::Instance();
    if (pManager)
        m_pTimerQueue = pManager->GetThreadTimerQueue(CKwThreadManager::TT_NETWORK);
    m_Index.reserve(1024);
    m_Conns.reserve(1024);
}

CKwRudpFlowControl::~CKwRudpFlowControl()
{
    KW_INFO_TRACE("[RUDP] CKwRudpFlowControl::~CKwRudpFlowControl this=" << (const void*)this);
    Release_i();
    m_Index.clear();
}

void CKwRudpFlowControl::Release_i()
{
    KW_INFO_TRACE("[RUDP] CKwRudpFlowControl::Release, m_connArraySize=" << (unsigned long)m_Conns.size()
                                                                         << " this=" << (const void*)this);
    std::vector<CKwRudpConn*> conns;
    conns.swap(m_Conns);
    m_Index.clear();
    for (CKwRudpConn* pConn : conns)
        pConn->ReleaseReference();
    if (m_bTicking) {
        if (m_pTimerQueue)
            m_pTimerQueue->CancelTimer(this);
        m_bTicking = false;
    }
}

CKwRudpFlowControl::CKey CKwRudpFlowControl::KeyOf(CKwRudpConn* aConn)
{
    CKey key;
    key.m_dwPeerIp = aConn->GetPeerAddr().GetIpAddrIn4Bytes();
    key.m_wPeerPort = aConn->GetPeerAddr().GetPort();
    key.m_dwLocalIp = aConn->GetLocalAddr().GetIpAddrIn4Bytes();
    key.m_wLocalPort = aConn->GetLocalAddr().GetPort();
    return key;
}

void CKwRudpFlowControl::InsertConn(CKwRudpConn* aConn)
{
    const CKey key = KeyOf(aConn);
    auto it = m_Index.find(key);
    if (it == m_Index.end()) {
        m_Index.emplace(key, m_Conns.size());
        m_Conns.push_back(aConn);
    } else {
        CKwRudpConn* pOld = m_Conns[it->second];
        m_Conns[it->second] = aConn;
        if (pOld != aConn) {
            if (!pOld->IsClosed()) {
                KW_WARNING_TRACE("[RUDP] CKwRudpFlowControl::InsertConn, duplicated connection! conn1="
                                 << (const void*)pOld << " state=" << pOld->GetState()
                                 << " conn2=" << (const void*)aConn << " this=" << (const void*)this);
                pOld->OnDisconnect(KW_ERROR_NETWORK_RUDP_LOST, pOld->GetLowerTransport());
            }
            pOld->ReleaseReference();
        } else {
            return; // registered already
        }
    }
    aConn->AddReference();
    if (!m_bTicking && m_pTimerQueue) {
        if (m_pTimerQueue->ScheduleTimer(this, NULL, CKwTimeValue(0, 30000), 0) == KW_OK)
            m_bTicking = true;
    }
}

void CKwRudpFlowControl::OnTimeout(const CKwTimeValue& aCurTime, void* aArg)
{
    (void)aCurTime;
    (void)aArg;
    Tick(CKwRudpConn::Now());
}

void CKwRudpFlowControl::Tick(LONGLONG aNow)
{
    if (m_nNext >= m_Conns.size())
        m_nNext = 0;
    const size_t nCount = m_Conns.size();
    for (size_t i = 0; i < nCount && !m_Conns.empty(); ++i) {
        CKwRudpConn* pConn = m_Conns[m_nNext];
        if (!pConn->IsClosed()) {
            // The cycle may end the connection; it is let go on the next tick.
            pConn->RunSendCycle(aNow);
            ++m_nNext;
        } else {
            auto it = m_Index.find(KeyOf(pConn));
            if (it != m_Index.end() && it->second == m_nNext)
                m_Index.erase(it);
            const size_t nLast = m_Conns.size() - 1;
            if (m_nNext != nLast) {
                m_Conns[m_nNext] = m_Conns[nLast];
                m_Index[KeyOf(m_Conns[m_nNext])] = m_nNext;
            }
            m_Conns.pop_back();
            pConn->ReleaseReference();
            if (m_Conns.empty() && m_bTicking) {
                if (m_pTimerQueue)
                    m_pTimerQueue->CancelTimer(this);
                m_bTicking = false;
            }
        }
        if (m_nNext >= m_Conns.size())
            m_nNext = 0;
    }
}
