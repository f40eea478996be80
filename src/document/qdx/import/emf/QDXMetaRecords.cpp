/*
 * Turns the pens, brushes, bitmaps, regions, text and figures of a metafile into document objects
 * and shape records. Resources are added to the document with sharing on and are known afterwards
 * by an id; drawing and clip records are appended to the shape and refer to those ids. Each
 * resource therefore has to be added before the record that uses it. Functions that return an id
 * report failure as kQDXNoObject, and those that append a record return 0. Input is read at fixed
 * byte offsets of the GDI structures, with values checked before they are narrowed into record
 * fields where a cut would change what is drawn.
 */
#include "import/emf/QDXMetaRecords.h"

#include <cstring>
#include <vector>

#include "engine/QDXDocument.h"
#include "engine/QDXPage.h"
#include "import/emf/QDXGraphicContext.h"
#include "records/QDXBitmap.h"
#include "records/QDXBitmapBlt.h"
#include "records/QDXBrush.h"
#include "records/QDXClip.h"
#include "records/QDXFontDescriptor.h"
#include "records/QDXPath.h"
#include "records/QDXPattern.h"
#include "records/QDXPen.h"
#include "records/QDXRegion.h"
#include "records/QDXRegionDraw.h"
#include "records/QDXShapeGeneral.h"
#include "records/QDXStringObject.h"
#include "records/QDXText.h"
#include "util/QDXDib.h"
#include "util/QDXUtil.h"

namespace {
// A DIB larger than this (bits) is not taken from a metafile.
constexpr uint64_t kQDXMaxDibBits = 256ull * 1024 * 1024;

// Copies the bytes because metafile data need not be aligned for a DWORD. There is no bounds
// check: the caller must know that four bytes exist at the offset.
DWORD Word32(const BYTE* aData, size_t aOffset)
{
    DWORD value;
    std::memcpy(&value, aData + aOffset, 4);
    return value;
}

// Adds with sharing on; the id, or -1 (and the record deleted) without a working page.
DWORD AddShared(CQDXIDObject* aRecord, CQDXDocument* aDocument)
{
    if (aRecord == nullptr)
        return kQDXNoObject;
    if (aDocument == nullptr || aDocument->GetWorkingPage() == nullptr) {
        delete aRecord;
        return kQDXNoObject;
    }
    aRecord->SetDocument(aDocument);
    return aDocument->AddObject(aRecord, 1, 0, nullptr);
}

// The record is given away in both outcomes, deleted without a shape or handed to it, so callers
// must not touch it afterwards.
int Append(CQDXIDObject* aRecord, CQDXDocument* aDocument, CQDXShapeGeneral* aShape)
{
    if (aShape == nullptr) {
        delete aRecord;
        return 0;
    }
    aRecord->SetDocument(aDocument);
    aShape->AddRecord(aRecord);
    return 1;
}

// Keeps the low 16 bits and extends their sign: 40000 becomes -25536 and 70000 becomes 4464.
int32_t Low16(int aValue)
{
    return int32_t(int16_t(uint16_t(uint32_t(aValue) & 0xFFFFu)));
}
} // namespace

// The GDI modes start at 1 and are stored from 0. Fill mode 2, background mode 2 and draw mode 1
// give 1 | 4 | 0x10 = 0x15.
BYTE QDXPackPathFlags(int aFillMode, int aBkMode, int aDrawMode)
{
    return BYTE(((aFillMode - 1) & 3) | (((aBkMode - 1) & 3) << 2) | ((aDrawMode & 0xF) << 4));
}

// A GDI colour has red in its lowest byte, so 0x00332211 comes out as 0x11, 0x22, 0x33.
void QDXColorToRgbTriple(DWORD aColor, BYTE aOut[3])
{
    aOut[0] = BYTE(aColor), aOut[1] = BYTE(aColor >> 8), aOut[2] = BYTE(aColor >> 16);
}

// Reads a 16-byte logical pen: style at 0, horizontal width at 4, colour at 12. Styles above 6
// need an extended pen and are refused.
DWORD QDXAddPen(const BYTE* aLogPen, CQDXDocument* aDocument)
{
    if (aLogPen == nullptr)
        return kQDXNoObject;
    DWORD style = Word32(aLogPen, 0);
    if (style > 6)
        return kQDXNoObject;
    QDXPenHeader h{};
    h.style = BYTE(style);
    // Style 5 is the null pen, which draws nothing, so its width is stored as 0 whatever the file
    // says.
    h.width = style == 5 ? 0 : WORD(Word32(aLogPen, 4));
    h.color = QDXColorRGB(Word32(aLogPen, 12));
    auto* pen = new CQDXPen;
    pen->SetData(h);
    return AddShared(pen, aDocument);
}

