/*
 * Supplies the style bits, message numbers, notification codes and structures that programs and
 * the standard controls exchange, with the values of the Win32 API. Styles go into the low half of
 * the window style, messages go to the control, and notifications come back to the parent, in the
 * high word of wParam of WM_COMMAND for all but the scroll bar. The scroll bar calls at the end
 * take a SCROLLINFO whose mask says which fields count. Since callers may be built with these
 * numbers, they have to stay as they are.
 */
#pragma once
// The standard controls: "BUTTON", "STATIC", "EDIT", "LISTBOX", "COMBOBOX" (with its edit child) and "SCROLLBAR",
// with the scroll bar calls that reach both the control and the window scroll bars.
//
// As the callers rely on: programmatic selection (BM_SETCHECK, LB_SETCURSEL, CB_SETCURSEL, SBM_SETPOS) never
// notifies; a user's click or key does. A button takes the capture on a press, shows itself pushed while the
// pointer is over it and sends BN_CLICKED only when released inside. WM_SETTEXT on an edit sends EN_UPDATE then
// EN_CHANGE like typing does.
#include "KwControls.h"
#include "KwUserDialogs.h" // BS_PUSHBUTTON, BS_DEFPUSHBUTTON, BS_TYPEMASK, BM_CLICK, BN_CLICKED, DLGC_...
#include "KwUserImages.h" // IMAGE_BITMAP, IMAGE_ICON of BM_SETIMAGE and STM_SETIMAGE

// Button.
#define BS_CHECKBOX 0x0002u
// The button types are numbers and not flags: this one is 3, which contains the bits of
// BS_CHECKBOX. Mask the style with BS_TYPEMASK and compare the result.
#define BS_AUTOCHECKBOX 0x0003u
#define BS_RADIOBUTTON 0x0004u
#define BS_3STATE 0x0005u
#define BS_AUTO3STATE 0x0006u
#define BS_GROUPBOX 0x0007u
#define BS_USERBUTTON 0x0008u
#define BS_AUTORADIOBUTTON 0x0009u
#define BS_PUSHBOX 0x000Au
#define BS_OWNERDRAW 0x000Bu
#define BS_LEFTTEXT 0x0020u
#define BS_ICON 0x0040u
#define BS_BITMAP 0x0080u
#define BS_LEFT 0x0100u
#define BS_RIGHT 0x0200u
// Equal to BS_LEFT and BS_RIGHT together, as BS_VCENTER is BS_TOP with BS_BOTTOM, so test for both
// bits before either one alone.
#define BS_CENTER 0x0300u
#define BS_TOP 0x0400u
#define BS_BOTTOM 0x0800u
#define BS_VCENTER 0x0C00u
#define BS_PUSHLIKE 0x1000u
#define BS_MULTILINE 0x2000u
#define BS_NOTIFY 0x4000u
#define BS_FLAT 0x8000u
#define BM_GETCHECK 0x00F0u
#define BM_SETCHECK 0x00F1u
#define BM_GETSTATE 0x00F2u
#define BM_SETSTATE 0x00F3u
#define BM_SETSTYLE 0x00F4u
#define BM_GETIMAGE 0x00F6u
#define BM_SETIMAGE 0x00F7u
#define BST_UNCHECKED 0x0000u
#define BST_CHECKED 0x0001u
#define BST_INDETERMINATE 0x0002u
// From here on the values are flags added to the check state in the low two bits: a state of
// 0x000D is checked, pushed and focused.
#define BST_PUSHED 0x0004u
#define BST_FOCUS 0x0008u
#define BST_HOT 0x0200u
#define BN_PAINT 1u
#define BN_HILITE 2u
#define BN_UNHILITE 3u
#define BN_DISABLE 4u
#define BN_DOUBLECLICKED 5u
#define BN_SETFOCUS 6u
#define BN_KILLFOCUS 7u

