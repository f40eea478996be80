/*
 * Walks the records of an enhanced metafile and turns them into page records on a document or
 * shape. Run checks the sizes, ReadRecord drops short records, and Dispatch sends the rest to a
 * handler. State records only change the graphic context, while drawing handlers map logical
 * points to page units, collect a style from the context and pass both to the QDXAdd functions.
 * Between a begin-path and an end-path record, figures go into a memory DC in logical units; the
 * points and region taken from it serve later fill, stroke and clip records. Pens, brushes, fonts
 * and palettes are named by handle, so a creation record has to come before its use.
 */
#include "import/emf/QDXEmfConvert.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwGdiPaths.h"
#include "KwGdiRegions.h"
#include "KwGdiText.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformMessageBox.h"
#include "engine/QDXDocument.h"
#include "engine/QDXPage.h"
#include "import/emf/QDXFontRealise.h"
#include "import/emf/QDXMetaRecords.h"
#include "util/QDXTrace.h"
#include "util/QDXUtil.h"

namespace {
// A metafile's text runs and point lists are bounded by its records; these caps keep a single record from
// asking for more than a page could ever show.
constexpr uint64_t kQDXMaxFigurePoints = 0xFFFF;
constexpr uint64_t kQDXMaxTextChars = 1u << 20;

// Copies the bytes instead of casting the pointer, so the offset needs no alignment. None of these
// four readers checks a bound: the caller must have proved that the bytes exist, through FixedSize
// or Inside.
DWORD U32(const BYTE* aData, size_t aOffset)
{
    DWORD value;
    std::memcpy(&value, aData + aOffset, 4);
    return value;
}

int32_t I32(const BYTE* aData, size_t aOffset)
{
    int32_t value;
    std::memcpy(&value, aData + aOffset, 4);
    return value;
}

int16_t I16(const BYTE* aData, size_t aOffset)
{
    int16_t value;
    std::memcpy(&value, aData + aOffset, 2);
    return value;
}

float F32(const BYTE* aData, size_t aOffset)
{
    float value;
    std::memcpy(&value, aData + aOffset, 4);
    return value;
}

// Whether [aOffset, aOffset + aLength) lies inside a record of aSize bytes (64-bit, no wrap).
bool Inside(DWORD aSize, uint64_t aOffset, uint64_t aLength)
{
    // The order matters: the first test keeps aSize - aOffset from wrapping. With a size of 40,
    // offset 36 and length 8, the first test passes and the second fails, since 8 is more than the
    // 4 bytes left.
    return aOffset <= aSize && aLength <= aSize - aOffset;
}

// The fixed part each handled record needs before its handler reads it.
DWORD FixedSize(DWORD aType)
{
    // The sizes include the 8 bytes of type and size that open a record: a move-to (27) needs 8 +
    // 2 * 4 = 16. They cover only the fields at fixed offsets, so a handler must still check the
    // points, strings or bitmaps that follow. A handler that starts reading a further fixed field
    // needs its entry raised here.
    switch (aType) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 85:
    case 86:
    case 87:
    case 88:
    case 89:
    case 56:
    case 92:
        return 28;
    case 7:
    case 8:
    case 90:
    case 91:
        return 32;
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 26:
    case 27:
    case 54:
        return 16;
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 24:
    case 25:
    case 34:
    case 37:
    case 48:
    case 57:
    case 58:
    case 67:
        return 12;
    case 23:
        return 32;
    case 29:
    case 30:
    case 42:
    case 43:
        return 24;
    case 31:
    case 32:
        return 24;
    case 38:
        return 28;
    case 39:
        return 24;
    case 41:
        return 28;
    case 44:
        return 32;
    case 45:
    case 46:
    case 47:
    case 55:
        return 40;
    case 49:
        return 16;
    case 62:
    case 63:
    case 64:
        return 24;
    case 71:
    case 73:
    case 74:
        return 28;
    case 72:
        return 40;
    case 75:
        return 16;
    case 76:
        return 100;
    case 77:
        return 108;
    case 80:
        return 76;
    case 81:
        return 80;
    case 82:
        return 104;
    case 83:
    case 84:
        return 76;
    case 93:
    case 94:
        return 32;
    case 95:
        return 52;
    case 96:
    case 97:
        return 40;
    case 108:
        return 36;
    default:
        // Enough for types whose handler reads no field (33, 59, 60, 61) and for types Dispatch
        // passes over.
        return 8;
    }
}

// Releases the copies StyleFor made. The style points into the same blocks, so call this only
// after the record has been added.
void FreeOwned(BYTE* aPen, BYTE* aBrush)
{
    QDXFree(aPen);
    QDXFree(aBrush);
}
} // namespace

void QDXShowConvertWarning(HWND aOwner, const char* aText)
{
    // The text goes in as an argument, not as the format, so a percent sign in it stays harmless.
    QDXTrace("%s", aText);
    // Without a window layer the box is answered at once; the import thread never waits on it.
    MessageBoxA(aOwner, aText, nullptr, MB_OK | MB_ICONWARNING);
}

// The bits are not copied and must outlive the conversion. Null bits force the size to 0, which
// makes Run stop at its first check before reading through the pointer. The context is owned here;
// the document and the shape are not.
CQDXEmfConvert::CQDXEmfConvert(const BYTE* aBits, DWORD aSize, CQDXDocument* aDocument, CQDXShapeGeneral* aShape)
    : m_pContext(new CQDXGraphicContext), m_pDocument(aDocument), m_pShape(aShape), m_pBits(aBits),
      m_nByteSize(aBits != nullptr ? aSize : 0)
{
    QDXTrace("CQDXEmfConvert::CQDXEmfConvert(...), pGraphicContext = 0x%p", static_cast<void*>(m_pContext));
}

CQDXEmfConvert::~CQDXEmfConvert()
{
    // Ownership of the contexts is split: the current one is in m_pContext, those saved and not
    // yet restored are in m_saved, and none may be in both.
    delete m_pContext;
    for (CQDXGraphicContext* saved : m_saved)
        delete saved;
    // Still set when the records ended inside an open path bracket.
    if (m_hPathDc != nullptr)
        DeleteDC(m_hPathDc);
}

int CQDXEmfConvert::Convert()
{
    return Run();
}

// Returns 1 only when as many records as the header announces were walked, and 0 after a warning
// otherwise. Whatever was added before a bad record stays on the page.
int CQDXEmfConvert::Run()
{
    if (m_nByteSize < 8) {
        QDXShowConvertWarning(m_hMessageOwner, "unable to read enhanced meta file");
        return 0;
    }
    DWORD type = U32(m_pBits, 0), size = U32(m_pBits, 4);
    if (type != 1) {
        QDXShowConvertWarning(m_hMessageOwner, "unable to read enhanced meta file header");
        return 0;
    }
    // ReadHeader reads up to byte 88, so it has to come last in this chain, after the size has
    // been checked against both 88 and the bits.
    if (size < 88 || size % 4 != 0 || size > m_nByteSize || !ReadHeader(m_pBits, size)) {
        QDXShowConvertWarning(m_hMessageOwner, "unable to read enhanced meta file header");
        return 0;
    }
    m_nRead = 1;
    uint64_t at = size;
    // The header counts as the first record, so a count of 3 means two passes here. The count
    // comes from the metafile and may be too large; the checks inside the loop stop it then.
    for (DWORD i = 2; i <= m_nRecords; ++i) {
        // The subtraction cannot wrap: at grows only by sizes already checked against the bytes
        // left.
        if (m_nByteSize - at < 8) {
            QDXShowConvertWarning(m_hMessageOwner, "unable to read enhanced meta file record");
            return 0;
        }
        Record record{m_pBits + at, U32(m_pBits, size_t(at) + 4), U32(m_pBits, size_t(at))};
        // A size that would not advance, is not whole words or runs past the bits ends the reading.
        if (record.size < 8 || record.size % 4 != 0 || record.size > m_nByteSize - at) {
            QDXShowConvertWarning(m_hMessageOwner, "unable to read enhanced meta file record");
            return 0;
        }
        // ReadRecord returns true for short records too and drops the handler's result, so a 0
        // from a handler skips that one drawing and does not end the walk.
        if (!ReadRecord(record))
            return 0;
        ++m_nRead;
        at += record.size;
    }
    return 1;
}

// Takes the record count that bounds Run's loop and the device size that fixes the page scale, and
// sizes the working page when there is one. Without a document or page the reading still goes on.
bool CQDXEmfConvert::ReadHeader(const BYTE* aRecord, DWORD aSize)
{
    (void)aSize;
    for (int i = 0; i < 4; ++i)
        m_bounds[i] = I32(aRecord, 8 + 4 * size_t(i));
    m_nBytes = U32(aRecord, 48);
    m_nRecords = U32(aRecord, 52);
    std::memcpy(&m_nHandles, aRecord + 56, 2);
    m_devicePixelsX = I32(aRecord, 72), m_devicePixelsY = I32(aRecord, 76);
    m_deviceMillimetresX = I32(aRecord, 80), m_deviceMillimetresY = I32(aRecord, 84);
    m_pContext->SetDevicePixels(m_devicePixelsX, m_devicePixelsY);
    m_pContext->SetDeviceMillimeters(m_deviceMillimetresX, m_deviceMillimetresY);
    // Works from the four members set just above, so it must follow them, and it must run before
    // any record is mapped.
    UpdateDeviceScale();
    // The frame is in hundredths of a millimetre, 2540 to the inch, and the page in twips, 1440 to
    // the inch: a frame 5080 wide gives 5080 * 1440 / 2540 = 2880. The 64-bit difference keeps far
    // apart corners and the product from overflowing.
    int64_t frameW = int64_t(I32(aRecord, 32)) - I32(aRecord, 24);
    int64_t frameH = int64_t(I32(aRecord, 36)) - I32(aRecord, 28);
    CQDXPage* page = m_pDocument != nullptr ? m_pDocument->GetWorkingPage() : nullptr;
    if (page != nullptr) {
        page->SetPageSize(int16_t(frameW * 1440 / 2540), int16_t(frameH * 1440 / 2540));
        page->SetViewSize(int16_t(m_devicePixelsX), int16_t(m_devicePixelsY));
    }
    return true;
}

