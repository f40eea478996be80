/*
 * Walks a 16-bit Windows metafile held in memory and replays its records into a shape of a
 * document. Run reads the header, sets the frame and passes each record that is long enough to
 * Convert, which changes the graphics context or the object table, or hands mapped geometry,
 * bitmaps and text to the QDXAdd functions. MapPoint and MapSize use the context in force at that
 * moment, and select records name objects by table slot, so records have to be replayed in file
 * order. PickTextInfo is a separate scan of the same bytes that collects fonts and text lengths
 * without touching context or document.
 */
#include "import/wmf/QDXWmfConvert.h"

#include <algorithm>
#include <cstring>

#include "KwPlatformCodePages.h"
#include "engine/QDXDocument.h"
#include "import/emf/QDXFontRealise.h"
#include "import/emf/QDXMetaRecords.h"
#include "util/QDXTrace.h"
#include "util/QDXUtil.h"

namespace {
// Metafile records are 16-bit: no figure can hold more points than its count word.
constexpr uint64_t kQDXWmfMaxRecordBytes = 256ull * 1024 * 1024;

// The three readers copy bytes because a field may lie at an unaligned address. They check no
// bounds, so the caller must know that the offset lies inside the data, and they take the bytes in
// the machine's own order.
int16_t S16(const BYTE* aData, size_t aOffset)
{
    int16_t value;
    std::memcpy(&value, aData + aOffset, 2);
    return value;
}

WORD W16(const BYTE* aData, size_t aOffset)
{
    WORD value;
    std::memcpy(&value, aData + aOffset, 2);
    return value;
}

DWORD D32(const BYTE* aData, size_t aOffset)
{
    DWORD value;
    std::memcpy(&value, aData + aOffset, 4);
    return value;
}

// The parameter bytes a record needs before its handler reads them (head included).
DWORD WmfFixedSize(WORD aFunction)
{
    // Sizes are in bytes and include the six-byte head, so a record with one parameter word needs
    // 8. Run drops shorter records, which lets the handlers read their fixed parameters unchecked.
    // For records with a variable tail, such as 0x0324, this covers just the fixed start, and the
    // handler checks the rest itself. A function without an entry needs no more than the head.
    switch (aFunction) {
    case 0x0201:
    case 0x0209:
    case 0x0231:
        return 10;
    case 0x0102:
    case 0x0103:
    case 0x0104:
    case 0x0106:
    case 0x0107:
    case 0x0108:
    case 0x012E:
    case 0x012D:
    case 0x0234:
    case 0x01F0:
    case 0x0127:
    case 0x012A:
    case 0x012B:
    case 0x012C:
        return 8;
    case 0x020B:
    case 0x020C:
    case 0x020D:
    case 0x020E:
    case 0x020F:
    case 0x0211:
    case 0x0214:
    case 0x0213:
    case 0x0220:
    case 0x0228:
        return 10;
    case 0x0410:
    case 0x0412:
    case 0x0418:
    case 0x041B:
    case 0x0415:
    case 0x0416:
    case 0x0429:
        return 14;
    case 0x0817:
    case 0x081A:
    case 0x0830:
        return 22;
    case 0x061C:
    case 0x061D:
        return 18;
    case 0x0324:
    case 0x0325:
    case 0x0538:
        return 8;
    case 0x02FA:
        return 16;
    case 0x02FC:
        return 14;
    case 0x0142:
        return 10 + 40;
    case 0x02FB:
        return 6 + 18;
    case 0x00F7:
        return 10;
    case 0x06FF:
        return 28;
    case 0x0521:
        return 8;
    case 0x0A32:
        return 14;
    case 0x0940:
        return 20;
    case 0x0B41:
        return 24;
    case 0x0F43:
        return 28;
    default:
        return 6;
    }
}

BYTE* Copy(const BYTE* aData, size_t aSize)
{
    // An empty source still gets one byte, so a null result means that the allocation failed. The
    // caller frees the block with QDXFree or hands it on.
    BYTE* out = static_cast<BYTE*>(QDXAlloc(aSize == 0 ? 1 : aSize));
    if (out != nullptr && aSize != 0)
        std::memcpy(out, aData, aSize);
    return out;
}

// Bytes of a packed DIB's header with its colour table, and of its bits; false when the header is refused.
bool DibParts(const BYTE* aDib, uint64_t aAvailable, uint64_t* aHeader, uint64_t* aBits)
{
    // The header fields below are read up to offset 36, so 40 bytes must be there before anything
    // else is looked at.
    if (aAvailable < 40 || D32(aDib, 0) < 40)
        return false;
    uint64_t colors = QDXDibColorCount(aDib);
    WORD bitCount = W16(aDib, 14);
    DWORD compression = D32(aDib, 16);
    // Above 8 bits per pixel no table is needed for the pixels, so the count of entries stored in
    // the header is taken as it stands.
    if (bitCount > 8)
        colors = D32(aDib, 32);
    if (colors > 256 && bitCount <= 8)
        return false;
    *aHeader = 40 + colors * 4;
    // Run-length coded bits have no size that follows from width and height, so the header's own
    // image size is used for them.
    if ((compression == 1 && bitCount == 8) || (compression == 2 && bitCount == 4))
        *aBits = D32(aDib, 20);
    else
        *aBits = QDXDibBitsSize(aDib);
    // The header is compared first, so the subtraction cannot wrap below zero. With 1000 bytes
    // available and 256 colours the header takes 40 + 1024 = 1064 bytes and the bitmap is refused.
    return *aHeader <= aAvailable && *aBits <= aAvailable - *aHeader && *aBits != 0;
}
} // namespace

// The bytes are not copied: they must outlive the converter. Null bytes count as length zero,
// which makes Run and PickTextInfo return 0 before reading anything.
CQDXWmfConvert::CQDXWmfConvert(const BYTE* aBytes, DWORD aCount, CQDXDocument* aDocument, CQDXShapeGeneral* aShape)
    : m_pContext(new CQDXGraphicContext), m_pDocument(aDocument), m_pShape(aShape), m_pBytes(aBytes),
      m_nCount(aBytes != nullptr ? aCount : 0)
{}

// The current context and those still saved belong to the converter. The bytes, the document and
// the shape do not and are left alone.
CQDXWmfConvert::~CQDXWmfConvert()
{
    delete m_pContext;
    for (CQDXGraphicContext* saved : m_saved)
        delete saved;
}