DWORD QDXAddExtPen(const BYTE* aExtPen, CQDXDocument* aDocument)
{
    if (aExtPen == nullptr)
        return kQDXNoObject;
    DWORD style = Word32(aExtPen, 0);
    // Bit 3 is set for line styles 8 to 15, so past this test the line style is 0 to 7, and 7 is
    // the one that brings its own dash list.
    if (style & 8)
        return kQDXNoObject;
    DWORD line = style & 0xF, capBits = style & 0xF00, joinBits = style & 0xF000;
    BYTE cap, join;
    if (capBits == 0)
        cap = 0;
    else if (capBits == 0x100)
        cap = 1;
    else if (capBits == 0x200)
        cap = 2;
    else
        return kQDXNoObject;
    if (joinBits == 0)
        join = 0;
    else if (joinBits == 0x1000)
        join = 1;
    else if (joinBits == 0x2000)
        join = 2;
    else
        return kQDXNoObject;
    QDXPenHeader h{};
    h.style = BYTE(line);
    h.width = WORD(Word32(aExtPen, 4));
    // The cap and join share the top byte above the colour: cap 2 with join 1 gives 0x21 there.
    h.color = QDXColorRGB(Word32(aExtPen, 12)) | (DWORD(BYTE(join | cap << 4)) << 24);
    auto* pen = new CQDXPen;
    if (line == 7) {
        // The entry count is at 20 and the entries follow at 24, four bytes each. No size is
        // passed in, so the caller must have made sure that the data really holds them.
        DWORD count = Word32(aExtPen, 20);
        // The converters keep at most 255 entries (the record's count is a byte).
        if (count > 255)
            return delete pen, kQDXNoObject;
        h.count = BYTE(count);
        if (count != 0) {
            BYTE* entries = static_cast<BYTE*>(QDXAlloc(count * 4));
            if (entries == nullptr)
                return delete pen, kQDXNoObject;
            std::memcpy(entries, aExtPen + 24, count * 4);
            pen->SetStyleData(entries, count * 4);
        }
    }
    // The header goes in last because its entry count is only known after the dash list has been
    // read.
    pen->SetData(h);
    return AddShared(pen, aDocument);
}

// Any other kind, including an empty slot, gives kQDXNoObject, which callers can store as "no
// pen".
DWORD QDXAddPenOfKind(int aKind, const BYTE* aData, CQDXDocument* aDocument)
{
    if (aKind == kQDXObjPen)
        return QDXAddPen(aData, aDocument);
    if (aKind == kQDXObjExtPen)
        return QDXAddExtPen(aData, aDocument);
    return kQDXNoObject;
}

DWORD QDXAddBrush(const BYTE* aLogBrush, CQDXDocument* aDocument)
{
    if (aLogBrush == nullptr)
        return kQDXNoObject;
    DWORD style = Word32(aLogBrush, 0), color = QDXColorRGB(Word32(aLogBrush, 4)), hatch = Word32(aLogBrush, 8);
    // A solid brush needs no object: the id itself carries the colour behind a marker, so this
    // works even without a document. Code that receives a brush id must expect this form.
    if (style == 0)
        return kQDXInlineSolidBrush | color;
    QDXBrushHeader h{};
    h.head.kind = 33;
    h.red = BYTE(color), h.green = BYTE(color >> 8), h.blue = BYTE(color >> 16);
    if (style == 1) {
        h.style = 1;
    } else if (style == 2 && hatch <= 5) {
        // The hatch number is tested as well as the style, so only the six GDI hatches, 0 to 5,
        // get through. Pattern styles are refused here and are handled by QDXAddPatternBrush.
        h.style = 2, h.hatch = BYTE(hatch);
    } else {
        return kQDXNoObject;
    }
    auto* brush = new CQDXBrush;
    brush->SetData(h);
    return AddShared(brush, aDocument);
}

// An explicit count in the header wins; otherwise 8 bits per pixel means 256 entries and 24 means
// none. The count comes straight from the file and may be huge, so it's returned in 64 bits and
// callers must compare it with the data they have. The header must be at least 40 bytes.
uint64_t QDXDibColorCount(const BYTE* aHeader)
{
    DWORD used = Word32(aHeader, 32);
    WORD bitCount;
    std::memcpy(&bitCount, aHeader + 14, 2);
    if (used != 0)
        return used;
    return bitCount <= 8 ? (1ull << bitCount) : 0;
}

// Rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, rounded up to 32 bytes, so 5
// rows take 160. A negative height only marks a top-down image, so the absolute value counts; it
// is taken in 64 bits because the lowest int has no positive counterpart.
uint64_t QDXDibBitsSize(const BYTE* aHeader)
{
    int32_t width, height;
    WORD bitCount;
    std::memcpy(&width, aHeader + 4, 4);
    std::memcpy(&height, aHeader + 8, 4);
    std::memcpy(&bitCount, aHeader + 14, 2);
    uint64_t w = uint64_t(width < 0 ? -int64_t(width) : int64_t(width));
    uint64_t h = uint64_t(height < 0 ? -int64_t(height) : int64_t(height));
    return ((uint64_t(bitCount) * w + 31) / 32) * h * 4;
}

