/*
 * Packs values into bytes and back on top of the virtual Read, Write, Seek and SwapBytes, which a
 * concrete archive supplies. Multi-byte integers pass through SwapBytes; rectangles and floats are
 * built on the 32-bit calls. ReadObject only peeks at the next object's head to pick what to
 * create, then puts the position back so that the object can read itself, head included.
 * GetRemaining and CanRead bound lengths and counts before they are used.
 */
#include "engine/QDXArchive.h"

#include <cstring>

#include "engine/QDXObject.h"
#include "records/QDXCreateObject.h"

int CQDXArchive::ReadObjectHead(QDXObjectHead* aHead)
{
    BYTE kind = 0;
    DWORD length = 0;
    DWORD id = 0;
    ReadByte(kind).ReadDWord(length).ReadDWord(id);
    aHead->kind = kind;
    aHead->length = length;
    aHead->id = id;
    return 12;
}

int CQDXArchive::WriteObjectHead(const QDXObjectHead* aHead)
{
    WriteByte(aHead->kind).WriteDWord(aHead->length).WriteDWord(aHead->id);
    return 12;
}

CQDXObject* CQDXArchive::ReadObject(DWORD* aLength)
{
    DWORD start = GetPosition();
    if (GetRemaining() < 9)
        return nullptr;
    QDXObjectHead head{};
    ReadObjectHead(&head);
    // The claimed length is handed out before it is checked, so a caller may see it set even when
    // null is returned.
    if (aLength != nullptr)
        *aLength = head.length;
    // 255 stands for "not read" when the record is of another kind or too short to hold the byte.
    BYTE shapeKind = 255;
    BYTE autoShapeType = 255;
    BYTE adjustCount = 0;
    // A record that claims less than its head, or more than is left, is not read at all.
    if (head.length < 9 || head.length > GetRemaining() + 9) {
        // The 9 head bytes are already consumed, so they are added back: with 100 bytes left at
        // the start, 91 remain here and a length up to 100 passes.
        Seek(0, static_cast<LONG>(start));
        return nullptr;
    }
    // The shape kind is the byte at offset 9, so the record must be at least 10 bytes long.
    if (head.kind == 81 && head.length >= 10) {
        ReadByte(shapeKind);
        // Offsets 41 and 42 hold the next two bytes, hence the minimum length of 43.
        if (shapeKind == 1 && head.length >= 43) {
            Seek(0, static_cast<LONG>(start + 41));
            ReadByte(autoShapeType).ReadByte(adjustCount);
        }
    }
    Seek(0, static_cast<LONG>(start));
    return CreateObject(head.kind, shapeKind, autoShapeType, adjustCount);
}

bool CQDXArchive::WriteObject(CQDXObject* aObject)
{
    return aObject != nullptr && aObject->SerializeToArchive(*this);
}

CQDXArchive& CQDXArchive::WriteByte(BYTE aValue)
{
    Write(&aValue, 1);
    return *this;
}

CQDXArchive& CQDXArchive::WriteWord(WORD aValue)
{
    // Shifts fix the low byte first whatever the host's byte order; SwapBytes may then reorder the
    // copy, never the caller's value.
    BYTE bytes[2] = {BYTE(aValue), BYTE(aValue >> 8)};
    SwapBytes(bytes, 2);
    Write(bytes, 2);
    return *this;
}

CQDXArchive& CQDXArchive::WriteDWord(DWORD aValue)
{
    // With a SwapBytes that changes nothing, 0x12345678 is stored as 78 56 34 12.
    BYTE bytes[4] = {BYTE(aValue), BYTE(aValue >> 8), BYTE(aValue >> 16), BYTE(aValue >> 24)};
    SwapBytes(bytes, 4);
    Write(bytes, 4);
    return *this;
}

CQDXArchive& CQDXArchive::WriteRect(const QDXRect& aRect)
{
    return WriteDWord(DWORD(aRect.left))
        .WriteDWord(DWORD(aRect.right))
        .WriteDWord(DWORD(aRect.top))
        .WriteDWord(DWORD(aRect.bottom));
}