// The first frame wins: a later call, including the one Run makes, changes nothing. The scale
// turns the header's units into 1440 per inch, so 576 units per inch give 2.5 and a width of 4512
// units comes out as 11280.
void CQDXWmfConvert::SetFrame(const QDXPlaceableHeader& aHeader)
{
    if (m_bFrameSet)
        return;
    m_bFrameSet = true;
    int width = aHeader.right - aHeader.left, height = aHeader.bottom - aHeader.top;
    m_pContext->SetMapMode(8);
    m_pContext->SetWindowOrg(aHeader.left, aHeader.top);
    m_pContext->SetWindowExt(width, height);
    m_pContext->SetViewportExt(width, height);
    m_pContext->SetViewportOrg(0, 0);
    // A header without units per inch keeps the scale of 1.
    if (aHeader.unitsPerInch != 0)
        m_scale = 1440.0f / float(aHeader.unitsPerInch);
    // The frame is kept as left, top, width and height in the header's units, without the scale.
    m_frame[0] = aHeader.left, m_frame[1] = aHeader.top, m_frame[2] = width, m_frame[3] = height;
}

// Takes a position from the record's logical units to output units: window origin off, context
// scale on, viewport origin on, then m_scale. With window origin 100, context scale 1, viewport
// origin 0 and m_scale 2.5, an x of 140 becomes 40 and then 100. The subtraction is done in 64
// bits so that far-off origins cannot overflow it.
QDXPoint CQDXWmfConvert::MapPoint(int aX, int aY) const
{
    const CQDXGraphicContext& c = *m_pContext;
    float x = float(double(aX - int64_t(c.GetWindowOrgX())) * c.GetScaleX() + c.GetViewportOrgX());
    float y = float(double(aY - int64_t(c.GetWindowOrgY())) * c.GetScaleY() + c.GetViewportOrgY());
    return QDXPoint{QDXRoundFloat(x * m_scale), QDXRoundFloat(y * m_scale)};
}

// For widths, heights and advances: only the scales apply, since an origin would shift a distance.
// The sign is kept.
QDXPoint CQDXWmfConvert::MapSize(int aX, int aY) const
{
    float x = float(aX * m_pContext->GetScaleX()), y = float(aY * m_pContext->GetScaleY());
    return QDXPoint{QDXRoundFloat(x * m_scale), QDXRoundFloat(y * m_scale)};
}

// Fills aPlaceable from the file or with a default frame, and sets m_nDeclared and m_nOffset for
// Run. False means that the bytes are too few for the headers.
bool CQDXWmfConvert::ReadHeader(QDXPlaceableHeader* aPlaceable)
{
    if (m_nCount < 4)
        return false;
    uint64_t at = 0;
    if (D32(m_pBytes, 0) == kQDXPlaceableKey) {
        if (m_nCount < 22)
            return false;
        aPlaceable->key = kQDXPlaceableKey;
        aPlaceable->handle = W16(m_pBytes, 4);
        aPlaceable->left = S16(m_pBytes, 6), aPlaceable->top = S16(m_pBytes, 8);
        aPlaceable->right = S16(m_pBytes, 10), aPlaceable->bottom = S16(m_pBytes, 12);
        aPlaceable->unitsPerInch = W16(m_pBytes, 14);
        aPlaceable->reserved = D32(m_pBytes, 16);
        aPlaceable->checksum = W16(m_pBytes, 20);
        at = 22;
    } else {
        *aPlaceable = QDXPlaceableHeader{kQDXPlaceableKey, 0, 0, 0, 4512, 3324, 576, 0, 0};
    }
    // The count is known to be at least 22 when a placeable header was found, so the subtraction
    // cannot wrap.
    if (m_nCount - at < 18)
        return false;
    // The records start after the header, past the placeable one when there is one.
    m_nDeclared = at + uint64_t(D32(m_pBytes, size_t(at) + 6)) * 2;
    m_nOffset = at + 18;
    return true;
}

// Returns 1 when the walk reaches its end, and 0 for a missing header or a record whose size
// cannot be right. Records before a bad one have already been converted and stay in the document.
int CQDXWmfConvert::Run()
{
    QDXPlaceableHeader placeable{};
    if (!ReadHeader(&placeable))
        return 0;
    SetFrame(placeable);
    m_nPrevious = -1, m_nRun = -1, m_bSkip = false;
    // The header's size and the bytes there really are both bound the walk.
    uint64_t end = std::min<uint64_t>(m_nDeclared, m_nCount);
    while (m_nOffset < end) {
        if (end - m_nOffset < 6) {
            QDXTrace("CQDXWmfConvert::Run.truncated record at %llu", static_cast<unsigned long long>(m_nOffset));
            return 0;
        }
        // The size is stored in 16-bit words. Doubling it in 64 bits keeps a huge value from
        // wrapping to a small one that would pass the checks below.
        uint64_t bytes = uint64_t(D32(m_pBytes, size_t(m_nOffset))) * 2;
        // A size under 6 could not hold the head, and a size of 0 would keep the loop on the same
        // record for ever.
        if (bytes < 6 || bytes > end - m_nOffset || bytes > kQDXWmfMaxRecordBytes) {
            QDXTrace("CQDXWmfConvert::Run.bad record size %llu", static_cast<unsigned long long>(bytes));
            return 0;
        }
        Record record{m_pBytes + m_nOffset, DWORD(bytes), W16(m_pBytes, size_t(m_nOffset) + 4)};
        // ClipRunSkips comes first because it has to see every record, even one too short to
        // convert, to know what preceded what. A record dropped here does not end the walk.
        if (!ClipRunSkips(record.function) && record.size >= WmfFixedSize(record.function))
            Convert(record);
        m_nOffset += bytes;
    }
    return 1;
}

// Cuts off long runs of exclude-clip records. The run has to begin with 0x012C, then 0x0416, then
// 0x0415 repeated without a break. The first 0x0415 sets the count to 1, so twenty are converted
// and the 21st and later ones are skipped. Any other record resets the count and ends the
// skipping.
bool CQDXWmfConvert::ClipRunSkips(WORD aFunction)
{
    // With the limit off nothing is tracked, so m_nPrevious and m_nRun keep their old values.
    if (!m_bClipRunLimit)
        return false;
    if (aFunction == 0x0416 && m_nPrevious == 0x012C && m_nRun == -1)
        m_nRun = 0;
    else if (aFunction == 0x0415 && m_nPrevious == 0x0416 && m_nRun == 0)
        m_nRun = 1;
    else if (aFunction == 0x0415 && m_nPrevious == 0x0415 && m_nRun >= 1)
        ++m_nRun;
    else
        m_nRun = -1, m_bSkip = false;
    m_nPrevious = aFunction;
    if (m_nRun > 20)
        m_bSkip = true;
    return m_bSkip && aFunction == 0x0415;
}