DWORD QDXAddBitmap(const BYTE* aHeader, DWORD aHeaderSize, const BYTE* aBits, DWORD aBitsSize, CQDXDocument* aDocument)
{
    if (aHeader == nullptr || aBits == nullptr || aHeaderSize < 40)
        return kQDXNoObject;
    QDXBitmapInfoHeader info;
    std::memcpy(&info, aHeader, sizeof(info));
    uint64_t colors = QDXDibColorCount(aHeader);
    uint64_t bits = QDXDibBitsSize(aHeader);
    // The header, its colour table and the bits must all be there (a 16/32-bit bit-field mask is kept too).
    uint64_t tableBytes = 40 + colors * 4;
    // All limits are tested before anything is allocated or copied. Both dimensions must be
    // non-zero and within 0x7FFF either way, and any biCompression other than 0 is refused.
    if (info.biBitCount == 0 || info.biWidth == 0 || info.biHeight == 0 || info.biWidth > 0x7FFF ||
        info.biWidth < -0x7FFF || info.biHeight > 0x7FFF || info.biHeight < -0x7FFF || bits > kQDXMaxDibBits ||
        tableBytes > aHeaderSize || bits > aBitsSize || info.biCompression != 0)
        return kQDXNoObject;
    // An uncompressed DIB may leave the image size at 0, so the computed size replaces whatever
    // the file had.
    info.biSizeImage = DWORD(bits);
    QDXBitmapHeader h{};
    h.width = WORD(info.biWidth);
    h.height = WORD(info.biHeight);
    h.bitsPerPixel = BYTE(info.biBitCount);
    auto* bitmap = new CQDXBitmap;
    WORD kind = 0;
    BYTE* packed = nullptr;
    DWORD packedLength = 0;
    // The packer reads the header and the colour table behind it as one block, by the header's own size: it gets
    // the 40-byte header and its table together, whatever size the file's header claimed.
    std::vector<BYTE> work(aHeader, aHeader + size_t(tableBytes));
    // The colour table was taken from offset 40, so the header size must say 40 too, or the packer
    // would look for the table in the wrong place.
    info.biSize = sizeof(QDXBitmapInfoHeader);
    std::memcpy(work.data(), &info, sizeof(info));
    bool ok;
    if (QDXCompressDib(reinterpret_cast<QDXBitmapInfoHeader*>(work.data()), aBits, DWORD(bits), 30, &kind, &packed,
                       &packedLength) &&
        packed != nullptr) {
        h.compression = kind;
        h.compressedLength = packedLength;
        ok = bitmap->SetBitmapData(nullptr, 0, packed, packedLength, nullptr, 0);
        QDXFree(packed);
    } else {
        // If packing fails, the pixels are stored as they are, together with the header and colour
        // table. The compression field then stays 0 and headerLength is set instead of
        // compressedLength.
        QDXFree(packed);
        BYTE* head = static_cast<BYTE*>(QDXAlloc(size_t(tableBytes)));
        ok = head != nullptr;
        if (ok) {
            std::memcpy(head, aHeader, size_t(tableBytes));
            std::memcpy(head, &info, sizeof(info));
            h.headerLength = DWORD(tableBytes);
            ok = bitmap->SetBitmapData(nullptr, 0, aBits, DWORD(bits), head, DWORD(tableBytes));
        }
        // The bitmap must have its own copy by now, since this block is released and the bits
        // still belong to the caller.
        QDXFree(head);
    }
    // The bitmap has not reached the document yet, so it has to be deleted here.
    if (!ok) {
        delete bitmap;
        return kQDXNoObject;
    }
    bitmap->SetData(h);
    return AddShared(bitmap, aDocument);
}

DWORD QDXAddPatternBrush(const BYTE* aPackedDib, DWORD aSize, CQDXDocument* aDocument)
{
    if (aPackedDib == nullptr || aSize < 40)
        return kQDXNoObject;
    // In a packed DIB the header, colour table and pixels follow each other directly. An 8 by 8
    // pattern of 1 bit has 2 colours, so its pixels start at 40 + 2 * 4 = 48 and take 32 bytes, 80
    // in all.
    uint64_t offset = 40 + QDXDibColorCount(aPackedDib) * 4;
    if (offset > aSize)
        return kQDXNoObject;
    // The bitmap comes first because the brush header stores its id. If it is refused, no brush is
    // made.
    DWORD bitmapId = QDXAddBitmap(aPackedDib, DWORD(offset), aPackedDib + offset, DWORD(aSize - offset), aDocument);
    if (bitmapId == kQDXNoObject)
        return kQDXNoObject;
    QDXBrushHeader h{};
    h.head.kind = 33;
    h.style = 5;
    h.bitmapId = bitmapId;
    auto* brush = new CQDXBrush;
    brush->SetData(h);
    return AddShared(brush, aDocument);
}

