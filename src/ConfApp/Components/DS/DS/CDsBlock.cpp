#include "CDsBlock.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "KwLog.h"

CDsBlock::CDsBlock(uint32_t aCapacity)
{
    if (aCapacity > kDsMaxBlockData)
        return;
    m_pData.reset(new (std::nothrow) uint8_t[aCapacity == 0 ? 1 : aCapacity]());
    if (m_pData)
        m_nCapacity = aCapacity;
}

bool CDsBlock::WriteAt(uint32_t aOffset, const uint8_t* aBytes, uint32_t aLength)
{
    if (!m_pData || uint64_t(aOffset) + aLength > m_nCapacity || (aLength > 0 && aBytes == nullptr))
        return false;
    if (aLength > 0)
        std::memcpy(m_pData.get() + aOffset, aBytes, aLength);
    m_nLength = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(m_nLength) + aLength, m_nCapacity));
    return true;
}

uint32_t CDsBlock::ReadBytes(uint8_t* aOut, uint32_t aCapacity) const
{
    if (!m_pData || aOut == nullptr)
        return 0;
    uint32_t n = std::min(aCapacity, m_nLength);
    std::memcpy(aOut, m_pData.get(), n);
    return n;
}

const CDsBlockItem* CDsBlock::FindItem(uint32_t aKey) const
{
    for (const CDsBlockItem& item : m_Items)
        if (item.m_nKey == aKey)
            return &item;
    return nullptr;
}

void CDsBlock::WriteData(CDsMemArchive& aArchive) const
{
    aArchive.WriteU32(m_nType);
    aArchive.WriteU32(m_pData ? m_nLength : 0);
    if (m_pData)
        aArchive.Write(m_pData.get(), m_nLength);
}

bool CDsBlock::ReadData(CDsMemArchive& aArchive)
{
    uint32_t type = 0;
    uint32_t length = 0;
    size_t start = aArchive.GetPosition();
    if (!aArchive.ReadU32(type) || !aArchive.ReadU32(length))
        return false;
    if (length > kDsMaxBlockData || length > aArchive.Remaining()) {
        KW_ERROR_TRACE("CDsBlock::ReadData. length " << length << " beyond the data, remaining "
                                                     << static_cast<unsigned long>(aArchive.Remaining()));
        aArchive.Seek(start);
        return false;
    }
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[length == 0 ? 1 : length]);
    if (!data || !aArchive.Read(data.get(), length))
        return false;
    m_nType = type;
    m_nLength = length;
    m_nCapacity = length;
    m_pData = std::move(data);
    return true;
}

void CDsBlock::WriteHeader(CDsMemArchive& aArchive) const
{
    aArchive.WriteU32(m_nID);
    aArchive.WriteU32(m_nType);
    aArchive.WriteU32(m_nLength);
    aArchive.WriteU32(static_cast<uint32_t>(m_Items.size()));
    for (const CDsBlockItem& item : m_Items) {
        aArchive.WriteU32(item.m_nKey);
        aArchive.WriteU32(item.m_nLength);
        aArchive.WriteU32(item.m_nOffset);
    }
}

bool CDsBlock::ReadHeader(CDsMemArchive& aArchive)
{
    uint32_t head[4];
    if (!aArchive.Read(head, sizeof(head)))
        return false;
    if (head[3] > kDsMaxBlockItems || head[3] > aArchive.Remaining() / 12) {
        KW_ERROR_TRACE("CDsBlock::ReadHeader. item count " << head[3] << " beyond the data");
        return false;
    }
    std::vector<CDsBlockItem> items(head[3]);
    for (CDsBlockItem& item : items)
        if (!aArchive.ReadU32(item.m_nKey) || !aArchive.ReadU32(item.m_nLength) || !aArchive.ReadU32(item.m_nOffset))
            return false;
    m_nID = head[0];
    m_nType = head[1];
    m_nLength = head[2];
    m_Items = std::move(items);
    return true;
}