bool CQDXEmfConvert::ReadRecord(const Record& aRecord)
{
    // A record shorter than the fields its handler reads is dropped, and the reading goes on.
    if (aRecord.size < FixedSize(aRecord.type)) {
        QDXTrace("CQDXEmfConvert::ReadRecord.short record type:%lu size:%lu", static_cast<unsigned long>(aRecord.type),
                 static_cast<unsigned long>(aRecord.size));
        return true;
    }
    Dispatch(aRecord);
    return true;
}

// Finds how many twips one device pixel covers. A device 1920 pixels and 508 mm wide is 20 inches,
// or 28800 twips, so the scale is 15. If any of the four values is zero or negative, both scales
// keep what they had, which also avoids a division by zero.
void CQDXEmfConvert::UpdateDeviceScale()
{
    if (m_devicePixelsX > 0 && m_devicePixelsY > 0 && m_deviceMillimetresX > 0 && m_deviceMillimetresY > 0) {
        m_deviceScaleX = float(m_deviceMillimetresX) * 1440.0f / float(m_devicePixelsX) / 25.4f;
        m_deviceScaleY = float(m_deviceMillimetresY) * 1440.0f / float(m_devicePixelsY) / 25.4f;
    }
}

// Maps a position in two steps: logical units to device pixels through the window and viewport,
// then pixels to twips. With window origin 100, scale 0.5, viewport origin 10 and 15 twips a
// pixel, x = 300 gives 200 * 0.5 + 10 = 110 pixels, or 1650 twips. The result depends on the
// context at the time of the call, so map before later records change it.
QDXPoint CQDXEmfConvert::LogicalToPage(int aX, int aY) const
{
    const CQDXGraphicContext& c = *m_pContext;
    // Widening the origin to 64 bits keeps the difference exact for coordinates at opposite ends
    // of the int range.
    float x = float(double(aX - int64_t(c.GetWindowOrgX())) * c.GetScaleX() + c.GetViewportOrgX());
    float y = float(double(aY - int64_t(c.GetWindowOrgY())) * c.GetScaleY() + c.GetViewportOrgY());
    return QDXPoint{QDXRoundFloat(x * m_deviceScaleX), QDXRoundFloat(y * m_deviceScaleY)};
}

// For lengths, not positions: the origins are left out. With the scale 0.5 and 15 twips a pixel, a
// length of 200 becomes 100 pixels and then 1500 twips wherever the window stands.
QDXPoint CQDXEmfConvert::LogicalToPageSize(int aX, int aY) const
{
    float x = float(aX * m_pContext->GetScaleX());
    float y = float(aY * m_pContext->GetScaleY());
    return QDXPoint{QDXRoundFloat(x * m_deviceScaleX), QDXRoundFloat(y * m_deviceScaleY)};
}

// For coordinates already in device pixels, as in the region of a type 75 record; the window and
// viewport must not be applied to them again.
QDXPoint CQDXEmfConvert::DeviceToPage(int aX, int aY) const
{
    return QDXPoint{QDXRoundFloat(float(aX) * m_deviceScaleX), QDXRoundFloat(float(aY) * m_deviceScaleY)};
}

// Scales a pen width or dash length given in logical units, using the horizontal scale only.
int CQDXEmfConvert::ScaleLength(int aWidth) const
{
    float w = float(aWidth * m_pContext->GetScaleX());
    // A thin line must not vanish: width 1 at scale 0.25 would be a quarter pixel and is raised to
    // one, so 15 twips at 15 a pixel. A width of zero stays zero.
    if (w > 0.0f && w < 1.0f)
        w = 1.0f;
    return QDXRoundFloat(w * m_deviceScaleX);
}

int CQDXEmfConvert::ScaleDeviceLength(int aWidth) const
{
    return QDXRoundFloat(float(aWidth) * m_deviceScaleX);
}

// Rewrites the widths inside the description itself, so pass a private copy and only once; on the
// object table's own data, the pen would be scaled again at each use.
void CQDXEmfConvert::ScalePen(BYTE* aPen, int aKind) const
{
    auto put = [aPen](size_t aOffset, int aValue) { std::memcpy(aPen + aOffset, &aValue, 4); };
    if (aKind == kQDXObjPen) {
        put(4, ScaleLength(I32(aPen, 4)));
        return;
    }
    if (aKind != kQDXObjExtPen)
        return;
    DWORD style = U32(aPen, 0), count = U32(aPen, 20);
    // The type bits of the style tell the unit: a geometric pen has its width in logical units, a
    // cosmetic one in device pixels, so the latter skips the logical scale.
    bool geometric = (style & 0xF0000) == 0x10000;
    put(4, geometric ? ScaleLength(I32(aPen, 4)) : ScaleDeviceLength(I32(aPen, 4)));
    // Style 7 is the user-defined dash, the one whose entries are lengths to scale. They start at
    // byte 24, after the six leading words, and ConvertCreate sized the block from the same count,
    // so the loop stays inside it.
    if ((style & 0xF) == 7) {
        for (DWORD i = 0; i < count; ++i) {
            int entry = I32(aPen, 24 + 4 * size_t(i));
            put(24 + 4 * size_t(i), geometric ? ScaleLength(entry) : ScaleDeviceLength(entry));
        }
    }
}

int CQDXEmfConvert::GetObjectKind(DWORD aHandle) const
{
    return QDXMetaObjectKind(m_objects, aHandle);
}

// Gives a pointer into the object table, which the caller must not free. Stock handles have no
// entry there and give null, as does an empty slot; aSize is left untouched then.
const BYTE* CQDXEmfConvert::GetObjectData(DWORD aHandle, DWORD* aSize) const
{
    if (aHandle & kQDXStockObject)
        return nullptr;
    if (GetObjectKind(aHandle) == 0)
        return nullptr;
    if (aSize != nullptr)
        *aSize = m_objects.GetSize(aHandle);
    return m_objects.GetData(aHandle);
}

// A private copy of the pen or brush a handle names: stock ones are made fresh. Null when there is none.
static BYTE* CopyDescription(const CQDXEmfConvert& aConvert, DWORD aHandle, int* aKind, DWORD* aSize)
{
    // The result belongs to the caller, who releases it with QDXFree.
    BYTE* copy = QDXCopyObjectDescription(aConvert.GetObjects(), aHandle, aKind, aSize);
    // A Windows-metafile region kind never stands in an enhanced metafile's table.
    if (*aKind > kQDXObjPalette) {
        QDXFree(copy);
        *aKind = 0;
        return nullptr;
    }
    return copy;
}

// Fills the style from the current context. A missing pen fails the call, but a missing brush does
// not: it leaves a null brush in the style. On failure nothing is owned, because the pen is copied
// first, so callers may return at once without FreeOwned.
bool CQDXEmfConvert::StyleFor(QDXPathStyle* aStyle, bool aPen, bool aBrush, BYTE** aOwnedPen, BYTE** aOwnedBrush,
                              DWORD* aBrushSize)
{
    *aStyle = QDXPathStyle{};
    *aOwnedPen = *aOwnedBrush = nullptr;
    aStyle->bkColor = m_pContext->GetBkColor();
    aStyle->textColor = m_pContext->GetTextColor();
    aStyle->rop2 = m_pContext->GetROP2();
    aStyle->bkMode = m_pContext->GetBkMode();
    aStyle->fillMode = m_pContext->GetPolyFillMode();
    if (aPen) {
        int kind = 0;
        DWORD size = 0;
        BYTE* pen = CopyDescription(*this, m_pContext->GetPen(), &kind, &size);
        if (pen == nullptr)
            return false;
        // Scaling happens on this copy, with the mapping in force when the figure is drawn, not
        // when the pen was created or selected.
        if (kind == kQDXObjPen || kind == kQDXObjExtPen)
            ScalePen(pen, kind);
        aStyle->penKind = kind;
        // The style borrows the block and the out parameter owns it; both name the same memory.
        aStyle->pen = pen;
        *aOwnedPen = pen;
    }
    if (aBrush) {
        int kind = 0;
        DWORD size = 0;
        BYTE* brush = CopyDescription(*this, m_pContext->GetBrush(), &kind, &size);
        aStyle->brushKind = kind;
        aStyle->brush = brush;
        *aOwnedBrush = brush;
        if (aBrushSize != nullptr)
            *aBrushSize = size;
    }
    return true;
}

