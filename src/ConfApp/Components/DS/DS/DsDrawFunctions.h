#pragma once
// Free drawing functions of the component: packed DIBs in movable global memory, transparent bitmaps, regions and
// cursors from bitmaps, small frames and arrows, and the Windows version code. They keep no state.
#include "KwGdiTypes.h"
#include "KwUserTypes.h"
#include "UNBitmapRegion.h"

struct BITMAPCOREHEADER;
struct _IMAGELIST;
typedef _IMAGELIST* HIMAGELIST;

// DIB functions. A packed DIB: the header (40 bytes, or a 12-byte core header), the colours, the rows.
BOOL ReadDibHeader(HGLOBAL aDib, BITMAPINFOHEADER* aHeader);
// The colours a header's table holds; never more than its bit count can index.
DWORD DibNumColors(const BITMAPINFOHEADER* aHeader);
DWORD PaletteSize(const BITMAPINFOHEADER* aHeader);
// Draws nothing (0) when header, colours and rows do not all lie in the block.
int DrawDib(HDC aDc, int aX, int aY, int aWidth, int aHeight, HGLOBAL aDib, int aSrcX, int aSrcY, int aSrcWidth,
            int aSrcHeight, DWORD aRop);

// Bitmaps and regions.
void CopyMapping(HDC aTarget, HDC aSource);
void DrawTransparentBitmap(HDC aDc, int aX, int aY, int aWidth, int aHeight, HBITMAP aBitmap, int aSrcX, int aSrcY,
                           COLORREF aTransparent);
void DrawDropArrow(HDC aDc, int aLeft, int aTop, int aRight, int aBottom, COLORREF aColour, int aSize, BOOL aEnabled);
void Draw3dFrame(HDC aDc, const RECT* aRect, COLORREF aColour1, COLORREF aColour2);
HBITMAP ImageListIconToBitmap(HIMAGELIST aList, int aIndex, COLORREF aBackground);
void GetBitmapSize(HBITMAP aBitmap, SIZE* aSize);
// A new screen-compatible bitmap holding that part of aBitmap (NULL for none).
HBITMAP CopyBitmapRect(HBITMAP aBitmap, int aLeft, int aTop, int aRight, int aBottom);
void SplitMaskAndColour(HBITMAP aBitmap, COLORREF aTransparent, HBITMAP* aMask, HBITMAP* aColour);
HCURSOR CreateCursorFromBitmap(HBITMAP aBitmap, DWORD aHotX, DWORD aHotY, COLORREF aTransparent);

// 0 unknown, 2 NT 4 or older, 3 95, 4 98, 5 Me, 6 2000, 7 XP, 8 Server 2003, 9 major version 6.
int GetOSVersionCode();