// Static.
#define SS_LEFT 0x0000u
#define SS_CENTER 0x0001u
#define SS_RIGHT 0x0002u
#define SS_ICON 0x0003u
#define SS_BLACKRECT 0x0004u
#define SS_GRAYRECT 0x0005u
#define SS_WHITERECT 0x0006u
#define SS_BLACKFRAME 0x0007u
#define SS_GRAYFRAME 0x0008u
#define SS_WHITEFRAME 0x0009u
#define SS_SIMPLE 0x000Bu
#define SS_LEFTNOWORDWRAP 0x000Cu
#define SS_OWNERDRAW 0x000Du
#define SS_BITMAP 0x000Eu
#define SS_ETCHEDHORZ 0x0010u
#define SS_ETCHEDVERT 0x0011u
#define SS_ETCHEDFRAME 0x0012u
// The low five bits hold one type number, the higher ones are flags: style 0x0201 masked with
// 0x001F gives 1, a centred text, with SS_CENTERIMAGE beside it.
#define SS_TYPEMASK 0x001Fu
#define SS_NOPREFIX 0x0080u
#define SS_NOTIFY 0x0100u
#define SS_CENTERIMAGE 0x0200u
#define SS_SUNKEN 0x1000u
#define SS_ENDELLIPSIS 0x4000u
#define STM_SETICON 0x0170u
#define STM_GETICON 0x0171u
#define STM_SETIMAGE 0x0172u
#define STM_GETIMAGE 0x0173u
#define STN_CLICKED 0u
#define STN_DBLCLK 1u

// Edit.
#define ES_LEFT 0x0000u
#define ES_CENTER 0x0001u
#define ES_RIGHT 0x0002u
#define ES_MULTILINE 0x0004u
#define ES_UPPERCASE 0x0008u
#define ES_LOWERCASE 0x0010u
#define ES_PASSWORD 0x0020u
#define ES_AUTOVSCROLL 0x0040u
#define ES_AUTOHSCROLL 0x0080u
#define ES_NOHIDESEL 0x0100u
#define ES_READONLY 0x0800u
#define ES_WANTRETURN 0x1000u
#define ES_NUMBER 0x2000u
#define EM_GETSEL 0x00B0u
#define EM_SETSEL 0x00B1u
#define EM_GETRECT 0x00B2u
#define EM_SCROLLCARET 0x00B7u
#define EM_GETMODIFY 0x00B8u
#define EM_SETMODIFY 0x00B9u
#define EM_GETLINECOUNT 0x00BAu
#define EM_LINEINDEX 0x00BBu
#define EM_LINELENGTH 0x00C1u
#define EM_REPLACESEL 0x00C2u
#define EM_GETLINE 0x00C4u
#define EM_LIMITTEXT 0x00C5u
// A second name for the same message, so a switch can hold only one of the two as a case.
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_CANUNDO 0x00C6u
#define EM_UNDO 0x00C7u
#define EM_LINEFROMCHAR 0x00C9u
#define EM_SETPASSWORDCHAR 0x00CCu
#define EM_EMPTYUNDOBUFFER 0x00CDu
#define EM_GETFIRSTVISIBLELINE 0x00CEu
#define EM_SETREADONLY 0x00CFu
#define EM_GETPASSWORDCHAR 0x00D2u
#define EM_SETMARGINS 0x00D3u
#define EM_GETLIMITTEXT 0x00D5u
#define EM_POSFROMCHAR 0x00D6u
#define EM_CHARFROMPOS 0x00D7u
#define EN_SETFOCUS 0x0100u
#define EN_KILLFOCUS 0x0200u
#define EN_CHANGE 0x0300u
// Numbered after EN_CHANGE although it is sent before it; the numbers say nothing about the order.
#define EN_UPDATE 0x0400u
#define EN_ERRSPACE 0x0500u
#define EN_MAXTEXT 0x0501u
#define EN_HSCROLL 0x0601u
#define EN_VSCROLL 0x0602u

