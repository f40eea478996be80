/*
 * Stores a glyph outline as two words and three owned byte blocks, set by copying or read from an
 * archive. On file the three lengths stand together ahead of the data, so the reader knows each
 * block's size before it reaches the bytes.
 */
#include "records/QDXGlyphOutline.h"

CQDXGlyphOutline::CQDXGlyphOutline()
{
    m_head.kind = 39;
}

bool CQDXGlyphOutline::SetOutline(WORD aFirst, WORD aSecond, const void* aA, DWORD aLengthA, const void* aB,
                                  DWORD aLengthB, const void* aC, DWORD aLengthC)
{
    m_wFirst = aFirst;
    m_wSecond = aSecond;
    // Stops at the first copy that fails; the blocks after it are not touched and keep their
    // earlier contents, while both words are already replaced.
    return m_a.Copy(aA, aLengthA) && m_b.Copy(aB, aLengthB) && m_c.Copy(aC, aLengthC);
}

void CQDXGlyphOutline::WriteBody(CQDXArchive& aArchive)
{
    aArchive.WriteWord(m_wFirst).WriteWord(m_wSecond);
    aArchive.WriteDWord(m_a.m_nLength).WriteDWord(m_b.m_nLength).WriteDWord(m_c.m_nLength);
    m_a.WriteTo(aArchive, m_a.m_nLength);
    m_b.WriteTo(aArchive, m_b.m_nLength);
    m_c.WriteTo(aArchive, m_c.m_nLength);
}

bool CQDXGlyphOutline::SerializeFromArchive(CQDXArchive& aArchive)
{
    aArchive.ReadObjectHead(&m_head);
    DWORD a = 0, b = 0, c = 0;
    aArchive.ReadWord(m_wFirst).ReadWord(m_wSecond).ReadDWord(a).ReadDWord(b).ReadDWord(c);
    // The blocks follow each other without separators, so they must be read in the order a, b, c.
    return m_a.ReadFrom(aArchive, a) && m_b.ReadFrom(aArchive, b) && m_c.ReadFrom(aArchive, c);
}

bool CQDXGlyphOutline::IsEqual(CQDXIDObject* aOther)
{
    if (aOther == nullptr || aOther->GetType() != GetType())
        return false;
    const CQDXGlyphOutline* other = static_cast<const CQDXGlyphOutline*>(aOther);
    return m_wFirst == other->m_wFirst && m_c.Equals(other->m_c);
}
