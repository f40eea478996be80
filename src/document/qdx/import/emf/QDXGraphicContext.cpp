/*
 * Keeps the drawing state that metafile records change one by one, along with the table of objects
 * they create. Mapping calls store an extent or a mode and then derive the two scales again
 * through one helper. The clip is held as a flat block of region data: each change turns it into a
 * GDI region, works on that, and stores the result as a new block that replaces the old one.
 * Handles for pens, brushes and fonts are plain numbers, looked up by the functions at the end in
 * the table or among the stock objects.
 */
#include "import/emf/QDXGraphicContext.h"

#include <algorithm>
#include <cstring>

#include "KwGdiRegions.h"
#include "KwGdiTypes.h"
#include "util/QDXUtil.h"

namespace {
// Regions larger than this are refused (a clip of a page needs far fewer rectangles).
constexpr uint64_t kQDXMaxRegionRects = 1u << 20;

// The caller deletes the handle. Damaged data (-1) and data with no rectangles (0) both give a
// one-unit square at the origin, so GDI is not handed a block whose header failed the check.
HRGN RegionFromData(const BYTE* aData, DWORD aSize)
{
    int64_t count = QDXRegionDataRects(aData, aSize);
    if (count <= 0)
        return CreateRectRgn(0, 0, 1, 1);
    return ExtCreateRegion(nullptr, aSize, reinterpret_cast<const RGNDATA*>(aData));
}

// Region data of a region handle (QDXFree), null when memory runs out.
BYTE* DataFromRegion(HRGN aRegion, DWORD* aSize)
{
    // The first call with a null buffer only asks for the size and the second fills the block. A
    // different size from the second call counts as failure, and the block is freed.
    DWORD size = GetRegionData(aRegion, 0, nullptr);
    if (size < kQDXRegionHeaderSize)
        return nullptr;
    BYTE* data = static_cast<BYTE*>(QDXAlloc(size));
    if (data == nullptr)
        return nullptr;
    if (GetRegionData(aRegion, size, reinterpret_cast<RGNDATA*>(data)) != size) {
        QDXFree(data);
        return nullptr;
    }
    *aSize = size;
    return data;
}
} // namespace

// The block is 48 bytes: four header words, the bounds at 16 and the single rectangle at 32. With
// one rectangle the bounds equal it, so the same four values are written twice. Edges are stored
// as given, without sorting.
BYTE* QDXRectRegionData(int aLeft, int aTop, int aRight, int aBottom, DWORD* aSize)
{
    BYTE* data = static_cast<BYTE*>(QDXAlloc(kQDXRegionHeaderSize + 16));
    if (data == nullptr)
        return nullptr;
    const DWORD head[4] = {kQDXRegionHeaderSize, RDH_RECTANGLES, 1, 16};
    const int32_t rect[4] = {aLeft, aTop, aRight, aBottom};
    std::memcpy(data, head, 16);
    std::memcpy(data + 16, rect, 16);
    std::memcpy(data + 32, rect, 16);
    if (aSize != nullptr)
        *aSize = kQDXRegionHeaderSize + 16;
    return data;
}

// Two rectangles need 32 + 2 * 16 = 64 bytes, so 63 bytes give -1, while surplus bytes are
// accepted. The sum is made in 64 bits so a huge count from a file can't wrap round and pass.
int64_t QDXRegionDataRects(const BYTE* aData, uint64_t aSize)
{
    if (aData == nullptr || aSize < kQDXRegionHeaderSize)
        return -1;
    DWORD head[4];
    std::memcpy(head, aData, sizeof(head));
    if (head[0] != kQDXRegionHeaderSize || head[1] != RDH_RECTANGLES || head[2] > kQDXMaxRegionRects)
        return -1;
    if (kQDXRegionHeaderSize + uint64_t(head[2]) * 16 > aSize)
        return -1;
    return int64_t(head[2]);
}

CQDXGraphicContext::~CQDXGraphicContext()
{
    QDXFree(m_pClipRegion);
}

CQDXGraphicContext* CQDXGraphicContext::Clone() const
{
    auto* copy = new CQDXGraphicContext;
    BYTE* region = m_pClipRegion;
    DWORD size = m_nClipRegionSize;
    // Every plain field, then a duplicate of the clip region of its own.
    static_cast<QDXContextFields&>(*copy) = static_cast<const QDXContextFields&>(*this);
    // The field copy also copied the region pointer. It must be dropped before SetClipRegion or a
    // delete of the copy, either of which would otherwise free the block this context still owns.
    copy->DetachClipRegion();
    if (region != nullptr && size != 0) {
        BYTE* duplicate = static_cast<BYTE*>(QDXAlloc(size));
        if (duplicate == nullptr) {
            delete copy;
            return nullptr;
        }
        std::memcpy(duplicate, region, size);
        copy->SetClipRegion(duplicate, size);
    }
    return copy;
}