// Fields start at byte 8, after type and size, and ReadRecord has already made sure that the fixed
// ones exist. The 16-bit variants (85 to 92, apart from their point size) share the handlers of
// the 32-bit ones through the aShort flag.
int CQDXEmfConvert::Dispatch(const Record& aRecord)
{
    const BYTE* d = aRecord.data;
    CQDXGraphicContext& c = *m_pContext;
    switch (aRecord.type) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        return ConvertPoly(aRecord, false);
    case 85:
    case 86:
    case 87:
    case 88:
    case 89:
        return ConvertPoly(aRecord, true);
    case 7:
    case 8:
        return ConvertPolyPoly(aRecord, false);
    case 90:
    case 91:
        return ConvertPolyPoly(aRecord, true);
    case 9:
        c.SetWindowExt(I32(d, 8), I32(d, 12));
        return 1;
    case 10:
        c.SetWindowOrg(I32(d, 8), I32(d, 12));
        return 1;
    case 11:
        c.SetViewportExt(I32(d, 8), I32(d, 12));
        return 1;
    case 12:
        c.SetViewportOrg(I32(d, 8), I32(d, 12));
        return 1;
    case 13:
        c.SetBrushOrg(I32(d, 8), I32(d, 12));
        return 1;
    case 16:
        c.SetMapperFlags(U32(d, 8));
        return 1;
    case 17:
        c.SetMapMode(I32(d, 8));
        return 1;
    case 18:
        // Only the two defined modes are taken; with another value the earlier mode stays in
        // force. The fill mode below follows the same rule.
        if (U32(d, 8) == 1 || U32(d, 8) == 2)
            c.SetBkMode(I32(d, 8));
        return 1;
    case 19:
        if (U32(d, 8) == 1 || U32(d, 8) == 2)
            c.SetPolyFillMode(I32(d, 8));
        return 1;
    case 20:
        c.SetROP2(I32(d, 8));
        return 1;
    case 21:
        c.SetStretchBltMode(I32(d, 8));
        return 1;
    case 22:
        c.SetTextAlign(U32(d, 8));
        return 1;
    case 23: {
        // Six words are the 24 bytes that the fixed size of 32 leaves after the record head.
        DWORD words[6];
        std::memcpy(words, d + 8, sizeof(words));
        c.SetColorAdjustment(words);
        return 1;
    }
    case 24:
        c.SetTextColor(U32(d, 8));
        return 1;
    case 25:
        c.SetBkColor(U32(d, 8));
        return 1;
    case 26:
    case 29:
    case 30:
        return ConvertClip(aRecord);
    case 27:
        c.MoveTo(I32(d, 8), I32(d, 12));
        // The position is kept twice during a bracket, in the context and in the path DC. Both
        // must move, or the next line would start from different places in the path and on the
        // page.
        if (m_bInPath)
            MoveToEx(m_hPathDc, I32(d, 8), I32(d, 12), nullptr);
        return 1;
    case 31:
        c.ScaleViewportExt(I32(d, 8), I32(d, 12), I32(d, 16), I32(d, 20));
        return 1;
    case 32:
        c.ScaleWindowExt(I32(d, 8), I32(d, 12), I32(d, 16), I32(d, 20));
        return 1;
    case 33:
        return ConvertSaveDC();
    case 34:
        return ConvertRestoreDC(aRecord);
    case 37:
        return ConvertSelectObject(aRecord);
    case 38:
    case 39:
    case 49:
    case 82:
    case 93:
    case 94:
    case 95:
        return ConvertCreate(aRecord);
    case 41:
        return ConvertAngleArc(aRecord);
    case 42:
    case 43:
    case 44:
        return ConvertBox(aRecord);
    case 45:
    case 46:
    case 47:
    case 55:
        return ConvertArcs(aRecord);
    case 48: {
        DWORD handle = U32(d, 8);
        // Takes the stock palette or a table entry that really is a palette; another handle leaves
        // the selection alone.
        if (handle == 0x8000000Fu || (!(handle & kQDXStockObject) && m_objects.GetKind(handle) == kQDXObjPalette))
            c.SetPalette(handle);
        return 1;
    }
    case 54:
        return ConvertLineTo(aRecord);
    case 56:
        return ConvertPolyDraw(aRecord, false);
    case 92:
        return ConvertPolyDraw(aRecord, true);
    case 57:
        c.SetArcDirection(I32(d, 8));
        return 1;
    case 58:
        c.SetMiterLimit(F32(d, 8));
        return 1;
    case 59:
        return ConvertBeginPath();
    case 60:
        return ConvertEndPath();
    case 61:
        // Closing a figure has meaning only while a path is being collected.
        if (m_bInPath)
            CloseFigure(m_hPathDc);
        return 1;
    case 62:
    case 63:
    case 64:
        return ConvertPathUse(aRecord);
    case 67:
        return ConvertSelectClipPath(aRecord);
    case 71:
    case 72:
    case 73:
    case 74:
        return ConvertRegion(aRecord);
    case 75:
        return ConvertExtSelectClipRgn(aRecord);
    case 76:
    case 77:
    case 80:
    case 81:
        return ConvertBitmap(aRecord);
    case 83:
        return ConvertExtTextOut(aRecord, false);
    case 84:
        return ConvertExtTextOut(aRecord, true);
    case 96:
        return ConvertPolyTextOut(aRecord, false);
    case 97:
        return ConvertPolyTextOut(aRecord, true);
    case 108:
        return ConvertSmallTextOut(aRecord);
    default:
        // Types without a handler count as done, so an unknown record never disturbs the rest.
        return 1;
    }
}

// Puts a copy on the stack and goes on with the current context, so later changes leave the saved
// state as it was.
int CQDXEmfConvert::ConvertSaveDC()
{
    CQDXGraphicContext* copy = m_pContext->Clone();
    if (copy == nullptr)
        return 0;
    QDXTrace("CQDXEmfConvert::ConvertEmrSaveDC(), pAtGraphicContext = 0x%p", static_cast<void*>(copy));
    m_saved.push_back(copy);
    return 1;
}

// Replaces the current context with a saved one and takes it out of the stack.
int CQDXEmfConvert::ConvertRestoreDC(const Record& aRecord)
{
    int64_t n = I32(aRecord.data, 8);
    // A negative number counts back from the top: with three saved contexts, -1 becomes index 2,
    // the latest. The 64-bit type keeps the sum from overflowing.
    if (n < 0)
        n += int64_t(m_saved.size());
    // An index outside the stack (negative, or past its top) is ignored.
    if (n < 0 || n >= int64_t(m_saved.size()))
        return 0;
    QDXTrace("CQDXEmfConvert::ConvertEmrRestoreDC(), pGraphicContext = 0x%p", static_cast<void*>(m_pContext));
    // The saved context changes owner here. It must leave m_saved as well, since the destructor
    // deletes both the current context and those in the list.
    delete m_pContext;
    m_pContext = m_saved[size_t(n)];
    m_saved.erase(m_saved.begin() + std::ptrdiff_t(n));
    // The page keeps its own run of clip records, so restoring the context alone would leave the
    // later clip in force there. Mode 5 (RGN_COPY) replaces it with the restored region.
    return QDXAddClipRegion(5, m_pContext->GetClipRegion(), m_pContext->GetClipRegionSize(), m_pDocument, m_pShape);
}

// Sorts the handle into the pen, brush, font or palette slot. Only the handle is stored; the
// description is looked up when something is drawn.
int CQDXEmfConvert::ConvertSelectObject(const Record& aRecord)
{
    DWORD handle = U32(aRecord.data, 8);
    CQDXGraphicContext& c = *m_pContext;
    if (handle & kQDXStockObject) {
        // Without the top bit the stock number remains: 0x80000005 becomes 5, the null brush.
        // Numbers 0 to 5 are brushes, 6 to 8 pens, 10 to 14 and 16 fonts, and 15 is the palette;
        // others select nothing.
        DWORD stock = handle & 0x7FFFFFFFu;
        if (stock <= 5)
            c.SetBrush(handle);
        else if (stock <= 8)
            c.SetPen(handle);
        else if ((stock >= 10 && stock <= 14) || stock == 16)
            c.SetFont(handle);
        else if (stock == 15)
            c.SetPalette(handle);
        return 1;
    }
    // The handle does not say what it names, so the kind in the table decides. An empty slot
    // matches no branch and leaves the selection unchanged.
    int kind = m_objects.GetKind(handle);
    if (kind == kQDXObjPen || kind == kQDXObjExtPen) {
        c.SetPen(handle);
    } else if (kind >= kQDXObjBrush && kind <= kQDXObjPatternBrush) {
        c.SetBrush(handle);
        // Keeps the 12 bytes of the brush itself because its table slot may be reused by a later
        // creation. ConvertPoly falls back on this copy when pen and brush name the same index.
        if (kind == kQDXObjBrush && m_objects.GetSize(handle) >= 12) {
            m_nLastBrushKind = kQDXObjBrush;
            std::memcpy(m_lastBrush, m_objects.GetData(handle), 12);
        }
    } else if (kind == kQDXObjPalette) {
        c.SetPalette(handle);
    } else if (kind == kQDXObjFont || kind == 7) {
        c.SetFont(handle);
    }
    return 1;
}

// Builds one block from a record's bitmap: header and colour table first, the bits right behind.
// The two parts may lie apart in the record. Null means a bad range, an unusable palette or no
// memory, and the out sizes are then left unset. The caller owns the block.
BYTE* CQDXEmfConvert::CopyRecordDib(const Record& aRecord, DWORD aOffBmi, DWORD aCbBmi, DWORD aOffBits, DWORD aCbBits,
                                    DWORD aUsage, DWORD* aHeaderSize, DWORD* aSize)
{
    if (aCbBmi < 40 || !Inside(aRecord.size, aOffBmi, aCbBmi) || !Inside(aRecord.size, aOffBits, aCbBits))
        return nullptr;
    const BYTE* bmi = aRecord.data + aOffBmi;
    uint64_t colors = QDXDibColorCount(bmi);
    uint64_t headerSize = aCbBmi;
    const BYTE* palette = nullptr;
    DWORD paletteSize = 0;
    // Usage 1 (DIB_PAL_COLORS) means that the table holds 16-bit indexes into the selected
    // palette. They are resolved now, since the palette may change later. For 16 colours the 40 +
    // 32 bytes of the record grow to 40 + 64.
    if (aUsage == 1) {
        DWORD handle = m_pContext->GetPalette();
        palette = GetObjectKind(handle) == kQDXObjPalette ? GetObjectData(handle, &paletteSize) : nullptr;
        // The index table must fit inside the header part of the record, and the palette needs at
        // least its 4 leading bytes, or the loop below would read past them.
        if (palette == nullptr || paletteSize < 4 || colors > 256 || 40 + colors * 2 > aCbBmi)
            return nullptr;
        headerSize = 40 + colors * 4;
    }
    BYTE* dib = static_cast<BYTE*>(QDXAlloc(size_t(headerSize + aCbBits)));
    if (dib == nullptr)
        return nullptr;
    if (aUsage == 1) {
        std::memcpy(dib, bmi, 40);
        WORD entries;
        std::memcpy(&entries, palette + 2, 2);
        // Trusts the smaller of the stated count and what the data holds: 20 bytes of palette give
        // at most (20 - 4) / 4 = 4 entries, whatever the count says.
        entries = WORD(std::min<uint64_t>(entries, (paletteSize - 4) / 4));
        for (uint64_t i = 0; i < colors; ++i) {
            WORD index;
            std::memcpy(&index, bmi + 40 + 2 * i, 2);
            BYTE* out = dib + 40 + 4 * i;
            if (index < entries) {
                const BYTE* entry = palette + 4 + 4 * size_t(index);
                // A palette entry is stored red, green, blue, while a bitmap colour is blue,
                // green, red, so the outer two change places. An index beyond the palette becomes
                // black.
                out[0] = entry[2], out[1] = entry[1], out[2] = entry[0], out[3] = 0;
            } else {
                std::memset(out, 0, 4);
            }
        }
    } else {
        std::memcpy(dib, bmi, aCbBmi);
    }
    std::memcpy(dib + headerSize, aRecord.data + aOffBits, aCbBits);
    *aHeaderSize = DWORD(headerSize);
    *aSize = DWORD(headerSize + aCbBits);
    return dib;
}

