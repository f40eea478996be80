#include "util/QDXUtil.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "KwPlatformLocale.h"
#include "KwPlatformModules.h"

void* QDXAlloc(size_t aSize)
{
    return std::malloc(aSize == 0 ? 1 : aSize);
}

void QDXFree(void* aPointer)
{
    std::free(aPointer);
}

void* QDXRealloc(void* aPointer, size_t aSize)
{
    return std::realloc(aPointer, aSize == 0 ? 1 : aSize);
}

size_t QDXWcsLen(const char16_t* aText)
{
    size_t n = 0;
    while (aText != nullptr && aText[n] != 0)
        ++n;
    return n;
}

char* QDXStrDup(const char* aText)
{
    if (aText == nullptr || aText[0] == 0)
        return nullptr;
    size_t n = std::strlen(aText);
    char* copy = static_cast<char*>(QDXAlloc(n + 1));
    if (copy != nullptr)
        std::memcpy(copy, aText, n + 1);
    return copy;
}

char16_t* QDXWcsDup(const char16_t* aText)
{
    size_t n = QDXWcsLen(aText);
    if (n == 0)
        return nullptr;
    char16_t* copy = static_cast<char16_t*>(QDXAlloc(2 * n + 2));
    if (copy != nullptr) {
        std::memset(copy, 0, 2 * n + 2);
        std::memcpy(copy, aText, 2 * n);
    }
    return copy;
}

int QDXFloatToInt(float aValue)
{
    return static_cast<int>(aValue);
}

int QDXRoundFloat(float aValue)
{
    return static_cast<int>(aValue + 0.5f);
}

float QDXFabs(float aValue)
{
    return std::fabs(aValue);
}

float QDXCos(float aRadians)
{
    return std::cos(aRadians);
}

float QDXSin(float aRadians)
{
    return std::sin(aRadians);
}

float QDXSqrt(float aValue)
{
    return std::sqrt(aValue);
}

float QDXVecDot(const QDXVec3& aA, const QDXVec3& aB)
{
    return aA.x * aB.x + aA.y * aB.y + aA.z * aB.z;
}

void QDXVecCross(QDXVec3* aOut, const QDXVec3& aA, const QDXVec3& aB)
{
    QDXVec3 out;
    out.x = aA.y * aB.z - aA.z * aB.y;
    out.y = aA.z * aB.x - aA.x * aB.z;
    out.z = aA.x * aB.y - aA.y * aB.x;
    *aOut = out;
}

UINT QDXCharsetToCodePage(BYTE aCharset)
{
    static const struct
    {
        BYTE m_charset;
        UINT m_codePage;
    } kTable[] = {{128, 932},  {129, 949},  {134, 936},  {136, 950},  {161, 1253}, {162, 1254}, {163, 1258},
                  {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},  {238, 1250}};
    for (const auto& row : kTable) {
        if (row.m_charset == aCharset)
            return row.m_codePage;
    }
    return 0;
}

WORD QDXCharClass(char16_t aChar)
{
    if (aChar == 0x3000 || aChar == 0xE004)
        return 10;
    if (aChar < 0x0180)
        return 128;
    if (aChar >= 0xE000 && aChar <= 0xF8FF)
        return 6400;
    if (aChar >= 0x2000 && aChar <= 0x206F)
        return 112;
    return 134;
}

BYTE QDXDefaultCharsetOf(WORD aLanguageId)
{
    switch (aLanguageId) {
    case 0x0404:
        return 136;
    case 0x0411:
        return 128;
    case 0x0412:
    case 0x0812:
        return 130;
    case 0x0804:
    case 0x0C04:
    case 0x1004:
    case 0x1404:
        return 134;
    default:
        return 1;
    }
}

BYTE QDXDefaultCharset()
{
    return QDXDefaultCharsetOf(GetSystemDefaultLangID());
}

