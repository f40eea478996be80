#pragma once
// Drawing records replayed through the drawing layer: each record's entry point converts its pen, brush, region
// or bitmap record and makes one drawing call on the target (a pointer to the surface's DC, in practice a
// canvas's). Pens, brushes and fonts selected are put back; colours, modes and the raster operation stay set.
#include "KwGdiTypes.h"
#include "util/QDXGeometry.h"

class CQDXPen;
class CQDXBrush;
class CQDXRegion;
class CQDXBitmap;
struct QDXDrawState;
class CQDXDocument;
class CQDXText;
class CQDXStringObject;
class CQDXFontDescriptor;

// Path-record primitives.
constexpr int kQDXShapeEllipse = 1;
constexpr int kQDXShapePie = 2;
constexpr int kQDXShapeChord = 3;
constexpr int kQDXShapeArc = 4;
constexpr int kQDXShapeRectangle = 5;
constexpr int kQDXShapeRoundRect = 6;
constexpr int kQDXShapeLine = 8;
constexpr int kQDXShapePolyline = 9;
constexpr int kQDXShapePolygon = 11;
constexpr int kQDXShapePolyBezier = 13;
constexpr int kQDXShapePolyDraw = 14;

// Record codes for the background mode (0 transparent, 1 opaque) and fill mode (0 alternate, 1 winding); other
// values are the drawing layer's own.
int QDXBkModeOf(int aCode);
int QDXFillModeOf(int aCode);

int QDXDrawPath(HDC* aTarget, int aShape, int aCount, const BYTE* aTypes, const QDXPoint* aPoints, int aPaintKind,
                int aFillCode, int aBkCode, COLORREF aBkColor, COLORREF aTextColor, int aMix, const CQDXPen* aPen,
                const CQDXBrush* aBrush, CQDXDocument* aDocument);
int QDXDrawRegion(HDC* aTarget, int aOperation, int aFrameWidth, int aFrameHeight, COLORREF aBkColor,
                  COLORREF aTextColor, int aMix, const CQDXBrush* aBrush, const CQDXRegion* aRegion,
                  CQDXDocument* aDocument);
int QDXDrawClip(HDC* aTarget, int aMode, const CQDXRegion* aRegion);
// 0 when the brush record cannot be converted.
int QDXDrawPattern(HDC* aTarget, POINT aOrigin, SIZE aSize, COLORREF aBkColor, COLORREF aTextColor, BYTE aRopIndex,
                   const CQDXBrush* aBrush, CQDXDocument* aDocument);
// 0 when the brush or the bitmap cannot be converted or the transfer fails.
int QDXDrawBitBlt(HDC* aTarget, int aX, int aY, int aSrcX, int aSrcY, int aWidth, int aHeight, int aSrcWidth,
                  int aSrcHeight, COLORREF aBkColor, COLORREF aTextColor, BYTE aRopIndex, const CQDXBrush* aBrush,
                  const CQDXBitmap* aBitmap, CQDXDocument* aDocument);
int QDXDrawText(CQDXText* aText, HDC* aTarget, UINT aOptions, const QDXRect& aClip, POINT aOrigin, COLORREF aBkColor,
                COLORREF aTextColor, BYTE aFlags, DWORD aCount, BYTE aAlignment, const CQDXStringObject* aString,
                const CQDXFontDescriptor* aFont, const DWORD* aAdvances, CQDXDocument* aDocument,
                const QDXDrawState* aFormat = nullptr);

// The drawing calls.
int QDXDrawShapeRecord(HDC* aTarget, int aShape, WORD aCount, const BYTE* aTypes, const QDXPoint* aPoints,
                       int aPaintKind, int aFillMode, int aBkMode, COLORREF aBkColor, COLORREF aTextColor, int aMix,
                       int aPenKind, void* aPen, const LOGBRUSH* aBrush);
// Replays points and path types into the DC's path; widened, a path flat in x or y gets one pixel of extent.
int QDXDrawPathPoints(HDC aDc, const QDXPoint* aPoints, const BYTE* aTypes, WORD aCount, bool aWiden);
HPEN QDXCreateRecordPen(int aKind, const void* aPen);
// A brush of a logical brush, DIB patterns (by pointer) included; null for none.
HBRUSH QDXCreateRecordBrush(const LOGBRUSH* aBrush);
// A pattern brush of the built-in 8 x 8 one-bit pattern 1..48 (the DC's text colour for 0 bits, its background
// colour for 1 bits when used); null for any other index.
HBRUSH QDXCreatePatternBrush(int aPattern);
// Operations 0 fill, 1 frame, 2 invert, 3 paint; 0 for any other.
int QDXDrawRegionRecord(HDC* aTarget, int aOperation, int aFrameWidth, int aFrameHeight, COLORREF aBkColor,
                        COLORREF aTextColor, int aMix, const LOGBRUSH* aBrush, RGNDATA* aData);
// Modes 0 copy, 1 difference, 2 union, 3 intersection, 4 exclusive-or, 8 offset; 0 for any other. The data's
// rectangles are converted to device units in place.
int QDXSelectClipRegion(HDC* aTarget, int aMode, RGNDATA* aData);
int QDXDrawBitBltRecord(HDC* aTarget, int aX, int aY, int aSrcX, int aSrcY, int aWidth, int aHeight, int aSrcWidth,
                        int aSrcHeight, COLORREF aBkColor, COLORREF aTextColor, DWORD aRop, const LOGBRUSH* aBrush,
                        const BITMAPINFO* aHeader, const void* aBits);
// The size is raised to one device pixel at least and written back.
int QDXDrawPatBlt(HDC* aTarget, POINT aOrigin, SIZE* aSize, COLORREF aBkColor, COLORREF aTextColor, DWORD aRop,
                  const LOGBRUSH* aBrush);
int QDXDrawTextRecord(CQDXText* aText, HDC* aTarget, UINT aOptions, const QDXRect& aClip, POINT* aOrigin,
                      COLORREF aBkColor, COLORREF aTextColor, BYTE aFlags, DWORD aCount, BYTE aAlignment,
                      const void* aChars, const char16_t* aFaceName, const CQDXFontDescriptor* aFont,
                      const DWORD* aAdvances, const QDXDrawState* aFormat = nullptr);
// The last reference point of text drawn with "continue at the current position", process-wide.
void QDXResetLastTextPointForTesting();