// Turns a creation record into a plain description block and stores it at the index the record
// gives. The block goes to CreateAt and is not touched or freed here afterwards.
int CQDXEmfConvert::ConvertCreate(const Record& aRecord)
{
    const BYTE* d = aRecord.data;
    int index = I32(d, 8);
    switch (aRecord.type) {
    case 38: {
        BYTE* pen = static_cast<BYTE*>(QDXAlloc(16));
        if (pen == nullptr)
            return 0;
        std::memcpy(pen, d + 12, 16);
        // Pen styles run from 0 to 6; a higher number becomes 0, a solid line.
        if (U32(pen, 0) > 6)
            std::memset(pen, 0, 4);
        return m_objects.CreateAt(index, kQDXObjPen, pen, 16) ? 1 : 0;
    }
    case 95: {
        DWORD count = U32(d, 48);
        // The dash count comes from the record, so it is checked in 64 bits before the size is
        // computed. After that, 24 + count * 4 is smaller than the record and cannot wrap.
        if (!Inside(aRecord.size, 52, uint64_t(count) * 4))
            return 0;
        // Style, width, brush style, colour, hatch, entry count, then the entries.
        DWORD size = 24 + count * 4;
        BYTE* laid = static_cast<BYTE*>(QDXAlloc(size));
        if (laid == nullptr)
            return 0;
        // The six words at byte 28 already stand in the order listed above, which puts the count
        // at byte 20, where ScalePen looks for it.
        std::memcpy(laid, d + 28, 24);
        std::memcpy(laid + 24, d + 52, size_t(count) * 4);
        return m_objects.CreateAt(index, kQDXObjExtPen, laid, size) ? 1 : 0;
    }
    case 39: {
        BYTE* brush = static_cast<BYTE*>(QDXAlloc(12));
        if (brush == nullptr)
            return 0;
        std::memcpy(brush, d + 12, 12);
        // For a solid brush, byte 7 is the top byte of the colour. Clearing it leaves plain red,
        // green and blue: 0x02FF0000 becomes 0x00FF0000.
        if (U32(brush, 0) == 0)
            brush[7] = 0;
        return m_objects.CreateAt(index, kQDXObjBrush, brush, 12) ? 1 : 0;
    }
    case 82: {
        BYTE* font = static_cast<BYTE*>(QDXAlloc(92));
        if (font == nullptr)
            return 0;
        // 92 bytes are one LOGFONTW, with its 32-character face name; font data after it in the
        // record is not kept. TableFont expects at least this size.
        std::memcpy(font, d + 12, 92);
        return m_objects.CreateAt(index, kQDXObjFont, font, 92) ? 1 : 0;
    }
    case 49: {
        WORD count;
        // The palette starts at byte 12 with a 16-bit version, so the count is at 14 and the
        // entries at 16. A count of 256 makes a block of 4 + 1024 bytes.
        std::memcpy(&count, d + 14, 2);
        if (!Inside(aRecord.size, 16, uint64_t(count) * 4))
            return 0;
        DWORD size = 4 + DWORD(count) * 4;
        BYTE* palette = static_cast<BYTE*>(QDXAlloc(size));
        if (palette == nullptr)
            return 0;
        std::memcpy(palette, d + 12, size);
        return m_objects.CreateAt(index, kQDXObjPalette, palette, size) ? 1 : 0;
    }
    case 93:
    case 94: {
        DWORD usage = U32(d, 12), offBmi = U32(d, 16), cbBmi = U32(d, 20), offBits = U32(d, 24), cbBits = U32(d, 28);
        if (cbBmi < 40 || !Inside(aRecord.size, offBmi, cbBmi) || !Inside(aRecord.size, offBits, cbBits))
            return 0;
        const BYTE* bmi = d + offBmi;
        int32_t w = I32(bmi, 4), h = I32(bmi, 8);
        // A small monochrome pattern gets its own kind. The height is tested on both sides of
        // zero, because a negative one marks a bitmap stored from the top down: -8 counts as
        // small, -16 does not.
        if (aRecord.type == 93 && (w < 9 || (h < 9 && h > -9))) {
            // With usage 2 and a bare 40-byte header there is no colour table, so 8 bytes are
            // added for the two entries made below.
            bool table = usage == 2 && cbBmi == 40;
            DWORD size = cbBmi + (table ? 8 : 0) + cbBits;
            BYTE* dib = static_cast<BYTE*>(QDXAlloc(size));
            if (dib == nullptr)
                return 0;
            std::memcpy(dib, bmi, cbBmi);
            DWORD at = cbBmi;
            if (table) {
                // Zero bits take the text colour and one bits the background colour, as they are
                // at creation. A colour is held as 0x00BBGGRR and written blue first: 0x00112233
                // gives the bytes 11 22 33 00.
                for (DWORD color : {m_pContext->GetTextColor(), m_pContext->GetBkColor()}) {
                    const BYTE entry[4] = {BYTE(color >> 16), BYTE(color >> 8), BYTE(color), 0};
                    std::memcpy(dib + at, entry, 4);
                    at += 4;
                }
            }
            std::memcpy(dib + at, d + offBits, cbBits);
            return m_objects.CreateAt(index, kQDXObjMonoBrush, dib, size) ? 1 : 0;
        }
        DWORD headerSize = 0, size = 0;
        // Larger monochrome patterns and those of type 94 are stored as an ordinary bitmap, with
        // palette indexes resolved.
        BYTE* dib = CopyRecordDib(aRecord, offBmi, cbBmi, offBits, cbBits, usage, &headerSize, &size);
        if (dib == nullptr)
            return 0;
        return m_objects.CreateAt(index, kQDXObjPatternBrush, dib, size) ? 1 : 0;
    }
    default:
        return 0;
    }
}

// Opens a fresh memory DC that collects figures until ConvertEndPath. A second begin drops an
// unfinished bracket. The DC keeps its default mapping, so logical coordinates go in unchanged and
// are mapped only when the path is used.
int CQDXEmfConvert::ConvertBeginPath()
{
    if (m_hPathDc != nullptr)
        DeleteDC(m_hPathDc);
    m_hPathDc = CreateCompatibleDC(nullptr);
    if (m_hPathDc == nullptr)
        return 0;
    m_bInPath = true;
    BeginPath(m_hPathDc);
    // A new DC starts at (0, 0). Without this move, a line-to as the first record of the bracket
    // would begin there and not at the current position.
    QDXPoint at = m_pContext->GetCurrentPosition();
    MoveToEx(m_hPathDc, at.x, at.y, nullptr);
    return 1;
}

// Takes the finished path out in two forms, points with types for drawing and a region for
// clipping, then gives up the DC.
int CQDXEmfConvert::ConvertEndPath()
{
    if (!m_bInPath)
        return 0;
    EndPath(m_hPathDc);
    // Emptied first, so that an empty or failed bracket does not leave the previous path behind
    // for the next fill.
    m_pathPoints.clear();
    m_pathTypes.clear();
    // A size of 0 asks for the number of points only; an error gives -1, which the next test turns
    // away.
    int count = GetPath(m_hPathDc, nullptr, nullptr, 0);
    if (count > 0 && uint64_t(count) <= kQDXMaxFigurePoints) {
        std::vector<POINT> points(static_cast<size_t>(count));
        m_pathTypes.resize(size_t(count));
        // The two lists must have the same length, since ConvertPathUse walks them together. If
        // the second call returns another count, the types are dropped as well.
        if (GetPath(m_hPathDc, points.data(), m_pathTypes.data(), count) == count) {
            for (const POINT& p : points)
                m_pathPoints.push_back(QDXPoint{int32_t(p.x), int32_t(p.y)});
        } else {
            m_pathTypes.clear();
        }
    }
    m_pathRegion.clear();
    // This must come after GetPath: PathToRegion discards the path from the DC.
    HRGN region = PathToRegion(m_hPathDc);
    if (region != nullptr) {
        // The first call gives the size and the second fills the buffer; a result that differs
        // leaves the region empty, which ConvertSelectClipPath takes as no clip. The region is
        // still in logical units.
        DWORD size = GetRegionData(region, 0, nullptr);
        if (size >= kQDXRegionHeaderSize) {
            m_pathRegion.resize(size);
            if (GetRegionData(region, size, reinterpret_cast<RGNDATA*>(m_pathRegion.data())) != size)
                m_pathRegion.clear();
        }
        DeleteObject(region);
    }
    DeleteDC(m_hPathDc);
    m_hPathDc = nullptr;
    m_bInPath = false;
    return 1;
}

// Handles the five single-figure records: Bezier, polygon, polyline, Bezier-to and polyline-to.
int CQDXEmfConvert::ConvertPoly(const Record& aRecord, bool aShort)
{
    const BYTE* d = aRecord.data;
    DWORD count = U32(d, 24);
    uint64_t pointSize = aShort ? 4 : 8;
    // The product is 64-bit, so the range check sees the true length: 1000 points take 4000 bytes
    // in the short form and 8000 in the long one.
    if (count > kQDXMaxFigurePoints || !Inside(aRecord.size, 28, count * pointSize))
        return 0;
    std::vector<POINT> logical(count);
    for (DWORD i = 0; i < count; ++i) {
        if (aShort)
            logical[i] = POINT{I16(d, 28 + 4 * size_t(i)), I16(d, 30 + 4 * size_t(i))};
        else
            logical[i] = POINT{I32(d, 28 + 8 * size_t(i)), I32(d, 32 + 8 * size_t(i))};
    }
    DWORD kind = aShort ? aRecord.type - 83 : aRecord.type; // the 16-bit records map onto 2..6
    CQDXGraphicContext& c = *m_pContext;
    bool to = kind == 5 || kind == 6;
    // Drops figures with too few points to draw: a Bezier needs a start and three more, while its
    // "to" form takes the start from the current position. This also makes logical.back() valid
    // below, as the two "to" kinds have at least one point from here on.
    if ((kind == 2 && count <= 3) || (kind == 3 && count <= 1) || (kind == 4 && count <= 1) ||
        (kind == 5 && count <= 2) || (kind == 6 && count == 0))
        return 0;
    if (m_bInPath) {
        switch (kind) {
        case 2:
            PolyBezier(m_hPathDc, logical.data(), count);
            break;
        case 3:
            Polygon(m_hPathDc, logical.data(), int(count));
            break;
        case 4:
            Polyline(m_hPathDc, logical.data(), int(count));
            break;
        case 5:
            PolyBezierTo(m_hPathDc, logical.data(), count);
            break;
        case 6:
            PolylineTo(m_hPathDc, logical.data(), count);
            break;
        default:
            break;
        }
        // GDI moves the position of the path DC by itself; the context has to be told. Only the
        // "to" forms move it.
        if (to)
            c.MoveTo(logical.back().x, logical.back().y);
        return 1;
    }
    std::vector<QDXPoint> points;
    points.reserve(count + 1);
    // The page record knows no current position, so it goes in as the first point: a Bezier-to of
    // 3 points is written as 4. It has to be read before the move on to the last point.
    if (to) {
        QDXPoint at = c.GetCurrentPosition();
        points.push_back(LogicalToPage(at.x, at.y));
        c.MoveTo(logical.back().x, logical.back().y);
    }
    for (const POINT& p : logical)
        points.push_back(LogicalToPage(p.x, p.y));
    bool closed = kind == 3;
    // A polygon whose pen and brush name the same index takes the brush selected last (a reused index).
    BYTE* ownedPen = nullptr;
    // Open figures ask StyleFor for no brush, so this stays null for them.
    BYTE* ownedBrush = nullptr;
    QDXPathStyle style;
    if (!StyleFor(&style, true, closed, &ownedPen, &ownedBrush, nullptr))
        return 0;
    if (closed && aShort && c.GetPen() == c.GetBrush()) {
        if (m_nLastBrushKind == 0) {
            FreeOwned(ownedPen, ownedBrush);
            return 0;
        }
        style.brushKind = m_nLastBrushKind;
        // This borrows the member array, while ownedBrush still names the copy StyleFor made, so
        // FreeOwned releases the right block.
        style.brush = m_lastBrush;
    }
    BYTE shape = kind == 3 ? 11 : (kind == 2 || kind == 5 ? 13 : 9);
    // The number after the point count tells what to draw: 1 the outline, 2 the inside, 3 both.
    int ok = QDXAddPathRecord(shape, points.data(), nullptr, points.size(), closed ? 3 : 1, closed, style, m_pDocument,
                              m_pShape);
    FreeOwned(ownedPen, ownedBrush);
    return ok;
}

