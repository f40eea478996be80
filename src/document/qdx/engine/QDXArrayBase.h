/*
 * Keeps items packed from index 0 in the order they were added, in one block that Grow enlarges by
 * kStep slots. Items are moved as raw bytes and no destructor is run on them, so T must be a plain
 * type such as a pointer.
 */
#pragma once
// The engine's small growable array of pointers (views, shape items): it owns its buffer, never the objects.
#include <cstdlib>
#include <cstring>

template <typename T, int kStep>
class CQDXArrayBase
{
public:
    CQDXArrayBase() = default;
    CQDXArrayBase(const CQDXArrayBase&) = delete;
    CQDXArrayBase& operator=(const CQDXArrayBase&) = delete;
    virtual ~CQDXArrayBase() { RemoveAll(); }

    // Makes room for one more item. With kStep 16 the first call allocates 16 slots and the 17th
    // item takes it to 32.
    int Grow()
    {
        if (m_nCount < m_nCapacity)
            return 1;
        // Stops long before the int capacity could overflow.
        if (m_nCapacity > (1 << 28))
            return 0;
        T* data = static_cast<T*>(std::calloc(size_t(m_nCapacity + kStep), sizeof(T)));
        // The old block is still in place here, so a failed allocation leaves the array unchanged.
        if (data == nullptr)
            return 0;
        if (m_nCount != 0)
            std::memcpy(data, m_pData, size_t(m_nCount) * sizeof(T));
        std::free(m_pData);
        m_pData = data;
        m_nCapacity += kStep;
        return 1;
    }
    // Returns 0 both when memory runs out and when aUnique is set and the item is already present.
    int Add(T aItem, int aUnique)
    {
        if (!Grow())
            return 0;
        if (aUnique && Find(aItem) >= 0)
            return 0;
        m_pData[m_nCount++] = aItem;
        return 1;
    }
    T GetAt(int aIndex) const { return (aIndex >= 0 && aIndex < m_nCount) ? m_pData[aIndex] : T(); }
    int GetCount() const { return m_nCount; }
    int Find(T aItem) const
    {
        for (int i = 0; i < m_nCount; ++i) {
            if (m_pData[i] == aItem)
                return i;
        }
        return -1;
    }
    int Remove(T aItem)
    {
        int i = Find(aItem);
        return i < 0 ? 0 : RemoveAt(i);
    }
    int RemoveAt(int aIndex)
    {
        if (aIndex < 0 || aIndex >= m_nCount)
            return 0;
        // Closes the gap, so later items drop one index: removing index 1 of 5 moves 3 items.
        std::memmove(m_pData + aIndex, m_pData + aIndex + 1, size_t(m_nCount - aIndex - 1) * sizeof(T));
        --m_nCount;
        return 1;
    }
    void RemoveAll()
    {
        std::free(m_pData);
        m_pData = nullptr;
        m_nCapacity = 0;
        m_nCount = 0;
    }
    int GetCapacity() const { return m_nCapacity; }

private:
    T* m_pData = nullptr;
    int m_nCapacity = 0;
    int m_nCount = 0;
};
