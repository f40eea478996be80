/*
 * Declares the ANSI and wide font records, the constants that fill them and the calls that turn
 * them into HFONT handles. The two records match field for field up to the face name, and the
 * conversions in KwGdiFonts.cpp copy that part as raw bytes.
 */
#pragma once
// Logical fonts: what the caller asked for (face, height, weight, style, charset), kept as given and answered by
// GetObject. Faces come from a fixed table over packaged fonts (KwGdiText.h draws and measures with them).
#include "KwGdiTypes.h"

// Counts the terminator, so a face name has at most 31 characters.
#define LF_FACESIZE 32

// Field order matters beyond the layout: CreateFontA initialises this record by position.
struct LOGFONTA
{
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};
// Must keep the same leading fields, in the same order, as LOGFONTA.
struct LOGFONTW
{
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};
// 5 LONGs of 4 bytes and 8 BYTEs give 28; the face adds 32 one-byte or 32 two-byte characters,
// hence 60 and 92. A WCHAR of four bytes would fail here.
static_assert(sizeof(LOGFONTA) == 60 && sizeof(LOGFONTW) == 92, "the records callers copy");

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
// Pitch sits in the low bits and family in the high four, so they combine with OR: FIXED_PITCH |
// FF_MODERN is 0x31.
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30

extern "C" {
KW_GDI_EXPORT HFONT CreateFontIndirectA(const LOGFONTA* aFont);
KW_GDI_EXPORT HFONT CreateFontIndirectW(const LOGFONTW* aFont);
KW_GDI_EXPORT HFONT CreateFontA(int aHeight, int aWidth, int aEscapement, int aOrientation, int aWeight, DWORD aItalic,
                                DWORD aUnderline, DWORD aStrikeOut, DWORD aCharSet, DWORD aOutPrecision,
                                DWORD aClipPrecision, DWORD aQuality, DWORD aPitchAndFamily, LPCSTR aFace);
KW_GDI_EXPORT HFONT CreateFontW(int aHeight, int aWidth, int aEscapement, int aOrientation, int aWeight, DWORD aItalic,
                                DWORD aUnderline, DWORD aStrikeOut, DWORD aCharSet, DWORD aOutPrecision,
                                DWORD aClipPrecision, DWORD aQuality, DWORD aPitchAndFamily, LPCWSTR aFace);
}