// The counts of the single figures start at byte 32 and the points follow them directly. Type 8
// and its short form 91 are closed polygons, 7 and 90 open lines.
int CQDXEmfConvert::ConvertPolyPoly(const Record& aRecord, bool aShort)
{
    const BYTE* d = aRecord.data;
    DWORD polys = U32(d, 24), total = U32(d, 28);
    uint64_t pointSize = aShort ? 4 : 8;
    // The counts must fit the record and add up to the point total, which must fit too.
    if (polys == 0 || total > kQDXMaxFigurePoints || !Inside(aRecord.size, 32, uint64_t(polys) * 4) ||
        !Inside(aRecord.size, 32 + uint64_t(polys) * 4, uint64_t(total) * pointSize))
        return 0;
    std::vector<DWORD> counts(polys);
    std::memcpy(counts.data(), d + 32, size_t(polys) * 4);
    // The sum is 64-bit because huge counts could wrap in 32 bits and still match the total. Once
    // it matches, the loops that step by these counts cannot leave the point list.
    uint64_t sum = 0;
    for (DWORD n : counts)
        sum += n;
    if (sum != total)
        return 0;
    size_t base = 32 + size_t(polys) * 4;
    std::vector<POINT> logical(total);
    for (DWORD i = 0; i < total; ++i) {
        if (aShort)
            logical[i] = POINT{I16(d, base + 4 * size_t(i)), I16(d, base + 2 + 4 * size_t(i))};
        else
            logical[i] = POINT{I32(d, base + 8 * size_t(i)), I32(d, base + 4 + 8 * size_t(i))};
    }
    bool closed = (aShort ? aRecord.type - 83 : aRecord.type) == 8;
    if (m_bInPath) {
        if (closed) {
            std::vector<INT> ints(counts.begin(), counts.end());
            PolyPolygon(m_hPathDc, logical.data(), ints.data(), int(polys));
        } else {
            // Open figures go in one by one, with at as the index of the next figure's first
            // point: counts 3 and 4 start at 0 and 3.
            size_t at = 0;
            for (DWORD n : counts) {
                Polyline(m_hPathDc, logical.data() + at, int(n));
                at += n;
            }
        }
        return 1;
    }
    std::vector<QDXPoint> points(total);
    for (DWORD i = 0; i < total; ++i)
        points[i] = LogicalToPage(logical[i].x, logical[i].y);
    std::vector<BYTE> types(total);
    // All figures share one point list in the page record, so the types mark where a figure
    // starts. This comes before StyleFor, so a refusal leaves nothing to free.
    if (!QDXPolyTypes(counts.data(), polys, total, closed, types.data()))
        return 0;
    BYTE* ownedPen = nullptr;
    BYTE* ownedBrush = nullptr;
    QDXPathStyle style;
    if (!StyleFor(&style, true, closed, &ownedPen, &ownedBrush, nullptr))
        return 0;
    int ok = QDXAddPathRecord(closed ? 12 : 10, points.data(), types.data(), total, closed ? 3 : 1, closed, style,
                              m_pDocument, m_pShape);
    FreeOwned(ownedPen, ownedBrush);
    return ok;
}

// Handles points that carry their own type (move, line or Bezier), in 16-bit or 32-bit form.
int CQDXEmfConvert::ConvertPolyDraw(const Record& aRecord, bool aShort)
{
    const BYTE* d = aRecord.data;
    DWORD count = U32(d, 24);
    uint64_t pointSize = aShort ? 4 : 8;
    // Each point takes its coordinates and one type byte behind the whole list: 10 short points
    // need 10 * (4 + 1) = 50 bytes after byte 28.
    if (count == 0 || count > kQDXMaxFigurePoints || !Inside(aRecord.size, 28, count * (pointSize + 1)))
        return 0;
    std::vector<POINT> logical(count);
    for (DWORD i = 0; i < count; ++i) {
        if (aShort)
            logical[i] = POINT{I16(d, 28 + 4 * size_t(i)), I16(d, 30 + 4 * size_t(i))};
        else
            logical[i] = POINT{I32(d, 28 + 8 * size_t(i)), I32(d, 32 + 8 * size_t(i))};
    }
    const BYTE* types = d + 28 + count * pointSize;
    POINT end{0, 0};
    // Works out where the position ends. The last move is the fallback, because closing a figure
    // leads back to its start.
    for (DWORD i = 0; i < count; ++i) {
        if (types[i] == kQDXPtMove)
            end = logical[i];
    }
    // The whole byte is compared, so a last point that also carries the close flag matches neither
    // and the position stays at the last move. For a move to (0, 0), a line to (10, 0) and a
    // closing line to (10, 10), the end is (0, 0).
    if (types[count - 1] == kQDXPtLine || types[count - 1] == kQDXPtBezier)
        end = logical[count - 1];
    if (m_bInPath) {
        PolyDraw(m_hPathDc, logical.data(), types, int(count));
        m_pContext->MoveTo(end.x, end.y);
        return 1;
    }
    m_pContext->MoveTo(end.x, end.y);
    std::vector<QDXPoint> points(count);
    for (DWORD i = 0; i < count; ++i)
        points[i] = LogicalToPage(logical[i].x, logical[i].y);
    BYTE* ownedPen = nullptr;
    BYTE* ownedBrush = nullptr;
    QDXPathStyle style;
    if (!StyleFor(&style, true, false, &ownedPen, &ownedBrush, nullptr))
        return 0;
    int ok = QDXAddPathRecord(14, points.data(), types, count, 0, false, style, m_pDocument, m_pShape);
    FreeOwned(ownedPen, ownedBrush);
    return ok;
}

// Draws an ellipse (42), a rectangle (43) or a rounded rectangle (44) from two corners.
int CQDXEmfConvert::ConvertBox(const Record& aRecord)
{
    const BYTE* d = aRecord.data;
    int l = I32(d, 8), t = I32(d, 12), r = I32(d, 16), b = I32(d, 20);
    DWORD type = aRecord.type;
    if (type != 44 && (l == r || t == b))
        return 0;
    if (m_bInPath) {
        if (type == 42)
            Ellipse(m_hPathDc, l, t, r, b);
        else if (type == 43)
            Rectangle(m_hPathDc, l, t, r, b);
        else
            RoundRect(m_hPathDc, l, t, r, b, I32(d, 24), I32(d, 28));
        return 1;
    }
    // With the null pen (stock 8) and the null brush (stock 5) nothing would show, so no record is
    // added. The test stands after the path branch, because in a bracket the outline counts
    // whatever is selected.
    if (type != 44 && m_pContext->GetPen() == 0x80000008u && m_pContext->GetBrush() == 0x80000005u)
        return 0;
    QDXPoint points[3] = {LogicalToPage(l, t), LogicalToPage(r, b), {0, 0}};
    size_t n = 2;
    if (type == 44) {
        // The corner ellipse is a size and takes no origin, unlike the two corners above.
        points[2] = LogicalToPageSize(I32(d, 24), I32(d, 28));
        n = 3;
    }
    BYTE* ownedPen = nullptr;
    BYTE* ownedBrush = nullptr;
    QDXPathStyle style;
    if (!StyleFor(&style, true, true, &ownedPen, &ownedBrush, nullptr))
        return 0;
    // Overrides the context's mode: a single closed shape does not depend on it. ConvertArcs does
    // the same.
    style.fillMode = 1;
    BYTE kind = type == 42 ? 1 : (type == 43 ? 5 : 6);
    int ok = QDXAddPathRecord(kind, points, nullptr, n, 3, true, style, m_pDocument, m_pShape);
    FreeOwned(ownedPen, ownedBrush);
    return ok;
}

