#pragma once
// Builders of page records from GDI-style descriptions, shared by the metafile converters. Attribute builders
// (QDXAdd...) add their record to the document's working page with sharing on and give its id, -1 when nothing
// could be built; drawing builders append one record to the shape and give non-zero when they did. Geometry is in
// page units (twips) already.
#include <cstdint>

#include "KwPlatformTypes.h"
#include "util/QDXGeometry.h"

class CQDXDocument;
class CQDXShapeGeneral;

constexpr DWORD kQDXNoObject = 0xFFFFFFFFu;
constexpr DWORD kQDXInlineSolidBrush = 0xFE000000u;

// GDI figure point types.
constexpr BYTE kQDXPtMove = 6;
constexpr BYTE kQDXPtLine = 2;
constexpr BYTE kQDXPtClose = 3;
constexpr BYTE kQDXPtBezier = 4;

struct QDXPathStyle
{
    int penKind; // 1 logical pen, 2 extended pen, else none
    const BYTE* pen;
    int brushKind; // 3 brush, 4 and 5 pattern brushes, else none
    const BYTE* brush;
    DWORD bkColor;
    DWORD textColor;
    int rop2;
    int bkMode; // 1 transparent, 2 opaque
    int fillMode; // 1 alternate, 2 winding
};

BYTE QDXPackPathFlags(int aFillMode, int aBkMode, int aDrawMode);
// Red, green, blue of a colour word.
void QDXColorToRgbTriple(DWORD aColor, BYTE aOut[3]);

DWORD QDXAddPen(const BYTE* aLogPen, CQDXDocument* aDocument);
DWORD QDXAddExtPen(const BYTE* aExtPen, CQDXDocument* aDocument);
DWORD QDXAddPenOfKind(int aKind, const BYTE* aData, CQDXDocument* aDocument);
DWORD QDXAddBrush(const BYTE* aLogBrush, CQDXDocument* aDocument);
DWORD QDXAddPatternBrush(const BYTE* aPackedDib, DWORD aSize, CQDXDocument* aDocument);
DWORD QDXAddBrushOfKind(int aKind, const BYTE* aData, DWORD aSize, CQDXDocument* aDocument);
// Packed bitmaps: the 40-byte header, the colour table and the bits, all checked against aSize.
uint64_t QDXDibColorCount(const BYTE* aHeader);
uint64_t QDXDibBitsSize(const BYTE* aHeader);
DWORD QDXAddBitmap(const BYTE* aHeader, DWORD aHeaderSize, const BYTE* aBits, DWORD aBitsSize, CQDXDocument* aDocument);
bool QDXCropDib(BYTE* aHeader, BYTE* aBits, DWORD aBitsSize, int aSourceX, int aSourceY, int aWidth, int aHeight);
DWORD QDXAddRectRegion(int aLeft, int aTop, int aRight, int aBottom, CQDXDocument* aDocument);
DWORD QDXAddRegion(const BYTE* aData, DWORD aSize, CQDXDocument* aDocument);
DWORD QDXAddString(const void* aChars, DWORD aLength, bool aWide, CQDXDocument* aDocument);
// The 92-byte wide logical font with the sizes already in page units.
DWORD QDXAddFontDescriptor(const BYTE* aLogFont, int aHeight, int aWidth, int aWeight, BYTE aCharset, const char* aFace,
                           CQDXDocument* aDocument);

int QDXAddPathRecord(BYTE aKind, const QDXPoint* aPoints, const BYTE* aTypes, size_t aCount, int aDrawMode,
                     bool aClosed, const QDXPathStyle& aStyle, CQDXDocument* aDocument, CQDXShapeGeneral* aShape);
// Point types of polylines (6 then 2s) and polygons (6, 2s, 3 last) of the given counts; false when they do not
// add up to aTotal.
bool QDXPolyTypes(const DWORD* aCounts, size_t aPolys, size_t aTotal, bool aClosed, BYTE* aTypes);

int QDXAddClipRecord(BYTE aMode, DWORD aRegionId, CQDXShapeGeneral* aShape);
int QDXAddOffsetClip(int aDx, int aDy, CQDXDocument* aDocument, CQDXShapeGeneral* aShape);
int QDXAddExcludeClip(int aLeft, int aTop, int aRight, int aBottom, CQDXDocument* aDocument, CQDXShapeGeneral* aShape);
int QDXAddIntersectClip(int aLeft, int aTop, int aRight, int aBottom, CQDXDocument* aDocument,
                        CQDXShapeGeneral* aShape);
int QDXAddClipRegion(int aCombineMode, const BYTE* aData, DWORD aSize, CQDXDocument* aDocument,
                     CQDXShapeGeneral* aShape);
// Operation 0 fill, 1 frame, 2 invert, 3 paint.
int QDXAddRegionDraw(BYTE aOperation, const BYTE* aData, DWORD aSize, const QDXPathStyle& aStyle, int aFrameWidth,
                     int aFrameHeight, CQDXDocument* aDocument, CQDXShapeGeneral* aShape);

struct QDXTextArgs
{
    DWORD fontId;
    QDXRect rect;
    int x, y;
    const char16_t* chars; // substituted in place
    DWORD count;
    DWORD options;
    const DWORD* advances; // count entries, or null
    DWORD bkColor, textColor;
    DWORD align;
    int bkMode;
    DWORD rop3;
    int brushKind;
    const BYTE* brush;
    DWORD brushSize;
};
int QDXAddText(const QDXTextArgs& aArgs, CQDXDocument* aDocument, CQDXShapeGeneral* aShape);
void QDXSubstituteBullets(char16_t* aChars, DWORD aCount);

struct QDXBltArgs
{
    int x, y, width, height; // destination
    DWORD bkColor, textColor;
    DWORD rop3;
    int brushKind;
    const BYTE* brush;
    DWORD brushSize;
    int srcX, srcY, srcWidth, srcHeight;
    BYTE* header; // the packed header and colour table, or null
    DWORD headerSize;
    BYTE* bits;
    DWORD bitsSize;
};
// aStretch 0 plain, 1 stretch (crop when either extent is smaller), 2 stretch DIB (when both are), 3 set bits.
int QDXAddBitmapOperation(const QDXBltArgs& aArgs, int aStretch, CQDXDocument* aDocument, CQDXShapeGeneral* aShape);
