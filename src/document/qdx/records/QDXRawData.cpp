/*
 * Keeps a block of opaque bytes as a record: the body is the length as a DWORD and then exactly
 * that many bytes, so reading can size its buffer before it takes the data.
 */
#include "records/QDXRawData.h"

#include "util/QDXTrace.h"

CQDXRawData::CQDXRawData()
{
    m_head.kind = 16;
}

CQDXRawData::~CQDXRawData()
{
    QDXTrace("CQDXRawData::~CQDXRawData(). Address:0x%lx", static_cast<unsigned long>(ULONG_PTR(m_data.m_pData)));
}

void CQDXRawData::WriteBody(CQDXArchive& aArchive)
{
    aArchive.WriteDWord(m_data.m_nLength);
    m_data.WriteTo(aArchive, m_data.m_nLength);
}

bool CQDXRawData::SerializeFromArchive(CQDXArchive& aArchive)
{
    aArchive.ReadObjectHead(&m_head);
    DWORD length = 0;
    aArchive.ReadDWord(length);
    return m_data.ReadFrom(aArchive, length);
}

bool CQDXRawData::IsEqual(CQDXIDObject* aOther)
{
    // The type has to match before the static_cast below, which checks nothing itself.
    if (aOther == nullptr || aOther->GetType() != GetType())
        return false;
    CQDXRawData* other = static_cast<CQDXRawData*>(aOther);
    return GetLength() == other->GetLength() && m_data.Equals(other->m_data);
}
