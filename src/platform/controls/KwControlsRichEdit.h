#pragma once
// The rich edit classes "RichEdit20W" / "RichEdit20A" (module "RICHED20.DLL") and "RICHEDIT" (module
// "RICHED32.DLL"): the edit control's text and selection with character formats in runs, the extended limit and
// selection messages, the event mask, and the clipboard. Paragraphs end in a lone CR inside
// (selections and EM_GETTEXTRANGE count it as one character); WM_GETTEXT gives CR LF. EN_CHANGE and EN_UPDATE go
// to the parent only when EM_SETEVENTMASK asked for them (ENM_CHANGE, ENM_UPDATE); EN_MAXTEXT always.
// Enter (multi-line with ES_WANTRETURN) breaks the line, and Ctrl+A, C, V, X and Z select, copy, paste, cut and undo, on
// WM_KEYDOWN as the system's rich edit does; the characters that follow (CR, LF, the control codes) do nothing.
// EM_SETCHARFORMAT with SCF_ALL (or SCF_DEFAULT) changes the default format and every character's; SCF_SELECTION
// the selected characters', or at an empty selection the format of what is typed there next (SCF_WORD with it: the
// word around the caret). Typed and inserted text takes the format of the first character it replaces, else of the
// character before it; WM_SETTEXT gives the whole text the default format. EM_GETCHARFORMAT SCF_SELECTION gives the
// selection's first character's format with the mask of what all its characters have alike; SCF_DEFAULT the
// default. Each run is drawn in its own font, colour and back colour (CHARFORMAT2) on the line's common baseline,
// raised or lowered by its offset; a line is as high as its runs need. Hit tests, the caret and scrolling measure
// each run in its font; ES_PASSWORD shows the password character in each run's font.
#include "KwControlsStandard.h"

#define RICHEDIT_CLASSA "RichEdit20A"
#define RICHEDIT_CLASSW u"RichEdit20W"
#define RICHEDIT_CLASS10A "RICHEDIT"

#define EM_CANPASTE (WM_USER + 50)
#define EM_EXGETSEL (WM_USER + 52)
#define EM_EXLIMITTEXT (WM_USER + 53)
#define EM_EXSETSEL (WM_USER + 55)
#define EM_GETCHARFORMAT (WM_USER + 58)
#define EM_GETEVENTMASK (WM_USER + 59)
#define EM_HIDESELECTION (WM_USER + 63)
#define EM_SETBKGNDCOLOR (WM_USER + 67)
#define EM_SETCHARFORMAT (WM_USER + 68)
#define EM_SETEVENTMASK (WM_USER + 69)
#define EM_GETTEXTRANGE (WM_USER + 75)
#define EM_GETTEXTLENGTHEX (WM_USER + 95)

#define ENM_NONE 0x00000000u
#define ENM_CHANGE 0x00000001u
#define ENM_UPDATE 0x00000002u
#define ENM_KEYEVENTS 0x00010000u
#define ENM_MOUSEEVENTS 0x00020000u
#define ENM_SELCHANGE 0x00080000u

#define CFM_BOLD 0x00000001u
#define CFM_ITALIC 0x00000002u
#define CFM_UNDERLINE 0x00000004u
#define CFM_STRIKEOUT 0x00000008u
#define CFM_PROTECTED 0x00000010u
#define CFM_CHARSET 0x08000000u
#define CFM_OFFSET 0x10000000u
#define CFM_FACE 0x20000000u
#define CFM_COLOR 0x40000000u
#define CFM_SIZE 0x80000000u
#define CFM_WEIGHT 0x00400000u
#define CFM_BACKCOLOR 0x04000000u
#define CFE_BOLD 0x00000001u
#define CFE_ITALIC 0x00000002u
#define CFE_UNDERLINE 0x00000004u
#define CFE_STRIKEOUT 0x00000008u
#define CFE_PROTECTED 0x00000010u
#define CFE_AUTOBACKCOLOR 0x04000000u
#define CFE_AUTOCOLOR 0x40000000u
#define SCF_DEFAULT 0x0000u
#define SCF_SELECTION 0x0001u
#define SCF_WORD 0x0002u
#define SCF_ALL 0x0004u
#define GTL_DEFAULT 0u
#define GTL_USECRLF 1u
#define GTL_NUMCHARS 8u

struct CHARRANGE
{
    LONG cpMin;
    LONG cpMax;
};

struct TEXTRANGEW
{
    CHARRANGE chrg;
    LPWSTR lpstrText;
};

struct GETTEXTLENGTHEX
{
    DWORD flags;
    UINT codepage;
};

struct CHARFORMATW
{
    UINT cbSize;
    DWORD dwMask;
    DWORD dwEffects;
    LONG yHeight; // twips
    LONG yOffset;
    COLORREF crTextColor;
    BYTE bCharSet;
    BYTE bPitchAndFamily;
    WCHAR szFaceName[32];
};

struct CHARFORMATA
{
    UINT cbSize;
    DWORD dwMask;
    DWORD dwEffects;
    LONG yHeight;
    LONG yOffset;
    COLORREF crTextColor;
    BYTE bCharSet;
    BYTE bPitchAndFamily;
    char szFaceName[32];
};

struct CHARFORMAT2W
{
    UINT cbSize;
    DWORD dwMask;
    DWORD dwEffects;
    LONG yHeight;
    LONG yOffset;
    COLORREF crTextColor;
    BYTE bCharSet;
    BYTE bPitchAndFamily;
    WCHAR szFaceName[32];
    WORD wWeight;
    SHORT sSpacing;
    COLORREF crBackColor;
    DWORD lcid;
    DWORD dwReserved;
    SHORT sStyle;
    WORD wKerning;
    BYTE bUnderlineType;
    BYTE bAnimation;
    BYTE bRevAuthor;
    BYTE bReserved1;
};

struct CHARFORMAT2A
{
    UINT cbSize;
    DWORD dwMask;
    DWORD dwEffects;
    LONG yHeight;
    LONG yOffset;
    COLORREF crTextColor;
    BYTE bCharSet;
    BYTE bPitchAndFamily;
    char szFaceName[32];
    WORD wWeight;
    SHORT sSpacing;
    COLORREF crBackColor;
    DWORD lcid;
    DWORD dwReserved;
    SHORT sStyle;
    WORD wKerning;
    BYTE bUnderlineType;
    BYTE bAnimation;
    BYTE bRevAuthor;
    BYTE bReserved1;
};