// Fills the style from the current context and returns copies of the selected pen and brush. The
// style points into those copies, so the caller frees aPen and aBrush only after the style has
// been used. Either may be null.
bool CQDXWmfConvert::StyleFor(QDXPathStyle* aStyle, bool aWithPen, bool aWithBrush, bool aNullPenIsNone, BYTE** aPen,
                              BYTE** aBrush)
{
    *aStyle = QDXPathStyle{};
    *aPen = *aBrush = nullptr;
    CQDXGraphicContext& c = *m_pContext;
    aStyle->bkColor = c.GetBkColor(), aStyle->textColor = c.GetTextColor();
    aStyle->rop2 = c.GetROP2(), aStyle->bkMode = c.GetBkMode(), aStyle->fillMode = c.GetPolyFillMode();
    if (aWithPen) {
        int kind = 0;
        DWORD size = 0;
        BYTE* pen = QDXCopyObjectDescription(m_objects, c.GetPen(), &kind, &size);
        if (pen != nullptr && (kind == kQDXObjPen || kind == kQDXObjExtPen)) {
            // Only the horizontal scale is applied to the pen width.
            float sx = m_pContext->GetScaleX();
            auto scale = [&](int aWidth) {
                // A thin line is lifted to one unit before m_scale is applied: width 1 at context
                // scale 0.25 gives 0.25, then 1, then 2.5 at an m_scale of 2.5. A width of 0 stays
                // 0.
                float w = float(aWidth * sx);
                if (w > 0.0f && w < 1.0f)
                    w = 1.0f;
                return QDXRoundFloat(w * m_scale);
            };
            int width;
            std::memcpy(&width, pen + 4, 4);
            width = scale(width);
            // The scaled width goes into the copy, so the object table keeps the original and the
            // next use does not scale it again.
            std::memcpy(pen + 4, &width, 4);
            DWORD style;
            std::memcpy(&style, pen, 4);
            // Just the kind is cleared; the copy is still returned and has to be freed.
            if (aNullPenIsNone && kind == kQDXObjPen && style == 5)
                kind = 0;
        }
        aStyle->penKind = kind, aStyle->pen = pen;
        *aPen = pen;
    }
    if (aWithBrush) {
        int kind = 0;
        DWORD size = 0;
        BYTE* brush = QDXCopyObjectDescription(m_objects, c.GetBrush(), &kind, &size);
        aStyle->brushKind = kind, aStyle->brush = brush;
        *aBrush = brush;
    }
    return true;
}

// Run has already checked the fixed size, so parameters are read here without further checks. They
// start at offset 6 and mostly lie last to first, which is why y is found before x and the corner
// at offset 12 comes before the one at 8.
void CQDXWmfConvert::Convert(const Record& aRecord)
{
    const BYTE* d = aRecord.data;
    CQDXGraphicContext& c = *m_pContext;
    switch (aRecord.function) {
    case 0x001E: {
        // The copy goes on the stack and the context in use stays current, so later records leave
        // the saved state untouched.
        CQDXGraphicContext* copy = c.Clone();
        if (copy != nullptr)
            m_saved.push_back(copy);
        return;
    }
    case 0x0127:
        ConvertRestoreDC(aRecord);
        return;
    case 0x0201:
        c.SetBkColor(D32(d, 6));
        return;
    case 0x0102:
        c.SetBkMode(W16(d, 6));
        return;
    case 0x0103:
        c.SetMapMode(W16(d, 6));
        return;
    case 0x0104:
        c.SetROP2(W16(d, 6));
        return;
    case 0x0106:
        c.SetPolyFillMode(W16(d, 6));
        return;
    case 0x0107:
        c.SetStretchBltMode(W16(d, 6));
        return;
    case 0x0108:
        m_nTextExtra = S16(d, 6);
        return;
    case 0x0209:
        c.SetTextColor(D32(d, 6));
        return;
    case 0x012E:
        c.SetTextAlign(W16(d, 6));
        return;
    case 0x0231:
        c.SetMapperFlags(D32(d, 6));
        return;
    case 0x020B:
        c.SetWindowOrg(S16(d, 8), S16(d, 6));
        return;
    case 0x020C:
        c.SetWindowExt(S16(d, 8), S16(d, 6));
        return;
    case 0x020D:
        c.SetViewportOrg(S16(d, 8), S16(d, 6));
        return;
    case 0x020E:
        c.SetViewportExt(S16(d, 8), S16(d, 6));
        return;
    case 0x020F:
        // The offset is added to the present origin, in the record's own units.
        c.SetWindowOrg(c.GetWindowOrgX() + S16(d, 8), c.GetWindowOrgY() + S16(d, 6));
        return;
    case 0x0211:
        c.SetViewportOrg(c.GetViewportOrgX() + S16(d, 8), c.GetViewportOrgY() + S16(d, 6));
        return;
    case 0x0410:
        c.ScaleWindowExt(S16(d, 12), S16(d, 10), S16(d, 8), S16(d, 6));
        return;
    case 0x0412:
        c.ScaleViewportExt(S16(d, 12), S16(d, 10), S16(d, 8), S16(d, 6));
        return;
    case 0x0214:
        // The position is stored unmapped. It is mapped when a line or text uses it, with the
        // mapping in force then.
        c.MoveTo(S16(d, 8), S16(d, 6));
        return;
    case 0x0213:
    case 0x0817:
    case 0x081A:
    case 0x0830:
    case 0x0418:
    case 0x041B:
    case 0x061C:
        ConvertFigure(aRecord);
        return;
    case 0x0324:
    case 0x0325:
    case 0x0538:
        ConvertPoly(aRecord);
        return;
    case 0x061D:
    case 0x0940:
    case 0x0B41:
    case 0x0F43:
        ConvertBitmap(aRecord);
        return;
    case 0x0228:
    case 0x0429:
    case 0x012A:
    case 0x012B:
        ConvertRegionDraw(aRecord);
        return;
    case 0x012D:
        ConvertSelectObject(aRecord);
        return;
    case 0x0234: {
        WORD index = W16(d, 6);
        // A slot holding anything other than a palette leaves the current palette as it is.
        if (m_objects.GetKind(index) == kQDXObjPalette)
            c.SetPalette(index);
        return;
    }
    case 0x01F0: {
        WORD index = W16(d, 6);
        int kind = m_objects.GetKind(index);
        if (kind >= 1 && kind <= 9)
            m_objects.ClearAt(index);
        return;
    }
    case 0x02FA:
    case 0x02FC:
    case 0x0142:
    case 0x02FB:
    case 0x00F7:
    case 0x06FF:
        ConvertCreate(aRecord);
        return;
    case 0x0415:
    case 0x0416: {
        // The corners are mapped once, and the same values go to the context and the document, so
        // both hold the clip in output units.
        QDXPoint a = MapPoint(S16(d, 12), S16(d, 10)), b = MapPoint(S16(d, 8), S16(d, 6));
        if (aRecord.function == 0x0415) {
            c.ExcludeClipRect(a.x, a.y, b.x, b.y);
            QDXAddExcludeClip(a.x, a.y, b.x, b.y, m_pDocument, m_pShape);
        } else {
            c.IntersectClipRect(a.x, a.y, b.x, b.y);
            QDXAddIntersectClip(a.x, a.y, b.x, b.y, m_pDocument, m_pShape);
        }
        return;
    }
    case 0x0220: {
        QDXPoint offset = MapPoint(S16(d, 8), S16(d, 6));
        c.OffsetClipRegion(offset.x, offset.y);
        QDXAddOffsetClip(offset.x, offset.y, m_pDocument, m_pShape);
        return;
    }
    case 0x012C:
        QDXTrace("CQDXWmfConvert::ConvertWmfSelectClipRegion(). ConvertWmfSelectClipRegion(size=%d, rdParm=%d)",
                 int(aRecord.size / 2), int(W16(d, 6)));
        return;
    case 0x0521:
        ConvertTextOut(aRecord);
        return;
    case 0x0A32:
        ConvertExtTextOut(aRecord);
        return;
    default:
        return;
    }
}

