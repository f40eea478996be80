#include "ConfManagers.h"

void CSubConfList::Add(const CQuenSubConference& aRecord)
{
    auto* node = new CSubConfInfo;
    node->m_SubConf = aRecord;
    if (m_pHead == nullptr) {
        m_pHead = node;
        return;
    }
    CSubConfInfo* last = m_pHead;
    while (last->m_pNext != nullptr) {
        last = last->m_pNext;
    }
    last->m_pNext = node;
    node->m_pPrev = last;
}

CSubConfInfo* CSubConfList::Find(const CQuenSubConference& aRecord) const
{
    return FindById(aRecord.m_ConfInfo.m_confID);
}

CSubConfInfo* CSubConfList::FindById(const CKwString& aConfId) const
{
    for (CSubConfInfo* node = m_pHead; node != nullptr; node = node->m_pNext) {
        if (node->m_SubConf.m_ConfInfo.m_confID == aConfId) {
            return node;
        }
    }
    return nullptr;
}

CSubConfInfo* CSubConfList::FindByName(const CKwString& aName) const
{
    for (CSubConfInfo* node = m_pHead; node != nullptr; node = node->m_pNext) {
        if (node->m_SubConf.m_ConfInfo.m_strConfName == aName) {
            return node;
        }
    }
    return nullptr;
}

int CSubConfList::Update(const CQuenSubConference& aRecord)
{
    CSubConfInfo* node = Find(aRecord);
    if (node == nullptr) {
        return 0;
    }
    node->m_SubConf = aRecord;
    return 1;
}

int CSubConfList::Remove(const CQuenSubConference& aRecord)
{
    CSubConfInfo* node = Find(aRecord);
    if (node == nullptr) {
        return 0;
    }
    if (node->m_pPrev != nullptr) {
        node->m_pPrev->m_pNext = node->m_pNext;
    } else {
        m_pHead = node->m_pNext;
    }
    if (node->m_pNext != nullptr) {
        node->m_pNext->m_pPrev = node->m_pPrev;
    }
    delete node;
    return 1;
}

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
