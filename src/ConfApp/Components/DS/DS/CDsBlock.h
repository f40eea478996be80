#pragma once
// A data block of a document: the unit in which page pictures travel. Its header (identifier, type, length,
// items) comes first; its data only when it has arrived.
#include <cstdint>
#include <memory>
#include <vector>

#include "CDsMemArchive.h"

// What a block may hold, whoever announces it: lengths beyond are refused before anything is allocated.
constexpr uint32_t kDsMaxBlockData = 64u * 1024 * 1024;
constexpr uint32_t kDsMaxBlockItems = 65536;

struct CDsBlockItem
{
    uint32_t m_nKey = 0;
    uint32_t m_nLength = 0;
    uint32_t m_nOffset = 0;
};

class CDsBlock
{
public:
    CDsBlock() = default;
    explicit CDsBlock(uint32_t aCapacity);

    uint32_t GetID() const { return m_nID; }
    void SetID(uint32_t aID) { m_nID = aID; }
    uint32_t GetType() const { return m_nType; }
    void SetType(uint32_t aType) { m_nType = aType; }
    uint32_t GetLength() const { return m_nLength; }
    uint32_t GetCapacity() const { return m_nCapacity; }
    bool HasData() const { return m_pData != nullptr; }
    const uint8_t* GetData() const { return m_pData.get(); }
    std::vector<CDsBlockItem>& Items() { return m_Items; }
    const std::vector<CDsBlockItem>& Items() const { return m_Items; }

    // Copies into the buffer at aOffset and adds to the length; false past the capacity.
    bool WriteAt(uint32_t aOffset, const uint8_t* aBytes, uint32_t aLength);
    // The data into the caller's buffer, at most aCapacity bytes; the count copied.
    uint32_t ReadBytes(uint8_t* aOut, uint32_t aCapacity) const;
    const CDsBlockItem* FindItem(uint32_t aKey) const;
    // Handed to the session's store once; never cleared.
    bool IsSent() const { return m_bSent; }
    void SetSent() { m_bSent = true; }
    // Data form: type, length, bytes. Reading refuses a length beyond the limit or the archive's rest.
    void WriteData(CDsMemArchive& aArchive) const;
    bool ReadData(CDsMemArchive& aArchive);
    // Header form: identifier, type, length, item count, items; no data.
    void WriteHeader(CDsMemArchive& aArchive) const;
    bool ReadHeader(CDsMemArchive& aArchive);

private:
    uint32_t m_nID = 0;
    uint32_t m_nType = 0;
    uint32_t m_nLength = 0;
    uint32_t m_nCapacity = 0;
    bool m_bSent = false;
    std::vector<CDsBlockItem> m_Items;
    std::unique_ptr<uint8_t[]> m_pData;
};
