#pragma once
// Small helpers the engine, its records and its importers share: allocation, strings, bits, numbers, character
// sets, raster-operation tables, stock objects and file names. None keeps state.
#include <cstddef>
#include <cstdint>

#include "KwPlatformTypes.h"

// Every buffer a record owns comes from QDXAlloc and goes back through QDXFree.
void* QDXAlloc(size_t aSize);
void QDXFree(void* aPointer); // null is ignored
void* QDXRealloc(void* aPointer, size_t aSize);
size_t QDXWcsLen(const char16_t* aText);
// A copy with its terminator, or null for an empty (or null) text.
char* QDXStrDup(const char* aText);
char16_t* QDXWcsDup(const char16_t* aText);

inline DWORD QDXTestBit(DWORD aValue, int aBit)
{
    return (aValue >> (unsigned(aBit) % 32u)) & 1u;
}
inline void QDXSetBit(DWORD* aWord, int aBit, bool aOn)
{
    DWORD mask = 1u << (unsigned(aBit) % 32u);
    *aWord = aOn ? (*aWord | mask) : (*aWord & ~mask);
}
inline DWORD QDXHiWord(DWORD aValue)
{
    return aValue >> 16;
}
inline DWORD QDXLowByte(DWORD aValue)
{
    return aValue & 0xFFu;
}
inline BYTE QDXIdentityByte(BYTE aByte)
{
    return aByte;
}
// Red in the low byte (a Win32 colour word).
inline DWORD QDXColorRGB(DWORD aColor)
{
    return aColor & 0xFFFFFFu;
}

// Toward zero; NaN gives 0 and anything past the int range its nearest end. Every formula, trigonometric or
// scaled result becomes an int through this.
int QDXSaturateInt(double aValue);
int QDXFloatToInt(float aValue); // toward zero, saturating
int QDXRoundFloat(float aValue); // the integer part of x + 0.5, saturating
float QDXFabs(float aValue);
float QDXCos(float aRadians);
float QDXSin(float aRadians);
float QDXSqrt(float aValue);

struct QDXVec3
{
    float x, y, z;
};
float QDXVecDot(const QDXVec3& aA, const QDXVec3& aB);
void QDXVecCross(QDXVec3* aOut, const QDXVec3& aA, const QDXVec3& aB);

// Windows code page of a GDI character set; 0 when unknown.
UINT QDXCharsetToCodePage(BYTE aCharset);
WORD QDXCharClass(char16_t aChar);
// GDI character set for the system's default language id.
BYTE QDXDefaultCharset();
BYTE QDXDefaultCharsetOf(WORD aLanguageId);

// The two-operand raster operation (1..16) and the ternary code of the same operation with the pattern for the pen.
DWORD QDXRop2ToRop3(DWORD aKey, bool aToRop3);
// The full 32-bit ternary raster-operation code of an operation index (0xCC gives SRCCOPY 0x00CC0020).
DWORD QDXMapStyleByte(BYTE aIndex);
// Whether a ternary operation index reads the pattern or the source.
bool QDXRopUsesPattern(BYTE aIndex);
bool QDXRopUsesSource(BYTE aIndex);

// GDI logical pen and brush descriptions (in-memory layouts of 16 and 12 bytes).
struct QDXLogPen
{
    UINT lopnStyle;
    LONG lopnWidthX;
    LONG lopnWidthY;
    DWORD lopnColor;
};
struct QDXLogBrush
{
    UINT lbStyle;
    DWORD lbColor;
    ULONG lbHatch;
};
static_assert(sizeof(QDXLogPen) == 16 && sizeof(QDXLogBrush) == 12, "GDI description sizes");
// For stock object indexes 0..8; other indexes get a black solid pen and a white solid brush. The New forms
// allocate (QDXFree), the Get forms fill the given one or allocate one when given none.
QDXLogPen* QDXNewStockPen(int aIndex);
QDXLogPen* QDXGetStockPen(int aIndex, QDXLogPen* aPen);
QDXLogBrush* QDXNewStockBrush(int aIndex);
QDXLogBrush* QDXGetStockBrush(int aIndex, QDXLogBrush* aBrush);

// 0 failed query, 1 Win32s, 2 Windows 95, 3 98/ME, 4 NT below 5, 5 NT 5.x, 0 for NT 6 and later.
int QDXGetOsVersionClass();
// The path's extension, dot included, against aExtension (".PPT"), ignoring case.
bool QDXHasExtension(const char* aPath, const char* aExtension);