// List box.
#define LB_OKAY 0
// Negative, because 0 is a valid index and a valid count. Item data of -1 cannot be told from this
// error by the result alone.
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
#define LBS_NOTIFY 0x0001u
#define LBS_SORT 0x0002u
#define LBS_NOREDRAW 0x0004u
#define LBS_MULTIPLESEL 0x0008u
#define LBS_OWNERDRAWFIXED 0x0010u
#define LBS_OWNERDRAWVARIABLE 0x0020u
#define LBS_HASSTRINGS 0x0040u
#define LBS_NOINTEGRALHEIGHT 0x0100u
#define LBS_WANTKEYBOARDINPUT 0x0400u
#define LBS_EXTENDEDSEL 0x0800u
#define LBS_DISABLENOSCROLL 0x1000u
#define LBS_NOSEL 0x4000u
#define LB_ADDSTRING 0x0180u
#define LB_INSERTSTRING 0x0181u
#define LB_DELETESTRING 0x0182u
#define LB_RESETCONTENT 0x0184u
#define LB_SETSEL 0x0185u
#define LB_SETCURSEL 0x0186u
#define LB_GETSEL 0x0187u
#define LB_GETCURSEL 0x0188u
#define LB_GETTEXT 0x0189u
#define LB_GETTEXTLEN 0x018Au
#define LB_GETCOUNT 0x018Bu
#define LB_SELECTSTRING 0x018Cu
#define LB_GETTOPINDEX 0x018Eu
#define LB_FINDSTRING 0x018Fu
#define LB_GETSELCOUNT 0x0190u
#define LB_SETTOPINDEX 0x0197u
#define LB_GETITEMRECT 0x0198u
#define LB_GETITEMDATA 0x0199u
#define LB_SETITEMDATA 0x019Au
#define LB_SETITEMHEIGHT 0x01A0u
#define LB_GETITEMHEIGHT 0x01A1u
#define LB_FINDSTRINGEXACT 0x01A2u
#define LB_ITEMFROMPOINT 0x01A9u
// In the 16-bit high word of wParam this reads as 0xFFFE, so cast that word to short before
// comparing.
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// Combo box.
#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
#define CBS_SIMPLE 0x0001u
#define CBS_DROPDOWN 0x0002u
// Has the bits of both CBS_SIMPLE and CBS_DROPDOWN, so mask the low two bits and compare: testing
// for CBS_DROPDOWN alone also matches a drop-down list.
#define CBS_DROPDOWNLIST 0x0003u
#define CBS_OWNERDRAWFIXED 0x0010u
#define CBS_OWNERDRAWVARIABLE 0x0020u
#define CBS_AUTOHSCROLL 0x0040u
#define CBS_SORT 0x0100u
#define CBS_HASSTRINGS 0x0200u
#define CB_GETEDITSEL 0x0140u
#define CB_LIMITTEXT 0x0141u
#define CB_SETEDITSEL 0x0142u
#define CB_ADDSTRING 0x0143u
#define CB_DELETESTRING 0x0144u
#define CB_GETCOUNT 0x0146u
#define CB_GETCURSEL 0x0147u
#define CB_GETLBTEXT 0x0148u
#define CB_GETLBTEXTLEN 0x0149u
#define CB_INSERTSTRING 0x014Au
#define CB_RESETCONTENT 0x014Bu
#define CB_FINDSTRING 0x014Cu
#define CB_SELECTSTRING 0x014Du
#define CB_SETCURSEL 0x014Eu
#define CB_SHOWDROPDOWN 0x014Fu
#define CB_GETITEMDATA 0x0150u
#define CB_SETITEMDATA 0x0151u
#define CB_GETDROPPEDCONTROLRECT 0x0152u
#define CB_GETCOMBOBOXINFO 0x0164u
#define CB_SETITEMHEIGHT 0x0153u
#define CB_GETITEMHEIGHT 0x0154u
#define CB_GETDROPPEDSTATE 0x0157u
#define CB_FINDSTRINGEXACT 0x0158u
#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
// List box and combo box codes overlap: 4 is the loss of focus here but LBN_SETFOCUS for a list
// box, so a parent has to know which control sent it.
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// Scroll bars.
#define SBS_HORZ 0x0000u
#define SBS_VERT 0x0001u
#define SBM_SETPOS 0x00E0u
#define SBM_GETPOS 0x00E1u
#define SBM_SETRANGE 0x00E2u
#define SBM_GETRANGE 0x00E3u
#define SBM_ENABLE_ARROWS 0x00E4u
// Sets the range like SBM_SETRANGE and repaints the bar as well.
#define SBM_SETRANGEREDRAW 0x00E6u
#define SBM_SETSCROLLINFO 0x00E9u
#define SBM_GETSCROLLINFO 0x00EAu
#define SB_LINEUP 0
// The left and right names share the numbers of up and down, so the message, WM_HSCROLL or
// WM_VSCROLL, tells the direction.
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
// Sent during a drag each time the position changes; the release then sends SB_THUMBPOSITION and
// SB_ENDSCROLL.
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8
#define SB_BOTH 3
#define SIF_RANGE 0x0001u
#define SIF_PAGE 0x0002u
#define SIF_POS 0x0004u
// Names no field but asks that a bar with nothing to scroll be disabled and not hidden. It is not
// part of SIF_ALL, which is 0x0017, and has to be added by hand.
#define SIF_DISABLENOSCROLL 0x0008u
#define SIF_TRACKPOS 0x0010u
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)
#define ESB_ENABLE_BOTH 0x0000u
#define ESB_DISABLE_BOTH 0x0003u

