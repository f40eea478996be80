#pragma once
// "msctls_trackbar32": a range, a position with line and page steps, tick marks, a selection range, and the
// geometry the callers read. A horizontal bar's thumb is TBM_SETTHUMBLENGTH points across (with TBS_FIXEDLENGTH;
// 20 otherwise, never more than the client height) and length / 2 + 1 along; the channel runs between margins of
// half the thumb plus 2, 4 points thick, centred on the thumb. Vertical bars are the same turned.
// The user's moves change the position first, then go to the parent as WM_HSCROLL / WM_VSCROLL (TB_ codes, the
// control in lParam), ending with TB_ENDTRACK; TBM_SETPOS never notifies. Custom draw: CDDS_PREPAINT, then with
// CDRF_NOTIFYITEMDRAW a CDDS_ITEMPREPAINT for TBCD_TICS, TBCD_CHANNEL and TBCD_THUMB (CDRF_SKIPDEFAULT leaves the
// part undrawn, CDRF_NOTIFYPOSTPAINT asks for its CDDS_ITEMPOSTPAINT), then CDDS_POSTPAINT when asked.
#include "KwControls.h"

#define TBS_AUTOTICKS 0x0001u
#define TBS_VERT 0x0002u
#define TBS_HORZ 0x0000u
#define TBS_TOP 0x0004u
#define TBS_BOTTOM 0x0000u
#define TBS_LEFT 0x0004u
#define TBS_RIGHT 0x0000u
#define TBS_BOTH 0x0008u
#define TBS_NOTICKS 0x0010u
#define TBS_ENABLESELRANGE 0x0020u
#define TBS_FIXEDLENGTH 0x0040u
#define TBS_NOTHUMB 0x0080u
#define TBS_TOOLTIPS 0x0100u

#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_GETTIC (WM_USER + 3)
#define TBM_SETTIC (WM_USER + 4)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_CLEARTICS (WM_USER + 9)
#define TBM_SETSEL (WM_USER + 10)
#define TBM_SETSELSTART (WM_USER + 11)
#define TBM_SETSELEND (WM_USER + 12)
#define TBM_GETNUMTICS (WM_USER + 16)
#define TBM_GETSELSTART (WM_USER + 17)
#define TBM_GETSELEND (WM_USER + 18)
#define TBM_CLEARSEL (WM_USER + 19)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
#define TBM_GETTHUMBRECT (WM_USER + 25)
#define TBM_GETCHANNELRECT (WM_USER + 26)
#define TBM_SETTHUMBLENGTH (WM_USER + 27)
#define TBM_GETTHUMBLENGTH (WM_USER + 28)

#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

#define TBCD_TICS 0x0001u
#define TBCD_THUMB 0x0002u
#define TBCD_CHANNEL 0x0003u