// Makes a saved context current again and returns 0 when the number names none.
int CQDXWmfConvert::ConvertRestoreDC(const Record& aRecord)
{
    int n = S16(aRecord.data, 6);
    // A negative number counts back from the latest save, a positive one counts from 1. With three
    // saved contexts, -1 and 3 both give index 2, and 0 gives -1, which is refused.
    int64_t index = n < 0 ? int64_t(m_saved.size()) + n : int64_t(n) - 1;
    if (index < 0 || index >= int64_t(m_saved.size()))
        return 0;
    delete m_pContext;
    m_pContext = m_saved[size_t(index)];
    // The saved object itself is now current. Left in the list as well, it would be deleted twice.
    m_saved.erase(m_saved.begin() + std::ptrdiff_t(index));
    // The document still has the clip of the context just dropped, so the restored one is written
    // out. It is already in output units and is not mapped again.
    return QDXAddClipRegion(5, m_pContext->GetClipRegion(), m_pContext->GetClipRegionSize(), m_pDocument, m_pShape);
}

// Draws lines, arcs, boxes and ellipses as one path record each. The fifth argument of
// QDXAddPathRecord is 3 for figures that take a brush and 1 for those drawn with the pen alone.
int CQDXWmfConvert::ConvertFigure(const Record& aRecord)
{
    const BYTE* d = aRecord.data;
    CQDXGraphicContext& c = *m_pContext;
    QDXPathStyle style;
    BYTE* pen = nullptr;
    BYTE* brush = nullptr;
    int ok = 0;
    switch (aRecord.function) {
    case 0x0213: {
        // The start point has to be read before MoveTo replaces it.
        QDXPoint from = c.GetCurrentPosition();
        int x = S16(d, 8), y = S16(d, 6);
        // The position moves even when the line is refused below, so the next line still starts
        // where this one ended.
        c.MoveTo(x, y);
        QDXPoint line[2] = {MapPoint(from.x, from.y), MapPoint(x, y)};
        for (const QDXPoint& p : line) {
            // A line with an end outside the signed 16-bit range after mapping is dropped. No pen
            // or brush has been copied yet, so returning here leaks nothing.
            if (p.x < -32768 || p.x > 32767 || p.y < -32768 || p.y > 32767)
                return 0;
        }
        StyleFor(&style, true, false, false, &pen, &brush);
        ok = QDXAddPathRecord(8, line, nullptr, 2, 1, false, style, m_pDocument, m_pShape);
        break;
    }
    case 0x0817:
    case 0x081A:
    case 0x0830: {
        // The first two points are the corners of the bounding box, the last two fix where the
        // curve starts and ends. Function 0x0817 stays open and gets no brush.
        QDXPoint points[4] = {MapPoint(S16(d, 20), S16(d, 18)), MapPoint(S16(d, 16), S16(d, 14)),
                              MapPoint(S16(d, 12), S16(d, 10)), MapPoint(S16(d, 8), S16(d, 6))};
        bool closed = aRecord.function != 0x0817;
        StyleFor(&style, true, closed, false, &pen, &brush);
        style.fillMode = 1;
        BYTE kind = aRecord.function == 0x0817 ? 4 : (aRecord.function == 0x081A ? 2 : 3);
        ok = QDXAddPathRecord(kind, points, nullptr, 4, closed ? 3 : 1, closed, style, m_pDocument, m_pShape);
        break;
    }
    case 0x0418:
    case 0x041B: {
        QDXPoint points[2] = {MapPoint(S16(d, 12), S16(d, 10)), MapPoint(S16(d, 8), S16(d, 6))};
        StyleFor(&style, true, true, aRecord.function == 0x0418, &pen, &brush);
        style.fillMode = 1;
        ok = QDXAddPathRecord(aRecord.function == 0x0418 ? 1 : 5, points, nullptr, 2, 3, true, style, m_pDocument,
                              m_pShape);
        break;
    }
    case 0x061C: {
        // The third entry is the size of the rounded corner and not a position, so it goes through
        // MapSize.
        QDXPoint points[3] = {MapPoint(S16(d, 16), S16(d, 14)), MapPoint(S16(d, 12), S16(d, 10)),
                              MapSize(S16(d, 8), S16(d, 6))};
        StyleFor(&style, true, true, false, &pen, &brush);
        style.fillMode = 1;
        ok = QDXAddPathRecord(6, points, nullptr, 3, 3, true, style, m_pDocument, m_pShape);
        break;
    }
    default:
        break;
    }
    // The copies are released here, after the path record has been added from the style that
    // points to them.
    QDXFree(pen);
    QDXFree(brush);
    return ok;
}

