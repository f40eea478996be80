#include "ZrAnsiText.h"

#include "KwPlatformCodePages.h"

// A character at a time through the process's ANSI code page, so that a chunk never ends inside a character and
// long texts convert through small stack buffers.
namespace {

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
            int width = 1;
            if (ZrIsHighSurrogate(aSrc[used]) && (aCount < 0 ? aSrc[used + 1] != 0 : used + 1 < aCount) &&
                ZrIsLowSurrogate(aSrc[used + 1]))
                width = 2;
            char bytes[8];
            int count = WideCharToMultiByte(CP_ACP, 0, aSrc + used, width, bytes, sizeof(bytes), nullptr, nullptr);
            if (count <= 0) {
                bytes[0] = '?';
                count = 1;
            }
            if (stored + count > aRoom)
                break;
            for (int i = 0; i < count; ++i)
                aDst[stored++] = bytes[i];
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
        const BYTE* lead = KwPlatformLeadBytes(CP_ACP);
        while ((aCount < 0 ? aSrc[used] != 0 : used < aCount) && stored < aRoom) {
            int width = 1;
            if (lead && lead[static_cast<unsigned char>(aSrc[used])] == 1 &&
                (aCount < 0 ? aSrc[used + 1] != 0 : used + 1 < aCount))
                width = 2;
            WCHAR units[4];
            int count = MultiByteToWideChar(CP_ACP, 0, aSrc + used, width, units, 4);
            if (count <= 0) {
                units[0] = 0xFFFD;
                count = 1;
            }
            if (stored + count > aRoom)
                break;
            for (int i = 0; i < count; ++i)
                aDst[stored++] = units[i];
            used += width;
        }
    }
    if (aConsumed)
        *aConsumed = used;
    return stored;
}
