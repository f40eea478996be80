/*
 * Packs bit fields one after another into a byte buffer, highest bit of each byte first, and reads
 * them back in the same order. Writes append at m_nBitLength and reads advance m_nBitCursor, so
 * both can go on independently in one stream. The Put methods first ask Reserve for room, which
 * moves the content from the array inside the object, or from a caller's buffer, to the heap when
 * it no longer fits. A write that gets no memory is dropped silently, while a read past the end
 * returns false. Reader and writer must use matching calls, because the stream stores no field
 * types or sizes.
 */
#include "rudp/KwBitStream.h"

#include <cstdlib>
#include <cstring>

CKwBitStream::CKwBitStream()
    : m_nBitLength(0), m_nBitCapacity(LOCAL_BYTES * 8), m_nBitCursor(0), m_pData(m_abyLocal), m_bOwnsBuffer(true)
{}

// If the allocation fails, the stream starts with its local array and grows later through Reserve.
CKwBitStream::CKwBitStream(int aInitialBytes) : CKwBitStream()
{
    if (aInitialBytes > LOCAL_BYTES) {
        BYTE* pHeap = static_cast<BYTE*>(calloc((size_t)aInitialBytes, 1));
        if (pHeap) {
            m_pData = pHeap;
            m_nBitCapacity = aInitialBytes * 8;
        }
    }
}

CKwBitStream::CKwBitStream(const BYTE* aBytes, int aLength, bool aCopy) : CKwBitStream()
{
    if (aLength < 0)
        aLength = 0;
    if (!aCopy) {
        // Parsing a received datagram in place.
        m_pData = const_cast<BYTE*>(aBytes);
        // The memory stays the caller's and must live as long as the stream uses it.
        m_bOwnsBuffer = false;
        m_nBitCapacity = aLength * 8;
        m_nBitLength = aLength * 8;
        return;
    }
    if (aLength == 0) {
        m_pData = NULL;
        m_nBitCapacity = 0;
        return;
    }
    if (aLength > LOCAL_BYTES) {
        BYTE* pHeap = static_cast<BYTE*>(malloc((size_t)aLength));
        if (!pHeap) {
            // Without memory the stream is empty, so its reads fail.
            m_pData = NULL;
            m_nBitCapacity = 0;
            return;
        }
        m_pData = pHeap;
        m_nBitCapacity = aLength * 8;
    }
    memcpy(m_pData, aBytes, (size_t)aLength);
    m_nBitLength = aLength * 8;
}

CKwBitStream::~CKwBitStream()
{
    if (IsOnHeap())
        free(m_pData);
}

// Keeps the buffer and its capacity for the next use. Old bytes need no clearing, because a write
// that starts a byte overwrites it whole.
void CKwBitStream::Reset()
{
    m_nBitLength = 0;
    m_nBitCursor = 0;
}

// Makes room for aBits more bits, counted in whole bytes. When the buffer is too small it asks for
// twice the total need: 3000 bits in all give 6000, or 750 bytes, so single-bit writes do not
// allocate each time.
bool CKwBitStream::Reserve(int aBits)
{
    if (aBits <= 0)
        return true;
    const long long llNeedBits = (long long)m_nBitLength + aBits;
    if ((llNeedBits + 7) / 8 <= ((long long)m_nBitCapacity + 7) / 8 && m_pData)
        return true;
    const long long llNewBits = 2 * llNeedBits;
    const size_t nNewBytes = (size_t)((llNewBits + 7) / 8);
    const size_t nUsed = (size_t)((m_nBitLength + 7) / 8);
    if (m_pData == m_abyLocal && nNewBytes <= LOCAL_BYTES) {
        // stays inside the object
    } else if (IsOnHeap()) {
        BYTE* pNew = static_cast<BYTE*>(realloc(m_pData, nNewBytes));
        if (!pNew)
            return false; // out of memory: the write is dropped, the content stays
        m_pData = pNew;
    } else {
        BYTE* pNew = static_cast<BYTE*>(malloc(nNewBytes));
        if (!pNew)
            return false;
        if (nUsed && m_pData)
            memcpy(pNew, m_pData, nUsed);
        m_pData = pNew;
        m_bOwnsBuffer = true;
    }
    if (llNewBits > m_nBitCapacity)
        m_nBitCapacity = (int)llNewBits;
    return true;
}