// Handles one closed polygon (0x0324), one open line (0x0325) or a set of polygons (0x0538). The
// set has a list of point counts ahead of its points: two polygons of 3 and 4 points start their
// points at offset 12 and need 12 + 28 = 40 bytes.
int CQDXWmfConvert::ConvertPoly(const Record& aRecord)
{
    const BYTE* d = aRecord.data;
    std::vector<DWORD> counts;
    size_t at;
    uint64_t total;
    if (aRecord.function == 0x0538) {
        WORD polys = W16(d, 6);
        // The count list must fit before it is read. A set without polygons adds nothing.
        if (polys == 0 || 8 + uint64_t(polys) * 2 > aRecord.size)
            return 0;
        total = 0;
        for (WORD i = 0; i < polys; ++i) {
            counts.push_back(W16(d, 8 + 2 * size_t(i)));
            total += counts.back();
        }
        at = 8 + size_t(polys) * 2;
    } else {
        total = W16(d, 6);
        at = 8;
    }
    // Every point the counts name must be in the record.
    if (total == 0 || at + total * 4 > aRecord.size)
        return 0;
    // The allocation follows the size check, so its length is bounded by the record and not by
    // what the counts claim.
    std::vector<QDXPoint> points(total);
    for (uint64_t i = 0; i < total; ++i)
        points[i] = MapPoint(S16(d, at + 4 * i), S16(d, at + 4 * i + 2));
    QDXPathStyle style;
    BYTE* pen = nullptr;
    BYTE* brush = nullptr;
    // The open line is the only one without a brush, and a null pen is reported as no pen for the
    // closed ones alone.
    bool closed = aRecord.function != 0x0325;
    StyleFor(&style, true, closed, closed, &pen, &brush);
    int ok = 0;
    if (aRecord.function == 0x0538) {
        std::vector<BYTE> types(total);
        if (QDXPolyTypes(counts.data(), counts.size(), total, true, types.data()))
            ok = QDXAddPathRecord(12, points.data(), types.data(), total, 3, true, style, m_pDocument, m_pShape);
    } else {
        ok = QDXAddPathRecord(closed ? 11 : 9, points.data(), nullptr, total, closed ? 3 : 1, closed, style,
                              m_pDocument, m_pShape);
    }
    QDXFree(pen);
    QDXFree(brush);
    return ok;
}

// Returns a copy of a region object with its rectangles in output units, or null when the slot
// holds no usable region. The object stays unmapped, so each use takes the mapping in force at
// that time. The caller frees the copy, and aSize is set on success only.
BYTE* CQDXWmfConvert::MappedRegion(DWORD aIndex, DWORD* aSize)
{
    if (m_objects.GetKind(aIndex) != kQDXObjRegion)
        return nullptr;
    const BYTE* data = m_objects.GetData(aIndex);
    DWORD size = m_objects.GetSize(aIndex);
    int64_t count = QDXRegionDataRects(data, size);
    if (count < 0)
        return nullptr;
    BYTE* out = Copy(data, size);
    if (out == nullptr)
        return nullptr;
    // Round -1 treats the bounding rectangle at offset 16; the rounds from 0 treat the rectangles
    // after the header. Each has two corners of two 32-bit values, 8 bytes apart.
    for (int64_t r = -1; r < count; ++r) {
        size_t at = r < 0 ? 16 : size_t(kQDXRegionHeaderSize + r * 16);
        for (int corner = 0; corner < 2; ++corner) {
            int32_t x, y;
            std::memcpy(&x, out + at + 8 * size_t(corner), 4);
            std::memcpy(&y, out + at + 4 + 8 * size_t(corner), 4);
            QDXPoint p = MapPoint(x, y);
            std::memcpy(out + at + 8 * size_t(corner), &p.x, 4);
            std::memcpy(out + at + 4 + 8 * size_t(corner), &p.y, 4);
        }
    }
    *aSize = size;
    return out;
}

// Four records share this path. Functions 0x0228 and 0x0429 name their brush in the record, 0x012B
// uses the selected brush and 0x012A uses none.
int CQDXWmfConvert::ConvertRegionDraw(const Record& aRecord)
{
    const BYTE* d = aRecord.data;
    DWORD size = 0;
    BYTE* region = MappedRegion(W16(d, 6), &size);
    if (region == nullptr)
        return 0;
    QDXPathStyle style{};
    style.bkColor = m_pContext->GetBkColor(), style.textColor = m_pContext->GetTextColor();
    style.rop2 = m_pContext->GetROP2();
    BYTE* brush = nullptr;
    if (aRecord.function != 0x012A) {
        DWORD handle = aRecord.function == 0x012B ? m_pContext->GetBrush() : DWORD(W16(d, 8));
        int kind = 0;
        DWORD brushSize = 0;
        brush = QDXCopyObjectDescription(m_objects, handle, &kind, &brushSize);
        style.brushKind = kind, style.brush = brush;
    }
    QDXPoint frame{};
    // Only 0x0429 carries a frame size; for the others it stays 0.
    if (aRecord.function == 0x0429)
        frame = MapSize(S16(d, 12), S16(d, 10));
    BYTE operation =
        aRecord.function == 0x0228 ? 0 : (aRecord.function == 0x0429 ? 1 : (aRecord.function == 0x012A ? 2 : 3));
    int ok = QDXAddRegionDraw(operation, region, size, style, frame.x, frame.y, m_pDocument, m_pShape);
    QDXFree(brush);
    QDXFree(region);
    return ok;
}

