/*
 * Keeps a contiguous array of plain values that grows Step elements at a time. Add asks Grow for
 * room, looks for a duplicate with Find if told to, then appends. Elements are copied and compared
 * as raw bytes, so T must be trivially copyable and free of padding. Pointers from GetData end
 * with the next growth, copy or removal.
 */
#pragma once
// The growable point list of the stroke annotations; grows by a fixed step and owns QDXAlloc memory.
#include <cstring>

#include "util/QDXGeometry.h"
#include "util/QDXUtil.h"

using tagQDXPoint = QDXPoint;

template <typename T, int Step>
class CQDXArrayBase2
{
public:
    CQDXArrayBase2() = default;
    CQDXArrayBase2(const CQDXArrayBase2& aOther) { Copy(aOther); }
    CQDXArrayBase2& operator=(const CQDXArrayBase2& aOther)
    {
        // Copy frees its own block first, so copying from itself would lose the elements.
        if (this != &aOther)
            Copy(aOther);
        return *this;
    }
    virtual ~CQDXArrayBase2() { RemoveAll(); }

    // Exactly the other's elements; empty when the memory cannot be had.
    void Copy(const CQDXArrayBase2& aOther)
    {
        RemoveAll();
        if (aOther.m_nCount <= 0)
            return;
        m_pItems = static_cast<T*>(QDXAlloc(sizeof(T) * size_t(aOther.m_nCount)));
        if (m_pItems == nullptr)
            return;
        std::memcpy(m_pItems, aOther.m_pItems, sizeof(T) * size_t(aOther.m_nCount));
        m_nCount = m_nCapacity = aOther.m_nCount;
    }
    // Returns 1 when a slot is free and 0 when none can be had, with the array unchanged. With a
    // Step of 8 the capacity goes 0, 8, 16.
    int Grow()
    {
        if (m_nCount < m_nCapacity)
            return 1;
        // Tested before the addition, so that neither the capacity nor its byte size leaves the
        // int range.
        if (m_nCapacity > (0x7FFFFFFF / int(sizeof(T))) - Step)
            return 0;
        T* items = static_cast<T*>(QDXAlloc(sizeof(T) * size_t(m_nCapacity + Step)));
        if (items == nullptr)
            return 0;
        std::memset(items, 0, sizeof(T) * size_t(m_nCapacity + Step));
        if (m_pItems != nullptr)
            std::memcpy(items, m_pItems, sizeof(T) * size_t(m_nCapacity));
        QDXFree(m_pItems);
        m_pItems = items;
        m_nCapacity += Step;
        return 1;
    }
    int Find(const T& aItem) const
    {
        for (int i = 0; i < m_nCount; ++i) {
            if (std::memcmp(&m_pItems[i], &aItem, sizeof(T)) == 0)
                return i;
        }
        return -1;
    }
    // 0 means no memory or, with aUnique, a point already present; the two are not told apart.
    int Add(int32_t aX, int32_t aY, bool aUnique)
    {
        if (!Grow())
            return 0;
        T item{aX, aY};
        if (aUnique && Find(item) >= 0)
            return 0;
        m_pItems[m_nCount++] = item;
        return 1;
    }
    void RemoveAll()
    {
        QDXFree(m_pItems);
        m_pItems = nullptr;
        m_nCount = m_nCapacity = 0;
    }
    int GetCount() const { return m_nCount; }
    const T* GetData() const { return m_pItems; }
    T* GetData() { return m_pItems; }

private:
    T* m_pItems = nullptr;
    int m_nCapacity = 0;
    int m_nCount = 0;
};

using CQDXPointArray = CQDXArrayBase2<tagQDXPoint, 8>;
