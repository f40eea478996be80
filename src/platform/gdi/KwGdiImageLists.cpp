/*
 * Keeps image lists in a process-wide table keyed by numeric handle and draws their images through
 * ordinary GDI calls. Adding cuts a strip into separate bitmaps, one 32-bit image and one 1-bit
 * mask per cell, with transparent pixels blacked out in the image. Drawing depends on that black,
 * since it combines mask and image with AND and OR. The exported functions take the GDI lock
 * first, and the helpers expect it to be held.
 */
#include "KwGdiImageLists.h"

#include <map>

#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "internal/KwGdiInternal.h"

namespace {

// m_Images and m_Masks run in parallel: the same index names one image in both, and both get an
// entry even in an unmasked list. The list owns these bitmaps.
struct CKwImageList
{
    int m_Width = 0;
    int m_Height = 0;
    bool m_Masked = false;
    // CLR_NONE means no background fill, so the destination shows through the holes.
    COLORREF m_Bk = CLR_NONE;
    std::vector<HBITMAP> m_Images; // one 32-bit bitmap per image, black where the mask is 1
    std::vector<HBITMAP> m_Masks; // one 1-bit bitmap per image (1 = transparent)
};

struct CKwImageLists
{
    std::map<uintptr_t, CKwImageList> m_Lists;
    // Handles are counted up from here and not reissued after a destroy, so a stale handle does
    // not find a newer list.
    uintptr_t m_Next = 0x00100000u;
};

// The table is allocated once and never deleted, so it outlives static destruction.
CKwImageLists& Lists()
{
    static CKwImageLists* lists = new CKwImageLists;
    return *lists;
}

// The pointer stays good while other lists are added, as map nodes do not move, but not past the
// erase in ImageList_Destroy.
CKwImageList* Find(HIMAGELIST aList)
{
    auto it = Lists().m_Lists.find(reinterpret_cast<uintptr_t>(aList));
    if (it == Lists().m_Lists.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &it->second;
}

// Copies image i of a strip into new stores; aKey (not CLR_NONE) makes the mask from that colour.
int AddStrip(CKwImageList& aList, const CKwGdiBitmap& aStrip, const CKwGdiBitmap* aMask, COLORREF aKey)
{
    if (aStrip.m_Height < aList.m_Height)
        return -1;
    int first = static_cast<int>(aList.m_Images.size());
    // ImageList_Create guarantees a width above zero. A strip 50 wide with 16-wide cells gives 3
    // images and drops the last 2 columns; rows below the list height are ignored.
    int count = aStrip.m_Width / aList.m_Width;
    for (int i = 0; i < count; ++i) {
        auto image = KwGdiNewBitmap(aList.m_Width, aList.m_Height, 32, true);
        auto mask = KwGdiNewBitmap(aList.m_Width, aList.m_Height, 1, true);
        if (!image || !mask)
            return -1;
        for (int y = 0; y < aList.m_Height; ++y)
            for (int x = 0; x < aList.m_Width; ++x) {
                // Column in the whole strip: x 3 of image 2 at width 16 reads column 35.
                int sx = i * aList.m_Width + x;
                COLORREF c = aStrip.ColorOf(aStrip.Get(sx, y));
                bool hole = false;
                if (aKey != CLR_NONE)
                    hole = c == aKey;
                else if (aMask != nullptr && sx < aMask->m_Width && y < aMask->m_Height)
                    hole = aMask->Get(sx, y) != 0;
                mask->Set(x, y, hole ? 1u : 0u);
                // Holes must be stored as 0, or the SRCPAINT step in ImageList_Draw would tint the
                // destination. Other pixels pass through a COLORREF, so the strip may have a
                // different depth.
                image->Set(x, y, hole ? 0u : image->ValueOf(c));
            }
        aList.m_Images.push_back(static_cast<HBITMAP>(KwGdiAdd(image)));
        aList.m_Masks.push_back(static_cast<HBITMAP>(KwGdiAdd(mask)));
    }
    // A strip narrower than one cell adds nothing and reports -1.
    return count > 0 ? first : -1;
}

} // namespace

// Sizes from 1 to 4096 are accepted. Of the flags just ILC_MASK has an effect: images are stored
// at 32 bits whatever depth is asked for.
HIMAGELIST ImageList_Create(int aWidth, int aHeight, UINT aFlags, int aInitial, int aGrow)
{
    (void)aInitial;
    (void)aGrow;
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    if (aWidth <= 0 || aHeight <= 0 || aWidth > 4096 || aHeight > 4096) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CKwImageLists& lists = Lists();
    uintptr_t id = lists.m_Next++;
    CKwImageList& list = lists.m_Lists[id];
    list.m_Width = aWidth;
    list.m_Height = aHeight;
    list.m_Masked = (aFlags & ILC_MASK) != 0;
    // The handle is a number cast to a pointer type and must not be dereferenced.
    return reinterpret_cast<HIMAGELIST>(id);
}

BOOL ImageList_Destroy(HIMAGELIST aList)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    // Frees the bitmaps before the entry goes, and rejects an unknown handle. It takes the same
    // lock again, which works because the mutex is recursive.
    if (!ImageList_Remove(aList, -1))
        return FALSE;
    Lists().m_Lists.erase(reinterpret_cast<uintptr_t>(aList));
    return TRUE;
}