// Reads the target rectangle, and where the raster operation needs one the source bitmap, then
// adds a single operation. The brush is copied first, so every return below has to free it.
int CQDXWmfConvert::ConvertBitmap(const Record& aRecord)
{
    const BYTE* d = aRecord.data;
    DWORD rop = D32(d, 6);
    QDXBltArgs args{};
    args.bkColor = m_pContext->GetBkColor(), args.textColor = m_pContext->GetTextColor();
    args.rop3 = rop;
    int brushKind = 0;
    DWORD brushSize = 0;
    BYTE* brush = QDXCopyObjectDescription(m_objects, m_pContext->GetBrush(), &brushKind, &brushSize);
    args.brushKind = brushKind, args.brush = brush, args.brushSize = brushSize;
    int x, y, w, h, stretch = 0;
    size_t dibAt = 0;
    bool source = QDXRopUsesSource(BYTE(QDXHiWord(rop)));
    if (aRecord.function == 0x061D) {
        h = S16(d, 10), w = S16(d, 12), y = S16(d, 14), x = S16(d, 16);
        // This record has no room for a bitmap, so none is looked for whatever the raster
        // operation says.
        source = false;
    } else if (aRecord.function == 0x0940) {
        size_t p = source ? 10 : 12;
        if (p + 12 > aRecord.size) {
            QDXFree(brush);
            return 0;
        }
        args.srcY = S16(d, p), args.srcX = S16(d, p + 2), h = S16(d, p + 4), w = S16(d, p + 6);
        y = S16(d, p + 8), x = S16(d, p + 10);
        // With a source the fields run from offset 10 to 21, so the bitmap begins at 22.
        dibAt = 22;
    } else {
        // Function 0x0F43 has one word more before its fields than 0x0B41, which puts the bitmap
        // at 28 instead of 26.
        size_t p = aRecord.function == 0x0F43 ? 12 : 10;
        if (!source)
            p += 2;
        if (p + 16 > aRecord.size) {
            QDXFree(brush);
            return 0;
        }
        args.srcHeight = S16(d, p), args.srcWidth = S16(d, p + 2), args.srcY = S16(d, p + 4);
        args.srcX = S16(d, p + 6), h = S16(d, p + 8), w = S16(d, p + 10), y = S16(d, p + 12), x = S16(d, p + 14);
        dibAt = p + 16;
        stretch = 2;
    }
    // Both corners are mapped and then subtracted, so after rounding the right edge falls exactly
    // where a neighbour starting at x + w begins.
    QDXPoint a = MapPoint(x, y), b = MapPoint(x + w, y + h);
    args.x = a.x, args.y = a.y, args.width = b.x - a.x, args.height = b.y - a.y;
    BYTE* header = nullptr;
    BYTE* bits = nullptr;
    if (source && dibAt != 0) {
        uint64_t headerBytes = 0, bitBytes = 0;
        if (dibAt >= aRecord.size || !DibParts(d + dibAt, aRecord.size - dibAt, &headerBytes, &bitBytes)) {
            QDXFree(brush);
            return 0;
        }
        // Header with colour table and pixel bits are passed on as two blocks, though they lie one
        // after the other in the record.
        header = Copy(d + dibAt, size_t(headerBytes));
        bits = Copy(d + dibAt + headerBytes, size_t(bitBytes));
        args.header = header, args.headerSize = DWORD(headerBytes);
        args.bits = bits, args.bitsSize = DWORD(bitBytes);
    }
    // If just one of the two copies exists, an allocation failed and the operation is dropped.
    int ok = (header == nullptr) == (bits == nullptr) ? QDXAddBitmapOperation(args, stretch, m_pDocument, m_pShape) : 0;
    QDXFree(header);
    QDXFree(bits);
    QDXFree(brush);
    return ok;
}

// Turns each create record into the layout the object table keeps and puts it into a free slot.
// The record names no slot, and later select records rely on the one chosen, so creations and
// deletions must stay in file order. Returns 0 when the data does not fit the record or no slot is
// had.
int CQDXWmfConvert::ConvertCreate(const Record& aRecord)
{
    const BYTE* d = aRecord.data;
    switch (aRecord.function) {
    case 0x02FA: {
        // The record's 16-bit pen becomes four 32-bit values: style, width, the second width word
        // and colour. StyleFor reads the style at offset 0 and the width at 4.
        const int32_t pen[4] = {int32_t(W16(d, 6)), S16(d, 8), S16(d, 10), int32_t(D32(d, 12))};
        BYTE* data = Copy(reinterpret_cast<const BYTE*>(pen), 16);
        // Styles above 6 are stored as 0; the comparison is unsigned.
        if (data != nullptr && D32(data, 0) > 6)
            std::memset(data, 0, 4);
        return data != nullptr && m_objects.CreateInFreeSlot(kQDXObjPen, data, 16) >= 0;
    }
    case 0x02FC: {
        // For style 0 the top byte of the colour is cleared; other styles keep all 32 bits.
        const uint32_t brush[3] = {W16(d, 6), D32(d, 8) & (W16(d, 6) == 0 ? 0xFFFFFFu : 0xFFFFFFFFu),
                                   uint32_t(int32_t(S16(d, 12)))};
        BYTE* data = Copy(reinterpret_cast<const BYTE*>(brush), 12);
        return data != nullptr && m_objects.CreateInFreeSlot(kQDXObjBrush, data, 12) >= 0;
    }
    case 0x0142: {
        uint64_t header = 0, bits = 0;
        // The bitmap starts after two parameter words. The fixed size of 50 for this record makes
        // the subtraction fit.
        if (!DibParts(d + 10, aRecord.size - 10, &header, &bits))
            return 0;
        BYTE* data = Copy(d + 10, size_t(header + bits));
        return data != nullptr && m_objects.CreateInFreeSlot(kQDXObjPatternBrush, data, DWORD(header + bits)) >= 0;
    }
    case 0x02FB: {
        // The 50-byte font: five i16, eight bytes, then the face name (up to the record's end, at most 32).
        BYTE narrow[60] = {};
        // Each 16-bit value is widened with its sign, so a negative height stays negative.
        for (int i = 0; i < 5; ++i) {
            int32_t v = S16(d, 6 + 2 * size_t(i));
            std::memcpy(narrow + 4 * i, &v, 4);
        }
        std::memcpy(narrow + 20, d + 16, 4);
        narrow[24] = 4;
        // The record has at least 24 bytes, so this cannot wrap. A record of 30 bytes gives a face
        // of 6 bytes, and the last byte of the field is kept for the zero.
        size_t faceBytes = std::min<size_t>(31, aRecord.size - 24);
        std::memcpy(narrow + 28, d + 24, faceBytes);
        narrow[28 + 31] = 0;
        // What is kept is the font the layer realises, with the face it reports.
        BYTE wide[92];
        QDXWidenLogFont(narrow, wide);
        QDXRealisedFont real{};
        QDXRealiseFont(wide, &real);
        // The old face is wiped first, so a shorter new name leaves no remains of it behind.
        std::memset(narrow + 28, 0, 32);
        std::memcpy(narrow + 28, real.face, std::min<size_t>(31, std::strlen(real.face)));
        narrow[23] = real.charset;
        BYTE* data = Copy(narrow, 60);
        return data != nullptr && m_objects.CreateInFreeSlot(kQDXObjFont, data, 60) >= 0;
    }
    case 0x00F7: {
        WORD count = W16(d, 8);
        if (count == 0 || 10 + uint64_t(count) * 4 > aRecord.size)
            return 0;
        // The copy begins at the word before the count, so it holds 4 bytes plus 4 for each entry.
        BYTE* data = Copy(d + 6, 4 + size_t(count) * 4);
        return data != nullptr && m_objects.CreateInFreeSlot(kQDXObjPalette, data, 4 + DWORD(count) * 4) >= 0;
    }
    case 0x06FF: {
        int16_t scans = S16(d, 16);
        // Each scan takes 12 bytes after a fixed part of 28: two scans need a record of at least
        // 52 bytes.
        if (scans < 0 || 28 + uint64_t(scans) * 12 > aRecord.size)
            return 0;
        DWORD size = kQDXRegionHeaderSize + DWORD(scans) * 16;
        BYTE* data = static_cast<BYTE*>(QDXAlloc(size));
        if (data == nullptr)
            return 0;
        const DWORD head[4] = {kQDXRegionHeaderSize, 1, DWORD(scans), DWORD(scans) * 16};
        const int32_t bounds[4] = {S16(d, 20), S16(d, 22), S16(d, 24), S16(d, 26)};
        std::memcpy(data, head, 16);
        std::memcpy(data + 16, bounds, 16);
        for (int s = 0; s < scans; ++s) {
            const BYTE* scan = d + 28 + 12 * size_t(s);
            // A scan stores top and bottom ahead of left and right; the rectangle is put into the
            // order left, top, right, bottom.
            const int32_t rect[4] = {S16(scan, 6), S16(scan, 2), S16(scan, 8), S16(scan, 4)};
            std::memcpy(data + kQDXRegionHeaderSize + 16 * size_t(s), rect, 16);
        }
        return m_objects.CreateInFreeSlot(kQDXObjRegion, data, size) >= 0;
    }
    default:
        return 0;
    }
}