// The size matters only for the pattern kinds; a plain logical brush is read as 12 bytes.
DWORD QDXAddBrushOfKind(int aKind, const BYTE* aData, DWORD aSize, CQDXDocument* aDocument)
{
    if (aKind == kQDXObjBrush)
        return QDXAddBrush(aData, aDocument);
    if (aKind == kQDXObjMonoBrush || aKind == kQDXObjPatternBrush)
        return QDXAddPatternBrush(aData, aSize, aDocument);
    return kQDXNoObject;
}

// Works in place: on success the caller's header and pixels describe the cropped image, on failure
// both are untouched. aSourceY counts rows in stored order from the start of the bits.
bool QDXCropDib(BYTE* aHeader, BYTE* aBits, DWORD aBitsSize, int aSourceX, int aSourceY, int aWidth, int aHeight)
{
    QDXBitmapInfoHeader info;
    std::memcpy(&info, aHeader, sizeof(info));
    if (aSourceX < 0 || aSourceY < 0 || aWidth <= 0 || aHeight <= 0)
        return false;
    uint64_t b = info.biBitCount;
    uint64_t s0 = ((uint64_t(info.biWidth < 0 ? -int64_t(info.biWidth) : info.biWidth) * b + 31) / 32) * 4;
    uint64_t s1 = ((b * uint64_t(aWidth) + 31) / 32) * 4;
    // The offset is in whole bytes and rounds down, so the caller must pass a source x whose bit
    // position is a multiple of 8, as QDXAddBitmapOperation does.
    uint64_t xOffset = uint64_t(aSourceX) * b / 8;
    // Every source row read must lie inside the bits.
    uint64_t last = (uint64_t(aSourceY) + uint64_t(aHeight) - 1) * s0 + xOffset + s1;
    // The padded target row must also fit within the source row. At 100 pixels of 24 bits a row
    // has 300 bytes; cropping 5 pixels from x = 95 starts at 285 and reads 16, reaching 301, so it
    // is refused.
    if (last > aBitsSize || xOffset + s1 > s0)
        return false;
    BYTE* out = static_cast<BYTE*>(QDXAlloc(size_t(s1 * uint64_t(aHeight))));
    if (out == nullptr)
        return false;
    for (uint64_t row = 0; row < uint64_t(aHeight); ++row)
        std::memcpy(out + row * s1, aBits + (uint64_t(aSourceY) + row) * s0 + xOffset, size_t(s1));
    // The rows are gathered in a separate block first, then written over the start of the old
    // pixels, where they fit because the result is no larger than the range it was read from.
    std::memcpy(aBits, out, size_t(s1 * uint64_t(aHeight)));
    QDXFree(out);
    info.biWidth = aWidth;
    // The sign is kept, so a top-down image stays top-down.
    info.biHeight = info.biHeight < 0 ? -aHeight : aHeight;
    info.biSizeImage = DWORD(s1 * uint64_t(aHeight));
    std::memcpy(aHeader, &info, sizeof(info));
    return true;
}

// A stored region is bare rectangles without the 32-byte GDI header; the count goes into the
// record header. The edges are kept as given, which QDXAddOffsetClip relies on.
DWORD QDXAddRectRegion(int aLeft, int aTop, int aRight, int aBottom, CQDXDocument* aDocument)
{
    BYTE* rect = static_cast<BYTE*>(QDXAlloc(16));
    if (rect == nullptr)
        return kQDXNoObject;
    const int32_t values[4] = {aLeft, aTop, aRight, aBottom};
    std::memcpy(rect, values, 16);
    QDXRegionHeader h{};
    h.count = 1;
    auto* region = new CQDXRegion;
    region->SetData(h);
    region->SetRegionData(rect, 16);
    return AddShared(region, aDocument);
}

// Checks the block, strips its 32-byte header and stores the rectangles only. A valid block with
// no rectangles still becomes a region object, with a count of 0 and null data.
DWORD QDXAddRegion(const BYTE* aData, DWORD aSize, CQDXDocument* aDocument)
{
    int64_t count = QDXRegionDataRects(aData, aSize);
    // The record's count is 16 bits.
    if (count < 0 || count > 0xFFFF)
        return kQDXNoObject;
    BYTE* rects = nullptr;
    if (count > 0) {
        rects = static_cast<BYTE*>(QDXAlloc(size_t(count) * 16));
        if (rects == nullptr)
            return kQDXNoObject;
        std::memcpy(rects, aData + kQDXRegionHeaderSize, size_t(count) * 16);
    }
    QDXRegionHeader h{};
    h.count = WORD(count);
    auto* region = new CQDXRegion;
    region->SetData(h);
    region->SetRegionData(rects, DWORD(count * 16));
    return AddShared(region, aDocument);
}

