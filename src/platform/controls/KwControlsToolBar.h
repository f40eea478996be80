#pragma once
// "ToolbarWindow32", the subset a strip of picture buttons needs: buttons from an image list laid out left to
// right (separators 8 wide), check and drop-down styles, the button states through TB_ENABLEBUTTON,
// TB_CHECKBUTTON and TB_PRESSBUTTON, TBN_DROPDOWN for a drop-down button's arrow (the whole button without
// TBSTYLE_EX_DRAWDDARROWS or with BTNS_WHOLEDROPDOWN), WM_COMMAND with the command of a clicked button, and
// NM_CUSTOMDRAW at the pre-erase (TBSTYLE_CUSTOMERASE) and pre-paint stages.
// A button is as wide as the button size, plus 14 for the arrow of a drop-down button with
// TBSTYLE_EX_DRAWDDARROWS; the button size is the bitmap size plus 7 each way unless TB_SETBUTTONSIZE set it.
#include "KwControls.h"
#include "KwGdiImageLists.h"

#define TOOLBARCLASSNAMEA "ToolbarWindow32"

#define TBSTYLE_TOOLTIPS 0x0100u
#define TBSTYLE_WRAPABLE 0x0200u
#define TBSTYLE_ALTDRAG 0x0400u
#define TBSTYLE_FLAT 0x0800u
#define TBSTYLE_LIST 0x1000u
#define TBSTYLE_CUSTOMERASE 0x2000u
#define TBSTYLE_TRANSPARENT 0x8000u
#define TBSTYLE_EX_DRAWDDARROWS 0x00000001u

#define BTNS_BUTTON 0x00u
#define BTNS_SEP 0x01u
#define BTNS_CHECK 0x02u
#define BTNS_GROUP 0x04u
#define BTNS_CHECKGROUP (BTNS_GROUP | BTNS_CHECK)
#define BTNS_DROPDOWN 0x08u
#define BTNS_AUTOSIZE 0x10u
#define BTNS_NOPREFIX 0x20u
#define BTNS_SHOWTEXT 0x40u
#define BTNS_WHOLEDROPDOWN 0x80u
#define TBSTYLE_BUTTON BTNS_BUTTON
#define TBSTYLE_SEP BTNS_SEP
#define TBSTYLE_CHECK BTNS_CHECK
#define TBSTYLE_DROPDOWN BTNS_DROPDOWN

#define TBSTATE_CHECKED 0x01u
#define TBSTATE_PRESSED 0x02u
#define TBSTATE_ENABLED 0x04u
#define TBSTATE_HIDDEN 0x08u
#define TBSTATE_INDETERMINATE 0x10u
#define TBSTATE_WRAP 0x20u

#define TB_ENABLEBUTTON (WM_USER + 1)
#define TB_CHECKBUTTON (WM_USER + 2)
#define TB_PRESSBUTTON (WM_USER + 3)
#define TB_HIDEBUTTON (WM_USER + 4)
#define TB_ISBUTTONENABLED (WM_USER + 9)
#define TB_ISBUTTONCHECKED (WM_USER + 10)
#define TB_ISBUTTONPRESSED (WM_USER + 11)
#define TB_SETSTATE (WM_USER + 17)
#define TB_GETSTATE (WM_USER + 18)
#define TB_DELETEBUTTON (WM_USER + 22)
#define TB_GETBUTTON (WM_USER + 23)
#define TB_BUTTONCOUNT (WM_USER + 24)
#define TB_COMMANDTOINDEX (WM_USER + 25)
#define TB_GETITEMRECT (WM_USER + 29)
#define TB_BUTTONSTRUCTSIZE (WM_USER + 30)
#define TB_SETBUTTONSIZE (WM_USER + 31)
#define TB_SETBITMAPSIZE (WM_USER + 32)
#define TB_SETIMAGELIST (WM_USER + 48)
#define TB_GETIMAGELIST (WM_USER + 49)
#define TB_GETRECT (WM_USER + 51)
#define TB_GETBUTTONSIZE (WM_USER + 58)
#define TB_GETMAXSIZE (WM_USER + 83)
#define TB_SETEXTENDEDSTYLE (WM_USER + 84)
#define TB_GETEXTENDEDSTYLE (WM_USER + 85)
#define TB_INSERTBUTTONW (WM_USER + 67)
#define TB_ADDBUTTONSW (WM_USER + 68)
#define TB_INSERTBUTTONA (WM_USER + 21)
#define TB_ADDBUTTONSA (WM_USER + 20)
#define TB_INSERTBUTTON TB_INSERTBUTTONW
#define TB_ADDBUTTONS TB_ADDBUTTONSW

#define TBN_FIRST (0u - 700u)
#define TBN_DROPDOWN (TBN_FIRST - 10)
#define TBDDRET_DEFAULT 0
#define TBDDRET_NODEFAULT 1
#define TBDDRET_TREATPRESSED 2

struct TBBUTTON
{
    int iBitmap;
    int idCommand;
    BYTE fsState;
    BYTE fsStyle;
    BYTE bReserved[6];
    DWORD_PTR dwData;
    INT_PTR iString;
};
typedef TBBUTTON* LPTBBUTTON;
typedef const TBBUTTON* LPCTBBUTTON;

struct NMTOOLBARW
{
    NMHDR hdr;
    int iItem;
    TBBUTTON tbButton;
    int cchText;
    LPWSTR pszText;
    RECT rcButton;
};
typedef NMTOOLBARW* LPNMTOOLBARW;
typedef NMTOOLBARW NMTOOLBAR;
typedef NMTOOLBARW* LPNMTOOLBAR;

struct NMTBCUSTOMDRAW
{
    NMCUSTOMDRAW nmcd;
    HBRUSH hbrMonoDither;
    HBRUSH hbrLines;
    HPEN hpenLines;
    COLORREF clrText;
    COLORREF clrMark;
    COLORREF clrTextHighlight;
    COLORREF clrBtnFace;
    COLORREF clrBtnHighlight;
    COLORREF clrHighlightHotTrack;
    RECT rcText;
    int nStringBkMode;
    int nHLStringBkMode;
    int iListGap;
};
typedef NMTBCUSTOMDRAW* LPNMTBCUSTOMDRAW;