void CQDXGraphicContext::SetColorAdjustment(const DWORD aWords[6])
{
    std::memcpy(m_colorAdjustment, aWords, sizeof(m_colorAdjustment));
}

// Scales are device pixels per logical unit. In mode 2 (0.1 mm units) a device 1000 pixels and 250
// mm wide gives 0.1 * 1000 / 250 = 0.4. The device size setters don't call this, so for modes 2 to
// 6 the sizes must be set before SetMapMode. A millimetre size of zero gives a scale of 1.
void CQDXGraphicContext::UpdateScales()
{
    auto metric = [](float aMillimetres, int aPixels, int aMm) {
        return aMm != 0 ? aMillimetres * float(aPixels) / float(aMm) : 1.0f;
    };
    switch (m_mapMode) {
    case 1:
        m_scaleX = m_scaleY = 1.0f;
        break;
    case 2:
    case 3:
    case 4:
    case 5: {
        static const float kMillimetres[] = {0.1f, 0.01f, 0.254f, 0.0254f};
        float c = kMillimetres[m_mapMode - 2];
        m_scaleX = metric(c, m_devicePixelsX, m_deviceMillimetresX);
        m_scaleY = metric(c, m_devicePixelsY, m_deviceMillimetresY);
        break;
    }
    case 6:
        m_scaleX = metric(25.4f / 1440.0f, m_devicePixelsX, m_deviceMillimetresX);
        m_scaleY = metric(25.4f / 1440.0f, m_devicePixelsY, m_deviceMillimetresY);
        break;
    case 7:
    case 8: {
        // A zero window extent would divide by zero: the scale stays.
        if (m_windowExtX == 0.0f || m_windowExtY == 0.0f)
            break;
        float x = m_viewportExtX / m_windowExtX;
        float y = m_viewportExtY / m_windowExtY;
        // Mode 7 keeps the proportions by using the smaller ratio on both axes: a 200 by 100
        // viewport over a 100 by 100 window has ratios 2 and 1, so both scales become 1.
        if (m_mapMode == 7)
            x = y = (x < y ? x : y);
        m_scaleX = x, m_scaleY = y;
        break;
    }
    // An unknown mode is still stored by SetMapMode, but the scales of the previous mode stay in
    // force.
    default:
        break;
    }
}

void CQDXGraphicContext::SetMapMode(int aMode)
{
    m_mapMode = aMode;
    UpdateScales();
}

// Modes 1 to 6 have fixed units, so extents sent while one of them is active are dropped, not
// remembered. The mode has to be set to 7 or 8 first.
void CQDXGraphicContext::SetWindowExt(int aCx, int aCy)
{
    if (m_mapMode >= 1 && m_mapMode <= 6)
        return;
    m_windowExtX = float(aCx), m_windowExtY = float(aCy);
    UpdateScales();
}

void CQDXGraphicContext::SetViewportExt(int aCx, int aCy)
{
    if (m_mapMode >= 1 && m_mapMode <= 6)
        return;
    m_viewportExtX = float(aCx), m_viewportExtY = float(aCy);
    UpdateScales();
}

// The product is formed in float, so large numerators can't overflow an int: an extent of 100 with
// 3 over 2 becomes 150. If either denominator is zero, neither axis changes.
void CQDXGraphicContext::ScaleWindowExt(int aXNum, int aXDenom, int aYNum, int aYDenom)
{
    if ((m_mapMode >= 1 && m_mapMode <= 6) || aXDenom == 0 || aYDenom == 0)
        return;
    m_windowExtX = float(aXNum) * m_windowExtX / float(aXDenom);
    m_windowExtY = float(aYNum) * m_windowExtY / float(aYDenom);
    UpdateScales();
}

void CQDXGraphicContext::ScaleViewportExt(int aXNum, int aXDenom, int aYNum, int aYDenom)
{
    if ((m_mapMode >= 1 && m_mapMode <= 6) || aXDenom == 0 || aYDenom == 0)
        return;
    m_viewportExtX = float(aXNum) * m_viewportExtX / float(aXDenom);
    m_viewportExtY = float(aYNum) * m_viewportExtY / float(aYDenom);
    UpdateScales();
}

