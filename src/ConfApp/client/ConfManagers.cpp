#include "ConfManagers.h"

int CSubConfList::GetCount() const
{
    int count = 0;
    for (const CSubConfInfo* node = m_pHead; node != nullptr; node = node->m_pNext) {
        ++count;
    }
    return count;
}

void CSubConfList::RemoveAll()
{
    while (m_pHead != nullptr) {
        CSubConfInfo* next = m_pHead->m_pNext;
        delete m_pHead;
        m_pHead = next;
    }
}