CQDXArchive& CQDXArchive::WriteColor(DWORD aColor)
{
    // The top byte goes first, then the low three from the lowest up: 0x01020304 is stored as 01
    // 04 03 02. SwapBytes is not applied, so ReadColor must undo exactly this order.
    BYTE bytes[4] = {BYTE(aColor >> 24), BYTE(aColor), BYTE(aColor >> 8), BYTE(aColor >> 16)};
    Write(bytes, 4);
    return *this;
}

// A short read leaves the missing bytes zero.
CQDXArchive& CQDXArchive::ReadByte(BYTE& aValue)
{
    aValue = 0;
    Read(&aValue, 1);
    return *this;
}

CQDXArchive& CQDXArchive::ReadWord(WORD& aValue)
{
    BYTE bytes[2] = {0, 0};
    Read(bytes, 2);
    SwapBytes(bytes, 2);
    aValue = WORD(bytes[0] | (bytes[1] << 8));
    return *this;
}

CQDXArchive& CQDXArchive::ReadDWord(DWORD& aValue)
{
    BYTE bytes[4] = {0, 0, 0, 0};
    Read(bytes, 4);
    // The swap must come before the bytes are joined, mirroring WriteDWord.
    SwapBytes(bytes, 4);
    aValue = DWORD(bytes[0]) | (DWORD(bytes[1]) << 8) | (DWORD(bytes[2]) << 16) | (DWORD(bytes[3]) << 24);
    return *this;
}

CQDXArchive& CQDXArchive::ReadRect(QDXRect& aRect)
{
    DWORD left = 0, right = 0, top = 0, bottom = 0;
    ReadDWord(left).ReadDWord(right).ReadDWord(top).ReadDWord(bottom);
    // The stored order is left, right, top, bottom, but QDXRect is initialised as left, top,
    // right, bottom.
    aRect = QDXRect{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
    return *this;
}

CQDXArchive& CQDXArchive::ReadColor(DWORD& aColor)
{
    BYTE bytes[4] = {0, 0, 0, 0};
    Read(bytes, 4);
    aColor = (DWORD(bytes[0]) << 24) | DWORD(bytes[1]) | (DWORD(bytes[2]) << 8) | (DWORD(bytes[3]) << 16);
    return *this;
}

CQDXArchive& CQDXArchive::WriteFloat(float aValue)
{
    DWORD bits = 0;
    // Copying the bits keeps the exact pattern, with no numeric conversion.
    std::memcpy(&bits, &aValue, 4);
    return WriteDWord(bits);
}

CQDXArchive& CQDXArchive::WriteBytes(const BYTE* aBytes, DWORD aCount)
{
    for (DWORD i = 0; i < aCount; ++i)
        WriteByte(aBytes[i]);
    return *this;
}

CQDXArchive& CQDXArchive::ReadInt(int32_t& aValue)
{
    DWORD value = 0;
    ReadDWord(value);
    aValue = int32_t(value);
    return *this;
}

CQDXArchive& CQDXArchive::ReadShort(int16_t& aValue)
{
    WORD value = 0;
    ReadWord(value);
    aValue = int16_t(value);
    return *this;
}

CQDXArchive& CQDXArchive::ReadFloat(float& aValue)
{
    DWORD bits = 0;
    ReadDWord(bits);
    std::memcpy(&aValue, &bits, 4);
    return *this;
}

CQDXArchive& CQDXArchive::ReadBytes(BYTE* aBytes, DWORD aCount)
{
    // The buffer must hold aCount bytes: past the end of the data the loop still runs and stores
    // zeros.
    for (DWORD i = 0; i < aCount; ++i)
        ReadByte(aBytes[i]);
    return *this;
}

DWORD CQDXArchive::GetRemaining()
{
    DWORD length = GetLength();
    DWORD position = GetPosition();
    // A position at or past the end gives 0 instead of wrapping round to a huge unsigned count.
    return position < length ? length - position : 0;
}

bool CQDXArchive::CanRead(uint64_t aCount, uint64_t aSize)
{
    uint64_t bytes = aCount * aSize;
    // Dividing back detects a wrapped product: 2^33 items of 2^31 bytes multiply to 0 in 64 bits,
    // and 0 / 2^31 is not 2^33, so it is refused. Size 0 skips the division and needs no bytes.
    if (aSize != 0 && bytes / aSize != aCount)
        return false;
    return bytes <= GetRemaining() && bytes <= kQDXMaxBufferBytes;
}