// Passing the block already held is allowed and only updates the size; without the pointer test it
// would be freed and then kept.
void CQDXGraphicContext::SetClipRegion(BYTE* aData, DWORD aSize)
{
    if (aData != m_pClipRegion)
        QDXFree(m_pClipRegion);
    m_pClipRegion = aData;
    m_nClipRegionSize = aData != nullptr ? aSize : 0;
}

// Gives a context without a clip a starting rectangle, so that offset and combine have something
// to work on.
int CQDXGraphicContext::InitClipRegion()
{
    DWORD size = 0;
    BYTE* data = QDXRectRegionData(0, 0, 18142, 13606, &size);
    if (data == nullptr)
        return 0;
    SetClipRegion(data, size);
    return 1;
}

int CQDXGraphicContext::OffsetClipRegion(int aDx, int aDy)
{
    if (m_pClipRegion == nullptr && !InitClipRegion())
        return 0;
    HRGN region = RegionFromData(m_pClipRegion, m_nClipRegionSize);
    if (region == nullptr)
        return 0;
    OffsetRgn(region, aDx, aDy);
    DWORD size = 0;
    // The new block is complete before the old one is released, so a failure here leaves the
    // previous clip in place.
    BYTE* data = DataFromRegion(region, &size);
    DeleteObject(region);
    if (data == nullptr)
        return 0;
    SetClipRegion(data, size);
    return 1;
}

// Null data clears the clip before the mode is even looked at, so this succeeds with any mode. The
// given block is only read and stays the caller's.
int CQDXGraphicContext::CombineClipRegion(int aMode, const BYTE* aData, DWORD aSize)
{
    if (aData == nullptr) {
        SetClipRegion(nullptr, 0);
        return 1;
    }
    if (aMode < 1 || aMode > 5)
        return 0;
    if (m_pClipRegion == nullptr && !InitClipRegion())
        return 0;
    HRGN given = RegionFromData(aData, aSize);
    HRGN current = RegionFromData(m_pClipRegion, m_nClipRegionSize);
    // CombineRgn needs an existing region as its destination, hence the empty placeholder.
    HRGN result = CreateRectRgn(0, 0, 0, 0);
    int ok = 0;
    if (given != nullptr && current != nullptr && result != nullptr) {
        // The valid modes have the values of the GDI constants and pass straight through. The
        // current clip comes first because difference depends on the order: mode 4 gives current
        // minus given.
        int kind =
            aMode == 5 ? CombineRgn(result, given, nullptr, RGN_COPY) : CombineRgn(result, current, given, aMode);
        if (kind != RGN_ERROR) {
            DWORD size = 0;
            BYTE* data = DataFromRegion(result, &size);
            if (data != nullptr) {
                SetClipRegion(data, size);
                ok = 1;
            }
        }
    }
    // Success and failure both come through here, so whichever of the three handles were created
    // are deleted once.
    for (HRGN region : {given, current, result}) {
        if (region != nullptr)
            DeleteObject(region);
    }
    return ok;
}

int CQDXGraphicContext::ExcludeClipRect(int aLeft, int aTop, int aRight, int aBottom)
{
    DWORD size = 0;
    BYTE* data = QDXRectRegionData(aLeft, aTop, aRight, aBottom, &size);
    if (data == nullptr)
        return 0;
    int ok = CombineClipRegion(RGN_DIFF, data, size);
    // CombineClipRegion has only read the block, so it's released here whatever the outcome.
    QDXFree(data);
    return ok;
}

int CQDXGraphicContext::IntersectClipRect(int aLeft, int aTop, int aRight, int aBottom)
{
    DWORD size = 0;
    BYTE* data = QDXRectRegionData(aLeft, aTop, aRight, aBottom, &size);
    if (data == nullptr)
        return 0;
    int ok = CombineClipRegion(RGN_AND, data, size);
    QDXFree(data);
    return ok;
}

// Slot 0 counts as free, so CreateInFreeSlot can hand out index 0, while CreateAt with index 1
// appends right behind it.
CQDXMetaObjectTable::CQDXMetaObjectTable()
{
    m_entries.push_back(QDXObjectEntry{0, 0, nullptr, 0});
}

CQDXMetaObjectTable::~CQDXMetaObjectTable()
{
    for (auto& entry : m_entries)
        QDXFree(entry.data);
}

// An index holding a pen, a font or nothing gives null, so a wrong handle is not read as a brush.
const BYTE* CQDXMetaObjectTable::GetBrushData(size_t aIndex) const
{
    int kind = GetKind(aIndex);
    return kind == kQDXObjBrush || kind == kQDXObjMonoBrush || kind == kQDXObjPatternBrush ? GetData(aIndex) : nullptr;
}