int ImageList_Add(HIMAGELIST aList, HBITMAP aImage, HBITMAP aMask)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwImageList* list = Find(aList);
    auto image = KwGdiFindAs<CKwGdiBitmap>(aImage, EKwGdiKind::Bitmap);
    auto mask = KwGdiFindAs<CKwGdiBitmap>(aMask, EKwGdiKind::Bitmap);
    if (list == nullptr || !image)
        return -1;
    // A mask is optional: with none, or in an unmasked list, every pixel is opaque.
    return AddStrip(*list, *image, list->m_Masked ? mask.get() : nullptr, CLR_NONE);
}

int ImageList_AddMasked(HIMAGELIST aList, HBITMAP aImage, COLORREF aKey)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwImageList* list = Find(aList);
    auto image = KwGdiFindAs<CKwGdiBitmap>(aImage, EKwGdiKind::Bitmap);
    if (list == nullptr || !image)
        return -1;
    // Clearing the top byte keeps a real key from equalling CLR_NONE, which tells AddStrip there
    // is no key: 0xFFFFFFFF becomes white, 0x00FFFFFF.
    return AddStrip(*list, *image, nullptr, list->m_Masked ? (aKey & 0x00FFFFFFu) : CLR_NONE);
}

BOOL ImageList_Draw(HIMAGELIST aList, int aIndex, HDC aDc, int aX, int aY, UINT aStyle)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwImageList* list = Find(aList);
    if (list == nullptr || aIndex < 0 || aIndex >= static_cast<int>(list->m_Images.size()) || !KwGdiFindDc(aDc))
        return FALSE;
    HDC src = CreateCompatibleDC(nullptr);
    HBITMAP image = list->m_Images[static_cast<size_t>(aIndex)];
    HBITMAP mask = list->m_Masks[static_cast<size_t>(aIndex)];
    int w = list->m_Width;
    int h = list->m_Height;
    HGDIOBJ old = SelectObject(src, image);
    // ILD_IMAGE or a list without masks takes the plain copy below, where the background colour
    // plays no part and holes come out black.
    if (list->m_Masked && !(aStyle & ILD_IMAGE)) {
        if (list->m_Bk != CLR_NONE) {
            // A background colour shows through the transparent parts instead of the destination.
            HBRUSH bk = CreateSolidBrush(list->m_Bk);
            RECT r{aX, aY, aX + w, aY + h};
            FillRect(aDc, &r, bk);
            DeleteObject(bk);
        }
        // Keep the destination where the mask is 1, then put the image (black there) over it.
        COLORREF text = SetTextColor(aDc, RGB(0, 0, 0));
        // Blitting a 1-bit source to a colour DC turns 0 bits into the text colour and 1 bits into
        // the background colour. Black and white make the mask an AND pattern.
        COLORREF bk = SetBkColor(aDc, RGB(255, 255, 255));
        SelectObject(src, mask);
        // On a destination of 0xC0C0C0, a hole keeps 0xC0C0C0 and an opaque pixel drops to 0. The
        // OR that follows adds 0 to the hole and the image colour to the cleared pixel.
        BitBlt(aDc, aX, aY, w, h, src, 0, 0, SRCAND);
        SelectObject(src, image);
        BitBlt(aDc, aX, aY, w, h, src, 0, 0, SRCPAINT);
        // The colours belong to the caller's DC, so both are put back.
        SetTextColor(aDc, text);
        SetBkColor(aDc, bk);
    } else {
        BitBlt(aDc, aX, aY, w, h, src, 0, 0, SRCCOPY);
    }
    // Deselects the list's bitmap before the temporary DC is deleted, leaving it free for later
    // drawing or deletion.
    SelectObject(src, old);
    DeleteDC(src);
    return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST aList, int* aWidth, int* aHeight)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwImageList* list = Find(aList);
    // On failure neither output is written.
    if (list == nullptr || aWidth == nullptr || aHeight == nullptr)
        return FALSE;
    *aWidth = list->m_Width;
    *aHeight = list->m_Height;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST aList)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwImageList* list = Find(aList);
    // An unknown handle gives 0, the same as an empty list; Find sets the last error in the former
    // case.
    return list == nullptr ? 0 : static_cast<int>(list->m_Images.size());
}

BOOL ImageList_Remove(HIMAGELIST aList, int aIndex)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwImageList* list = Find(aList);
    // -1 passes this test even on an empty list, where the range is empty and the call succeeds;
    // ImageList_Destroy needs that.
    if (list == nullptr || aIndex >= static_cast<int>(list->m_Images.size()) || aIndex < -1)
        return FALSE;
    size_t from = aIndex == -1 ? 0 : static_cast<size_t>(aIndex);
    size_t to = aIndex == -1 ? list->m_Images.size() : from + 1;
    for (size_t i = from; i < to; ++i) {
        DeleteObject(list->m_Images[i]);
        DeleteObject(list->m_Masks[i]);
    }
    // Both vectors lose the same range, so they stay parallel. Later images move down: after
    // removing 1 of 4, old index 2 becomes 1.
    list->m_Images.erase(list->m_Images.begin() + static_cast<ptrdiff_t>(from),
                         list->m_Images.begin() + static_cast<ptrdiff_t>(to));
    list->m_Masks.erase(list->m_Masks.begin() + static_cast<ptrdiff_t>(from),
                        list->m_Masks.begin() + static_cast<ptrdiff_t>(to));
    return TRUE;
}

// Affects masked drawing from the next call on; stored images are untouched. CLR_NONE comes back
// both for a bad handle and when no colour was set.
COLORREF ImageList_SetBkColor(HIMAGELIST aList, COLORREF aColor)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwImageList* list = Find(aList);
    if (list == nullptr)
        return CLR_NONE;
    COLORREF old = list->m_Bk;
    list->m_Bk = aColor;
    return old;
}
