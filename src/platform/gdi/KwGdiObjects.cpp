/*
 * Keeps a process-wide table from numeric handles to shared drawing objects, and creates,
 * describes and deletes pens and brushes through it. A creator fills a record and passes it to
 * KwGdiAdd, which assigns the id; later calls turn the handle back into a shared_ptr with
 * KwGdiFind. Stock objects are built the first time a lookup goes through Ready, not at load time.
 * The table is reached under one recursive lock, because public functions call each other while
 * holding it. Erasing an entry ends the handle, while the object itself lives on as long as
 * another shared_ptr refers to it.
 */
#include "KwGdiObjects.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "KwPlatformThreads.h"
#include "internal/KwGdiFont.h"
#include "internal/KwGdiInternal.h"

namespace {

// The state behind all handles. Read or change it only with KwGdiLock held.
struct CKwGdiTable
{
    std::unordered_map<uint32_t, std::shared_ptr<CKwGdiObject>> m_Objects;
    // Ids grow and are never handed out twice; they start high enough to tell them from small integers.
    uint32_t m_Next = 0x00200000u;
    // Indexed by the stock constant itself. An index that MakeStockObjects does not fill stays
    // null, and GetStockObject returns that null.
    HGDIOBJ m_Stock[DC_PEN + 1] = {};
    std::shared_ptr<CKwGdiBitmap> m_StockBitmap;
    // Filled on demand by KwPlatformSysColorBrush; its bounds check must match this size.
    HBRUSH m_SysBrushes[32] = {};
};

CKwGdiTable& Table()
{
    // Allocated once and never freed, so handles still resolve when destructors of static objects
    // run at process exit.
    static CKwGdiTable* table = new CKwGdiTable;
    return *table;
}

// Atomic because the setter and KwGdiSysColor use it without taking the lock.
std::atomic<COLORREF (*)(int)> g_SysColorSource{nullptr};

// The flag is set before the object gets its handle. DeleteObject answers TRUE for such an object
// and leaves it in the table.
HGDIOBJ MakeStock(std::shared_ptr<CKwGdiObject> aObject)
{
    aObject->m_Stock = true;
    return KwGdiAdd(std::move(aObject));
}

// Normalises what every pen shares: the style keeps only its PS_STYLE_MASK bits, a negative width
// becomes 0, and the colour loses its top byte, so 0x020000FF is stored as 0x000000FF. As no
// caller can get a negative width through here, -1 is free to mark the DC pen.
std::shared_ptr<CKwGdiPen> NewPen(UINT aStyle, int aWidth, COLORREF aColor)
{
    auto pen = std::make_shared<CKwGdiPen>();
    pen->m_Style = aStyle & PS_STYLE_MASK;
    pen->m_Width = aWidth < 0 ? 0 : aWidth;
    pen->m_Color = aColor & 0x00FFFFFFu;
    return pen;
}

std::shared_ptr<CKwGdiBrush> NewSolid(COLORREF aColor)
{
    auto brush = std::make_shared<CKwGdiBrush>();
    brush->m_Color = aColor & 0x00FFFFFFu;
    return brush;
}

// Runs once, from Ready, with the lock held. It adds through KwGdiAdd, which uses Table rather
// than Ready.
void MakeStockObjects(CKwGdiTable& aTable)
{
    static const COLORREF kBrushes[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                                        RGB(0, 0, 0)};
    // Relies on the five solid stock brushes having the indices 0 to BLACK_BRUSH in the order of
    // kBrushes.
    for (int i = 0; i <= BLACK_BRUSH; ++i)
        aTable.m_Stock[i] = MakeStock(NewSolid(kBrushes[i]));
    auto hollow = std::make_shared<CKwGdiBrush>();
    hollow->m_Style = BS_NULL;
    aTable.m_Stock[NULL_BRUSH] = MakeStock(hollow);
    aTable.m_Stock[WHITE_PEN] = MakeStock(NewPen(PS_SOLID, 1, RGB(255, 255, 255)));
    aTable.m_Stock[BLACK_PEN] = MakeStock(NewPen(PS_SOLID, 1, RGB(0, 0, 0)));
    aTable.m_Stock[NULL_PEN] = MakeStock(NewPen(PS_NULL, 1, 0));
    for (int i = OEM_FIXED_FONT; i <= DEFAULT_GUI_FONT; ++i) {
        // The cast gives both arms of the conditional one type; the palette's index lies inside
        // the range of the fonts.
        aTable.m_Stock[i] = MakeStock(
            i == DEFAULT_PALETTE ? std::static_pointer_cast<CKwGdiObject>(KwGdiDefaultPalette()) : KwGdiStockFont(i));
    }
    // The DC brush and pen take the DC's colours when drawn; as records they are white and black.
    auto dcBrush = NewSolid(RGB(255, 255, 255));
    // Any negative value fails the m_SysColor >= 0 test in GetObjectImpl, so this brush reports
    // its stored white and not a system colour.
    dcBrush->m_SysColor = -2;
    aTable.m_Stock[DC_BRUSH] = MakeStock(dcBrush);
    auto dcPen = NewPen(PS_SOLID, 1, 0);
    // Must be set after NewPen, which would turn -1 into 0. GetObjectImpl reports this width as 1.
    dcPen->m_Width = -1; // marks the DC pen
    aTable.m_Stock[DC_PEN] = MakeStock(dcPen);
    aTable.m_StockBitmap = KwGdiNewBitmap(1, 1, 1, true);
    aTable.m_StockBitmap->Set(0, 0, 1);
    // The handle is not kept here, since KwGdiStockBitmap hands out the object itself.
    MakeStock(aTable.m_StockBitmap);
}

// The table with its stock objects in place. The caller must hold the lock, which is also what
// guards the plain static flag.
CKwGdiTable& Ready()
{
    CKwGdiTable& table = Table();
    static bool made = false;
    if (!made) {
        // Set before the objects are made, so that a lookup during their making returns the table
        // as it stands instead of starting the work again.
        made = true;
        MakeStockObjects(table);
    }
    return table;
}

// Shared GetObject rule for fixed records: a null buffer asks for the size, a short buffer gets
// the leading part, and a size of zero or less copies nothing and returns 0. For a 16-byte record
// and aSize 10, 10 bytes are copied and 10 is returned.
int CopyOut(const void* aRecord, int aRecordSize, int aSize, LPVOID aBuffer)
{
    if (aBuffer == nullptr)
        return aRecordSize;
    int n = aSize < aRecordSize ? aSize : aRecordSize;
    if (n <= 0)
        return 0;
    std::memcpy(aBuffer, aRecord, static_cast<size_t>(n));
    return n;
}

// The EXTLOGPEN of a pen with its style entries; a buffer too small for them all is refused.
int ExtPenObject(const CKwGdiPen& aPen, int aSize, LPVOID aBuffer)
{
    // Counted from the offset of the entries, not from sizeof(EXTLOGPEN), which already includes
    // one entry. A pen without dashes therefore needs less than the whole structure.
    size_t size = offsetof(EXTLOGPEN, elpStyleEntry) + aPen.m_Dashes.size() * sizeof(DWORD);
    if (aBuffer == nullptr)
        return static_cast<int>(size);
    if (aSize < static_cast<int>(size)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The scratch buffer is at least a full EXTLOGPEN, so writing its fields stays in bounds even
    // when there are no entries; only the first size bytes reach the caller.
    std::vector<BYTE> bytes(std::max(size, sizeof(EXTLOGPEN)), 0);
    auto* elp = reinterpret_cast<EXTLOGPEN*>(bytes.data());
    elp->elpPenStyle = aPen.m_ExtStyle;
    elp->elpWidth = static_cast<DWORD>(aPen.m_Width);
    elp->elpBrushStyle = aPen.m_LogBrush.lbStyle;
    elp->elpColor = aPen.m_LogBrush.lbColor;
    elp->elpHatch = aPen.m_LogBrush.lbHatch;
    elp->elpNumEntries = static_cast<DWORD>(aPen.m_Dashes.size());
    if (!aPen.m_Dashes.empty())
        std::memcpy(bytes.data() + offsetof(EXTLOGPEN, elpStyleEntry), aPen.m_Dashes.data(),
                    aPen.m_Dashes.size() * sizeof(DWORD));
    std::memcpy(aBuffer, bytes.data(), size);
    return static_cast<int>(size);
}

// Looks the object up and builds the record for its kind on the spot. The lock is held to the end,
// so the fields cannot change under a caller that also takes it. aWide matters only to fonts.
int GetObjectImpl(HGDIOBJ aObject, int aSize, LPVOID aBuffer, bool aWide)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiObject> o = KwGdiFind(aObject);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (o->m_Kind) {
    case EKwGdiKind::Pen: {
        auto& pen = static_cast<CKwGdiPen&>(*o);
        if (pen.m_Ext)
            return ExtPenObject(pen, aSize, aBuffer);
        LOGPEN lp{pen.m_Style, POINT{pen.m_Width < 0 ? 1 : pen.m_Width, 0}, pen.m_Color};
        return CopyOut(&lp, sizeof(lp), aSize, aBuffer);
    }
    case EKwGdiKind::Brush: {
        auto& brush = static_cast<CKwGdiBrush&>(*o);
        // A system colour brush is resolved at each call, so the answer follows the current
        // source. The source function then runs with the layer's lock held.
        COLORREF colour = brush.m_SysColor >= 0 ? KwGdiSysColor(brush.m_SysColor) : brush.m_Color;
        LOGBRUSH lb{brush.m_Style, colour, static_cast<ULONG_PTR>(brush.m_Hatch)};
        return CopyOut(&lb, sizeof(lb), aSize, aBuffer);
    }
    case EKwGdiKind::Palette: {
        // A palette's record is its count of entries.
        WORD count = static_cast<WORD>(static_cast<CKwGdiPalette&>(*o).m_Entries.size());
        return CopyOut(&count, sizeof(count), aSize, aBuffer);
    }
    case EKwGdiKind::Bitmap: {
        auto& bmp = static_cast<CKwGdiBitmap&>(*o);
        DIBSECTION ds{};
        ds.dsBm.bmWidth = bmp.m_Width;
        ds.dsBm.bmHeight = bmp.m_Height;
        ds.dsBm.bmPlanes = 1;
        ds.dsBm.bmBitsPixel = static_cast<WORD>(bmp.m_Bpp);
        if (!bmp.m_IsDib) {
            // Device bitmaps report word-aligned rows and no bits.
            ds.dsBm.bmWidthBytes = ((bmp.m_Width * bmp.m_Bpp + 15) / 16) * 2;
            return CopyOut(&ds.dsBm, sizeof(BITMAP), aSize, aBuffer);
        }
        ds.dsBm.bmWidthBytes = bmp.m_Stride;
        ds.dsBm.bmBits = bmp.m_Bits;
        bmp.m_Blank = false; // its bits may be written through the pointer
        ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
        ds.dsBmih.biWidth = bmp.m_Width;
        // A negative height is how a DIB header says that its first row is the top one.
        ds.dsBmih.biHeight = bmp.m_TopDown ? -bmp.m_Height : bmp.m_Height;
        ds.dsBmih.biPlanes = 1;
        ds.dsBmih.biBitCount = static_cast<WORD>(bmp.m_Bpp);
        ds.dsBmih.biCompression = BI_RGB;
        ds.dsBmih.biSizeImage = static_cast<DWORD>(bmp.m_Stride) * static_cast<DWORD>(bmp.m_Height);
        ds.dsBmih.biClrUsed = static_cast<DWORD>(bmp.m_Colors.size());
        // A buffer that cannot take a full DIBSECTION gets only the BITMAP at its start, never a
        // partial header. A size query with a null buffer answers with the full DIBSECTION.
        int size = aSize >= static_cast<int>(sizeof(DIBSECTION)) ? static_cast<int>(sizeof(DIBSECTION))
                                                                 : static_cast<int>(sizeof(BITMAP));
        return CopyOut(&ds, aBuffer == nullptr ? static_cast<int>(sizeof(DIBSECTION)) : size, aSize, aBuffer);
    }
    case EKwGdiKind::Font:
        return KwGdiFontObject(static_cast<CKwGdiFont&>(*o), aSize, aBuffer, aWide);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

} // namespace

// Recursive because locked functions call other locked ones, as DeleteObject does with KwGdiFind.
// Never destroyed, for the same reason as the table.
std::recursive_mutex& KwGdiLock()
{
    static std::recursive_mutex* lock = new std::recursive_mutex;
    return *lock;
}

// Gives the object its id and puts the table's reference in place. The handle is computed before
// the pointer is moved away.
HGDIOBJ KwGdiAdd(std::shared_ptr<CKwGdiObject> aObject)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwGdiTable& table = Table();
    aObject->m_Id = table.m_Next++;
    HGDIOBJ handle = KwGdiHandle(*aObject);
    table.m_Objects.emplace(aObject->m_Id, std::move(aObject));
    return handle;
}

// Returns null for an unknown handle and leaves setting the last error to the caller. The
// shared_ptr keeps the object alive even if its handle is deleted meanwhile.
std::shared_ptr<CKwGdiObject> KwGdiFind(HGDIOBJ aHandle)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwGdiTable& table = Ready();
    uintptr_t id = reinterpret_cast<uintptr_t>(aHandle);
    // Checked before the cast to 32 bits; otherwise a 64-bit value such as 0x100200000 would be
    // cut to 0x00200000 and match another object's id.
    if (id == 0 || id > 0xFFFFFFFFu)
        return nullptr;
    auto it = table.m_Objects.find(static_cast<uint32_t>(id));
    return it == table.m_Objects.end() ? nullptr : it->second;
}