// On a set, fields outside fMask are ignored; on a get, they are left unchanged. With a page, the
// highest position is nMax - nPage + 1, so 0 to 99 with page 10 ends at 90.
struct SCROLLINFO
{
    UINT cbSize;
    UINT fMask;
    int nMin;
    // Included in the range: 0 to 99 is a hundred positions.
    int nMax;
    UINT nPage;
    int nPos;
    // Filled in on a get with SIF_TRACKPOS; setting ignores it.
    int nTrackPos;
};
typedef SCROLLINFO* LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;

struct COMBOBOXINFO
{
    DWORD cbSize;
    RECT rcItem;
    RECT rcButton;
    DWORD stateButton;
    HWND hwndCombo;
    HWND hwndItem;
    HWND hwndList;
};
typedef COMBOBOXINFO* PCOMBOBOXINFO;

extern "C" {
// aBar SB_CTL: the "SCROLLBAR" control aWindow; SB_HORZ / SB_VERT: the window's own bars (kept per window).
KW_CONTROLS_EXPORT int SetScrollInfo(HWND aWindow, int aBar, LPCSCROLLINFO aInfo, BOOL aRedraw);
KW_CONTROLS_EXPORT BOOL GetScrollInfo(HWND aWindow, int aBar, LPSCROLLINFO aInfo);
// Returns the previous position, where SetScrollInfo returns the new one.
KW_CONTROLS_EXPORT int SetScrollPos(HWND aWindow, int aBar, int aPos, BOOL aRedraw);
KW_CONTROLS_EXPORT int GetScrollPos(HWND aWindow, int aBar);
KW_CONTROLS_EXPORT BOOL SetScrollRange(HWND aWindow, int aBar, int aMin, int aMax, BOOL aRedraw);
KW_CONTROLS_EXPORT BOOL GetScrollRange(HWND aWindow, int aBar, int* aMin, int* aMax);
// Also accepts SB_BOTH for the two window bars together.
KW_CONTROLS_EXPORT BOOL ShowScrollBar(HWND aWindow, int aBar, BOOL aShow);
KW_CONTROLS_EXPORT BOOL EnableScrollBar(HWND aWindow, UINT aBar, UINT aArrows);

// The combo's parts: its field's edit (null for a drop-down list) and its dropped list (null while closed).
KW_CONTROLS_EXPORT BOOL GetComboBoxInfo(HWND aCombo, PCOMBOBOXINFO aInfo);
KW_CONTROLS_EXPORT BOOL CheckDlgButton(HWND aDialog, int aItem, UINT aCheck);
KW_CONTROLS_EXPORT UINT IsDlgButtonChecked(HWND aDialog, int aItem);
KW_CONTROLS_EXPORT BOOL CheckRadioButton(HWND aDialog, int aFirst, int aLast, int aCheck);
}
