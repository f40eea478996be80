#pragma once
// Drawing records' own forms turned into the drawing layer's structures, and lengths and points between a DC's
// logical units and its pixels. Blocks returned are QDXAlloc memory the caller frees with QDXFree.
#include "KwGdiTypes.h"

class CQDXPen;
class CQDXBrush;
class CQDXRegion;
class CQDXBitmap;

// round(v): half away from zero, then toward zero.
int QDXLogToDevX(HDC aDc, int aLength);
SIZE QDXLogToDevSize(HDC aDc, SIZE aSize);
// Points divided by aDivisor first; nothing written for a count below 1.
void QDXLogToDevPoint(HDC aDc, const POINT* aSource, int aCount, POINT* aDest, int aDivisor);
// The length, or the logical length of one pixel when it would be thinner; the horizontal extents for both axes.
int QDXMinDevLength(const HDC* aTarget, int aLength);
float QDXTenthDegreeToRadian(short aTenths);
// A vertical length of pixels in the context's logical units: the distance between the logical images of (0, 0)
// and (0, aLength), rounded.
int QDXDevToLogLength(HDC aDc, int aLength);

RGNDATA* QDXNewRegionData(const CQDXRegion* aRegion);
LOGBRUSH* QDXNewLogBrush(const CQDXBrush* aBrush);
LOGPEN* QDXNewLogPen(const CQDXPen* aPen);
// Block of offsetof(elpStyleEntry) + 4 x entries bytes; entries are copied for a user style only.
EXTLOGPEN* QDXNewExtLogPen(const CQDXPen* aPen);
constexpr int kQDXPenNone = 0;
constexpr int kQDXPenLogical = 1;
constexpr int kQDXPenExtended = 2;
void* QDXNewRecordPen(const CQDXPen* aPen, int* aKind);

// Header with its colour table, and the bits, of a bitmap record ready to draw. Uncompressed records lend their
// own buffers (*aOwned false); restored ones are new blocks the caller frees (*aOwned true).
struct QDXDibParts
{
    BYTE* header = nullptr;
    DWORD headerLength = 0;
    BYTE* bits = nullptr;
    DWORD bitsLength = 0;
    bool owned = false;
};
bool QDXSplitDib(const BYTE* aData, DWORD aLength, WORD aKind, QDXDibParts* aOut);
bool QDXGetBitmapBits(const CQDXBitmap* aBitmap, QDXDibParts* aOut);
void QDXFreeDibParts(QDXDibParts* aParts);
// Header, colour table and bits in one block; bits the record lacks are zero. Null for a damaged header.
BYTE* QDXNewPackedDib(const CQDXBitmap* aBitmap, DWORD* aLength = nullptr);
constexpr UINT kQDXBrushDibPatternPt = 6; // BS_DIBPATTERNPT
// A DIB pattern brush description (style kQDXBrushDibPatternPt) whose hatch holds the packed bitmap: free both.
LOGBRUSH* QDXNewDibPatternBrush(const CQDXBrush* aBrush, const CQDXBitmap* aBitmap);

void QDXUnpackPathFlags(BYTE aPacked, int* aPaintKind, int* aFillMode, int* aBkMode);