DWORD QDXAddString(const void* aChars, DWORD aLength, bool aWide, CQDXDocument* aDocument)
{
    // Up to the terminator, within the given length.
    DWORD n = 0;
    if (aChars != nullptr) {
        if (aWide) {
            const char16_t* wide = static_cast<const char16_t*>(aChars);
            while (n < aLength && wide[n] != 0)
                ++n;
        } else {
            const char* narrow = static_cast<const char*>(aChars);
            while (n < aLength && narrow[n] != 0)
                ++n;
        }
    }
    auto* text = new CQDXStringObject;
    QDXStringHeader h{};
    text->SetData(h);
    // n counts characters, not bytes, for both widths. Null input arrives here with a length of 0.
    if (!text->SetString(aChars, aWide, n)) {
        delete text;
        return kQDXNoObject;
    }
    return AddShared(text, aDocument);
}

// Joins two sources: height, width, weight, character set and face are the caller's values, while
// the angles, the weight the file asked for and the eight style bytes come from the logical font.
// aLogFont must not be null and needs at least 28 bytes.
DWORD QDXAddFontDescriptor(const BYTE* aLogFont, int aHeight, int aWidth, int aWeight, BYTE aCharset, const char* aFace,
                           CQDXDocument* aDocument)
{
    // The face name is a shared string of its own, added first because the descriptor stores its
    // id.
    DWORD faceId = QDXAddString(aFace, DWORD(aFace != nullptr ? std::strlen(aFace) : 0), false, aDocument);
    if (faceId == kQDXNoObject)
        return kQDXNoObject;
    QDXFontDescriptorHeader h{};
    h.head.kind = 36;
    h.words[0] = WORD(aHeight);
    h.words[1] = WORD(aWidth);
    h.words[2] = WORD(aWeight);
    h.byte1 = aCharset;
    h.escapement = WORD(Word32(aLogFont, 8));
    h.dwords[0] = faceId;
    // The height is cut to 16 bits and then sign-extended, so this field agrees with words[0]: -12
    // is 0xFFF4 there and 0xFFFFFFF4 here.
    h.dwords[2] = DWORD(int32_t(int16_t(WORD(aHeight))));
    h.dwords[3] = DWORD(aWidth);
    h.dwords[4] = Word32(aLogFont, 8);
    h.dwords[5] = Word32(aLogFont, 12);
    h.dwords[6] = Word32(aLogFont, 16);
    std::memcpy(h.bytes, aLogFont + 20, 8);
    auto* font = new CQDXFontDescriptor;
    font->SetData(h);
    return AddShared(font, aDocument);
}

// Closed polygons of 3 and 2 points give move, line, close, move, close. An empty polygon, or
// counts that don't add up to exactly aTotal, give false, and aTypes may then be partly written.
bool QDXPolyTypes(const DWORD* aCounts, size_t aPolys, size_t aTotal, bool aClosed, BYTE* aTypes)
{
    uint64_t at = 0;
    for (size_t p = 0; p < aPolys; ++p) {
        uint64_t n = aCounts[p];
        // Tested before the types are written, so damaged counts can't run past the end of aTypes.
        if (n == 0 || at + n > aTotal)
            return false;
        // The first point takes precedence, so a polygon with a single point is just a move, even
        // when closed.
        for (uint64_t i = 0; i < n; ++i)
            aTypes[at + i] = i == 0 ? kQDXPtMove : (aClosed && i == n - 1 ? kQDXPtClose : kQDXPtLine);
        at += n;
    }
    return at == aTotal;
}

int QDXAddPathRecord(BYTE aKind, const QDXPoint* aPoints, const BYTE* aTypes, size_t aCount, int aDrawMode,
                     bool aClosed, const QDXPathStyle& aStyle, CQDXDocument* aDocument, CQDXShapeGeneral* aShape)
{
    // The record's count is 16 bits: larger figures are refused, never cut.
    if (aPoints == nullptr || aCount == 0 || aCount > 0xFFFF)
        return 0;
    QDXPathHeader h{};
    h.shape = aKind;
    // An open figure has no interior, so it always gets fill mode 1, and below it gets no brush.
    h.mode = QDXPackPathFlags(aClosed ? aStyle.fillMode : 1, aStyle.bkMode, aDrawMode);
    QDXColorToRgbTriple(aStyle.bkColor, h.background);
    QDXColorToRgbTriple(aStyle.textColor, h.text);
    h.rop2 = BYTE(aStyle.rop2);
    // A missing or refused pen is no error: the figure is still added, with kQDXNoObject as its
    // pen.
    h.penId = QDXAddPenOfKind(aStyle.penKind, aStyle.pen, aDocument);
    h.brushId = aClosed ? QDXAddBrushOfKind(aStyle.brushKind, aStyle.brush, 0xFFFFFFFFu, aDocument) : kQDXNoObject;
    h.count = WORD(aCount);
    auto* types = static_cast<BYTE*>(QDXAlloc(aCount));
    auto* points = static_cast<QDXPoint*>(QDXAlloc(aCount * sizeof(QDXPoint)));
    if (types == nullptr || points == nullptr) {
        QDXFree(types);
        QDXFree(points);
        return 0;
    }
    // Without a type array every point is marked kQDXPtMove, so a caller that wants joined lines
    // has to supply types, for instance from QDXPolyTypes.
    if (aTypes != nullptr)
        std::memcpy(types, aTypes, aCount);
    else
        std::memset(types, kQDXPtMove, aCount);
    std::memcpy(points, aPoints, aCount * sizeof(QDXPoint));
    auto* path = new CQDXPath;
    path->SetData(h);
    // Both arrays go to the path here and are not freed in this function afterwards, which is why
    // they were allocated separately and not taken from the caller.
    path->SetPathData(types, points);
    return Append(path, aDocument, aShape);
}

