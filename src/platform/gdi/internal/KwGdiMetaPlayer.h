#pragma once
// The state of one metafile play: the picture's own mapping and world transform composed over the target DC's,
// its object table, its clip inside the DC's clip at the start, and the records it skipped. The enhanced and the
// Windows metafile records drive it.
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "KwGdiMetafile.h"
#include "KwGdiPaths.h"

// Little-endian fields of one record, 0 past its end (callers check arrays against Fits first).
class CKwMetaRecord
{
public:
    CKwMetaRecord(const BYTE* aBytes, size_t aSize) : m_Bytes(aBytes), m_Size(aSize) {}
    bool Fits(size_t aOffset, size_t aLength) const { return aOffset <= m_Size && aLength <= m_Size - aOffset; }
    uint32_t U32(size_t aOffset) const
    {
        uint32_t v = 0;
        if (Fits(aOffset, 4))
            std::memcpy(&v, m_Bytes + aOffset, 4);
        return v;
    }
    int32_t I32(size_t aOffset) const { return static_cast<int32_t>(U32(aOffset)); }
    uint16_t U16(size_t aOffset) const
    {
        uint16_t v = 0;
        if (Fits(aOffset, 2))
            std::memcpy(&v, m_Bytes + aOffset, 2);
        return v;
    }
    int16_t I16(size_t aOffset) const { return static_cast<int16_t>(U16(aOffset)); }
    float F32(size_t aOffset) const
    {
        float v = 0;
        if (Fits(aOffset, 4))
            std::memcpy(&v, m_Bytes + aOffset, 4);
        return v;
    }
    RECT Rect32(size_t aOffset) const
    {
        return RECT{I32(aOffset), I32(aOffset + 4), I32(aOffset + 8), I32(aOffset + 12)};
    }
    const BYTE* At(size_t aOffset) const { return m_Bytes + aOffset; }
    size_t Size() const { return m_Size; }

private:
    const BYTE* m_Bytes;
    size_t m_Size;
};

// A packed bitmap inside a record, checked: header, colour table and rows all inside their stated spans.
struct CKwMetaDib
{
    std::vector<BYTE> m_Info; // the header and colours, room for a full table
    const BYTE* m_Bits = nullptr;
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(m_Info.data()); }
};
bool KwGdiMetaDib(const CKwMetaRecord& aRecord, size_t aInfoOffset, size_t aInfoSize, size_t aBitsOffset,
                  size_t aBitsSize, CKwMetaDib& aOut);
// A packed bitmap of aSize bytes (header, colours, rows together) as a pattern brush; NULL when it is not one.
HBRUSH KwGdiMetaPatternBrush(const CKwMetaRecord& aRecord, size_t aOffset, size_t aSize);

class CKwMetaPlayer
{
public:
    // aFrame: the picture's frame in pixels of its reference device, played into aRect of aDc.
    CKwMetaPlayer(HDC aDc, const double aFrame[4], const RECT& aRect, size_t aHandles);
    ~CKwMetaPlayer();
    CKwMetaPlayer(const CKwMetaPlayer&) = delete;
    CKwMetaPlayer& operator=(const CKwMetaPlayer&) = delete;

    HDC Dc() const { return m_Dc; }
    // Mapping of the picture.
    void SetMapMode(int aMode);
    void SetWindowOrg(LONG aX, LONG aY);
    void SetWindowExt(LONG aX, LONG aY);
    void SetViewportOrg(LONG aX, LONG aY);
    void SetViewportExt(LONG aX, LONG aY);
    void OffsetWindowOrg(LONG aX, LONG aY);
    void ScaleWindowExt(LONG aXNum, LONG aXDenom, LONG aYNum, LONG aYDenom);
    void ScaleViewportExt(LONG aXNum, LONG aXDenom, LONG aYNum, LONG aYDenom);
    void SetWorld(const XFORM& aXform);
    void ModifyWorld(const XFORM& aXform, DWORD aMode);
    void Save();
    void Restore(int aSaved);
    // Objects: slot aIndex takes aObject (the one there before is deleted).
    void Store(size_t aIndex, HGDIOBJ aObject);
    size_t FreeSlot() const; // the lowest free slot above 0, the table's size when none
    void Select(size_t aIndex);
    void SelectStock(int aStock);
    void Delete(size_t aIndex);
    HGDIOBJ Object(size_t aIndex) const { return aIndex < m_Objects.size() ? m_Objects[aIndex] : nullptr; }
    // Clipping: a region of the picture's device units, or the path, combined with the clip, always inside the
    // DC's clip at the start.
    void ClipRegion(const RGNDATA* aData, size_t aSize, int aMode);
    void ClipPath(int aMode);
    void Unknown(const char* aKind, unsigned aType);

private:
    struct CKwMapping
    {
        int m_Mode = MM_TEXT;
        POINT m_WindowOrg{0, 0};
        SIZE m_WindowExt{1, 1};
        POINT m_ViewportOrg{0, 0};
        SIZE m_ViewportExt{1, 1};
        XFORM m_World{1, 0, 0, 1, 0, 0};
    };
    void Apply();
    void KeepInside();
    XFORM PageTransform() const;

    HDC m_Dc;
    int m_Saved = 0;
    XFORM m_Playback{1, 0, 0, 1, 0, 0}; // picture device units to the DC's logical units
    XFORM m_Original{1, 0, 0, 1, 0, 0}; // the DC's world transform at the start
    XFORM m_ToDevice{1, 0, 0, 1, 0, 0}; // the DC's logical units to its device units at the start
    double m_PixelsPerMm[2]{1, 1}; // of the reference device, for the metric mapping modes
    CKwMapping m_Mapping;
    std::vector<CKwMapping> m_Stack;
    std::vector<HGDIOBJ> m_Objects;
    HRGN m_Outer = nullptr; // the DC's clip at the start (NULL: none)
    std::set<std::pair<std::string, unsigned>> m_Skipped;

public:
    void SetPixelsPerMm(double aX, double aY)
    {
        m_PixelsPerMm[0] = aX;
        m_PixelsPerMm[1] = aY;
    }
};

// The records of an enhanced metafile (aBytes from its header on) and of a Windows metafile (from its own
// header on); false when a record was cut short.
bool KwGdiPlayEmfRecords(CKwMetaPlayer& aPlayer, const BYTE* aBytes, size_t aSize);
bool KwGdiPlayWmfRecords(CKwMetaPlayer& aPlayer, const BYTE* aBytes, size_t aSize);
// Whether the bytes start with a Windows metafile header (after a placeable one), and its object slots.
bool KwGdiWmfHeader(const BYTE* aBytes, size_t aSize, size_t& aObjects);
// The window extent a Windows metafile sets first (false when none).
bool KwGdiWmfWindowExt(const BYTE* aBytes, size_t aSize, SIZE& aExt);
