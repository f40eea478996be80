/*
 * Stateless helpers that turn input at the edge of its range into a defined answer: null text has
 * length zero, numbers saturate, unknown codes get a fallback. Allocation goes through one
 * malloc-based family, which the string copies and stock objects build on. The raster-operation
 * part works on 8-bit operation indexes, which are truth tables, and on the 32-bit codes made from
 * them.
 */
#include "util/QDXUtil.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "KwPlatformLocale.h"
#include "KwPlatformModules.h"

void* QDXAlloc(size_t aSize)
{
    // malloc may return null for zero bytes; asking for one keeps null meaning failure only.
    return std::malloc(aSize == 0 ? 1 : aSize);
}

void QDXFree(void* aPointer)
{
    std::free(aPointer);
}

void* QDXRealloc(void* aPointer, size_t aSize)
{
    // A size of zero must not free the block. When this returns null, the old block is still valid
    // and still the caller's.
    return std::realloc(aPointer, aSize == 0 ? 1 : aSize);
}

size_t QDXWcsLen(const char16_t* aText)
{
    size_t n = 0;
    // Null text counts as length zero, which is how QDXWcsDup comes to return null for it.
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
    // Two bytes for each unit and two for the terminator: three units take 8 bytes, of which the
    // copy fills 6 and the memset leaves the last 2 zero.
    char16_t* copy = static_cast<char16_t*>(QDXAlloc(2 * n + 2));
    if (copy != nullptr) {
        std::memset(copy, 0, 2 * n + 2);
        std::memcpy(copy, aText, 2 * n);
    }
    return copy;
}

int QDXSaturateInt(double aValue)
{
    // NaN fails every comparison below and would reach the cast, which is undefined for it.
    if (std::isnan(aValue))
        return 0;
    // A double holds both int limits exactly, so these tests catch each value the cast could not
    // represent.
    if (aValue >= 2147483647.0)
        return 2147483647;
    if (aValue <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(aValue);
}

int QDXFloatToInt(float aValue)
{
    return QDXSaturateInt(aValue);
}

int QDXRoundFloat(float aValue)
{
    // The sum is then cut toward zero: 2.5 becomes 3.0 and gives 3, while -2.7 becomes -2.2 and
    // gives -2.
    return QDXSaturateInt(aValue + 0.5f);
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
    // Built in a local so that aOut may be the same vector as aA or aB.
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
    // Sets without a row, 0 and 1 among them, end here.
    return 0;
}

WORD QDXCharClass(char16_t aChar)
{
    // Tested first because 0xE004 also lies in the 0xE000 to 0xF8FF range below and would
    // otherwise get 6400.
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
        // Every language id not listed above gets DEFAULT_CHARSET, for which QDXCharsetToCodePage
        // has no row and returns 0.
        return 1;
    }
}

BYTE QDXDefaultCharset()
{
    return QDXDefaultCharsetOf(GetSystemDefaultLangID());
}

DWORD QDXRop2ToRop3(DWORD aKey, bool aToRop3)
{
    // Ordered by two-operand code minus one: code 7 is entry 6, 0x005A0049. The reverse search
    // compares all 32 bits, so the high word alone does not match.
    static const DWORD kRop3[16] = {0x00000042, 0x000500A9, 0x000A0329, 0x000F0001, 0x00500325, 0x00550009,
                                    0x005A0049, 0x005F00E9, 0x00A000C9, 0x00A50065, 0x00AA0029, 0x00AF0229,
                                    0x00F00021, 0x00F50225, 0x00FA0089, 0x00FF0062};
    if (aToRop3)
        return (aKey >= 1 && aKey <= 16) ? kRop3[aKey - 1] : 0x00F00021u;
    for (DWORD i = 0; i < 16; ++i) {
        if (kRop3[i] == aKey)
            return i + 1;
    }
    // The fallbacks of the two directions agree: 13 is the code whose table entry is 0x00F00021.
    return 13;
}