std::shared_ptr<CKwGdiBitmap> KwGdiStockBitmap()
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    return Ready().m_StockBitmap;
}

// Takes no lock itself, so the caller must hold it. The caller must also own a shared_ptr, because
// the key is read from the very object whose table entry is dropped.
void KwGdiForget(CKwGdiObject& aObject)
{
    Table().m_Objects.erase(aObject.m_Id);
}

void KwGdiNote(const std::string& aText)
{
    // Built as one string so that the line goes out in a single write to standard error.
    std::string line = "drawing layer: " + aText + "\n";
    ssize_t ignored = ::write(2, line.data(), line.size());
    (void)ignored;
}

// When the file cannot be opened, aBytes keeps its former content; otherwise that content is
// replaced. An empty file gives true and no bytes.
bool KwGdiReadFile(const std::string& aPath, std::vector<BYTE>& aBytes)
{
    FILE* file = std::fopen(aPath.c_str(), "rb");
    if (file == nullptr)
        return false;
    aBytes.clear();
    BYTE buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        aBytes.insert(aBytes.end(), buffer, buffer + n);
    std::fclose(file);
    return true;
}

COLORREF KwGdiSysColor(int aIndex)
{
    // Loaded once into a local, so the pointer tested is the one called even if another thread
    // changes the source in between.
    if (COLORREF(*source)(int) = g_SysColorSource.load())
        return source(aIndex) & 0x00FFFFFFu;
    // The classic colours, for a process without the window layer.
    switch (aIndex) {
    case 5: // COLOR_WINDOW
    case 14: // COLOR_HIGHLIGHTTEXT
    case 20: // COLOR_BTNHIGHLIGHT
        return RGB(255, 255, 255);
    case 13: // COLOR_HIGHLIGHT
        return RGB(10, 36, 106);
    case 15: // COLOR_BTNFACE
        return RGB(212, 208, 200);
    case 16: // COLOR_BTNSHADOW
    case 17: // COLOR_GRAYTEXT
        return RGB(128, 128, 128);
    default:
        return RGB(0, 0, 0);
    }
}

