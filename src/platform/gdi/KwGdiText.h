#pragma once
// Text through FreeType with a fixed face table over packaged fonts, never the host's font configuration:
// Arial, Tahoma, MS Sans Serif, Microsoft Sans Serif, MS Shell Dlg (2), Verdana -> Liberation Sans; Times New
// Roman -> Liberation Serif; Courier New -> Liberation Mono; SimSun, NSimSun, SimHei, Microsoft YaHei, MingLiU,
// PMingLiU (also by their Chinese names) and any face asked with a CJK charset -> WenQuanYi Micro Hei; anything
// else -> DejaVu Sans. Characters the face lacks come from the CJK face. Metrics follow the system's rules for
// TrueType faces: a negative height is the em size, a positive one the cell height (ascent + descent).
// EnumFontFamiliesEx lists the same table, never the host's fonts.
#include "KwGdiFonts.h"

struct TEXTMETRICW
{
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
struct TEXTMETRICA
{
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
// What GetOutlineTextMetrics reports of an outline face: the text metrics, the OS/2 selection flags (0x01 italic,
// 0x20 bold), the em square and the design ascent and descent in pixels of the DC's font.
struct PANOSE
{
    BYTE bFamilyType, bSerifStyle, bWeight, bProportion, bContrast, bStrokeVariation, bArmStyle, bLetterform, bMidline,
        bXHeight;
};
struct OUTLINETEXTMETRICA
{
    UINT otmSize;
    TEXTMETRICA otmTextMetrics;
    BYTE otmFiller;
    PANOSE otmPanoseNumber;
    UINT otmfsSelection;
    UINT otmfsType;
    int otmsCharSlopeRise;
    int otmsCharSlopeRun;
    int otmItalicAngle;
    UINT otmEMSquare;
    int otmAscent;
    int otmDescent;
    UINT otmLineGap;
    UINT otmsCapEmHeight;
    UINT otmsXHeight;
    RECT otmrcFontBox;
    int otmMacAscent;
    int otmMacDescent;
    UINT otmMacLineGap;
    UINT otmusMinimumPPEM;
    POINT otmptSubscriptSize;
    POINT otmptSubscriptOffset;
    POINT otmptSuperscriptSize;
    POINT otmptSuperscriptOffset;
    UINT otmsStrikeoutSize;
    int otmsStrikeoutPosition;
    int otmsUnderscoreSize;
    int otmsUnderscorePosition;
    char* otmpFamilyName; // offsets from the structure's start, as the system's call gives them
    char* otmpFaceName;
    char* otmpStyleName;
    char* otmpFullName;
};
struct ABC
{
    int abcA;
    UINT abcB;
    int abcC;
};
typedef ABC* LPABC;
// The metrics EnumFontFamiliesEx hands its callback for an outline face.
struct NEWTEXTMETRICW : TEXTMETRICW
{
    DWORD ntmFlags;
    UINT ntmSizeEM;
    UINT ntmCellHeight;
    UINT ntmAvgWidth;
};
struct NEWTEXTMETRICA : TEXTMETRICA
{
    DWORD ntmFlags;
    UINT ntmSizeEM;
    UINT ntmCellHeight;
    UINT ntmAvgWidth;
};
struct FONTSIGNATURE
{
    DWORD fsUsb[4];
    DWORD fsCsb[2]; // code pages: bit 0 Latin 1, 18 GB 2312, 20 Big5
};
struct NEWTEXTMETRICEXW
{
    NEWTEXTMETRICW ntmTm;
    FONTSIGNATURE ntmFontSig;
};
struct NEWTEXTMETRICEXA
{
    NEWTEXTMETRICA ntmTm;
    FONTSIGNATURE ntmFontSig;
};
#define LF_FULLFACESIZE 64
// The record EnumFontFamiliesEx hands its callback as its LOGFONT.
struct ENUMLOGFONTEXW
{
    LOGFONTW elfLogFont;
    WCHAR elfFullName[LF_FULLFACESIZE];
    WCHAR elfStyle[LF_FACESIZE];
    WCHAR elfScript[LF_FACESIZE];
};
struct ENUMLOGFONTEXA
{
    LOGFONTA elfLogFont;
    BYTE elfFullName[LF_FULLFACESIZE];
    BYTE elfStyle[LF_FACESIZE];
    BYTE elfScript[LF_FACESIZE];
};
#define RASTER_FONTTYPE 0x0001u
#define DEVICE_FONTTYPE 0x0002u
#define TRUETYPE_FONTTYPE 0x0004u
#define NTM_REGULAR 0x00000040u
typedef int(CALLBACK* FONTENUMPROCW)(const LOGFONTW* aFont, const TEXTMETRICW* aMetrics, DWORD aType, LPARAM aParam);
typedef int(CALLBACK* FONTENUMPROCA)(const LOGFONTA* aFont, const TEXTMETRICA* aMetrics, DWORD aType, LPARAM aParam);
typedef LOGFONTW* LPLOGFONTW;
typedef LOGFONTA* LPLOGFONTA;
typedef TEXTMETRICW* LPTEXTMETRICW;
typedef TEXTMETRICA* LPTEXTMETRICA;

// SetTextAlign.
#define TA_NOUPDATECP 0u
#define TA_UPDATECP 1u
#define TA_LEFT 0u
#define TA_RIGHT 2u
#define TA_CENTER 6u
#define TA_TOP 0u
#define TA_BOTTOM 8u
#define TA_BASELINE 24u
// ExtTextOut.
#define ETO_OPAQUE 0x0002u
#define ETO_CLIPPED 0x0004u
// DrawText.
#define DT_TOP 0x00000000u
#define DT_LEFT 0x00000000u
#define DT_CENTER 0x00000001u
#define DT_RIGHT 0x00000002u
#define DT_VCENTER 0x00000004u
#define DT_BOTTOM 0x00000008u
#define DT_WORDBREAK 0x00000010u
#define DT_SINGLELINE 0x00000020u
#define DT_EXPANDTABS 0x00000040u
#define DT_TABSTOP 0x00000080u
#define DT_NOCLIP 0x00000100u
#define DT_EXTERNALLEADING 0x00000200u
#define DT_CALCRECT 0x00000400u
#define DT_NOPREFIX 0x00000800u
#define DT_INTERNAL 0x00001000u
#define DT_EDITCONTROL 0x00002000u
#define DT_PATH_ELLIPSIS 0x00004000u
#define DT_END_ELLIPSIS 0x00008000u
#define DT_MODIFYSTRING 0x00010000u
#define DT_WORD_ELLIPSIS 0x00040000u
#define DT_HIDEPREFIX 0x00100000u

extern "C" {
KW_GDI_EXPORT BOOL GetTextMetricsW(HDC aDc, LPTEXTMETRICW aMetrics);
KW_GDI_EXPORT BOOL GetTextMetricsA(HDC aDc, LPTEXTMETRICA aMetrics);
// The outline metrics of the DC's font: its size in bytes (aSize 0 or a null buffer asks only that), 0 when the
// face asked for is none of the table's (the layer draws it with its fallback face, which has no metrics of the
// face asked for) or aSize is too small. The name offsets are 0.
KW_GDI_EXPORT UINT GetOutlineTextMetricsA(HDC aDc, UINT aSize, OUTLINETEXTMETRICA* aMetrics);
// Per character of aFirst..aLast: the left bearing (A), the ink width (B) and what is left of the advance (C), in
// pixels of the DC's font. FALSE for a range backwards or a null buffer.
KW_GDI_EXPORT BOOL GetCharABCWidthsW(HDC aDc, UINT aFirst, UINT aLast, LPABC aWidths);
KW_GDI_EXPORT BOOL GetTextExtentPoint32W(HDC aDc, LPCWSTR aText, int aCount, LPSIZE aSize);
KW_GDI_EXPORT BOOL GetTextExtentPoint32A(HDC aDc, LPCSTR aText, int aCount, LPSIZE aSize);
// How many characters fit in aMaxExtent (aFit) and the extent after each one (aDx), as the system's call.
KW_GDI_EXPORT BOOL GetTextExtentExPointW(HDC aDc, LPCWSTR aText, int aCount, int aMaxExtent, int* aFit, int* aDx,
                                         LPSIZE aSize);
KW_GDI_EXPORT int GetTextFaceW(HDC aDc, int aCount, LPWSTR aFace);
KW_GDI_EXPORT int GetTextFaceA(HDC aDc, int aCount, LPSTR aFace);
KW_GDI_EXPORT UINT SetTextAlign(HDC aDc, UINT aAlign);
KW_GDI_EXPORT UINT GetTextAlign(HDC aDc);
KW_GDI_EXPORT int SetTextCharacterExtra(HDC aDc, int aExtra);
KW_GDI_EXPORT BOOL TextOutW(HDC aDc, int aX, int aY, LPCWSTR aText, int aCount);
KW_GDI_EXPORT BOOL TextOutA(HDC aDc, int aX, int aY, LPCSTR aText, int aCount);
KW_GDI_EXPORT BOOL ExtTextOutW(HDC aDc, int aX, int aY, UINT aOptions, const RECT* aRect, LPCWSTR aText, UINT aCount,
                               const INT* aDx);
KW_GDI_EXPORT BOOL ExtTextOutA(HDC aDc, int aX, int aY, UINT aOptions, const RECT* aRect, LPCSTR aText, UINT aCount,
                               const INT* aDx);
// Text with tabs expanded, as the system's calls: no stops (aTabCount 0) puts one every eight average character
// widths, one stop puts one every aTabStops[0] units, several are the stops themselves, and a tab beyond the last
// is as wide as a space. Stops count from aTabOrigin (the measure's from the text's start). The extent's width in
// the low 16 bits and the font's height in the high 16 bits; 0 on error.
KW_GDI_EXPORT LONG TabbedTextOutW(HDC aDc, int aX, int aY, LPCWSTR aText, int aCount, int aTabCount,
                                  const INT* aTabStops, int aTabOrigin);
KW_GDI_EXPORT LONG TabbedTextOutA(HDC aDc, int aX, int aY, LPCSTR aText, int aCount, int aTabCount,
                                  const INT* aTabStops, int aTabOrigin);
KW_GDI_EXPORT DWORD GetTabbedTextExtentW(HDC aDc, LPCWSTR aText, int aCount, int aTabCount, const INT* aTabStops);
KW_GDI_EXPORT DWORD GetTabbedTextExtentA(HDC aDc, LPCSTR aText, int aCount, int aTabCount, const INT* aTabStops);
// aCount -1: up to the terminating 0. The height of the text drawn (or measured with DT_CALCRECT), 0 on error.
KW_GDI_EXPORT int DrawTextW(HDC aDc, LPCWSTR aText, int aCount, LPRECT aRect, UINT aFormat);
KW_GDI_EXPORT int DrawTextA(HDC aDc, LPCSTR aText, int aCount, LPRECT aRect, UINT aFormat);
// Whether text is blended into 32-bit surfaces a row at a time (on by default) or a pixel at a time through the
// bitmap's pixel calls, as every other depth is; both give the same pixels.
KW_GDI_EXPORT void KwGdiUseRowBlend(bool aOn);
// The font file a logical font is drawn with (for tests and for people reading a picture).
KW_GDI_EXPORT int KwPlatformFontFile(HFONT aFont, char* aPath, int aSize);
// The faces of the table above whose files open (the dialog aliases MS Shell Dlg and MS Shell Dlg 2 are not
// faces), one call per face and character set: ANSI for every face, GB 2312 or Big5 beside it for the Chinese
// ones. aFont's face (any case; empty: every face) and character set (DEFAULT_CHARSET: every one) choose; its
// other fields and aFlags are not read. The callback gets an ENUMLOGFONTEXW and a NEWTEXTMETRICEXW of a cell
// height of 16, TRUETYPE_FONTTYPE, and aParam; a 0 from it ends the listing. The last answer of the callback,
// 1 when it was never called, 0 without a font or a callback.
KW_GDI_EXPORT int EnumFontFamiliesExW(HDC aDc, LPLOGFONTW aFont, FONTENUMPROCW aProc, LPARAM aParam, DWORD aFlags);
// The same with names in the ANSI code page (a face it cannot write comes with '?').
KW_GDI_EXPORT int EnumFontFamiliesExA(HDC aDc, LPLOGFONTA aFont, FONTENUMPROCA aProc, LPARAM aParam, DWORD aFlags);
}
