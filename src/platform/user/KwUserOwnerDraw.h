#pragma once
// Owner draw: the records a window sends its owner to have an item measured and drawn (controls, and the items of
// popup menus made with MF_OWNERDRAW).
#include "KwGdiTypes.h"
#include "KwUserTypes.h"

#define WM_DRAWITEM 0x002Bu
#define WM_MEASUREITEM 0x002Cu
#define WM_DELETEITEM 0x002Du
#define WM_COMPAREITEM 0x0039u
#define WM_CTLCOLORLISTBOX 0x0134u
#define WM_CTLCOLORSCROLLBAR 0x0137u
#define ODT_MENU 1u
#define ODT_LISTBOX 2u
#define ODT_COMBOBOX 3u
#define ODT_BUTTON 4u
#define ODT_STATIC 5u
#define ODT_HEADER 100u
#define ODT_TAB 101u
#define ODT_LISTVIEW 102u
#define ODA_DRAWENTIRE 0x0001u
#define ODA_SELECT 0x0002u
#define ODA_FOCUS 0x0004u
#define ODS_SELECTED 0x0001u
#define ODS_GRAYED 0x0002u
#define ODS_DISABLED 0x0004u
#define ODS_CHECKED 0x0008u
#define ODS_FOCUS 0x0010u
#define ODS_DEFAULT 0x0020u
#define ODS_HOTLIGHT 0x0040u
#define ODS_NOFOCUSRECT 0x0200u
#define ODS_COMBOBOXEDIT 0x1000u

struct DRAWITEMSTRUCT
{
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};
typedef DRAWITEMSTRUCT* LPDRAWITEMSTRUCT;

struct MEASUREITEMSTRUCT
{
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
};
typedef MEASUREITEMSTRUCT* LPMEASUREITEMSTRUCT;
