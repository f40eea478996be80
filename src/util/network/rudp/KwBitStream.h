#pragma once
// A growable bit buffer: fields of any width at any bit position, byte blocks at byte boundaries and 16-bit
// numbers in a compressed form. Bits fill each byte from 0x80 downwards; bits past the write position inside the
// last touched byte stay 0. Content up to 256 bytes lives inside the object; more moves to the heap.
//
// A stream built over caller bytes without a copy reads them in place and never frees them; the caller keeps them
// alive while the stream is used.
//
// Thread: a plain value, used by one thread at a time.
#include "KwNetworkExport.h"
#include "KwPlatformTypes.h"

class KW_NETWORK_EXPORT CKwBitStream
{
public:
    enum
    {
        LOCAL_BYTES = 256
    };

    CKwBitStream();
    explicit CKwBitStream(int aInitialBytes);
    CKwBitStream(const BYTE* aBytes, int aLength, bool aCopy);
    ~CKwBitStream();
    CKwBitStream(const CKwBitStream&) = delete;
    CKwBitStream& operator=(const CKwBitStream&) = delete;

    void PutZeroBit();
    void PutOneBit();
    // aBits bits from aSource in memory order; with aRightAligned a last partial byte holds its bits low.
    void PutBits(const BYTE* aSource, int aBits, bool aRightAligned = true);
    void PutBytes(const void* aSource, int aLength);
    void PutBytesAligned(const void* aSource, int aLength);
    // aSource: the bytes of a little-endian integer of aSizeBits bits.
    void PutCompressed(const BYTE* aSource, int aSizeBits, bool aUnsigned);
    // Up to aBits bits from aOther's read position (advancing it); fewer when aOther runs out.
    void PutFromStream(CKwBitStream& aOther, int aBits);
    void AlignPutPosition();

    // Each false leaves the destination partly written.
    [[nodiscard]] bool GetBit(bool& aBit);
    // False for aBits <= 0 or fewer unread bits (nothing moves then); zeroes (aBits + 7) / 8 bytes first.
    [[nodiscard]] bool GetBits(BYTE* aDest, int aBits, bool aRightAligned = true);
    [[nodiscard]] bool GetCompressed(BYTE* aDest, int aSizeBits, bool aUnsigned);
    // Aligns the read position first (kept even when the rest fails).
    [[nodiscard]] bool GetBytesAligned(void* aDest, int aLength);
    void AlignGetPosition();
    // Moves the read position over bits already looked at in place (at most to the end).
    void SkipBits(int aBits)
    {
        m_nBitCursor = aBits > GetUnreadBits() ? m_nBitLength : m_nBitCursor + (aBits > 0 ? aBits : 0);
    }

    // The wire layer's fields: little-endian words and compressed 16-bit unsigned values.
    void PutU8(BYTE aValue) { PutBits(&aValue, 8); }
    void PutU16(WORD aValue);
    void PutCompressedU16(WORD aValue);
    bool GetU8(BYTE& aValue) { return GetBits(&aValue, 8); }
    bool GetU16(WORD& aValue);
    bool GetCompressedU16(WORD& aValue);

    int GetBitLength() const { return m_nBitLength; }
    int GetBitCapacity() const { return m_nBitCapacity; }
    int GetReadPosition() const { return m_nBitCursor; }
    int GetUnreadBits() const { return m_nBitLength - m_nBitCursor; }
    int GetByteLength() const { return (m_nBitLength + 7) / 8; }
    const BYTE* GetData() const { return m_pData; }
    bool IsOnHeap() const { return m_pData && m_pData != m_abyLocal && m_bOwnsBuffer; }
    // Empties the stream for writing again; the buffer stays.
    void Reset();

private:
    // False when memory runs out: the write is dropped.
    bool Reserve(int aBits);

    int m_nBitLength;
    int m_nBitCapacity;
    int m_nBitCursor;
    BYTE* m_pData;
    bool m_bOwnsBuffer;
    BYTE m_abyLocal[LOCAL_BYTES];
};
