#pragma once
// "ReBarWindow32": bands in rows, each with a gripper (8 points unless RBBS_NOGRIPPER), an optional title and a child
// window laid out inside it. A row is as high as its tallest child's minimum height plus 4; the bar is as high as
// its rows (RB_GETBARHEIGHT), spans its parent's width on WM_SIZE unless CCS_NORESIZE, and tells its parent
// RBN_HEIGHTCHANGE when its height changes.
#include "KwControls.h"

#define RBS_TOOLTIPS 0x0100u
#define RBS_VARHEIGHT 0x0200u
#define RBS_BANDBORDERS 0x0400u
#define RBS_FIXEDORDER 0x0800u
#define RBS_AUTOSIZE 0x2000u
#define RBS_VERTICALGRIPPER 0x4000u
#define RBS_DBLCLKTOGGLE 0x8000u
#define CCS_TOP 0x0001u
#define CCS_NOMOVEY 0x0002u
#define CCS_BOTTOM 0x0003u
#define CCS_NORESIZE 0x0004u
#define CCS_NOPARENTALIGN 0x0008u
#define CCS_NODIVIDER 0x0040u

#define RBBS_BREAK 0x0001u
#define RBBS_FIXEDSIZE 0x0002u
#define RBBS_CHILDEDGE 0x0004u
#define RBBS_HIDDEN 0x0008u
#define RBBS_NOVERT 0x0010u
#define RBBS_VARIABLEHEIGHT 0x0040u
#define RBBS_GRIPPERALWAYS 0x0080u
#define RBBS_NOGRIPPER 0x0100u
#define RBBS_USECHEVRON 0x0200u

#define RBBIM_STYLE 0x0001u
#define RBBIM_COLORS 0x0002u
#define RBBIM_TEXT 0x0004u
#define RBBIM_IMAGE 0x0008u
#define RBBIM_CHILD 0x0010u
#define RBBIM_CHILDSIZE 0x0020u
#define RBBIM_SIZE 0x0040u
#define RBBIM_BACKGROUND 0x0080u
#define RBBIM_ID 0x0100u
#define RBBIM_IDEALSIZE 0x0200u
#define RBBIM_LPARAM 0x0400u
#define RBBIM_HEADERSIZE 0x0800u

#define RB_INSERTBANDA (WM_USER + 1)
#define RB_DELETEBAND (WM_USER + 2)
#define RB_SETBANDINFOA (WM_USER + 6)
#define RB_GETRECT (WM_USER + 9)
#define RB_INSERTBANDW (WM_USER + 10)
#define RB_SETBANDINFOW (WM_USER + 11)
#define RB_GETBANDCOUNT (WM_USER + 12)
#define RB_GETROWCOUNT (WM_USER + 13)
#define RB_GETROWHEIGHT (WM_USER + 14)
#define RB_IDTOINDEX (WM_USER + 16)
#define RB_GETBARHEIGHT (WM_USER + 27)
#define RB_GETBANDINFOW (WM_USER + 28)
#define RB_SHOWBAND (WM_USER + 35)

#define RBN_FIRST (0u - 831u)
#define RBN_HEIGHTCHANGE (RBN_FIRST - 0)

struct REBARBANDINFOW
{
    UINT cbSize;
    UINT fMask;
    UINT fStyle;
    COLORREF clrFore;
    COLORREF clrBack;
    LPWSTR lpText;
    UINT cch;
    int iImage;
    HWND hwndChild;
    UINT cxMinChild;
    UINT cyMinChild;
    UINT cx;
    HBITMAP hbmBack;
    UINT wID;
    UINT cyChild;
    UINT cyMaxChild;
    UINT cyIntegral;
    UINT cxIdeal;
    LPARAM lParam;
    UINT cxHeader;
};
typedef REBARBANDINFOW* LPREBARBANDINFOW;