// The document is passed on as null, since the region has already been added and the record holds
// only its id.
int QDXAddClipRecord(BYTE aMode, DWORD aRegionId, CQDXShapeGeneral* aShape)
{
    QDXClipHeader h{};
    h.mode = aMode;
    h.regionId = aRegionId;
    auto* clip = new CQDXClip;
    clip->SetData(h);
    return Append(clip, nullptr, aShape);
}

// The offset travels as a rectangle without area: moving by (5, -3) stores 5, -3, 5, -3 under mode
// 8.
int QDXAddOffsetClip(int aDx, int aDy, CQDXDocument* aDocument, CQDXShapeGeneral* aShape)
{
    DWORD region = QDXAddRectRegion(aDx, aDy, aDx, aDy, aDocument);
    return region == kQDXNoObject ? 0 : QDXAddClipRecord(8, region, aShape);
}

// Mode 1 here and mode 3 in QDXAddIntersectClip are the same numbers that QDXAddClipRegion uses
// for difference and intersection.
int QDXAddExcludeClip(int aLeft, int aTop, int aRight, int aBottom, CQDXDocument* aDocument, CQDXShapeGeneral* aShape)
{
    DWORD region = QDXAddRectRegion(aLeft, aTop, aRight, aBottom, aDocument);
    return region == kQDXNoObject ? 0 : QDXAddClipRecord(1, region, aShape);
}

int QDXAddIntersectClip(int aLeft, int aTop, int aRight, int aBottom, CQDXDocument* aDocument, CQDXShapeGeneral* aShape)
{
    DWORD region = QDXAddRectRegion(aLeft, aTop, aRight, aBottom, aDocument);
    return region == kQDXNoObject ? 0 : QDXAddClipRecord(3, region, aShape);
}

int QDXAddClipRegion(int aCombineMode, const BYTE* aData, DWORD aSize, CQDXDocument* aDocument,
                     CQDXShapeGeneral* aShape)
{
    // Indexed by the GDI combine mode: and becomes 3, or 2, xor 4, difference 1, copy 0. Entry 0
    // is a filler that the range test keeps out of reach.
    static const int kModes[] = {-1, 3, 2, 4, 1, 0};
    if (aCombineMode < 1 || aCombineMode > 5)
        return 0;
    DWORD region = 0;
    // The words at 8 and 12 are the rectangle count and the byte size of the rectangles. If either
    // is 0, or the data is absent or too short, the clip record is still written, with region id
    // 0. Data that passes this test but is refused by QDXAddRegion fails the call.
    if (aData != nullptr && aSize >= kQDXRegionHeaderSize && Word32(aData, 8) != 0 && Word32(aData, 12) != 0) {
        region = QDXAddRegion(aData, aSize, aDocument);
        if (region == kQDXNoObject)
            return 0;
    }
    return QDXAddClipRecord(BYTE(kModes[aCombineMode]), region, aShape);
}

int QDXAddRegionDraw(BYTE aOperation, const BYTE* aData, DWORD aSize, const QDXPathStyle& aStyle, int aFrameWidth,
                     int aFrameHeight, CQDXDocument* aDocument, CQDXShapeGeneral* aShape)
{
    // The region is checked before the brush is added, so damaged data doesn't leave a brush in
    // the document that nothing uses.
    if (QDXRegionDataRects(aData, aSize) < 0)
        return 0;
    DWORD brush = kQDXNoObject;
    // Operation 2 is the one that needs no brush; for the others a missing or refused brush fails
    // the call.
    if (aOperation != 2) {
        if (aStyle.brush == nullptr)
            return 0;
        brush = QDXAddBrushOfKind(aStyle.brushKind, aStyle.brush, 0xFFFFFFFFu, aDocument);
        if (brush == kQDXNoObject)
            return 0;
    }
    DWORD region = QDXAddRegion(aData, aSize, aDocument);
    if (region == kQDXNoObject)
        return 0;
    QDXRegionDrawHeader h{};
    h.operation = aOperation;
    // Only operation 1 uses the frame size; otherwise both fields stay 0.
    if (aOperation == 1)
        h.frameWidth = WORD(aFrameWidth), h.frameHeight = WORD(aFrameHeight);
    QDXColorToRgbTriple(aStyle.bkColor, h.background);
    QDXColorToRgbTriple(aStyle.textColor, h.text);
    h.rop2 = BYTE(aStyle.rop2);
    h.brushId = brush;
    h.regionId = region;
    auto* draw = new CQDXRegionDraw;
    draw->SetData(h);
    return Append(draw, aDocument, aShape);
}

