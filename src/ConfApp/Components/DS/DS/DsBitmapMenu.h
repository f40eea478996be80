#pragma once
// The bitmap menu: pictures added one by one (with a checked flag and a command) and shown as owner-drawn items of
// the resource menu 2112's first popup; the list lives until the next ShowBitmapMenu ends. The owner hands its
// WM_MEASUREITEM and WM_DRAWITEM of menus to the two handlers. UI thread only.
#include "KwGdiTypes.h"
#include "KwUserTypes.h"

struct DRAWITEMSTRUCT;
struct MEASUREITEMSTRUCT;

constexpr UINT kDsBitmapMenuId = 2112;
// The picture's colour left out, and where it and the check mark go in an item.
constexpr COLORREF kDsBitmapMenuKey = 0xC8D0D4;

void AddBitmapMenuItem(HBITMAP aBitmap, BOOL aChecked, UINT aCommand);
// What TrackPopupMenu answers (0 when the menu cannot be loaded).
BOOL ShowBitmapMenu(UINT aFlags, int aX, int aY, HWND aOwner);
// Width of the first picture + 3, its height.
BOOL OnBitmapMenuMeasureItem(MEASUREITEMSTRUCT* aItem);
BOOL OnBitmapMenuDrawItem(const DRAWITEMSTRUCT* aItem);
