/*
 * Keeps a string as a counted, zero-terminated buffer in either 8-bit or UTF-16 form. TextBytes
 * turns the count and encoding into the buffer size, and copying, writing and reading all rely on
 * it, so header and buffer have to agree.
 */
#include "records/QDXStringObject.h"

#include <cstring>

#include "util/QDXUtil.h"

CQDXStringObject::CQDXStringObject()
{
    m_head.kind = 48;
}

// Only the header changes here; m_text stays as it was. SetString sets encoding and count again
// from its own arguments.
void CQDXStringObject::SetData(const QDXStringHeader& aHeader)
{
    m_header = aHeader;
    m_header.head = QDXObjectHead{};
    m_head = QDXObjectHead{};
    m_head.kind = 48;
    m_header.head.kind = 48;
}

// The terminator is included: 3 characters need 8 bytes in UTF-16 and 4 in 8-bit. The sum is
// 64-bit because a UTF-16 count of 0x80000000 would wrap to 2 in a DWORD.
uint64_t CQDXStringObject::TextBytes() const
{
    if (m_header.count == 0)
        return 0;
    return m_header.encoding == 1 ? 2 * uint64_t(m_header.count) + 2 : uint64_t(m_header.count) + 1;
}

bool CQDXStringObject::SetString(const void* aChars, bool aWide, DWORD aCount)
{
    // The old text goes before the copy, so aChars must not point into it.
    m_text.Free();
    m_header.encoding = aWide ? 1 : 0;
    m_header.count = aCount;
    if (aCount == 0 || aChars == nullptr) {
        m_header.count = 0;
        return true;
    }
    DWORD chars = aWide ? 2 * aCount : aCount;
    DWORD bytes = DWORD(TextBytes());
    BYTE* data = static_cast<BYTE*>(QDXAlloc(bytes));
    if (data == nullptr) {
        m_header.count = 0;
        return false;
    }
    // The zeroed tail beyond the copied characters is the terminator.
    std::memset(data, 0, bytes);
    std::memcpy(data, aChars, chars);
    m_text.Take(data, bytes);
    return true;
}

void CQDXStringObject::WriteBody(CQDXArchive& aArchive)
{
    aArchive.WriteByte(m_header.encoding).WriteDWord(m_header.count);
    m_text.WriteTo(aArchive, DWORD(TextBytes()));
}

bool CQDXStringObject::SerializeFromArchive(CQDXArchive& aArchive)
{
    aArchive.ReadObjectHead(&m_head);
    aArchive.ReadByte(m_header.encoding).ReadDWord(m_header.count);
    uint64_t bytes = TextBytes();
    // The limit is tested on the 64-bit size, before the cast to DWORD could cut it.
    if (bytes > kQDXMaxBufferBytes || !m_text.ReadFrom(aArchive, DWORD(bytes))) {
        m_header.count = 0;
        return false;
    }
    // The terminator is ours whatever the file held.
    if (m_text.m_nLength != 0) {
        m_text.m_pData[m_text.m_nLength - 1] = 0;
        if (m_header.encoding == 1)
            m_text.m_pData[m_text.m_nLength - 2] = 0;
    }
    return true;
}

// The record heads are not compared, so two strings with different ids can be equal.
bool CQDXStringObject::IsEqual(CQDXIDObject* aOther)
{
    if (aOther == nullptr || aOther->GetType() != GetType())
        return false;
    const CQDXStringObject* other = static_cast<const CQDXStringObject*>(aOther);
    if (m_header.encoding != other->m_header.encoding || m_header.count != other->m_header.count)
        return false;
    if (m_text.m_pData == nullptr || other->m_text.m_pData == nullptr)
        return m_text.m_pData == other->m_text.m_pData;
    return m_text.Equals(other->m_text);
}