// Handles arc (45), chord (46), pie (47) and arc-to (55). The last two points of the record give
// directions from the centre and need not lie on the ellipse.
int CQDXEmfConvert::ConvertArcs(const Record& aRecord)
{
    const BYTE* d = aRecord.data;
    int l = I32(d, 8), t = I32(d, 12), r = I32(d, 16), b = I32(d, 20);
    int xs = I32(d, 24), ys = I32(d, 28), xe = I32(d, 32), ye = I32(d, 36);
    DWORD type = aRecord.type;
    QDXPoint start{}, end{};
    // Only arc-to uses the current position, so only it needs the actual ends of the curve. They
    // are found in logical units, as the context keeps its position in those.
    if (type == 55) {
        QDXEllipseRadialPoint(l, t, r, b, xs, ys, &start);
        QDXEllipseRadialPoint(l, t, r, b, xe, ye, &end);
    }
    if (m_bInPath) {
        if (type == 45)
            Arc(m_hPathDc, l, t, r, b, xs, ys, xe, ye);
        else if (type == 46)
            Chord(m_hPathDc, l, t, r, b, xs, ys, xe, ye);
        else if (type == 47)
            Pie(m_hPathDc, l, t, r, b, xs, ys, xe, ye);
        else
            ArcTo(m_hPathDc, l, t, r, b, xs, ys, xe, ye);
        if (type == 55)
            m_pContext->MoveTo(end.x, end.y);
        return 1;
    }
    BYTE* ownedPen = nullptr;
    BYTE* ownedBrush = nullptr;
    QDXPathStyle style;
    bool closed = type == 46 || type == 47;
    if (!StyleFor(&style, true, closed, &ownedPen, &ownedBrush, nullptr))
        return 0;
    style.fillMode = 1;
    int ok = 1;
    // Arc-to first joins the current position to the start of the arc, which takes a line record
    // of its own. The old position has to be read before the move to the end. The result of the
    // line is not looked at; the arc's result is returned.
    if (type == 55) {
        QDXPoint at = m_pContext->GetCurrentPosition();
        QDXPoint line[2] = {LogicalToPage(at.x, at.y), LogicalToPage(start.x, start.y)};
        QDXAddPathRecord(8, line, nullptr, 2, 1, false, style, m_pDocument, m_pShape);
        m_pContext->MoveTo(end.x, end.y);
    }
    QDXPoint points[4] = {LogicalToPage(l, t), LogicalToPage(r, b), LogicalToPage(xs, ys), LogicalToPage(xe, ye)};
    // Arc and arc-to share kind 4, since the joining line has already been added.
    BYTE kind = type == 46 ? 3 : (type == 47 ? 2 : 4);
    ok = QDXAddPathRecord(kind, points, nullptr, 4, closed ? 3 : 1, closed, style, m_pDocument, m_pShape);
    FreeOwned(ownedPen, ownedBrush);
    return ok;
}

// Draws from the current position, so the old position is fetched before MoveTo replaces it.
int CQDXEmfConvert::ConvertLineTo(const Record& aRecord)
{
    int x = I32(aRecord.data, 8), y = I32(aRecord.data, 12);
    QDXPoint at = m_pContext->GetCurrentPosition();
    if (m_bInPath) {
        LineTo(m_hPathDc, x, y);
        m_pContext->MoveTo(x, y);
        return 1;
    }
    // Outside a bracket a line of no length adds nothing. In a bracket it still goes into the
    // path, which is why this test comes after that branch.
    if (at.x == x && at.y == y)
        return 0;
    m_pContext->MoveTo(x, y);
    BYTE* ownedPen = nullptr;
    BYTE* ownedBrush = nullptr;
    QDXPathStyle style;
    if (!StyleFor(&style, true, false, &ownedPen, &ownedBrush, nullptr))
        return 0;
    QDXPoint line[2] = {LogicalToPage(at.x, at.y), LogicalToPage(x, y)};
    int ok = QDXAddPathRecord(8, line, nullptr, 2, 1, false, style, m_pDocument, m_pShape);
    FreeOwned(ownedPen, ownedBrush);
    return ok;
}

// Draws an arc of a circle given by centre, radius and two angles, joined by a line to the current
// position.
int CQDXEmfConvert::ConvertAngleArc(const Record& aRecord)
{
    const BYTE* d = aRecord.data;
    int cx = I32(d, 8), cy = I32(d, 12);
    DWORD radius = U32(d, 16);
    float startAngle = F32(d, 20), sweep = F32(d, 24);
    // The helpers below take the radius as an int, so a value that would turn negative is refused.
    if (radius > 0x7FFFFFFFu)
        return 0;
    if (m_bInPath) {
        AngleArc(m_hPathDc, cx, cy, radius, startAngle, sweep);
        QDXPoint s{}, e{};
        // The context needs the end of the arc, which GDI works out only inside the DC, so it is
        // computed again here.
        QDXArcEndPoint(cx, cy, int(radius), startAngle, sweep, &s, &e);
        m_pContext->MoveTo(e.x, e.y);
        return 1;
    }
    QDXRect box{};
    QDXCircleRect(cx, cy, int(radius), &box);
    QDXPoint s{}, e{};
    QDXArcEndPoint(cx, cy, int(radius), startAngle, sweep, &s, &e);
    BYTE* ownedPen = nullptr;
    BYTE* ownedBrush = nullptr;
    QDXPathStyle style;
    if (!StyleFor(&style, true, false, &ownedPen, &ownedBrush, nullptr))
        return 0;
    QDXPoint at = m_pContext->GetCurrentPosition();
    QDXPoint line[2] = {LogicalToPage(at.x, at.y), LogicalToPage(s.x, s.y)};
    QDXAddPathRecord(8, line, nullptr, 2, 1, false, style, m_pDocument, m_pShape);
    // The same four points as for an arc in ConvertArcs: two corners of the box, then start and
    // end. Box and ends are computed in logical units and mapped last.
    QDXPoint points[4] = {LogicalToPage(box.left, box.top), LogicalToPage(box.right, box.bottom),
                          LogicalToPage(s.x, s.y), LogicalToPage(e.x, e.y)};
    int ok = QDXAddPathRecord(4, points, nullptr, 4, 1, false, style, m_pDocument, m_pShape);
    m_pContext->MoveTo(e.x, e.y);
    FreeOwned(ownedPen, ownedBrush);
    return ok;
}

// Fills (62), fills and strokes (63) or strokes (64) the path that ConvertEndPath left.
int CQDXEmfConvert::ConvertPathUse(const Record& aRecord)
{
    if (m_pathPoints.empty())
        return 0;
    std::vector<QDXPoint> logical;
    std::vector<BYTE> types;
    // Swapping empties the members, so a path can be drawn once; a second record finds no points
    // and returns 0. The path region is kept apart and is not used up here.
    logical.swap(m_pathPoints);
    types.swap(m_pathTypes);
    // The path was kept in logical units, so the mapping in force at this record decides its
    // place, not the one at the time of the bracket.
    std::vector<QDXPoint> points(logical.size());
    for (size_t i = 0; i < logical.size(); ++i)
        points[i] = LogicalToPage(logical[i].x, logical[i].y);
    bool fill = aRecord.type != 64, stroke = aRecord.type != 62;
    BYTE* ownedPen = nullptr;
    BYTE* ownedBrush = nullptr;
    QDXPathStyle style;
    if (!StyleFor(&style, stroke, fill, &ownedPen, &ownedBrush, nullptr))
        return 0;
    if (!stroke)
        style.penKind = 0;
    // What to draw follows from the type: 62 gives 2, 63 gives 3 and 64 gives 1.
    int ok = QDXAddPathRecord(15, points.data(), types.data(), points.size(), fill ? (stroke ? 3 : 2) : 1, fill, style,
                              m_pDocument, m_pShape);
    FreeOwned(ownedPen, ownedBrush);
    return ok;
}

// Copies region data and maps its bounds and rectangles to page units. aDevice tells whether the
// input is in pixels or in logical units. Null means malformed data or no memory; otherwise the
// caller owns the block and *aOut holds its size.
BYTE* CQDXEmfConvert::MapRegion(const BYTE* aData, uint64_t aSize, bool aDevice, DWORD* aOut)
{
    int64_t count = QDXRegionDataRects(aData, aSize);
    if (count < 0)
        return nullptr;
    // The size follows from the rectangle count, so bytes after the last rectangle are dropped:
    // two rectangles take the header plus 32 bytes.
    DWORD size = DWORD(kQDXRegionHeaderSize + count * 16);
    BYTE* out = static_cast<BYTE*>(QDXAlloc(size));
    if (out == nullptr)
        return nullptr;
    std::memcpy(out, aData, size);
    // Bounds, then every rectangle, corner by corner.
    for (int64_t r = -1; r < count; ++r) {
        // Pass -1 stands for the bounds, which lie at byte 16 inside the header; the rectangles
        // start after it. Both have the same 16-byte form, so one loop serves them.
        size_t at = r < 0 ? 16 : size_t(kQDXRegionHeaderSize + r * 16);
        for (int corner = 0; corner < 2; ++corner) {
            int x = I32(out, at + 8 * size_t(corner)), y = I32(out, at + 4 + 8 * size_t(corner));
            QDXPoint p = aDevice ? DeviceToPage(x, y) : LogicalToPage(x, y);
            std::memcpy(out + at + 8 * size_t(corner), &p.x, 4);
            std::memcpy(out + at + 4 + 8 * size_t(corner), &p.y, 4);
        }
    }
    *aOut = size;
    return out;
}

// Clips with the region of the last finished path. The region remains afterwards, so several clip
// records can use it.
int CQDXEmfConvert::ConvertSelectClipPath(const Record& aRecord)
{
    // No closed bracket before it: nothing to clip with.
    if (m_pathRegion.empty())
        return 0;
    int mode = I32(aRecord.data, 8);
    DWORD size = 0;
    // The path DC had no mapping of its own, so its region is in logical units: hence false for
    // aDevice.
    BYTE* data = MapRegion(m_pathRegion.data(), m_pathRegion.size(), false, &size);
    if (data == nullptr)
        return 0;
    // The clip is kept twice: as a page record, and in the context, from which ConvertRestoreDC
    // writes it again after a restore.
    m_pContext->CombineClipRegion(mode, data, size);
    int ok = QDXAddClipRegion(mode, data, size, m_pDocument, m_pShape);
    QDXFree(data);
    return ok;
}

// Moves the clip (26), cuts a rectangle out of it (29) or intersects it with one (30). The context
// gets the same page units as the page record, so the two stay in step.
int CQDXEmfConvert::ConvertClip(const Record& aRecord)
{
    const BYTE* d = aRecord.data;
    if (aRecord.type == 26) {
        QDXPoint offset = LogicalToPage(I32(d, 8), I32(d, 12));
        m_pContext->OffsetClipRegion(offset.x, offset.y);
        return QDXAddOffsetClip(offset.x, offset.y, m_pDocument, m_pShape);
    }
    QDXPoint a = LogicalToPage(I32(d, 8), I32(d, 12)), b = LogicalToPage(I32(d, 16), I32(d, 20));
    if (aRecord.type == 29) {
        m_pContext->ExcludeClipRect(a.x, a.y, b.x, b.y);
        return QDXAddExcludeClip(a.x, a.y, b.x, b.y, m_pDocument, m_pShape);
    }
    m_pContext->IntersectClipRect(a.x, a.y, b.x, b.y);
    return QDXAddIntersectClip(a.x, a.y, b.x, b.y, m_pDocument, m_pShape);
}

