#pragma once
// The controller's own lists of the conference's resources and channels, as the server announces and changes them:
// a head over doubly linked nodes that the list allocates and frees, each holding a copy of its record. Entries are
// found by a key of the record (a resource's type, a channel's kind byte); nothing keeps keys unique and every
// lookup takes the first from the head. UI thread only.
#include <new>

#include "KwPlatformTypes.h"
#include "QuenChannel.h"
#include "QuenResource.h"

template <class TRecord, class TKey, TKey (*KeyOf)(const TRecord&)>
class CConfRecordList
{
public:
    struct CNode
    {
        explicit CNode(const TRecord& aRecord) : m_Record(aRecord) {}
        TRecord m_Record;
        CNode* m_pNext = nullptr;
        CNode* m_pPrev = nullptr;
    };

    CConfRecordList() = default;
    CConfRecordList(const CConfRecordList&) = delete;
    CConfRecordList& operator=(const CConfRecordList&) = delete;
    ~CConfRecordList() { RemoveAll(); }

    // Appends a copy after the last node; a node that cannot be made leaves the list as it was.
    bool Add(TRecord aRecord)
    {
        CNode* node = nullptr;
        try {
            node = new (std::nothrow) CNode(aRecord);
        } catch (const std::bad_alloc&) {
            node = nullptr; // the record's copy ran out of memory
        }
        if (node == nullptr) {
            return false;
        }
        if (m_pHead == nullptr) {
            m_pHead = node;
            return true;
        }
        CNode* last = m_pHead;
        while (last->m_pNext != nullptr) {
            last = last->m_pNext;
        }
        last->m_pNext = node;
        node->m_pPrev = last;
        return true;
    }

    // Unlinks and frees the first node with the record's key.
    bool Remove(TRecord aRecord)
    {
        CNode* node = FindNode(KeyOf(aRecord));
        if (node == nullptr) {
            return false;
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
        return true;
    }

    // Assigns the record to the first node with its key; a missing key adds nothing.
    bool Update(TRecord aRecord)
    {
        CNode* node = FindNode(KeyOf(aRecord));
        if (node == nullptr) {
            return false;
        }
        node->m_Record = aRecord;
        return true;
    }

    void RemoveAll()
    {
        while (m_pHead != nullptr) {
            CNode* next = m_pHead->m_pNext;
            delete m_pHead;
            m_pHead = next;
        }
    }

    CNode* FindNode(TKey aKey) const
    {
        for (CNode* node = m_pHead; node != nullptr; node = node->m_pNext) {
            if (KeyOf(node->m_Record) == aKey) {
                return node;
            }
        }
        return nullptr;
    }
    TRecord* Find(TKey aKey) const
    {
        CNode* node = FindNode(aKey);
        return node != nullptr ? &node->m_Record : nullptr;
    }
    CNode* GetHead() const { return m_pHead; }

private:
    CNode* m_pHead = nullptr;
};

inline DWORD KwResourceKey(const CQuenResource& aRecord)
{
    return static_cast<DWORD>(aRecord.GetType());
}
inline BYTE KwChannelKey(const CQuenChannel& aRecord)
{
    return aRecord.GetChannelType();
}

using CConfResourceList = CConfRecordList<CQuenResource, DWORD, &KwResourceKey>;
using CConfChannelList = CConfRecordList<CQuenChannel, BYTE, &KwChannelKey>;
