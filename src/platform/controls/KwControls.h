#pragma once
// The control library: the standard and common control classes drawn with the drawing layer, with the records,
// notifications and custom-draw stages they share. Every class is registered when the library is loaded (the
// dialogs of the window layer then make real controls from their templates); InitCommonControlsEx is there for
// the callers that ask. The classes are ANSI classes: a control made by CreateWindowExW (a dialog's items too)
// reads and writes UTF-16 in its text messages, one made by CreateWindowExA the ANSI code page 1252.
//
// Every control sends WM_CTLCOLOR... to its parent when it paints (the brush it gives paints the background, 0
// keeps the control's own colours) and keeps the font of WM_SETFONT (DEFAULT_GUI_FONT until then). Notifications
// go to the parent: WM_COMMAND MAKEWPARAM(id, code) with the control in lParam, or WM_NOTIFY with an NMHDR first.
#include "KwControlsExport.h"
#include "KwGdiTypes.h"
#include "KwUserOwnerDraw.h"
#include "KwUserTypes.h"

#define WC_BUTTONA "Button"
#define WC_STATICA "Static"
#define WC_EDITA "Edit"
#define WC_LISTBOXA "ListBox"
#define WC_COMBOBOXA "ComboBox"
#define WC_SCROLLBARA "ScrollBar"
#define WC_LISTVIEWA "SysListView32"
#define WC_HEADERA "SysHeader32"
#define TOOLTIPS_CLASSA "tooltips_class32"
#define TRACKBAR_CLASSA "msctls_trackbar32"
#define WC_TREEVIEWA "SysTreeView32"
#define REBARCLASSNAMEA "ReBarWindow32"

// A text that the control asks its parent for when it needs it (list view items, tool tips).
#define LPSTR_TEXTCALLBACKW (reinterpret_cast<LPWSTR>(static_cast<intptr_t>(-1)))
#define LPSTR_TEXTCALLBACKA (reinterpret_cast<LPSTR>(static_cast<intptr_t>(-1)))

struct INITCOMMONCONTROLSEX
{
    DWORD dwSize;
    DWORD dwICC;
};
typedef INITCOMMONCONTROLSEX* LPINITCOMMONCONTROLSEX;

#define ICC_LISTVIEW_CLASSES 0x00000001u
#define ICC_TREEVIEW_CLASSES 0x00000002u
#define ICC_BAR_CLASSES 0x00000004u
#define ICC_TAB_CLASSES 0x00000008u
#define ICC_UPDOWN_CLASS 0x00000010u
#define ICC_PROGRESS_CLASS 0x00000020u
#define ICC_HOTKEY_CLASS 0x00000040u
#define ICC_ANIMATE_CLASS 0x00000080u
#define ICC_WIN95_CLASSES 0x000000FFu
#define ICC_DATE_CLASSES 0x00000100u
#define ICC_USEREX_CLASSES 0x00000200u
#define ICC_COOL_CLASSES 0x00000400u
#define ICC_STANDARD_CLASSES 0x00004000u

struct NMHDR
{
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
typedef NMHDR* LPNMHDR;

// Common notification codes of WM_NOTIFY.
#define NM_FIRST 0u
#define NM_OUTOFMEMORY (NM_FIRST - 1)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)
#define NM_CUSTOMDRAW (NM_FIRST - 12)
#define NM_HOVER (NM_FIRST - 13)

// Custom draw: the stages of NMCUSTOMDRAW::dwDrawStage and the answers.
#define CDDS_PREPAINT 0x00000001u
#define CDDS_POSTPAINT 0x00000002u
#define CDDS_PREERASE 0x00000003u
#define CDDS_POSTERASE 0x00000004u
#define CDDS_ITEM 0x00010000u
#define CDDS_ITEMPREPAINT (CDDS_ITEM | CDDS_PREPAINT)
#define CDDS_ITEMPOSTPAINT (CDDS_ITEM | CDDS_POSTPAINT)
#define CDDS_ITEMPREERASE (CDDS_ITEM | CDDS_PREERASE)
#define CDDS_ITEMPOSTERASE (CDDS_ITEM | CDDS_POSTERASE)
#define CDDS_SUBITEM 0x00020000u
#define CDRF_DODEFAULT 0x00000000u
#define CDRF_NEWFONT 0x00000002u
#define CDRF_SKIPDEFAULT 0x00000004u
#define CDRF_NOTIFYPOSTPAINT 0x00000010u
#define CDRF_NOTIFYITEMDRAW 0x00000020u
#define CDRF_NOTIFYSUBITEMDRAW 0x00000020u
#define CDRF_NOTIFYPOSTERASE 0x00000040u
#define CDIS_SELECTED 0x0001u
#define CDIS_GRAYED 0x0002u
#define CDIS_DISABLED 0x0004u
#define CDIS_CHECKED 0x0008u
#define CDIS_FOCUS 0x0010u
#define CDIS_DEFAULT 0x0020u
#define CDIS_HOT 0x0040u

struct NMCUSTOMDRAW
{
    NMHDR hdr;
    DWORD dwDrawStage;
    HDC hdc;
    RECT rc;
    DWORD_PTR dwItemSpec;
    UINT uItemState;
    LPARAM lItemlParam;
};
typedef NMCUSTOMDRAW* LPNMCUSTOMDRAW;

struct DELETEITEMSTRUCT
{
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    HWND hwndItem;
    ULONG_PTR itemData;
};

struct COMPAREITEMSTRUCT
{
    UINT CtlType;
    UINT CtlID;
    HWND hwndItem;
    UINT itemID1;
    ULONG_PTR itemData1;
    UINT itemID2;
    ULONG_PTR itemData2;
    DWORD dwLocaleId;
};

extern "C" {
// Registers the classes of the groups asked for (they are registered at load already); FALSE for a bad size.
KW_CONTROLS_EXPORT BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* aInit);
KW_CONTROLS_EXPORT void InitCommonControls();
}
