#include "rudp/KwRudpPacketPool.h"

#include <new>

#include "KwLog.h"

CKwRudpPacketPool::CKwRudpPacketPool(size_t aInitial) : m_nHead(0), m_nCount(0)
{
    m_Ring.resize(aInitial < 16 ? 16 : aInitial, NULL);
    for (size_t i = 0; i < aInitial; ++i)
        m_Ring[m_nCount++] = new KwRudpPacket();
}

CKwRudpPacketPool::~CKwRudpPacketPool()
{
    KW_INFO_TRACE("[RUDP] CKwRudpPacketPool::~CKwRudpPacketPool, size="
                  << (unsigned long)m_nCount << " sizeof(KwRudpPacket)=" << (unsigned long)sizeof(KwRudpPacket)
                  << " this=" << (const void*)this);
    Shrink(0);
}

KwRudpPacket* CKwRudpPacketPool::Get()
{
    if (m_nCount == 0)
        return new (std::nothrow) KwRudpPacket();
    KwRudpPacket* p = m_Ring[m_nHead];
    m_Ring[m_nHead] = NULL;
    m_nHead = (m_nHead + 1) % m_Ring.size();
    --m_nCount;
    return p;
}

void CKwRudpPacketPool::Put(KwRudpPacket* aPacket)
{
    if (!aPacket)
        return;
    aPacket->Reset();
    if (m_nCount == m_Ring.size())
        Grow_i();
    m_Ring[(m_nHead + m_nCount) % m_Ring.size()] = aPacket;
    ++m_nCount;
}

void CKwRudpPacketPool::Grow_i()
{
    std::vector<KwRudpPacket*> ring(m_Ring.size() * 2, NULL);
    for (size_t i = 0; i < m_nCount; ++i)
        ring[i] = m_Ring[(m_nHead + i) % m_Ring.size()];
    m_Ring.swap(ring);
    m_nHead = 0;
}

void CKwRudpPacketPool::Shrink(size_t aMax)
{
    while (m_nCount > aMax) {
        // The newest free records go first.
        size_t nLast = (m_nHead + m_nCount - 1) % m_Ring.size();
        KwRudpPacket* p = m_Ring[nLast];
        m_Ring[nLast] = NULL;
        --m_nCount;
        if (p && p->m_pData) {
            KW_ERROR_TRACE("[RUDP] KwRudpPacket::~KwRudpPacket, data not null! len=" << p->GetDataLength());
        }
        delete p;
    }
}