void CKwBitStream::PutZeroBit()
{
    if (!Reserve(1))
        return;
    // The first bit of a byte clears the whole byte. Later writes only OR their bits in, so the
    // bits past m_nBitLength in a begun byte must be 0.
    if ((m_nBitLength & 7) == 0)
        m_pData[m_nBitLength >> 3] = 0;
    ++m_nBitLength;
}

void CKwBitStream::PutOneBit()
{
    if (!Reserve(1))
        return;
    const int k = m_nBitLength & 7;
    if (k == 0)
        m_pData[m_nBitLength >> 3] = 0x80;
    else
        m_pData[m_nBitLength >> 3] |= (BYTE)(0x80 >> k);
    ++m_nBitLength;
}

// With aRightAligned, a last part of fewer than 8 bits is taken from the low end of its source
// byte: 4 bits of 0x0A become 0xA0 before they are stored.
void CKwBitStream::PutBits(const BYTE* aSource, int aBits, bool aRightAligned)
{
    if (aBits <= 0)
        return;
    if (!Reserve(aBits))
        return;
    // Stays valid for the whole loop, since each pass but the last adds 8 bits.
    const int k = m_nBitLength & 7;
    int n = aBits;
    for (const BYTE* p = aSource; n > 0; ++p) {
        BYTE b = *p;
        if (n < 8) {
            if (aRightAligned)
                b = (BYTE)(b << (8 - n));
            // Bits past the field must stay 0 whichever way the caller aligned it.
            b &= (BYTE)(0xFF << (8 - n));
        }
        BYTE* pCur = m_pData + (m_nBitLength >> 3);
        if (k == 0) {
            *pCur = b;
        } else {
            *pCur |= (BYTE)(b >> k);
            // With k = 3 a full byte puts 5 bits here and 3 into the next byte. That byte is
            // touched only when bits are left for it.
            if (8 - k < n)
                pCur[1] = (BYTE)(b << (8 - k));
        }
        m_nBitLength += n < 8 ? n : 8;
        n -= 8;
    }
}

void CKwBitStream::PutBytes(const void* aSource, int aLength)
{
    if (aLength <= 0)
        return;
    if ((m_nBitLength & 7) != 0) {
        PutBits(static_cast<const BYTE*>(aSource), aLength * 8, true);
        return;
    }
    if (!Reserve(aLength * 8))
        return;
    memcpy(m_pData + (m_nBitLength >> 3), aSource, (size_t)aLength);
    m_nBitLength += aLength * 8;
}

void CKwBitStream::PutBytesAligned(const void* aSource, int aLength)
{
    AlignPutPosition();
    PutBytes(aSource, aLength);
}

// Takes the value low byte first and drops high bytes that hold only the sign or zero, one 1 bit
// for each. Unsigned 16-bit 5 becomes 1, 1, 0101, which is 6 bits; 0x0045 takes 10 and 0x0123
// takes 17, one more than uncompressed.
void CKwBitStream::PutCompressed(const BYTE* aSource, int aSizeBits, bool aUnsigned)
{
    const BYTE byMatch = aUnsigned ? 0x00 : 0xFF;
    const BYTE byHalf = aUnsigned ? 0x00 : 0xF0;
    const int nBytes = aSizeBits / 8;
    if (nBytes <= 0)
        return;
    for (int i = nBytes - 1; i > 0; --i) {
        if (aSource[i] == byMatch) {
            PutOneBit();
            continue;
        }
        PutZeroBit();
        PutBits(aSource, (i + 1) * 8, true);
        return;
    }
    if ((aSource[0] & 0xF0) == byHalf) {
        PutOneBit();
        PutBits(aSource, 4, true);
    } else {
        PutZeroBit();
        PutBits(aSource, 8, true);
    }
}

// Moves aOther's read cursor, and copies fewer bits if aOther runs out first.
void CKwBitStream::PutFromStream(CKwBitStream& aOther, int aBits)
{
    bool bBit;
    for (int i = 0; i < aBits && aOther.GetBit(bBit); ++i) {
        if (bBit)
            PutOneBit();
        else
            PutZeroBit();
    }
}

// Rounds up to a whole byte, 13 to 16; the bits skipped are already 0.
void CKwBitStream::AlignPutPosition()
{
    if (m_nBitLength > 0)
        m_nBitLength = (m_nBitLength + 7) & ~7;
}

