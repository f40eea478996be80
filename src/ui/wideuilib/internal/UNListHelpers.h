#pragma once
// What the library's list views share (not exported): their header, a cell's text and rectangle, and a cell filled
// in one colour. User-interface thread only.
#include "KwControlsListView.h"
#include "KwGdiTypes.h"

// The list's header control, NULL without one.
HWND UNListHeader(HWND aList);
// The header's column count, 0 without a header.
int UNListHeaderCount(HWND aList);
// The cell's text into aBuffer (empty on failure); the number of characters copied.
int UNListCellText(HWND aList, int aItem, int aSubItem, char16_t* aBuffer, int aLength);
// The column's header item left and right, each less the horizontal scroll position, and aItem's top and bottom.
RECT UNListCellRect(HWND aList, int aColumn, const RECT& aItem);
// Fills the rectangle with a pen and brush of one colour, the previous pen and brush back before they go.
void UNFillCell(HDC aDc, const RECT& aCell, COLORREF aColor);