// The kind found in the slot decides what is selected. An empty or unknown kind changes nothing
// and returns 0.
int CQDXWmfConvert::ConvertSelectObject(const Record& aRecord)
{
    WORD index = W16(aRecord.data, 6);
    CQDXGraphicContext& c = *m_pContext;
    switch (m_objects.GetKind(index)) {
    case kQDXObjPen:
    case kQDXObjExtPen:
        c.SetPen(index);
        return 1;
    case kQDXObjBrush:
    case kQDXObjMonoBrush:
    case kQDXObjPatternBrush:
        c.SetBrush(index);
        return 1;
    case kQDXObjFont:
    case 7:
        c.SetFont(index);
        return 1;
    case kQDXObjPalette:
        c.SetPalette(index);
        return 1;
    case kQDXObjRegion: {
        DWORD size = 0;
        // The region is mapped at the moment of selection, so later changes of the mapping do not
        // move the clip.
        BYTE* region = MappedRegion(index, &size);
        if (region == nullptr)
            return 0;
        c.CombineClipRegion(5, region, size);
        int ok = QDXAddClipRegion(5, region, size, m_pDocument, m_pShape);
        QDXFree(region);
        return ok;
    }
    default:
        return 0;
    }
}

// Adds the font as realised, with its size in output units, and returns the descriptor's id. The
// height's sign is dropped before mapping; aCharset may be null.
DWORD CQDXWmfConvert::AddFontDescriptor(const BYTE* aLogFont, BYTE* aCharset)
{
    QDXRealisedFont real{};
    QDXRealiseFont(aLogFont, &real);
    QDXPoint size = MapSize(real.width, real.height < 0 ? -real.height : real.height);
    if (aCharset != nullptr)
        *aCharset = real.charset;
    return QDXAddFontDescriptor(aLogFont, QDXDescriptorHeight(real, size.y), size.x, real.weight, real.charset,
                                real.face, m_pDocument);
}

// Common end of both text records. The position and the widths come in the record's units and are
// mapped here, while aRect must already be mapped. Returns 0 when no font object is selected or no
// descriptor can be added.
int CQDXWmfConvert::EmitText(int aX, int aY, const BYTE* aText, DWORD aBytes, DWORD aOptions, const QDXRect& aRect,
                             const int16_t* aWidths, DWORD aWidthCount)
{
    CQDXGraphicContext& c = *m_pContext;
    DWORD handle = c.GetFont();
    // Text in a stock font has no font description: nothing is added.
    if ((handle & kQDXStockObject) || m_objects.GetKind(handle) != kQDXObjFont || m_objects.GetSize(handle) < 60)
        return 0;
    BYTE wide[92];
    QDXWidenLogFont(m_objects.GetData(handle), wide);
    BYTE charset = 0;
    DWORD fontId = AddFontDescriptor(wide, &charset);
    if (fontId == kQDXNoObject)
        return 0;
    // The bytes are decoded by the realised font's charset, so the descriptor has to be made
    // before the text is converted.
    UINT codePage = QDXCharsetToCodePage(charset);
    std::u16string text;
    if (aBytes != 0) {
        // The first call only measures. Text that cannot be converted leaves the string empty, and
        // it is then added with a count of 0.
        int n = MultiByteToWideChar(codePage, 0, reinterpret_cast<LPCSTR>(aText), int(aBytes), nullptr, 0);
        if (n > 0) {
            text.resize(size_t(n));
            MultiByteToWideChar(codePage, 0, reinterpret_cast<LPCSTR>(aText), int(aBytes),
                                reinterpret_cast<LPWSTR>(&text[0]), n);
        }
    }
    std::vector<DWORD> advances;
    if (aWidths != nullptr && !text.empty()) {
        // Fewer characters than bytes means that some took two bytes, and then the widths are
        // stepped per byte. For a two-byte character followed by a single one, the first uses
        // width 0 and the second width 2. Characters beyond the list get 0.
        bool doubleByte = text.size() != aBytes;
        DWORD b = 0, w = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            int width = w < aWidthCount ? aWidths[w] : 0;
            advances.push_back(DWORD(MapSize(width, 0).x));
            if (b < aBytes && IsDBCSLeadByteEx(codePage, aText[b])) {
                b += 2;
                w += doubleByte ? 2 : 1;
            } else {
                b += 1;
                w += 1;
            }
        }
    }
    QDXPoint reference{aX, aY};
    // With this alignment bit set the text starts at the current position and the record's own
    // point is ignored.
    if (c.GetTextAlign() & 1)
        reference = c.GetCurrentPosition();
    QDXPoint at = MapPoint(reference.x, reference.y);
    int brushKind = 0;
    DWORD brushSize = 0;
    BYTE* brush = QDXCopyObjectDescription(m_objects, c.GetBrush(), &brushKind, &brushSize);
    QDXTextArgs args{};
    args.fontId = fontId;
    args.rect = aRect;
    args.x = at.x, args.y = at.y;
    // The arguments point into the local string, the advances and the brush copy, so these must
    // live until QDXAddText returns.
    args.chars = text.c_str();
    args.count = DWORD(text.size());
    args.options = aOptions;
    args.advances = advances.empty() ? nullptr : advances.data();
    args.bkColor = c.GetBkColor(), args.textColor = c.GetTextColor();
    args.align = c.GetTextAlign();
    args.bkMode = c.GetBkMode();
    args.rop3 = QDXRop2ToRop3(DWORD(c.GetROP2()), true);
    args.brushKind = brushKind, args.brush = brush, args.brushSize = brushSize;
    int ok = QDXAddText(args, m_pDocument, m_pShape);
    QDXFree(brush);
    return ok;
}

