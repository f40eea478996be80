#pragma once
// The device-context model the metafile converters replay records against, and the table of the objects a
// metafile creates. Region data is a 32-byte header (size, type 1, count, region size, bounds) and rectangles, in
// page units. One converter's thread only.
#include <cstdint>
#include <vector>

#include "KwPlatformTypes.h"
#include "util/QDXGeometry.h"

constexpr DWORD kQDXStockObject = 0x80000000u;
constexpr DWORD kQDXRegionHeaderSize = 32;

// Region data of one rectangle (QDXFree); null when memory runs out.
BYTE* QDXRectRegionData(int aLeft, int aTop, int aRight, int aBottom, DWORD* aSize);
// The rectangle count of region data of aSize bytes whose header and rectangles are all there; -1 otherwise.
int64_t QDXRegionDataRects(const BYTE* aData, uint64_t aSize);

// The context's plain fields, copied whole for a saved state.
struct QDXContextFields
{
    int m_devicePixelsX = 0, m_devicePixelsY = 0;
    int m_deviceMillimetresX = 0, m_deviceMillimetresY = 0;
    int m_mapMode = 1;
    int m_windowOrgX = 0, m_windowOrgY = 0;
    int m_viewportOrgX = 0, m_viewportOrgY = 0;
    float m_windowExtX = 1.0f, m_windowExtY = 1.0f;
    float m_viewportExtX = 1.0f, m_viewportExtY = 1.0f;
    float m_scaleX = 1.0f, m_scaleY = 1.0f;
    DWORD m_pen = 0x80000007u;
    DWORD m_brush = 0x80000000u;
    DWORD m_palette = 0x8000000Fu;
    DWORD m_font = 0x8000000Du;
    int m_currentX = 0, m_currentY = 0;
    int m_brushOrgX = 0, m_brushOrgY = 0;
    int m_bkMode = 2;
    DWORD m_bkColor = 0x00FFFFFFu;
    DWORD m_textColor = 0;
    int m_rop2 = 13;
    int m_stretchMode = 1;
    int m_polyFillMode = 1;
    DWORD m_mapperFlags = 0;
    DWORD m_textAlign = 0;
    DWORD m_colorAdjustment[6] = {};
    int m_arcDirection = 1;
    float m_miterLimit = 10.0f;
    DWORD m_nClipRegionSize = 0;
    BYTE* m_pClipRegion = nullptr;
};

class CQDXGraphicContext : private QDXContextFields
{
public:
    CQDXGraphicContext() = default;
    ~CQDXGraphicContext();
    // A copy with its own duplicate of the clip region (null when memory runs out).
    CQDXGraphicContext* Clone() const;
    CQDXGraphicContext(const CQDXGraphicContext&) = delete;
    CQDXGraphicContext& operator=(const CQDXGraphicContext&) = delete;

    void SetDevicePixels(int aCx, int aCy) { m_devicePixelsX = aCx, m_devicePixelsY = aCy; }
    void SetDeviceMillimeters(int aCx, int aCy) { m_deviceMillimetresX = aCx, m_deviceMillimetresY = aCy; }
    void SetMapMode(int aMode);
    int GetMapMode() const { return m_mapMode; }
    void SetWindowOrg(int aX, int aY) { m_windowOrgX = aX, m_windowOrgY = aY; }
    void SetViewportOrg(int aX, int aY) { m_viewportOrgX = aX, m_viewportOrgY = aY; }
    void SetWindowExt(int aCx, int aCy);
    void SetViewportExt(int aCx, int aCy);
    void ScaleWindowExt(int aXNum, int aXDenom, int aYNum, int aYDenom);
    void ScaleViewportExt(int aXNum, int aXDenom, int aYNum, int aYDenom);
    void SetBrushOrg(int aX, int aY) { m_brushOrgX = aX, m_brushOrgY = aY; }
    void SetBkMode(int aMode) { m_bkMode = aMode; }
    int GetBkMode() const { return m_bkMode; }
    void SetBkColor(DWORD aColor) { m_bkColor = aColor; }
    DWORD GetBkColor() const { return m_bkColor; }
    void SetTextColor(DWORD aColor) { m_textColor = aColor; }
    DWORD GetTextColor() const { return m_textColor; }
    void SetROP2(int aRop) { m_rop2 = aRop; }
    int GetROP2() const { return m_rop2; }
    void SetStretchBltMode(int aMode) { m_stretchMode = aMode; }
    void SetPolyFillMode(int aMode) { m_polyFillMode = aMode; }
    int GetPolyFillMode() const { return m_polyFillMode; }
    void SetMapperFlags(DWORD aFlags) { m_mapperFlags = aFlags; }
    DWORD GetMapperFlags() const { return m_mapperFlags; }
    void SetTextAlign(DWORD aAlign) { m_textAlign = aAlign; }
    DWORD GetTextAlign() const { return m_textAlign; }
    void SetColorAdjustment(const DWORD aWords[6]);
    void SetArcDirection(int aDirection) { m_arcDirection = aDirection; }
    void SetMiterLimit(float aLimit) { m_miterLimit = aLimit; }
    void SetPen(DWORD aHandle) { m_pen = aHandle; }
    DWORD GetPen() const { return m_pen; }
    void SetBrush(DWORD aHandle) { m_brush = aHandle; }
    DWORD GetBrush() const { return m_brush; }
    void SetPalette(DWORD aHandle) { m_palette = aHandle; }
    DWORD GetPalette() const { return m_palette; }
    void SetFont(DWORD aHandle) { m_font = aHandle; }
    DWORD GetFont() const { return m_font; }
    void MoveTo(int aX, int aY) { m_currentX = aX, m_currentY = aY; }
    QDXPoint GetCurrentPosition() const { return QDXPoint{m_currentX, m_currentY}; }
    float GetScaleX() const { return m_scaleX; }
    float GetScaleY() const { return m_scaleY; }
    int GetWindowOrgX() const { return m_windowOrgX; }
    int GetWindowOrgY() const { return m_windowOrgY; }
    int GetViewportOrgX() const { return m_viewportOrgX; }
    int GetViewportOrgY() const { return m_viewportOrgY; }
    const BYTE* GetClipRegion() const { return m_pClipRegion; }
    DWORD GetClipRegionSize() const { return m_nClipRegionSize; }