// Replaces three bullet-like characters, U+2219, U+2022 and U+2027, with the middle dot U+00B7.
// The length stays the same, so the advances still match their characters.
void QDXSubstituteBullets(char16_t* aChars, DWORD aCount)
{
    for (DWORD i = 0; aChars != nullptr && i < aCount; ++i) {
        if (aChars[i] == 0x2219 || aChars[i] == 0x2022 || aChars[i] == 0x2027)
            aChars[i] = 0x00B7;
    }
}

// Ends in one of two ways: with characters, a text record; without them, a filled rectangle if the
// call asks for an opaque background. A call that asks for neither returns 0, so 0 doesn't always
// mean that something failed.
int QDXAddText(const QDXTextArgs& aArgs, CQDXDocument* aDocument, CQDXShapeGeneral* aShape)
{
    const QDXRect& r = aArgs.rect;
    bool rectangle = r.left != r.right && r.top != r.bottom;
    if (aArgs.count != 0 && aArgs.chars != nullptr && aArgs.chars[0] != 0) {
        // The caller's own characters are changed, so the buffer has to be writable although the
        // field is const.
        QDXSubstituteBullets(const_cast<char16_t*>(aArgs.chars), aArgs.count);
        // Option bit 4 asks for clipping to the rectangle. The clip record has to be appended
        // before the text, because it must be in force when the text is drawn.
        if ((aArgs.options & 4) && rectangle) {
            DWORD region = QDXAddRectRegion(r.left, r.top, r.right, r.bottom, aDocument);
            if (region == kQDXNoObject || !QDXAddClipRecord(2, region, aShape))
                return 0;
        }
        DWORD stringId = QDXAddString(aArgs.chars, aArgs.count, true, aDocument);
        if (stringId == kQDXNoObject)
            return 0;
        // The high half of the byte holds the horizontal position and the low half the vertical
        // one. Centre (6) with baseline (0x18), 0x1E together, gives 0x40 | 0x02 = 0x42, and 0
        // means left and top, 0x11. The masks compare whole fields, since centre contains the bit
        // for right and baseline the one for bottom.
        BYTE align = (aArgs.align & 6) == 2 ? 0x20 : ((aArgs.align & 6) == 6 ? 0x40 : 0x10);
        align |= (aArgs.align & 0x18) == 0x18 ? 0x02 : ((aArgs.align & 0x18) == 8 ? 0x04 : 0x01);
        // Bit 0 says that the text starts at the current position; it's kept as 0x80 beside the
        // two position fields.
        if (aArgs.align & 1)
            align |= 0x80;
        BYTE flags = kQDXTextWide;
        if (aArgs.advances != nullptr)
            flags |= kQDXTextAdvances;
        if (aArgs.bkMode == 2)
            flags |= kQDXTextOpaque;
        if (aArgs.align & 0x100)
            flags |= kQDXTextRightToLeft;
        QDXTextHeader h{};
        h.x = Low16(aArgs.x);
        h.y = Low16(aArgs.y);
        QDXColorToRgbTriple(aArgs.bkColor, h.background);
        QDXColorToRgbTriple(aArgs.textColor, h.text);
        h.options = flags;
        h.count = aArgs.count;
        h.stringId = stringId;
        h.fontId = aArgs.fontId;
        h.alignment = align;
        h.clip = r;
        h.outputOptions = aArgs.options;
        auto* text = new CQDXText;
        text->SetData(h);
        // There is one advance of four bytes for each character, so the array must hold at least
        // count entries.
        if (aArgs.advances != nullptr &&
            !text->SetAdvances(reinterpret_cast<const BYTE*>(aArgs.advances), aArgs.count * 4)) {
            delete text;
            return 0;
        }
        return Append(text, aDocument, aShape);
    }
    // Without text only the background is left to draw. That takes option bit 2 or background mode
    // 2, and a rectangle whose width and height are not zero.
    if (!((aArgs.options & 2) || aArgs.bkMode == 2) || !rectangle)
        return 0;
    if (aArgs.brush == nullptr)
        return 0;
    DWORD brush = QDXAddBrushOfKind(aArgs.brushKind, aArgs.brush, aArgs.brushSize, aDocument);
    QDXPatternHeader h{};
    h.left = aArgs.x, h.top = aArgs.y;
    // The edges may come in either order, so the size is the absolute difference, cut to 16 bits.
    h.width = int32_t(WORD(r.right > r.left ? r.right - r.left : r.left - r.right));
    h.height = int32_t(WORD(r.bottom > r.top ? r.bottom - r.top : r.top - r.bottom));
    QDXColorToRgbTriple(aArgs.bkColor, h.background);
    QDXColorToRgbTriple(aArgs.textColor, h.text);
    h.ropIndex = BYTE(QDXHiWord(aArgs.rop3));
    h.brushId = brush;
    auto* pattern = new CQDXPattern;
    pattern->SetData(h);
    return Append(pattern, aDocument, aShape);
}

