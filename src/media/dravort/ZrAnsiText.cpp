#include "ZrAnsiText.h"

// The ANSI code page of the process is 1252 (the platform's default). A single-byte page converts chunk by chunk
// without state, which the formatter relies on to convert long texts through small stack buffers.
namespace {

const char16_t kZr1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char ZrAnsiFromUnit(char16_t aUnit)
{
    if (aUnit < 0x80 || (aUnit >= 0xA0 && aUnit < 0x100))
        return static_cast<char>(aUnit);
    for (int i = 0; i < 32; ++i)
        if (kZr1252High[i] == aUnit)
            return static_cast<char>(0x80 + i);
    return '?';
}

bool ZrIsHighSurrogate(char16_t aUnit)
{
    return aUnit >= 0xD800 && aUnit < 0xDC00;
}

bool ZrIsLowSurrogate(char16_t aUnit)
{
    return aUnit >= 0xDC00 && aUnit < 0xE000;
}

} // namespace

int Zr_WideToAnsi(const WCHAR* aSrc, int aCount, char* aDst, int aRoom, int* aConsumed)
{
    int used = 0;
    int stored = 0;
    if (aSrc) {
        while ((aCount < 0 ? aSrc[used] != 0 : used < aCount) && stored < aRoom) {
            char16_t unit = aSrc[used];
            int width = 1;
            // A surrogate pair is one character the code page cannot hold: one "?".
            if (ZrIsHighSurrogate(unit) && (aCount < 0 ? aSrc[used + 1] != 0 : used + 1 < aCount) &&
                ZrIsLowSurrogate(aSrc[used + 1]))
                width = 2;
            aDst[stored++] = width == 2 ? '?' : ZrAnsiFromUnit(unit);
            used += width;
        }
    }
    if (aConsumed)
        *aConsumed = used;
    return stored;
}

int Zr_AnsiToWide(const char* aSrc, int aCount, WCHAR* aDst, int aRoom, int* aConsumed)
{
    int used = 0;
    int stored = 0;
    if (aSrc) {
        while ((aCount < 0 ? aSrc[used] != 0 : used < aCount) && stored < aRoom) {
            unsigned char byte = static_cast<unsigned char>(aSrc[used++]);
            aDst[stored++] = (byte >= 0x80 && byte < 0xA0) ? kZr1252High[byte - 0x80] : static_cast<char16_t>(byte);
        }
    }
    if (aConsumed)
        *aConsumed = used;
    return stored;
}