int CQDXEmfConvert::ConvertExtSelectClipRgn(const Record& aRecord)
{
    DWORD cb = U32(aRecord.data, 8);
    int mode = I32(aRecord.data, 12);
    // No region data: the mode alone is passed on, with a null region, to both the context and the
    // page.
    if (cb == 0) {
        m_pContext->CombineClipRegion(mode, nullptr, 0);
        return QDXAddClipRegion(mode, nullptr, 0, m_pDocument, m_pShape);
    }
    if (!Inside(aRecord.size, 16, cb))
        return 0;
    DWORD size = 0;
    // This record holds its region in device pixels, so the window and viewport are left out.
    BYTE* data = MapRegion(aRecord.data + 16, cb, true, &size);
    if (data == nullptr)
        return 0;
    m_pContext->CombineClipRegion(mode, data, size);
    int ok = QDXAddClipRegion(mode, data, size, m_pDocument, m_pShape);
    QDXFree(data);
    return ok;
}

// Fills (71), frames (72), inverts (73) or paints (74) a region that the record itself carries.
int CQDXEmfConvert::ConvertRegion(const Record& aRecord)
{
    const BYTE* d = aRecord.data;
    DWORD cb = U32(d, 24);
    // The start of the region depends on the type: after the common 28 bytes a fill has a brush
    // handle, and a frame has a handle and two stroke sizes.
    size_t offset = aRecord.type == 71 ? 32 : (aRecord.type == 72 ? 40 : 28);
    // For a fill, this check also proves that the brush handle at byte 28 exists, since the fixed
    // size of type 71 ends just before it.
    if (!Inside(aRecord.size, offset, cb))
        return 0;
    DWORD size = 0;
    BYTE* data = MapRegion(d + offset, cb, false, &size);
    if (data == nullptr)
        return 0;
    QDXPathStyle style{};
    style.bkColor = m_pContext->GetBkColor();
    style.textColor = m_pContext->GetTextColor();
    style.rop2 = m_pContext->GetROP2();
    BYTE* brush = nullptr;
    int ok = 0;
    if (aRecord.type != 73) {
        // Paint uses the selected brush, fill and frame the one named in the record. Invert needs
        // none and never gets here.
        DWORD handle = aRecord.type == 74 ? m_pContext->GetBrush() : U32(d, 28);
        int kind = 0;
        DWORD brushSize = 0;
        brush = CopyDescription(*this, handle, &kind, &brushSize);
        style.brushKind = kind;
        style.brush = brush;
    }
    QDXPoint stroke{};
    if (aRecord.type == 72)
        stroke = LogicalToPageSize(I32(d, 32), I32(d, 36));
    BYTE operation = aRecord.type == 71 ? 0 : (aRecord.type == 72 ? 1 : (aRecord.type == 73 ? 2 : 3));
    ok = QDXAddRegionDraw(operation, data, size, style, stroke.x, stroke.y, m_pDocument, m_pShape);
    QDXFree(brush);
    QDXFree(data);
    return ok;
}

// Handles four bitmap records by bringing their two layouts into one set of variables: 76 and 77
// share one, 80 and 81 the other.
int CQDXEmfConvert::ConvertBitmap(const Record& aRecord)
{
    const BYTE* d = aRecord.data;
    DWORD type = aRecord.type;
    int x = I32(d, 24), y = I32(d, 28);
    int cx, cy, srcX, srcY, srcW = 0, srcH = 0;
    DWORD rop, usage, offBmi, cbBmi, offBits, cbBits;
    if (type == 76 || type == 77) {
        cx = I32(d, 32), cy = I32(d, 36), rop = U32(d, 40), srcX = I32(d, 44), srcY = I32(d, 48);
        usage = U32(d, 80), offBmi = U32(d, 84), cbBmi = U32(d, 88), offBits = U32(d, 92), cbBits = U32(d, 96);
        if (type == 77)
            srcW = I32(d, 100), srcH = I32(d, 104);
    } else {
        srcX = I32(d, 32), srcY = I32(d, 36), srcW = I32(d, 40), srcH = I32(d, 44);
        offBmi = U32(d, 48), cbBmi = U32(d, 52), offBits = U32(d, 56), cbBits = U32(d, 60), usage = U32(d, 64);
        if (type == 81)
            rop = U32(d, 68), cx = I32(d, 72), cy = I32(d, 76);
        else
            rop = 0x00CC0020u, cx = srcW, cy = srcH;
    }
    QDXPoint a = LogicalToPage(x, y);
    // The far corner is mapped as a point and the size taken as the difference, so bitmaps that
    // touch in logical units still touch after rounding. The width or height can come out
    // negative.
    QDXPoint b = LogicalToPage(int(int64_t(x) + cx), int(int64_t(y) + cy));
    DWORD headerSize = 0, size = 0;
    BYTE* dib = nullptr;
    // Without a bitmap the record is still valid: it may paint with the brush alone. The null dib
    // then leaves the header and bits of the arguments empty.
    if (cbBmi > 39 && cbBits != 0) {
        dib = CopyRecordDib(aRecord, offBmi, cbBmi, offBits, cbBits, usage, &headerSize, &size);
        if (dib == nullptr)
            return 0;
        WORD bitCount;
        std::memcpy(&bitCount, dib + 14, 2);
        DWORD used = U32(dib, 32);
        // A used count of 0 stands for the full table, so it is written out: 4 bits a pixel give 1
        // << 4 = 16. Deeper images need no table. The change is made in the copy, never in the
        // record.
        if (bitCount <= 8 && used == 0) {
            used = 1u << bitCount;
            std::memcpy(dib + 32, &used, 4);
        }
        // Byte 20 is the image size field, which may be 0 in the record; it gets the real number
        // of bytes.
        std::memcpy(dib + 20, &cbBits, 4);
    }
    int brushKind = 0;
    DWORD brushSize = 0;
    BYTE* brush = CopyDescription(*this, m_pContext->GetBrush(), &brushKind, &brushSize);
    QDXBltArgs args{};
    args.x = a.x, args.y = a.y, args.width = b.x - a.x, args.height = b.y - a.y;
    args.bkColor = m_pContext->GetBkColor(), args.textColor = m_pContext->GetTextColor();
    args.rop3 = rop;
    args.brushKind = brushKind, args.brush = brush, args.brushSize = brushSize;
    args.srcX = srcX, args.srcY = srcY, args.srcWidth = srcW, args.srcHeight = srcH;
    if (dib != nullptr) {
        args.header = dib, args.headerSize = headerSize;
        // Header and bits point into the one dib block, so it is freed only after the operation
        // has been added.
        args.bits = dib + headerSize, args.bitsSize = size - headerSize;
    }
    int stretch = type == 76 ? 0 : (type == 77 ? 1 : (type == 81 ? 2 : 3));
    int ok = QDXAddBitmapOperation(args, stretch, m_pDocument, m_pShape);
    QDXFree(brush);
    QDXFree(dib);
    return ok;
}

// Copies out the selected font's description. Returns false for a stock font, another kind of
// object or a block under 92 bytes, and the text handlers then add nothing.
bool CQDXEmfConvert::TableFont(BYTE aFont[92]) const
{
    DWORD handle = m_pContext->GetFont();
    if ((handle & kQDXStockObject) || m_objects.GetKind(handle) != kQDXObjFont || m_objects.GetSize(handle) < 92)
        return false;
    std::memcpy(aFont, m_objects.GetData(handle), 92);
    return true;
}

// Adds the font to the document and returns its id, or kQDXNoObject. The charset handed back is
// that of the font actually found, which is the one narrow text must be decoded with.
DWORD CQDXEmfConvert::AddFontDescriptor(const BYTE* aLogFont, BYTE* aCharset)
{
    QDXRealisedFont real{};
    // All 92 raw bytes form the key, zeros included, so a lookup hits only for an identical
    // description. This saves realising the same font for text after text.
    std::string key(reinterpret_cast<const char*>(aLogFont), 92);
    auto known = m_realised.find(key);
    if (known != m_realised.end()) {
        real = known->second;
    } else {
        QDXRealiseFont(aLogFont, &real);
        m_realised[key] = real;
    }
    // A font height can be negative, which selects another way of measuring it; only the magnitude
    // is scaled here.
    QDXPoint size = LogicalToPageSize(real.width, real.height < 0 ? -real.height : real.height);
    if (aCharset != nullptr)
        *aCharset = real.charset;
    return QDXAddFontDescriptor(aLogFont, QDXDescriptorHeight(real, size.y), size.x, real.weight, real.charset,
                                real.face, m_pDocument);
}

// The shared end of the text handlers: it places the text, collects colours and brush, and adds
// the record. The advances must already be in page units. With aMapRect false, the rectangle stays
// all zero.
int CQDXEmfConvert::EmitText(DWORD aFontId, int aX, int aY, const QDXRect* aRect, bool aMapRect, std::u16string& aChars,
                             DWORD aOptions, const std::vector<DWORD>* aAdvances)
{
    CQDXGraphicContext& c = *m_pContext;
    QDXPoint reference{aX, aY};
    // Bit 1 of the alignment (TA_UPDATECP) means that text starts at the current position and the
    // point in the record is ignored.
    if (c.GetTextAlign() & 1)
        reference = c.GetCurrentPosition();
    QDXPoint at = LogicalToPage(reference.x, reference.y);
    QDXRect rect{};
    if (aRect != nullptr && aMapRect) {
        QDXPoint a = LogicalToPage(aRect->left, aRect->top), b = LogicalToPage(aRect->right, aRect->bottom);
        rect = QDXRect{a.x, a.y, b.x, b.y};
    }
    int brushKind = 0;
    DWORD brushSize = 0;
    BYTE* brush = CopyDescription(*this, c.GetBrush(), &brushKind, &brushSize);
    QDXTextArgs args{};
    args.fontId = aFontId;
    args.rect = rect;
    args.x = at.x, args.y = at.y;
    // The characters and advances are borrowed from the caller's containers, which must stay
    // unchanged until QDXAddText returns.
    args.chars = aChars.c_str();
    args.count = DWORD(aChars.size());
    args.options = aOptions;
    args.advances = aAdvances != nullptr && !aAdvances->empty() ? aAdvances->data() : nullptr;
    args.bkColor = c.GetBkColor(), args.textColor = c.GetTextColor();
    args.align = c.GetTextAlign();
    args.bkMode = c.GetBkMode();
    args.rop3 = QDXRop2ToRop3(DWORD(c.GetROP2()), true);
    args.brushKind = brushKind, args.brush = brush, args.brushSize = brushSize;
    int ok = QDXAddText(args, m_pDocument, m_pShape);
    QDXFree(brush);
    return ok;
}

