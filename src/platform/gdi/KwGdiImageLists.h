#pragma once
// Image lists: equal-sized images side by side in one 32-bit strip, with a monochrome mask strip when made with
// ILC_MASK (1 = transparent). Drawn masked (ILD_NORMAL / ILD_TRANSPARENT) or opaque (ILD_IMAGE). Used on one
// thread at a time; the handles are the layer's own small ids.
#include "KwGdiTypes.h"

struct _IMAGELIST;
typedef _IMAGELIST* HIMAGELIST;

#define ILC_MASK 0x00000001u
#define ILC_COLOR 0x00000000u
#define ILC_COLOR4 0x00000004u
#define ILC_COLOR8 0x00000008u
#define ILC_COLOR16 0x00000010u
#define ILC_COLOR24 0x00000018u
#define ILC_COLOR32 0x00000020u
#define ILD_NORMAL 0x00000000u
#define ILD_TRANSPARENT 0x00000001u
#define ILD_MASK 0x00000010u
#define ILD_IMAGE 0x00000020u
#define CLR_NONE 0xFFFFFFFFu
#define CLR_DEFAULT 0xFF000000u

extern "C" {
KW_GDI_EXPORT HIMAGELIST ImageList_Create(int aWidth, int aHeight, UINT aFlags, int aInitial, int aGrow);
KW_GDI_EXPORT BOOL ImageList_Destroy(HIMAGELIST aList);
// Adds as many images as the bitmap is wide (a partial last one is left out): the index of the first, -1 on error.
KW_GDI_EXPORT int ImageList_Add(HIMAGELIST aList, HBITMAP aImage, HBITMAP aMask);
// The mask comes from the key colour, which is then painted black in the images.
KW_GDI_EXPORT int ImageList_AddMasked(HIMAGELIST aList, HBITMAP aImage, COLORREF aKey);
KW_GDI_EXPORT BOOL ImageList_Draw(HIMAGELIST aList, int aIndex, HDC aDc, int aX, int aY, UINT aStyle);
KW_GDI_EXPORT BOOL ImageList_GetIconSize(HIMAGELIST aList, int* aWidth, int* aHeight);
KW_GDI_EXPORT int ImageList_GetImageCount(HIMAGELIST aList);
KW_GDI_EXPORT BOOL ImageList_Remove(HIMAGELIST aList, int aIndex); // -1 removes all
KW_GDI_EXPORT COLORREF ImageList_SetBkColor(HIMAGELIST aList, COLORREF aColor);
}

inline BOOL ImageList_RemoveAll(HIMAGELIST aList)
{
    return ImageList_Remove(aList, -1);
}
