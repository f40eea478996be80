/*
 * Stores a region as a count and a buffer of 16-byte rectangles, which callers set separately.
 * Writing follows the count, reading sizes the buffer from it, and comparison needs both to agree.
 */
#include "records/QDXRegion.h"

#include <cstring>

CQDXRegion::CQDXRegion()
{
    m_head.kind = 35;
}

void CQDXRegion::SetData(const QDXRegionHeader& aHeader)
{
    m_header = aHeader;
    m_head = aHeader.head;
    // The type stays 35 whatever head the caller passed, and both copies of the head are kept
    // alike.
    m_head.kind = 35;
    m_header.head = m_head;
}

void CQDXRegion::SetRegionData(BYTE* aRects, DWORD aLength)
{
    m_rects.Take(aRects, aLength);
}

// As many rectangles as the count says, so that the reader stays in step whatever the buffer holds.
void CQDXRegion::WriteBody(CQDXArchive& aArchive)
{
    aArchive.WriteWord(m_header.count);
    for (DWORD i = 0; i < m_header.count; ++i) {
        int32_t rect[4] = {0, 0, 0, 0};
        // Only a complete rectangle is copied: with a count of 3 and 40 bytes, those ending at 16
        // and 32 are written and the third goes out as zeros.
        if ((i + 1) * 16 <= m_rects.m_nLength)
            std::memcpy(rect, m_rects.m_pData + i * 16, 16);
        for (int32_t value : rect)
            aArchive.WriteDWord(DWORD(value));
    }
}

bool CQDXRegion::SerializeFromArchive(CQDXArchive& aArchive)
{
    aArchive.ReadObjectHead(&m_head);
    m_header.head = m_head;
    aArchive.ReadWord(m_header.count);
    m_rects.Free();
    if (!m_rects.ReadFrom(aArchive, DWORD(m_header.count) * 16)) {
        // Keeps the count in step with the buffer, which a failed read leaves empty.
        m_header.count = 0;
        return false;
    }
    return true;
}

bool CQDXRegion::IsEqual(CQDXIDObject* aOther)
{
    if (aOther == nullptr || aOther->GetType() != GetType())
        return false;
    const CQDXRegion* other = static_cast<const CQDXRegion*>(aOther);
    return m_header.count == other->m_header.count && m_rects.Equals(other->m_rects);
}
