#pragma once
// The archive every stored object and unit is written to and read from: little-endian values over a file or
// memory. Single-threaded (the engine's user-interface thread).
#include <cstdint>

#include "KwPlatformTypes.h"
#include "util/QDXGeometry.h"

class CQDXObject;

// The 9-byte head of every serialised object: kind, whole length with the head, object id.
struct QDXObjectHead
{
    BYTE kind;
    DWORD length;
    DWORD id;

    bool operator==(const QDXObjectHead&) const = default;
};

// Records read from outside may claim at most this much for one buffer; more is taken as damage.
constexpr DWORD kQDXMaxBufferBytes = 256u * 1024u * 1024u;

class CQDXArchive
{
public:
    CQDXArchive() = default;
    CQDXArchive(const CQDXArchive&) = delete;
    CQDXArchive& operator=(const CQDXArchive&) = delete;
    virtual ~CQDXArchive() = default;

    virtual int SwapBytes(void* aBuffer, DWORD aSize)
    {
        (void)aBuffer, (void)aSize;
        return 0;
    }
    virtual DWORD Write(const void* aBuffer, DWORD aSize)
    {
        (void)aBuffer, (void)aSize;
        return 0;
    }
    virtual DWORD Read(void* aBuffer, DWORD aSize)
    {
        (void)aBuffer, (void)aSize;
        return 0;
    }
    // aOrigin 0 start, 1 current, 2 end; the new position.
    virtual DWORD Seek(int aOrigin, LONG aOffset)
    {
        (void)aOrigin, (void)aOffset;
        return 0;
    }
    virtual DWORD GetPosition() { return 0; }
    virtual DWORD GetLength() { return 0; }
    virtual int ReadObjectHead(QDXObjectHead* aHead);
    virtual int WriteObjectHead(const QDXObjectHead* aHead);
    // The next object, created empty from its head (the caller lets it read itself from the same position);
    // null for an unknown kind or a head that does not fit in what is left.
    virtual CQDXObject* ReadObject(DWORD* aLength);
    virtual bool WriteObject(CQDXObject* aObject);

    CQDXArchive& WriteByte(BYTE aValue);
    CQDXArchive& WriteWord(WORD aValue);
    CQDXArchive& WriteDWord(DWORD aValue);
    CQDXArchive& WriteRect(const QDXRect& aRect); // left, right, top, bottom
    CQDXArchive& WriteColor(DWORD aColor); // flags byte, red, green, blue
    CQDXArchive& ReadByte(BYTE& aValue);
    CQDXArchive& ReadWord(WORD& aValue);
    CQDXArchive& ReadDWord(DWORD& aValue);
    CQDXArchive& ReadRect(QDXRect& aRect);
    CQDXArchive& ReadColor(DWORD& aColor);
    // Signed words, floats as their bit patterns, and runs of single bytes.
    CQDXArchive& WriteInt(int32_t aValue) { return WriteDWord(DWORD(aValue)); }
    CQDXArchive& WriteShort(int16_t aValue) { return WriteWord(WORD(aValue)); }
    CQDXArchive& WriteFloat(float aValue);
    CQDXArchive& WriteBytes(const BYTE* aBytes, DWORD aCount);
    CQDXArchive& ReadInt(int32_t& aValue);
    CQDXArchive& ReadShort(int16_t& aValue);
    CQDXArchive& ReadFloat(float& aValue);
    CQDXArchive& ReadBytes(BYTE* aBytes, DWORD aCount);

    // The bytes left to read: what every length and count read from outside is checked against.
    DWORD GetRemaining();
    // Whether aCount items of aSize bytes fit in what is left (and below the sane maximum), in 64 bits.
    bool CanRead(uint64_t aCount, uint64_t aSize);
};
