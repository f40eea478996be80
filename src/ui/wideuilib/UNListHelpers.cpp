/*
 * Asks list views and their headers for text and geometry through window messages, and paints a
 * cell in one plain colour.
 */
#include "internal/UNListHelpers.h"

#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserWindows.h"

HWND UNListHeader(HWND aList)
{
    return reinterpret_cast<HWND>(::SendMessageW(aList, LVM_GETHEADER, 0, 0));
}

int UNListHeaderCount(HWND aList)
{
    HWND header = UNListHeader(aList);
    // A list without a header counts as zero columns.
    return header != nullptr ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

int UNListCellText(HWND aList, int aItem, int aSubItem, char16_t* aBuffer, int aLength)
{
    LVITEMW item{};
    item.iSubItem = aSubItem;
    item.pszText = reinterpret_cast<LPWSTR>(aBuffer);
    item.cchTextMax = aLength;
    // The buffer needs room for at least one character; it reads as empty if the message writes
    // nothing.
    aBuffer[0] = 0;
    return static_cast<int>(
        ::SendMessageW(aList, LVM_GETITEMTEXTW, static_cast<WPARAM>(aItem), reinterpret_cast<LPARAM>(&item)));
}

RECT UNListCellRect(HWND aList, int aColumn, const RECT& aItem)
{
    RECT header{};
    ::SendMessageW(UNListHeader(aList), HDM_GETITEMRECT, static_cast<WPARAM>(aColumn),
                   reinterpret_cast<LPARAM>(&header));
    // Header positions ignore scrolling: a column at 100 to 180 in a list scrolled by 30 gives 70
    // to 150.
    int scroll = GetScrollPos(aList, SB_HORZ);
    return RECT{header.left - scroll, aItem.top, header.right - scroll, aItem.bottom};
}

void UNFillCell(HDC aDc, const RECT& aCell, COLORREF aColor)
{
    HPEN pen = CreatePen(PS_SOLID, 1, aColor);
    HBRUSH brush = CreateSolidBrush(aColor);
    HGDIOBJ oldPen = SelectObject(aDc, pen);
    HGDIOBJ oldBrush = SelectObject(aDc, brush);
    Rectangle(aDc, aCell.left, aCell.top, aCell.right, aCell.bottom);
    // A pen or brush must be out of the DC before it is deleted.
    SelectObject(aDc, oldPen);
    SelectObject(aDc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}