bool CQDXMetaObjectTable::CreateAt(int aIndex, int aKind, BYTE* aData, DWORD aSize)
{
    // Indices come from the file: a metafile's handle count is 16 bits, so larger ones are refused.
    if (aIndex < 0 || aIndex > 0xFFFF) {
        QDXFree(aData);
        return false;
    }
    size_t index = size_t(aIndex);
    if (index < m_entries.size()) {
        QDXFree(m_entries[index].data);
        m_entries[index] = QDXObjectEntry{aIndex, aKind, aData, aSize};
        return true;
    }
    // With one entry and index 3, slots 1 and 2 are added empty and the object lands in slot 3,
    // which keeps each index equal to its position.
    while (m_entries.size() < index)
        m_entries.push_back(QDXObjectEntry{int(m_entries.size()), 0, nullptr, 0});
    m_entries.push_back(QDXObjectEntry{aIndex, aKind, aData, aSize});
    return true;
}

// A slot is free when it has neither kind nor data. The result is -1, and the data is freed, when
// no slot is free and the table already has 65536 entries.
int CQDXMetaObjectTable::CreateInFreeSlot(int aKind, BYTE* aData, DWORD aSize)
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].kind == 0 && m_entries[i].data == nullptr) {
            m_entries[i] = QDXObjectEntry{int(i), aKind, aData, aSize};
            return int(i);
        }
    }
    if (m_entries.size() > 0xFFFF) {
        QDXFree(aData);
        return -1;
    }
    m_entries.push_back(QDXObjectEntry{int(m_entries.size()), aKind, aData, aSize});
    return int(m_entries.size() - 1);
}

// Later entries move down by one, so higher indices then name other objects. Where handles must
// stay valid, ClearAt is the one to use.
void CQDXMetaObjectTable::RemoveAt(size_t aIndex)
{
    if (aIndex >= m_entries.size())
        return;
    QDXFree(m_entries[aIndex].data);
    m_entries.erase(m_entries.begin() + std::ptrdiff_t(aIndex));
}

void CQDXMetaObjectTable::ClearAt(size_t aIndex)
{
    if (aIndex >= m_entries.size())
        return;
    QDXFree(m_entries[aIndex].data);
    m_entries[aIndex] = QDXObjectEntry{int(aIndex), 0, nullptr, 0};
}

// For example 0x8000000D is stock 13, a font. Stock 9 and numbers above 16 give 0. The limit
// applies to table entries only; with its default, a region (kind 9) is reported as 0.
int QDXMetaObjectKind(const CQDXMetaObjectTable& aTable, DWORD aHandle, int aMaxKind)
{
    if (aHandle & kQDXStockObject) {
        DWORD stock = aHandle & 0x7FFFFFFFu;
        if (stock <= 5)
            return kQDXObjBrush;
        if (stock <= 8)
            return kQDXObjPen;
        if ((stock >= 10 && stock <= 14) || stock == 16)
            return kQDXObjFont;
        if (stock == 15)
            return kQDXObjPalette;
        return 0;
    }
    int kind = aTable.GetKind(aHandle);
    return kind >= 1 && kind <= aMaxKind ? kind : 0;
}

// Regions are accepted here because the limit is raised to their kind. A stock font or palette
// sets the kind but returns null with size 0, since only pens and brushes have a description built
// for them.
BYTE* QDXCopyObjectDescription(const CQDXMetaObjectTable& aTable, DWORD aHandle, int* aKind, DWORD* aSize)
{
    *aKind = QDXMetaObjectKind(aTable, aHandle, kQDXObjRegion);
    *aSize = 0;
    if (aHandle & kQDXStockObject) {
        DWORD stock = aHandle & 0x7FFFFFFFu;
        if (*aKind == kQDXObjBrush) {
            *aSize = 12;
            return reinterpret_cast<BYTE*>(QDXNewStockBrush(int(stock)));
        }
        if (*aKind == kQDXObjPen) {
            *aSize = 16;
            return reinterpret_cast<BYTE*>(QDXNewStockPen(int(stock)));
        }
        return nullptr;
    }
    if (*aKind == 0)
        return nullptr;
    const BYTE* data = aTable.GetData(aHandle);
    DWORD size = aTable.GetSize(aHandle);
    if (data == nullptr || size == 0)
        return nullptr;
    BYTE* copy = static_cast<BYTE*>(QDXAlloc(size));
    if (copy != nullptr)
        std::memcpy(copy, data, size);
    *aSize = size;
    return copy;
}