// Low words of GDI's ternary raster-operation codes, by index; the index itself is the high word.
static const WORD kQDXRop3Low[256] = {
    0x0042, 0x0289, 0x0C89, 0x00AA, 0x0C88, 0x00A9, 0x0865, 0x02C5, 0x0F08, 0x0245, 0x0329, 0x0B2A, 0x0324, 0x0B25,
    0x08A5, 0x0001, 0x0C85, 0x00A6, 0x0868, 0x02C8, 0x0869, 0x02C9, 0x5CCA, 0x1D54, 0x0D59, 0x1CC8, 0x06C5, 0x0768,
    0x06CA, 0x0766, 0x01A5, 0x0385, 0x0F09, 0x0248, 0x0326, 0x0B24, 0x0D55, 0x1CC5, 0x06C8, 0x1868, 0x0369, 0x16CA,
    0x0CC9, 0x1D58, 0x0784, 0x060A, 0x064A, 0x0E2A, 0x032A, 0x0B28, 0x0688, 0x0008, 0x06C4, 0x1864, 0x01A8, 0x0388,
    0x078A, 0x0604, 0x0644, 0x0E24, 0x004A, 0x18A4, 0x1B24, 0x00EA, 0x0F0A, 0x0249, 0x0D5D, 0x1CC4, 0x0328, 0x0B29,
    0x06C6, 0x076A, 0x0368, 0x16C5, 0x0789, 0x0605, 0x0CC8, 0x1954, 0x0645, 0x0E25, 0x0325, 0x0B26, 0x06C9, 0x0764,
    0x08A9, 0x0009, 0x01A9, 0x0389, 0x0785, 0x0609, 0x0049, 0x18A9, 0x0649, 0x0E29, 0x1B29, 0x00E9, 0x0365, 0x16C6,
    0x0786, 0x0608, 0x0788, 0x0606, 0x0046, 0x18A8, 0x58A6, 0x0145, 0x01E9, 0x178A, 0x01E8, 0x1785, 0x1E28, 0x0C65,
    0x0CC5, 0x1D5C, 0x0648, 0x0E28, 0x0646, 0x0E26, 0x1B28, 0x00E6, 0x01E5, 0x1786, 0x1E29, 0x0C68, 0x1E24, 0x0C69,
    0x0955, 0x03C9, 0x03E9, 0x0975, 0x0C49, 0x1E04, 0x0C48, 0x1E05, 0x17A6, 0x01C5, 0x00C6, 0x1B08, 0x0E06, 0x0666,
    0x0E08, 0x0668, 0x1D7C, 0x0CE5, 0x0C45, 0x1E08, 0x17A9, 0x01C4, 0x17AA, 0x01C9, 0x0169, 0x588A, 0x1888, 0x0066,
    0x0709, 0x07A8, 0x0704, 0x07A6, 0x16E6, 0x0345, 0x00C9, 0x1B05, 0x0E09, 0x0669, 0x1885, 0x0065, 0x0706, 0x07A5,
    0x03A9, 0x0189, 0x0029, 0x0889, 0x0744, 0x06E9, 0x0B06, 0x0229, 0x0E05, 0x0665, 0x1974, 0x0CE8, 0x070A, 0x07A9,
    0x16E9, 0x0348, 0x074A, 0x06E6, 0x0B09, 0x0226, 0x1CE4, 0x0D7D, 0x0269, 0x08C9, 0x00CA, 0x1B04, 0x1884, 0x006A,
    0x0E04, 0x0664, 0x0708, 0x07AA, 0x03A8, 0x0184, 0x0749, 0x06E4, 0x0020, 0x0888, 0x0B08, 0x0224, 0x0E0A, 0x066A,
    0x0705, 0x07A4, 0x1D78, 0x0CE9, 0x16EA, 0x0349, 0x0745, 0x06E8, 0x1CE9, 0x0D75, 0x0B04, 0x0228, 0x0268, 0x08C8,
    0x03A5, 0x0185, 0x0746, 0x06EA, 0x0748, 0x06E5, 0x1CE8, 0x0D79, 0x1D74, 0x5CE6, 0x02E9, 0x0849, 0x02E8, 0x0848,
    0x0086, 0x0A08, 0x0021, 0x0885, 0x0B05, 0x022A, 0x0B0A, 0x0225, 0x0265, 0x08C5, 0x02E5, 0x0845, 0x0089, 0x0A09,
    0x008A, 0x0A0A, 0x02A9, 0x0062,
};

DWORD QDXMapStyleByte(BYTE aIndex)
{
    // The index is the high word: 0x5A takes low word 0x0049 and gives 0x005A0049, the same code
    // QDXRop2ToRop3 returns for 7. A BYTE cannot index past the 256 entries.
    return (DWORD(aIndex) << 16) | kQDXRop3Low[aIndex];
}

// An index is the truth table of P, S, D (bit = P*4 + S*2 + D). It reads the pattern when its value differs between
// P = 0 (the low nibble) and P = 1 (the high nibble); the source likewise for S.
bool QDXRopUsesPattern(BYTE aIndex)
{
    // 0xF0 compares 0 with 15 and reads the pattern; 0xCC compares 12 with 12 and does not.
    return (aIndex & 0x0F) != (aIndex >> 4);
}

bool QDXRopUsesSource(BYTE aIndex)
{
    // Gathers bits 0, 1, 4 and 5, where S = 0, into one nibble; the next line gathers bits 2, 3, 6
    // and 7, where S = 1, in the same order. For 0xCC they are 0 and 15, so the source is read;
    // for 0xF0 both are 12, so it is not.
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
    // The solid black default set above already serves index 7. Index 6 is the white pen and index
    // 8 the null pen, style PS_NULL.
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
    // White, three greys and black, for stock indexes 0 to 4; index 5 becomes the null brush
    // below.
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
    // GetVersionExA reads the structure's size from this field, so it is set before the call.
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExA(&info))
        return 0;
    switch (info.dwPlatformId) {
    case 0: // Win32s
        return 1;
    case 1: // the 9x family
        // Windows 95 is version 4.0; 98 and ME have minor versions 10 and 90.
        return info.dwMinorVersion > 0 ? 3 : 2;
    case 2: // NT
        if (info.dwMajorVersion < 5)
            return 4;
        // Later major versions share 0 with a failed query, so callers cannot tell the two apart.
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
    // Whichever separator comes last counts, so paths mixing both kinds work.
    if (slash != nullptr && (sep == nullptr || slash > sep))
        sep = slash;
    // A dot before the last separator belongs to a folder: "C:\a.b\deck" has no extension and
    // matches only an empty aExtension.
    if (dot == nullptr || (sep != nullptr && dot < sep))
        return aExtension[0] == 0;
    return strcasecmp(dot, aExtension) == 0;
}
