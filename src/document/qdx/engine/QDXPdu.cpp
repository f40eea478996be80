/*
 * Encodes and decodes the units field by field: a three-byte head, the fixed fields of the type,
 * then for some types one part of variable length behind a 32-bit count. Each derived method runs
 * the base one first, so the head leads in every unit. Decoding checks the bytes left before each
 * group of reads and returns false at the first shortage; fields read up to then keep their new
 * values, so a unit that failed must not be used.
 */
#include "engine/QDXPdu.h"

namespace {
// An empty part still writes its count of 0, because ReadPart expects the four count bytes in any
// case.
void WritePart(CQDXArchive& aArchive, const void* aData, size_t aLength)
{
    aArchive.WriteDWord(DWORD(aLength));
    if (aLength != 0)
        aArchive.Write(aData, DWORD(aLength));
}

// A length-prefixed part; false when it claims more than the unit holds.
template <typename T>
bool ReadPart(CQDXArchive& aArchive, T& aOut)
{
    DWORD length = 0;
    if (aArchive.GetRemaining() < 4)
        return false;
    aArchive.ReadDWord(length);
    // The claim is tested before the resize, so a count of 0xFFFFFFFF in a short unit costs no
    // allocation.
    if (!aArchive.CanRead(length, 1))
        return false;
    aOut.resize(length);
    // For an empty part the first element does not exist and must not be addressed, hence the test
    // for 0 ahead of the read.
    return length == 0 || aArchive.Read(&aOut[0], length) == length;
}
} // namespace

bool CQDXPduBase::Encode(CQDXArchive& aArchive)
{
    aArchive.WriteByte(m_bVersion).WriteWord(m_wType);
    return true;
}

bool CQDXPduBase::Decode(CQDXArchive& aArchive)
{
    if (aArchive.GetRemaining() < 3)
        return false;
    aArchive.ReadByte(m_bVersion).ReadWord(m_wType);
    return true;
}

// A null name becomes an empty one, since std::string may not be built from a null pointer.
CQDXPduNewDoc::CQDXPduNewDoc(DWORD aId, const char* aName, WORD aPageCount)
    : CQDXPduBase(QDX_PDU_NEWDOC), m_dwDocId(aId), m_wPageCount(aPageCount), m_name(aName != nullptr ? aName : "")
{}

bool CQDXPduNewDoc::Encode(CQDXArchive& aArchive)
{
    CQDXPduBase::Encode(aArchive);
    aArchive.WriteDWord(m_dwDocId).WriteWord(m_wPageCount);
    WritePart(aArchive, m_name.data(), m_name.size());
    return true;
}

bool CQDXPduNewDoc::Decode(CQDXArchive& aArchive)
{
    // The 6 counts what follows the head: four bytes of document id and two of page count.
    // ReadPart checks the name by itself. A name of 5 bytes makes a unit of 3 + 6 + 4 + 5 = 18
    // bytes.
    if (!CQDXPduBase::Decode(aArchive) || aArchive.GetRemaining() < 6)
        return false;
    aArchive.ReadDWord(m_dwDocId).ReadWord(m_wPageCount);
    return ReadPart(aArchive, m_name);
}

void CQDXPduNewPage::SetData(const void* aData, DWORD aLength)
{
    const BYTE* bytes = static_cast<const BYTE*>(aData);
    // Copies the bytes, so the caller's buffer may go away afterwards. Null data clears the part
    // whatever length is given.
    m_data.assign(bytes, bytes + (aData != nullptr ? aLength : 0));
}

bool CQDXPduNewPage::Encode(CQDXArchive& aArchive)
{
    CQDXPduBase::Encode(aArchive);
    aArchive.WriteDWord(m_dwDocId).WriteWord(m_wPageNo);
    WritePart(aArchive, m_data.data(), m_data.size());
    return true;
}

bool CQDXPduNewPage::Decode(CQDXArchive& aArchive)
{
    if (!CQDXPduBase::Decode(aArchive) || aArchive.GetRemaining() < 6)
        return false;
    aArchive.ReadDWord(m_dwDocId).ReadWord(m_wPageNo);
    return ReadPart(aArchive, m_data);
}

bool CQDXPduEndDoc::Encode(CQDXArchive& aArchive)
{
    CQDXPduBase::Encode(aArchive);
    aArchive.WriteDWord(m_dwDocId);
    return true;
}

bool CQDXPduEndDoc::Decode(CQDXArchive& aArchive)
{
    if (!CQDXPduBase::Decode(aArchive) || aArchive.GetRemaining() < 4)
        return false;
    aArchive.ReadDWord(m_dwDocId);
    return true;
}

bool CQDXPduTypeDocument::Encode(CQDXArchive& aArchive)
{
    CQDXPduBase::Encode(aArchive);
    aArchive.WriteDWord(m_dwDocId).WriteByte(m_bState);
    return true;
}

bool CQDXPduTypeDocument::Decode(CQDXArchive& aArchive)
{
    if (!CQDXPduBase::Decode(aArchive) || aArchive.GetRemaining() < 5)
        return false;
    aArchive.ReadDWord(m_dwDocId).ReadByte(m_bState);
    return true;
}

void CQDXPduCurrentPageInfo::SetData(const void* aData, DWORD aLength)
{
    const BYTE* bytes = static_cast<const BYTE*>(aData);
    m_data.assign(bytes, bytes + (aData != nullptr ? aLength : 0));
}

bool CQDXPduCurrentPageInfo::Encode(CQDXArchive& aArchive)
{
    CQDXPduBase::Encode(aArchive);
    aArchive.WriteDWord(m_dwDocId).WriteWord(m_wPageNo).WriteDWord(m_dwParameter);
    WritePart(aArchive, m_data.data(), m_data.size());
    return true;
}

bool CQDXPduCurrentPageInfo::Decode(CQDXArchive& aArchive)
{
    // Four bytes of document id, two of page number and four of parameter make the 10; the data
    // part follows with its own count.
    if (!CQDXPduBase::Decode(aArchive) || aArchive.GetRemaining() < 10)
        return false;
    aArchive.ReadDWord(m_dwDocId).ReadWord(m_wPageNo).ReadDWord(m_dwParameter);
    return ReadPart(aArchive, m_data);
}

bool CQDXPduPageRequest::Encode(CQDXArchive& aArchive)
{
    CQDXPduBase::Encode(aArchive);
    aArchive.WriteDWord(m_dwDocId).WriteWord(m_wPageNo);
    return true;
}

bool CQDXPduPageRequest::Decode(CQDXArchive& aArchive)
{
    if (!CQDXPduBase::Decode(aArchive) || aArchive.GetRemaining() < 6)
        return false;
    aArchive.ReadDWord(m_dwDocId).ReadWord(m_wPageNo);
    return true;
}