bool CKwBitStream::GetBit(bool& aBit)
{
    if (m_nBitCursor >= m_nBitLength)
        return false;
    aBit = (m_pData[m_nBitCursor >> 3] & (0x80 >> (m_nBitCursor & 7))) != 0;
    ++m_nBitCursor;
    return true;
}

bool CKwBitStream::GetBits(BYTE* aDest, int aBits, bool aRightAligned)
{
    // Checked before anything is written, so a failed read leaves aDest and the cursor alone.
    if (aBits <= 0 || GetUnreadBits() < aBits)
        return false;
    memset(aDest, 0, (size_t)(aBits + 7) / 8);
    const int k = m_nBitCursor & 7;
    int n = aBits;
    for (BYTE* p = aDest; n > 0; ++p) {
        const BYTE* pCur = m_pData + (m_nBitCursor >> 3);
        BYTE b = (BYTE)(pCur[0] << k);
        // The next byte is read only if the field reaches into it, which keeps the last field from
        // reading past the buffer.
        if (k > 0 && 8 - k < n)
            b |= (BYTE)(pCur[1] >> (8 - k));
        if (n < 8) {
            m_nBitCursor += n;
            b = aRightAligned ? (BYTE)(b >> (8 - n)) : (BYTE)(b & (0xFF << (8 - n)));
        } else {
            m_nBitCursor += 8;
        }
        *p = b;
        n -= 8;
    }
    return true;
}

// Mirrors PutCompressed and needs the same size and signedness. A failure midway can leave the
// cursor moved and aDest partly filled.
bool CKwBitStream::GetCompressed(BYTE* aDest, int aSizeBits, bool aUnsigned)
{
    const BYTE byMatch = aUnsigned ? 0x00 : 0xFF;
    const int nBytes = aSizeBits / 8;
    if (nBytes <= 0)
        return false;
    bool bBit;
    for (int i = nBytes - 1; i > 0; --i) {
        if (!GetBit(bBit))
            return false;
        if (bBit) {
            aDest[i] = byMatch;
            continue;
        }
        return GetBits(aDest, (i + 1) * 8, true);
    }
    if (!GetBit(bBit))
        return false;
    if (bBit) {
        if (!GetBits(aDest, 4, true))
            return false;
        // Restores the upper half, which the writer left out because it was all ones.
        if (!aUnsigned)
            aDest[0] |= 0xF0;
        return true;
    }
    return GetBits(aDest, 8, true);
}

bool CKwBitStream::GetBytesAligned(void* aDest, int aLength)
{
    if (aLength <= 0)
        return false;
    AlignGetPosition();
    // Compared in 64 bits, so a large aLength cannot overflow and pass. The cursor stays aligned
    // even when this fails.
    if ((long long)GetUnreadBits() < (long long)aLength * 8)
        return false;
    memcpy(aDest, m_pData + (m_nBitCursor >> 3), (size_t)aLength);
    m_nBitCursor += aLength * 8;
    return true;
}

void CKwBitStream::AlignGetPosition()
{
    if (m_nBitCursor > 0)
        m_nBitCursor = (m_nBitCursor + 7) & ~7;
}

void CKwBitStream::PutU16(WORD aValue)
{
    // Split by hand, low byte first, so the stream is the same on any host: 0x1234 goes out as 34
    // 12.
    const BYTE aby[2] = {(BYTE)(aValue & 0xFF), (BYTE)(aValue >> 8)};
    PutBits(aby, 16);
}

void CKwBitStream::PutCompressedU16(WORD aValue)
{
    const BYTE aby[2] = {(BYTE)(aValue & 0xFF), (BYTE)(aValue >> 8)};
    PutCompressed(aby, 16, true);
}

bool CKwBitStream::GetU16(WORD& aValue)
{
    BYTE aby[2];
    if (!GetBits(aby, 16))
        return false;
    aValue = (WORD)(aby[0] | (aby[1] << 8));
    return true;
}

bool CKwBitStream::GetCompressedU16(WORD& aValue)
{
    // Decoded into a local, so aValue changes only on success.
    BYTE aby[2] = {0, 0};
    if (!GetCompressed(aby, 16, true))
        return false;
    aValue = (WORD)(aby[0] | (aby[1] << 8));
    return true;
}