HPEN CreatePen(int aStyle, int aWidth, COLORREF aColor)
{
    return static_cast<HPEN>(KwGdiAdd(NewPen(static_cast<UINT>(aStyle), aWidth, aColor)));
}

HPEN CreatePenIndirect(const LOGPEN* aPen)
{
    if (aPen == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only the x part of the width point is used.
    return CreatePen(static_cast<int>(aPen->lopnStyle), aPen->lopnWidth.x, aPen->lopnColor);
}

// Checks the type, styles, width and dash entries first, then builds the brush, then the pen.
// Every refusal before the pen is added leaves no new handle behind. The lock is held throughout,
// so the pattern bitmap cannot be deleted halfway by another caller.
HPEN ExtCreatePen(DWORD aStyle, DWORD aWidth, const LOGBRUSH* aBrush, DWORD aStyleCount, const DWORD* aStyles)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    auto refuse = [](const char* aWhy) -> HPEN {
        KwGdiNote(std::string("ExtCreatePen refused: ") + aWhy);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    };
    DWORD type = aStyle & PS_TYPE_MASK;
    DWORD style = aStyle & PS_STYLE_MASK;
    bool geometric = type == PS_GEOMETRIC;
    if (aBrush == nullptr)
        return refuse("no brush");
    if (type != PS_COSMETIC && type != PS_GEOMETRIC)
        return refuse("unknown pen type");
    // The range test comes first; then PS_ALTERNATE is kept to cosmetic pens and PS_INSIDEFRAME to
    // geometric ones.
    if (style > PS_ALTERNATE || (style == PS_ALTERNATE && geometric) || (style == PS_INSIDEFRAME && !geometric))
        return refuse("a style the pen type does not take");
    if ((aStyle & PS_ENDCAP_MASK) > PS_ENDCAP_FLAT || (aStyle & PS_JOIN_MASK) > PS_JOIN_MITER ||
        (aStyle & ~(PS_TYPE_MASK | PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK)) != 0)
        return refuse("unknown end cap, join or style bits");
    if (!geometric && (aWidth != 1 || aBrush->lbStyle != BS_SOLID))
        return refuse("a cosmetic pen is one pixel wide and solid");
    // Keeps the later cast to int positive; NewPen would silently turn a negative width into 0.
    if (aWidth > 0x7FFFFFFu)
        return refuse("width");
    if (style == PS_USERSTYLE) {
        if (aStyleCount == 0 || aStyleCount > 16 || aStyles == nullptr)
            return refuse("a user style takes 1 to 16 entries");
        // Single zero entries are accepted, but at least one must have a length, or the dash
        // pattern would never advance.
        bool any = false;
        for (DWORD i = 0; i < aStyleCount; ++i) {
            if (aStyles[i] > 0x7FFFFFFu)
                return refuse("style entry");
            any = any || aStyles[i] != 0;
        }
        if (!any)
            return refuse("a user style of nothing but zeros");
    } else if (aStyleCount != 0 || aStyles != nullptr) {
        return refuse("style entries without PS_USERSTYLE");
    }
    std::shared_ptr<CKwGdiBrush> brush;
    switch (aBrush->lbStyle) {
    case BS_SOLID:
        brush = NewSolid(aBrush->lbColor);
        break;
    case BS_NULL:
        brush = std::make_shared<CKwGdiBrush>();
        brush->m_Style = BS_NULL;
        break;
    case BS_HATCHED:
        if (aBrush->lbHatch > HS_DIAGCROSS)
            return refuse("hatch");
        brush = NewSolid(aBrush->lbColor);
        brush->m_Style = BS_HATCHED;
        brush->m_Hatch = static_cast<int>(aBrush->lbHatch);
        break;
    case BS_PATTERN: {
        // The pattern is copied now, as CreatePatternBrush does; the record outlives the handle made for it.
        HBRUSH made = CreatePatternBrush(reinterpret_cast<HBITMAP>(aBrush->lbHatch));
        if (made == nullptr)
            return refuse("pattern bitmap");
        brush = KwGdiFindAs<CKwGdiBrush>(made, EKwGdiKind::Brush);
        // Drops only the temporary handle. The local shared_ptr, and later the pen's m_Brush, keep
        // the brush alive, and no handle is left for the caller to delete.
        KwGdiForget(*brush);
        break;
    }
    default:
        return refuse("brush style");
    }
    auto pen = NewPen(style, static_cast<int>(aWidth), aBrush->lbStyle == BS_NULL ? 0 : aBrush->lbColor);
    // A hollow brush paints nothing, so the pen is treated as PS_NULL, while m_ExtStyle still
    // reports the style the caller asked for.
    if (aBrush->lbStyle == BS_NULL)
        pen->m_Style = PS_NULL;
    pen->m_Ext = true;
    pen->m_ExtStyle = aStyle;
    // Kept as passed in for GetObject. For a pattern, lbHatch is still the caller's bitmap handle,
    // whereas drawing data lives in m_Brush.
    pen->m_LogBrush = *aBrush;
    pen->m_Brush = brush;
    if (style == PS_USERSTYLE)
        pen->m_Dashes.assign(aStyles, aStyles + aStyleCount);
    return static_cast<HPEN>(KwGdiAdd(pen));
}

