#include "records/QDXFont.h"

CQDXFont::CQDXFont()
{
    m_head.kind = 37;
}

bool CQDXFont::SetFontData(const void* aData, DWORD aLength, DWORD aSecond)
{
    m_dwSecond = aSecond;
    return m_data.Copy(aData, aLength);
}

void CQDXFont::WriteBody(CQDXArchive& aArchive)
{
    aArchive.WriteDWord(m_data.m_nLength).WriteDWord(m_dwSecond);
    m_data.WriteTo(aArchive, m_data.m_nLength);
}

bool CQDXFont::SerializeFromArchive(CQDXArchive& aArchive)
{
    aArchive.ReadObjectHead(&m_head);
    DWORD length = 0;
    aArchive.ReadDWord(length).ReadDWord(m_dwSecond);
    return m_data.ReadFrom(aArchive, length);
}

bool CQDXFont::IsEqual(CQDXIDObject* aOther)
{
    if (aOther == nullptr || aOther->GetType() != GetType())
        return false;
    const CQDXFont* other = static_cast<const CQDXFont*>(aOther);
    return m_dwSecond == other->m_dwSecond && m_data.Equals(other->m_data);
}