// aStretch decides how the source is treated: 3 forces a plain copy without brush or source size,
// 1 and 2 try to crop the bitmap first, and 0 takes the whole bitmap's size as the source size.
// The raster operation then decides between a bitmap record and a pattern record.
int QDXAddBitmapOperation(const QDXBltArgs& aArgs, int aStretch, CQDXDocument* aDocument, CQDXShapeGeneral* aShape)
{
    // Only the operation index is kept from the 32-bit code: 0x00CC0020, a plain source copy,
    // gives 0xCC.
    BYTE rop = BYTE(QDXHiWord(aArgs.rop3));
    bool haveBitmap = aArgs.header != nullptr && aArgs.bits != nullptr;
    int srcX = aArgs.srcX, srcY = aArgs.srcY, srcW = aArgs.srcWidth, srcH = aArgs.srcHeight;
    if (aStretch == 3) {
        rop = 0xCC;
    } else if (haveBitmap && (aStretch == 1 || aStretch == 2)) {
        QDXBitmapInfoHeader info;
        std::memcpy(&info, aArgs.header, sizeof(info));
        int bmW = info.biWidth < 0 ? -info.biWidth : info.biWidth;
        int bmH = info.biHeight < 0 ? -info.biHeight : info.biHeight;
        // Mode 1 crops when the source is smaller in either direction, mode 2 only when it is
        // smaller in both.
        bool smaller = aStretch == 1 ? (srcW < bmW || srcH < bmH) : (srcW < bmW && srcH < bmH);
        // Cropping moves whole bytes, so the left edge must fall on one: at 1 bit per pixel x = 8
        // qualifies and x = 3 doesn't. After a crop the wanted part starts at the origin, so the
        // source position becomes 0. If cropping is refused, the full bitmap is stored and the
        // original position stays. The caller's header and bits are changed by a crop.
        if (smaller && (int64_t(srcX) * info.biBitCount) % 8 == 0 &&
            QDXCropDib(aArgs.header, aArgs.bits, aArgs.bitsSize, srcX, srcY, srcW, srcH))
            srcX = srcY = 0;
    }
    DWORD brush = kQDXNoObject;
    // A brush is looked up only when the operation uses one, so a missing brush doesn't stop a
    // plain copy.
    if (aStretch != 3 && QDXRopUsesPattern(rop)) {
        brush = QDXAddBrushOfKind(aArgs.brushKind, aArgs.brush, aArgs.brushSize, aDocument);
        if (brush == kQDXNoObject)
            return 0;
    }
    if (aStretch == 3 || QDXRopUsesSource(rop)) {
        DWORD bitmap = kQDXNoObject;
        if (haveBitmap) {
            // Runs after the crop, so the document stores the smaller image. An operation that
            // needs a source but was given no bitmap is still recorded, with kQDXNoObject as its
            // bitmap.
            bitmap = QDXAddBitmap(aArgs.header, aArgs.headerSize, aArgs.bits, aArgs.bitsSize, aDocument);
            if (bitmap == kQDXNoObject)
                return 0;
        }
        QDXBitmapBltHeader h{};
        h.rect[0] = Low16(aArgs.x), h.rect[1] = Low16(aArgs.y);
        // The target rectangle keeps only signed 16-bit values, while the source position is
        // stored whole.
        h.rect[2] = Low16(aArgs.width), h.rect[3] = Low16(aArgs.height);
        h.rect[4] = srcX, h.rect[5] = srcY;
        if (aStretch == 3) {
            h.rect[6] = h.rect[7] = 0;
        } else if (aStretch == 0 && haveBitmap) {
            QDXBitmapInfoHeader info;
            std::memcpy(&info, aArgs.header, sizeof(info));
            h.rect[6] = int32_t(WORD(info.biWidth)), h.rect[7] = int32_t(WORD(info.biHeight));
        } else {
            h.rect[6] = int32_t(WORD(srcW)), h.rect[7] = int32_t(WORD(srcH));
        }
        QDXColorToRgbTriple(aArgs.bkColor, h.background);
        QDXColorToRgbTriple(aArgs.textColor, h.text);
        h.ropIndex = rop;
        h.bitmapId = bitmap;
        h.brushId = brush;
        auto* blt = new CQDXBitmapBlt;
        blt->SetData(h);
        return Append(blt, aDocument, aShape);
    }
    // Reached when the operation ignores the source, such as a pattern fill (0xF0) or blackness
    // (0x00). Any bitmap passed in is not stored, and for blackness the brush id stays
    // kQDXNoObject.
    QDXPatternHeader h{};
    h.left = aArgs.x, h.top = aArgs.y, h.width = aArgs.width, h.height = aArgs.height;
    QDXColorToRgbTriple(aArgs.bkColor, h.background);
    QDXColorToRgbTriple(aArgs.textColor, h.text);
    h.ropIndex = rop;
    h.brushId = brush;
    auto* pattern = new CQDXPattern;
    pattern->SetData(h);
    return Append(pattern, aDocument, aShape);
}