HBRUSH CreateSolidBrush(COLORREF aColor)
{
    return static_cast<HBRUSH>(KwGdiAdd(NewSolid(aColor)));
}

HBRUSH CreateHatchBrush(int aHatch, COLORREF aColor)
{
    if (aHatch < HS_HORIZONTAL || aHatch > HS_DIAGCROSS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto brush = NewSolid(aColor);
    brush->m_Style = BS_HATCHED;
    brush->m_Hatch = aHatch;
    return static_cast<HBRUSH>(KwGdiAdd(brush));
}

// Copies the pixels, so the caller may change or delete the bitmap afterwards. The copy keeps the
// bit depth and colour table.
HBRUSH CreatePatternBrush(HBITMAP aBitmap)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    auto bmp = KwGdiFindAs<CKwGdiBitmap>(aBitmap, EKwGdiKind::Bitmap);
    if (!bmp || bmp->m_Width <= 0 || bmp->m_Height <= 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Each side is decided on its own: below 64 it is taken whole, from 64 up only the first 8
    // pixels count. A 20x100 bitmap gives a 20x8 pattern.
    int w = bmp->m_Width < 64 ? bmp->m_Width : 8;
    int h = bmp->m_Height < 64 ? bmp->m_Height : 8;
    auto copy = KwGdiNewBitmap(w, h, bmp->m_Bpp, true);
    if (!copy)
        return nullptr;
    // The colour table is copied before the pixels, so that both bitmaps already share it when Get
    // and Set run.
    copy->m_Colors = bmp->m_Colors;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            copy->Set(x, y, bmp->Get(x, y));
    auto brush = std::make_shared<CKwGdiBrush>();
    brush->m_Style = BS_PATTERN;
    brush->m_Pattern = copy;
    return static_cast<HBRUSH>(KwGdiAdd(brush));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* aBrush)
{
    if (aBrush == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    switch (aBrush->lbStyle) {
    case BS_SOLID:
        return CreateSolidBrush(aBrush->lbColor);
    case BS_NULL:
        // The shared stock brush, not a new one; deleting it reports TRUE and changes nothing.
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED:
        return CreateHatchBrush(static_cast<int>(aBrush->lbHatch), aBrush->lbColor);
    case BS_PATTERN:
        return CreatePatternBrush(reinterpret_cast<HBITMAP>(aBrush->lbHatch));
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

// An index out of range gives null without setting the last error.
HGDIOBJ GetStockObject(int aIndex)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwGdiTable& table = Ready();
    if (aIndex < 0 || aIndex > DC_PEN)
        return nullptr;
    return table.m_Stock[aIndex];
}

// The outcome depends on the object's state, tested in order: DCs are refused, stock objects stay,
// selected ones wait or are refused, and the rest lose their handle at once.
BOOL DeleteObject(HGDIOBJ aObject)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiObject> o = KwGdiFind(aObject);
    if (!o || o->m_Kind == EKwGdiKind::Dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (o->m_Stock)
        return TRUE;
    if (o->m_SelectedCount > 0) {
        if (o->m_Kind == EKwGdiKind::Bitmap)
            return FALSE;
        // The entry stays in the table, so the handle still resolves while a DC has the object
        // selected.
        o->m_DeletePending = true;
        return TRUE;
    }
    KwGdiForget(*o);
    return TRUE;
}

DWORD GetObjectType(HGDIOBJ aObject)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiObject> o = KwGdiFind(aObject);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (o->m_Kind == EKwGdiKind::Dc)
        return static_cast<CKwGdiDc&>(*o).m_Memory ? OBJ_MEMDC : OBJ_DC;
    if (o->m_Kind == EKwGdiKind::Pen && static_cast<CKwGdiPen&>(*o).m_Ext)
        return OBJ_EXTPEN;
    // The values of EKwGdiKind double as the OBJ_* numbers, so they must stay equal to them. Only
    // DCs and extended pens need the separate cases above.
    return static_cast<DWORD>(o->m_Kind);
}

int GetObjectA(HGDIOBJ aObject, int aSize, LPVOID aBuffer)
{
    return GetObjectImpl(aObject, aSize, aBuffer, false);
}

int GetObjectW(HGDIOBJ aObject, int aSize, LPVOID aBuffer)
{
    return GetObjectImpl(aObject, aSize, aBuffer, true);
}

// Takes effect at the next colour query. Null brings back the built-in colours.
void KwPlatformSetSysColorSource(COLORREF (*aSource)(int aIndex))
{
    g_SysColorSource.store(aSource);
}

// Made at the first request for an index and marked as stock, so the cached handle stays valid
// even if a caller passes it to DeleteObject.
HBRUSH KwPlatformSysColorBrush(int aIndex)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwGdiTable& table = Ready();
    if (aIndex < 0 || aIndex >= 32)
        return nullptr;
    if (table.m_SysBrushes[aIndex] == nullptr) {
        // The 0 is only a filler; m_SysColor decides the colour whenever GetObject is asked.
        auto brush = NewSolid(0);
        brush->m_SysColor = aIndex;
        table.m_SysBrushes[aIndex] = static_cast<HBRUSH>(MakeStock(brush));
    }
    return table.m_SysBrushes[aIndex];
}