    // Takes ownership of aData (QDXAlloc'ed); null clears.
    void SetClipRegion(BYTE* aData, DWORD aSize);
    void DetachClipRegion() { m_pClipRegion = nullptr, m_nClipRegionSize = 0; }
    int InitClipRegion();
    int OffsetClipRegion(int aDx, int aDy);
    // GDI combine modes 1 and, 2 or, 3 xor, 4 diff, 5 copy; null data clears the region.
    int CombineClipRegion(int aMode, const BYTE* aData, DWORD aSize);
    int ExcludeClipRect(int aLeft, int aTop, int aRight, int aBottom);
    int IntersectClipRect(int aLeft, int aTop, int aRight, int aBottom);

private:
    void UpdateScales();
};

// Object kinds of the table.
constexpr int kQDXObjEmpty = 0;
constexpr int kQDXObjPen = 1;
constexpr int kQDXObjExtPen = 2;
constexpr int kQDXObjBrush = 3;
constexpr int kQDXObjMonoBrush = 4;
constexpr int kQDXObjPatternBrush = 5;
constexpr int kQDXObjFont = 6;
constexpr int kQDXObjPalette = 8;
constexpr int kQDXObjRegion = 9; // Windows metafiles only

struct QDXObjectEntry
{
    int index;
    int kind;
    BYTE* data; // QDXAlloc'ed, owned by the table
    DWORD size;
};

class CQDXMetaObjectTable
{
public:
    CQDXMetaObjectTable(); // entry 0 exists with no description
    ~CQDXMetaObjectTable();
    CQDXMetaObjectTable(const CQDXMetaObjectTable&) = delete;
    CQDXMetaObjectTable& operator=(const CQDXMetaObjectTable&) = delete;

    size_t GetCount() const { return m_entries.size(); }
    int GetKind(size_t aIndex) const { return aIndex < m_entries.size() ? m_entries[aIndex].kind : 0; }
    const BYTE* GetData(size_t aIndex) const { return aIndex < m_entries.size() ? m_entries[aIndex].data : nullptr; }
    DWORD GetSize(size_t aIndex) const { return aIndex < m_entries.size() ? m_entries[aIndex].size : 0; }
    const BYTE* GetBrushData(size_t aIndex) const;
    // The create rule: replaces an entry at the index in place, or pads with empty entries up to it. Takes aData.
    bool CreateAt(int aIndex, int aKind, BYTE* aData, DWORD aSize);
    // Windows-metafile objects go into the lowest free slot; its index, -1 when memory runs out. Takes aData.
    int CreateInFreeSlot(int aKind, BYTE* aData, DWORD aSize);
    void RemoveAt(size_t aIndex);
    // Empties a slot (a Windows-metafile delete) and keeps the indices of the others.
    void ClearAt(size_t aIndex);

private:
    std::vector<QDXObjectEntry> m_entries;
};

// Kind of a handle: stock objects (0x80000000 + index: 0-5 brushes, 6-8 pens, 10-14 and 16 fonts, 15 the
// palette) or a table index; 0 when it names nothing.
int QDXMetaObjectKind(const CQDXMetaObjectTable& aTable, DWORD aHandle, int aMaxKind = kQDXObjPalette);
// A private copy (QDXFree) of the description a handle names; stock pens and brushes are made fresh. Null when
// there is none.
BYTE* QDXCopyObjectDescription(const CQDXMetaObjectTable& aTable, DWORD aHandle, int* aKind, DWORD* aSize);