int CQDXWmfConvert::ConvertTextOut(const Record& aRecord)
{
    const BYTE* d = aRecord.data;
    DWORD n = W16(d, 6);
    // Text is padded to an even length, and the position follows it. Five bytes fill six, so y
    // lies at offset 14, x at 16, and the record needs 18 bytes.
    uint64_t padded = (uint64_t(n) + 1) & ~uint64_t(1);
    if (8 + padded + 4 > aRecord.size)
        return 0;
    int y = S16(d, 8 + size_t(padded)), x = S16(d, 10 + size_t(padded));
    return EmitText(x, y, d + 8, n, 0, QDXRect{}, nullptr, 0);
}

int CQDXWmfConvert::ConvertExtTextOut(const Record& aRecord)
{
    const BYTE* d = aRecord.data;
    int y = S16(d, 6), x = S16(d, 8);
    DWORD n = W16(d, 10), options = W16(d, 12);
    size_t at = 14;
    QDXRect rect{};
    // Either of these option bits means that a rectangle stands between the options and the text,
    // moving the text from offset 14 to 22.
    if (options & 0x0006) {
        if (at + 8 > aRecord.size)
            return 0;
        // The rectangle is stored as left, top, right, bottom, each pair with x first.
        QDXPoint a = MapPoint(S16(d, 14), S16(d, 16)), b = MapPoint(S16(d, 18), S16(d, 20));
        rect = QDXRect{a.x, a.y, b.x, b.y};
        at += 8;
    }
    uint64_t padded = (uint64_t(n) + 1) & ~uint64_t(1);
    // Only the real bytes are required here, so an odd text at the very end of a record may lack
    // its padding byte.
    if (at + uint64_t(n) > aRecord.size)
        return 0;
    const BYTE* text = d + at;
    std::vector<int16_t> widths;
    uint64_t widthsAt = at + padded;
    if (widthsAt < aRecord.size) {
        // Widths are optional and may be cut short: at most one per text byte and no more than the
        // record holds. Five bytes at offset 14 put the widths at 20, and a record of 26 bytes
        // then gives three.
        uint64_t count = std::min<uint64_t>(n, (aRecord.size - widthsAt) / 2);
        for (uint64_t i = 0; i < count; ++i)
            widths.push_back(S16(d, size_t(widthsAt + 2 * i)));
    }
    return EmitText(x, y, text, n, options, rect, widths.empty() ? nullptr : widths.data(), DWORD(widths.size()));
}

// Reports for each 0x0A32 record the font of the latest 0x02FB record, as 60 bytes, and the text
// length. The result counts the text records found, also beyond aCapacity or with null arrays, so
// a first call can size the arrays for a second.
int CQDXWmfConvert::PickTextInfo(BYTE* aFonts, DWORD* aLengths, int aCapacity)
{
    if (m_nCount < 4)
        return 0;
    uint64_t at = 0;
    if (D32(m_pBytes, 0) == kQDXPlaceableKey) {
        if (m_nCount < 22)
            return 0;
        at = 22;
    }
    if (m_nCount - at < 18)
        return 0;
    uint64_t end = std::min<uint64_t>(at + uint64_t(D32(m_pBytes, size_t(at) + 6)) * 2, m_nCount);
    if (end <= 19)
        return 0;
    at += 18;
    BYTE font[60] = {};
    int found = 0;
    // A declared size smaller than the header leaves at beyond end. The unsigned difference then
    // wraps to a large number, and the second test is what stops the loop.
    while (end - at >= 6 && at < end) {
        uint64_t bytes = uint64_t(D32(m_pBytes, size_t(at))) * 2;
        // A bad size ends the scan, and what was found so far is still returned.
        if (bytes < 6 || bytes > end - at)
            break;
        const BYTE* d = m_pBytes + at;
        WORD function = W16(d, 4);
        QDXTrace("CQDXWmfConvert::PickTextInfo:0x%04x", unsigned(function));
        if (function == 0x02FB && bytes >= 24) {
            // Clearing the font first keeps the tail of a longer earlier face out of this one and
            // leaves the last byte zero.
            std::memset(font, 0, sizeof(font));
            for (int i = 0; i < 5; ++i) {
                int32_t v = S16(d, 6 + 2 * size_t(i));
                std::memcpy(font + 4 * i, &v, 4);
            }
            std::memcpy(font + 20, d + 16, 4);
            font[24] = 4;
            std::memcpy(font + 28, d + 24, std::min<size_t>(31, size_t(bytes) - 24));
        } else if (function == 0x0A32 && bytes >= 14) {
            if (aFonts != nullptr && aLengths != nullptr && found < aCapacity) {
                DWORD n = W16(d, 10), options = W16(d, 12);
                size_t textAt = (options & 0x0006) ? 22 : 14;
                DWORD length = n;
                BYTE charset = font[23];
                // The length is the byte count by default. For charsets other than 0 and 2 it
                // becomes the number of UTF-16 units, provided that the text lies within the
                // record; two double-byte characters give 2 instead of 4.
                if (charset != 0 && charset != 2 && textAt + uint64_t(n) <= bytes && n != 0) {
                    int units = MultiByteToWideChar(QDXCharsetToCodePage(charset), 0,
                                                    reinterpret_cast<LPCSTR>(d + textAt), int(n), nullptr, 0);
                    length = units > 0 ? DWORD(units) : 0;
                }
                std::memcpy(aFonts + 60 * size_t(found), font, 60);
                aLengths[found] = length;
            }
            ++found;
        }
        at += bytes;
    }
    return found;
}