DWORD QDXRop2ToRop3(DWORD aKey, bool aToRop3)
{
    static const DWORD kRop3[16] = {0x00000042, 0x000500A9, 0x000A0329, 0x000F0001, 0x00500325, 0x00550009,
                                    0x005A0049, 0x005F00E9, 0x00A000C9, 0x00A50065, 0x00AA0029, 0x00AF0229,
                                    0x00F00021, 0x00F50225, 0x00FA0089, 0x00FF0062};
    if (aToRop3)
        return (aKey >= 1 && aKey <= 16) ? kRop3[aKey - 1] : 0x00F00021u;
    for (DWORD i = 0; i < 16; ++i) {
        if (kRop3[i] == aKey)
            return i + 1;
    }
    return 13;
}

// An index is the truth table of P, S, D (bit = P*4 + S*2 + D). It reads the pattern when its value differs between
// P = 0 (the low nibble) and P = 1 (the high nibble); the source likewise for S.
bool QDXRopUsesPattern(BYTE aIndex)
{
    return (aIndex & 0x0F) != (aIndex >> 4);
}

bool QDXRopUsesSource(BYTE aIndex)
{
    int withoutSource = (aIndex & 0x03) | ((aIndex >> 2) & 0x0C);
    int withSource = ((aIndex >> 2) & 0x03) | ((aIndex >> 4) & 0x0C);
    return withoutSource != withSource;
}

QDXLogPen* QDXGetStockPen(int aIndex, QDXLogPen* aPen)
{
    if (aPen == nullptr) {
        aPen = static_cast<QDXLogPen*>(QDXAlloc(sizeof(QDXLogPen)));
        if (aPen == nullptr)
            return nullptr;
    }
    *aPen = QDXLogPen{0, 0, 0, 0};
    if (aIndex == 6)
        aPen->lopnColor = 0xFFFFFF;
    else if (aIndex == 8)
        aPen->lopnStyle = 5;
    return aPen;
}

QDXLogPen* QDXNewStockPen(int aIndex)
{
    return QDXGetStockPen(aIndex, nullptr);
}

QDXLogBrush* QDXGetStockBrush(int aIndex, QDXLogBrush* aBrush)
{
    if (aBrush == nullptr) {
        aBrush = static_cast<QDXLogBrush*>(QDXAlloc(sizeof(QDXLogBrush)));
        if (aBrush == nullptr)
            return nullptr;
    }
    static const DWORD kColors[5] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    *aBrush = QDXLogBrush{0, 0xFFFFFF, 0};
    if (aIndex >= 0 && aIndex < 5)
        aBrush->lbColor = kColors[aIndex];
    else if (aIndex == 5)
        *aBrush = QDXLogBrush{1, 0, 0};
    return aBrush;
}

QDXLogBrush* QDXNewStockBrush(int aIndex)
{
    return QDXGetStockBrush(aIndex, nullptr);
}

int QDXGetOsVersionClass()
{
    OSVERSIONINFOA info;
    std::memset(&info, 0, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExA(&info))
        return 0;
    switch (info.dwPlatformId) {
    case 0: // Win32s
        return 1;
    case 1: // the 9x family
        return info.dwMinorVersion > 0 ? 3 : 2;
    case 2: // NT
        if (info.dwMajorVersion < 5)
            return 4;
        return info.dwMajorVersion == 5 ? 5 : 0;
    default:
        return 0;
    }
}

bool QDXHasExtension(const char* aPath, const char* aExtension)
{
    if (aPath == nullptr || aExtension == nullptr)
        return false;
    const char* dot = std::strrchr(aPath, '.');
    const char* sep = std::strrchr(aPath, '\\');
    const char* slash = std::strrchr(aPath, '/');
    if (slash != nullptr && (sep == nullptr || slash > sep))
        sep = slash;
    if (dot == nullptr || (sep != nullptr && dot < sep))
        return aExtension[0] == 0;
    return strcasecmp(dot, aExtension) == 0;
}