namespace {
// The bytes as UTF-16 in the code page, with the first byte's width of every character (two for a lead byte).
bool NarrowToWide(UINT aCodePage, const BYTE* aBytes, DWORD aCount, const BYTE* aWidths, std::u16string* aOut,
                  std::vector<int>* aWidthsOut)
{
    aOut->clear();
    if (aCount == 0)
        return true;
    // The first call only counts the UTF-16 units. An empty input has to leave before it, as a
    // length of 0 is an error for this function.
    int n = MultiByteToWideChar(aCodePage, 0, reinterpret_cast<LPCSTR>(aBytes), int(aCount), nullptr, 0);
    if (n <= 0)
        return false;
    aOut->resize(size_t(n));
    MultiByteToWideChar(aCodePage, 0, reinterpret_cast<LPCSTR>(aBytes), int(aCount),
                        reinterpret_cast<LPWSTR>(&(*aOut)[0]), n);
    if (aWidths != nullptr) {
        // Fewer units than bytes show that double-byte characters were joined, so a lead byte then
        // takes the next byte with it.
        bool doubleByte = DWORD(n) != aCount;
        DWORD b = 0;
        for (int i = 0; i < n && b < aCount; ++i) {
            // The record has a width for each byte, the result one for each character. For a
            // single byte, a lead and a trail byte with widths 10, 20 and 0, the output is 10 and
            // 20.
            aWidthsOut->push_back(I32(aWidths, 4 * size_t(b)));
            if (IsDBCSLeadByteEx(aCodePage, aBytes[b]) && b + 1 < aCount)
                b += doubleByte ? 2 : 1;
            else
                b += 1;
        }
        // Fills up with zeros so that there are as many widths as characters; the text record
        // reads them side by side.
        while (aWidthsOut->size() < aOut->size())
            aWidthsOut->push_back(0);
    }
    return true;
}
} // namespace

// Converts one string with its optional rectangle and advances. The offsets of string and advances
// count from the start of the record.
int CQDXEmfConvert::ConvertExtTextOut(const Record& aRecord, bool aWide)
{
    const BYTE* d = aRecord.data;
    int x = I32(d, 36), y = I32(d, 40);
    DWORD chars = U32(d, 44), offString = U32(d, 48), options = U32(d, 52), offDx = U32(d, 72);
    QDXRect rect{I32(d, 56), I32(d, 60), I32(d, 64), I32(d, 68)};
    uint64_t charBytes = aWide ? uint64_t(chars) * 2 : chars;
    // The cap on the count comes first. An empty string may carry any offset, since nothing is
    // read from it.
    if (chars > kQDXMaxTextChars || (chars != 0 && !Inside(aRecord.size, offString, charBytes)))
        return 0;
    bool widths = offDx != 0 && chars != 0;
    if (widths && !Inside(aRecord.size, offDx, uint64_t(chars) * 4))
        return 0;
    const BYTE* text = d + offString;
    BYTE font[92];
    bool haveFont = TableFont(font);
    // Text in a stock font has no font description: nothing is added, nor drawn into a path bracket.
    if (!haveFont)
        return 0;
    if (!aWide && m_bInPath) {
        // Drawn into the bracket in logical units.
        LOGFONTW logFont;
        std::memcpy(&logFont, font, sizeof(logFont));
        // Narrow text in a bracket is drawn with the real font, so that its outlines become part
        // of the path. No page text is added, and the coordinates stay logical like those of the
        // other figures.
        HFONT handle = CreateFontIndirectW(&logFont);
        HGDIOBJ old = handle != nullptr ? SelectObject(m_hPathDc, handle) : nullptr;
        SetBkMode(m_hPathDc, m_pContext->GetBkMode());
        RECT r{rect.left, rect.top, rect.right, rect.bottom};
        ExtTextOutA(m_hPathDc, x, y, options, &r, reinterpret_cast<LPCSTR>(text), chars, nullptr);
        // The old font goes back first, because a font still selected into a DC must not be
        // deleted.
        if (old != nullptr)
            SelectObject(m_hPathDc, old);
        if (handle != nullptr)
            DeleteObject(handle);
        return 1;
    }
    std::u16string wide;
    std::vector<DWORD> advances;
    if (aWide) {
        // A lone blank draws no glyph and is dropped. An empty wide string goes on, while an empty
        // narrow one ends below.
        if (chars == 1 && text[0] == ' ' && text[1] == 0)
            return 0;
        wide.resize(chars);
        if (chars != 0)
            std::memcpy(&wide[0], text, size_t(chars) * 2);
    } else if (chars == 0 || (chars == 1 && text[0] == ' ')) {
        return 0;
    }
    BYTE charset = 0;
    DWORD fontId = AddFontDescriptor(font, &charset);
    if (fontId == kQDXNoObject)
        return 0;
    std::vector<int> raw;
    if (aWide) {
        if (widths) {
            for (DWORD i = 0; i < chars; ++i)
                raw.push_back(I32(d, offDx + 4 * size_t(i)));
        }
    } else if (!NarrowToWide(QDXCharsetToCodePage(charset), text, chars, widths ? d + offDx : nullptr, &wide, &raw)) {
        return 0;
    }
    // An advance is a length, so only the x part of the size mapping counts: 20 at scale 0.5 and
    // 15 twips a pixel gives 150.
    for (int w : raw)
        advances.push_back(DWORD(LogicalToPageSize(w, 0).x));
    // A rectangle of four zeros means that there is none, so it is not mapped; mapping could turn
    // it into a point away from zero.
    bool mapRect = rect.left != 0 || rect.top != 0 || rect.right != 0 || rect.bottom != 0;
    return EmitText(fontId, x, y, &rect, mapRect, wide, options, widths ? &advances : nullptr);
}

// Converts several strings that share one font, which is therefore added just once. A bad string
// ends the record, but those before it are already on the page.
int CQDXEmfConvert::ConvertPolyTextOut(const Record& aRecord, bool aWide)
{
    const BYTE* d = aRecord.data;
    DWORD strings = U32(d, 36);
    if (!Inside(aRecord.size, 40, uint64_t(strings) * 40))
        return 0;
    BYTE font[92];
    if (!TableFont(font))
        return 0;
    BYTE charset = 0;
    DWORD fontId = AddFontDescriptor(font, &charset);
    if (fontId == kQDXNoObject)
        return 0;
    for (DWORD s = 0; s < strings; ++s) {
        // The entries are 40 bytes each and start at byte 40. Their fields are read from the
        // entry, but the string and advance offsets inside them count from the start of the
        // record, hence d and not e below.
        const BYTE* e = d + 40 + 40 * size_t(s);
        int x = I32(e, 0), y = I32(e, 4);
        DWORD chars = U32(e, 8), offString = U32(e, 12), options = U32(e, 16), offDx = U32(e, 36);
        QDXRect rect{I32(e, 20), I32(e, 24), I32(e, 28), I32(e, 32)};
        uint64_t charBytes = aWide ? uint64_t(chars) * 2 : chars;
        if (chars > kQDXMaxTextChars || !Inside(aRecord.size, offString, charBytes))
            return 0;
        bool widths = offDx != 0 && chars != 0;
        if (widths && !Inside(aRecord.size, offDx, uint64_t(chars) * 4))
            return 0;
        std::u16string wide;
        std::vector<int> raw;
        if (aWide) {
            wide.resize(chars);
            if (chars != 0)
                std::memcpy(&wide[0], d + offString, size_t(chars) * 2);
            for (DWORD i = 0; widths && i < chars; ++i)
                raw.push_back(I32(d, offDx + 4 * size_t(i)));
        } else if (!NarrowToWide(QDXCharsetToCodePage(charset), d + offString, chars, widths ? d + offDx : nullptr,
                                 &wide, &raw)) {
            return 0;
        }
        std::vector<DWORD> advances;
        for (int w : raw)
            advances.push_back(DWORD(LogicalToPageSize(w, 0).x));
        if (!EmitText(fontId, x, y, &rect, true, wide, options, widths ? &advances : nullptr))
            return 0;
    }
    return 1;
}

// Converts the compact text record, in which the string follows the fixed fields directly and
// there are no advances.
int CQDXEmfConvert::ConvertSmallTextOut(const Record& aRecord)
{
    const BYTE* d = aRecord.data;
    int x = I32(d, 8), y = I32(d, 12);
    DWORD chars = U32(d, 16), options = U32(d, 20);
    // Two option bits describe the layout: 0x100 says that the rectangle is absent, 0x200 that the
    // characters take one byte each.
    bool noRect = (options & 0x100) != 0, narrow = (options & 0x200) != 0;
    QDXRect rect{};
    size_t at = 36;
    if (!noRect) {
        // The fixed size ends at byte 36, so the optional 16 bytes need their own check. With
        // them, the text starts at 52 instead of 36.
        if (!Inside(aRecord.size, 36, 16))
            return 0;
        rect = QDXRect{I32(d, 36), I32(d, 40), I32(d, 44), I32(d, 48)};
        at = 52;
    }
    uint64_t charBytes = narrow ? chars : uint64_t(chars) * 2;
    if (chars > kQDXMaxTextChars || !Inside(aRecord.size, at, charBytes))
        return 0;
    BYTE font[92];
    if (!TableFont(font))
        return 0;
    BYTE charset = 0;
    DWORD fontId = AddFontDescriptor(font, &charset);
    if (fontId == kQDXNoObject)
        return 0;
    std::u16string wide;
    std::vector<int> raw;
    if (narrow) {
        if (!NarrowToWide(QDXCharsetToCodePage(charset), d + at, chars, nullptr, &wide, &raw))
            return 0;
    } else {
        wide.resize(chars);
        if (chars != 0)
            std::memcpy(&wide[0], d + at, size_t(chars) * 2);
    }
    bool mapRect = rect.left != 0 || rect.top != 0 || rect.right != 0 || rect.bottom != 0;
    // The two layout bits mean nothing once the record is unpacked and are removed: 0x304 becomes
    // 0x004.
    return EmitText(fontId, x, y, &rect, mapRect, wide, options & ~0x300u, nullptr);
}
