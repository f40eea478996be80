/*
 * Manages one owned block of memory and moves it to and from an archive. Each operation that fills
 * the buffer frees the old block first and sets pointer and length together, so a failure leaves
 * it empty. List reading checks the entry count against the archive before it hands over to the
 * plain read.
 */
#include "records/QDXRecordBuffer.h"

#include <cstring>

#include "util/QDXTrace.h"
#include "util/QDXUtil.h"

void QDXRecordBuffer::Free()
{
    QDXFree(m_pData);
    m_pData = nullptr;
    m_nLength = 0;
}

// The old block is freed first, so aData must not be the buffer's own pointer. A null aData forces
// the length to 0.
void QDXRecordBuffer::Take(BYTE* aData, DWORD aLength)
{
    Free();
    m_pData = aData;
    m_nLength = aData != nullptr ? aLength : 0;
}

// Null or zero length counts as success and leaves the buffer empty. aData must not point into
// this buffer, whose bytes are gone before the copy.
bool QDXRecordBuffer::Copy(const void* aData, DWORD aLength)
{
    Free();
    if (aData == nullptr || aLength == 0)
        return true;
    m_pData = static_cast<BYTE*>(QDXAlloc(aLength));
    if (m_pData == nullptr)
        return false;
    std::memcpy(m_pData, aData, aLength);
    m_nLength = aLength;
    return true;
}

bool QDXRecordBuffer::Equals(const QDXRecordBuffer& aOther) const
{
    return m_nLength == aOther.m_nLength && (m_nLength == 0 || std::memcmp(m_pData, aOther.m_pData, m_nLength) == 0);
}

bool QDXRecordBuffer::ReadFrom(CQDXArchive& aArchive, DWORD aLength)
{
    Free();
    if (aLength == 0)
        return true;
    if (!aArchive.CanRead(aLength, 1))
        return false;
    BYTE* data = static_cast<BYTE*>(QDXAlloc(aLength));
    if (data == nullptr)
        return false;
    // The members are set only after a full read, so a short one just drops the local block.
    if (aArchive.Read(data, aLength) != aLength) {
        QDXFree(data);
        return false;
    }
    m_pData = data;
    m_nLength = aLength;
    return true;
}

void QDXRecordBuffer::WriteTo(CQDXArchive& aArchive, DWORD aLength) const
{
    DWORD own = m_nLength < aLength ? m_nLength : aLength;
    if (own != 0)
        aArchive.Write(m_pData, own);
    static const BYTE kZeros[64] = {};
    // Pads in chunks of up to 64 bytes: 10 bytes held and 100 asked for give the 10, then 64 and
    // 26 zeros.
    for (DWORD left = aLength - own; left != 0;) {
        DWORD n = left < sizeof(kZeros) ? left : DWORD(sizeof(kZeros));
        aArchive.Write(kZeros, n);
        left -= n;
    }
}

bool QDXCanReadList(CQDXArchive& aArchive, uint64_t aCount, uint64_t aSize, const char* aWhat)
{
    if (aArchive.CanRead(aCount, aSize))
        return true;
    QDXTrace("%s of %llu entries runs past its data", aWhat, static_cast<unsigned long long>(aCount));
    return false;
}

bool QDXRecordBuffer::ReadList(CQDXArchive& aArchive, DWORD aCount, DWORD aSize, const char* aWhat)
{
    Free();
    if (aCount == 0)
        return true;
    // The check takes the count and size as 64-bit values and runs before the DWORD product, which
    // can wrap: 0x10000000 entries of 16 bytes would multiply to 0.
    return QDXCanReadList(aArchive, aCount, aSize, aWhat) && ReadFrom(aArchive, aCount * aSize);
}
