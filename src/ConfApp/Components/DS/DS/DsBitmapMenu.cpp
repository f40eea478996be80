/*
 * Collects pictures in one process-wide list and shows them as owner-drawn items of a popup menu.
 * AddBitmapMenuItem fills the list; ShowBitmapMenu copies each bitmap, hands the copy to its menu
 * item as item data and stays in TrackPopupMenu until the menu closes. While that runs, the owner
 * window passes its measure and draw messages to the two handlers: measuring reads the list's
 * first entry, drawing reads the copy from the item data. The list is emptied even when the menu
 * cannot be loaded, so it must be filled again before each call.
 */
#include "DsBitmapMenu.h"

#include <vector>

#include "DsDrawFunctions.h"
#include "DsLibrary.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwPlatformModules.h"
#include "KwUserImages.h"
#include "KwUserMenus.h"
#include "KwUserOwnerDraw.h"

namespace {

struct CDsBitmapMenuEntry
{
    // Borrowed: the list never deletes it, and it must stay valid until the menu closes, since
    // measuring still reads it.
    HBITMAP m_hBitmap;
    BOOL m_bChecked;
    UINT m_nCommand;
};

std::vector<CDsBitmapMenuEntry>& Entries()
{
    static std::vector<CDsBitmapMenuEntry> entries;
    return entries;
}

constexpr int kPictureLeft = 7;
constexpr int kPictureTop = 1;
constexpr int kCheckLeft = 3;
constexpr int kCheckTop = 3;

} // namespace

void AddBitmapMenuItem(HBITMAP aBitmap, BOOL aChecked, UINT aCommand)
{
    std::vector<CDsBitmapMenuEntry>& entries = Entries();
    if (entries.size() == entries.capacity()) {
        entries.reserve(entries.empty() ? 1 : entries.capacity() * 2);
    }
    entries.push_back(CDsBitmapMenuEntry{aBitmap, aChecked, aCommand});
}

BOOL ShowBitmapMenu(UINT aFlags, int aX, int aY, HWND aOwner)
{
    std::vector<CDsBitmapMenuEntry>& entries = Entries();
    HMENU menu = LoadMenuA(DsResourceInstance(), MAKEINTRESOURCEA(kDsBitmapMenuId));
    HMENU popup = menu != nullptr ? GetSubMenu(menu, 0) : nullptr;
    if (popup == nullptr) {
        if (menu != nullptr) {
            DestroyMenu(menu);
        }
        entries.clear();
        return FALSE;
    }
    // The resource popup's first item goes, so it does not stand above the appended pictures.
    RemoveMenu(popup, 0, MF_BYPOSITION);
    std::vector<HBITMAP> copies;
    for (const CDsBitmapMenuEntry& entry : entries) {
        SIZE size{};
        GetBitmapSize(entry.m_hBitmap, &size);
        // The last two arguments are right and bottom edges, equal to the size because the copy
        // starts at 0, 0. A bitmap without a readable size gives a null copy, which is drawn as a
        // text item.
        HBITMAP copy = CopyBitmapRect(entry.m_hBitmap, 0, 0, size.cx, size.cy);
        copies.push_back(copy);
        AppendMenuA(popup, MF_OWNERDRAW | (entry.m_bChecked ? MF_CHECKED : 0), entry.m_nCommand,
                    reinterpret_cast<LPCSTR>(copy));
    }
    BOOL result = TrackPopupMenu(popup, aFlags, aX, aY, 0, aOwner, nullptr);
    for (HBITMAP copy : copies) {
        if (copy != nullptr) {
            DeleteObject(copy);
        }
    }
    entries.clear();
    DestroyMenu(menu);
    return result;
}

BOOL OnBitmapMenuMeasureItem(MEASUREITEMSTRUCT* aItem)
{
    if (aItem == nullptr || aItem->CtlType != ODT_MENU || Entries().empty()) {
        return FALSE;
    }
    SIZE size{};
    // Every item gets the first picture's size: 16 x 16 gives 19 x 16, whatever the later pictures
    // measure.
    GetBitmapSize(Entries().front().m_hBitmap, &size);
    aItem->itemWidth = static_cast<UINT>(size.cx + 3);
    aItem->itemHeight = static_cast<UINT>(size.cy);
    return TRUE;
}

BOOL OnBitmapMenuDrawItem(const DRAWITEMSTRUCT* aItem)
{
    if (aItem == nullptr || aItem->CtlType != ODT_MENU) {
        return FALSE;
    }
    if (aItem->itemState & ODS_GRAYED) {
        return TRUE;
    }
    const RECT& rect = aItem->rcItem;
    auto bitmap = reinterpret_cast<HBITMAP>(aItem->itemData);
    if (bitmap == nullptr) {
        SetBkMode(aItem->hDC, TRANSPARENT);
        RECT text = rect;
        DrawTextA(aItem->hDC, "Text", -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        return TRUE;
    }
    SIZE size{};
    GetBitmapSize(bitmap, &size);
    DrawTransparentBitmap(aItem->hDC, rect.left + kPictureLeft, rect.top + kPictureTop, size.cx, size.cy, bitmap, 0, 0,
                          kDsBitmapMenuKey);
    if (aItem->itemState & ODS_CHECKED) {
        HBITMAP check = LoadBitmapA(nullptr, MAKEINTRESOURCEA(OBM_CHECK));
        if (check != nullptr) {
            SIZE mark{};
            GetBitmapSize(check, &mark);
            HDC source = CreateCompatibleDC(aItem->hDC);
            HGDIOBJ old = SelectObject(source, check);
            COLORREF text = SetTextColor(aItem->hDC, RGB(0, 0, 0));
            COLORREF back = SetBkColor(aItem->hDC, RGB(255, 255, 255));
            // With black text and white background colours, SRCAND darkens the mark's black pixels
            // and leaves the picture visible under its white ones.
            BitBlt(aItem->hDC, rect.left + kCheckLeft, rect.top + kCheckTop, mark.cx, mark.cy, source, 0, 0, SRCAND);
            SetTextColor(aItem->hDC, text);
            SetBkColor(aItem->hDC, back);
            SelectObject(source, old);
            DeleteDC(source);
            DeleteObject(check);
        }
    }
    return TRUE;
}
