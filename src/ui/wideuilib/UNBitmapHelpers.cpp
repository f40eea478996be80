#include "internal/UNBitmapHelpers.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwPlatformModules.h"
#include "UNMaskedBlt.h"

void DrawTransparentBitmap(HDC aDc, int aX, int aY, int aWidth, int aHeight, HBITMAP aBitmap, int aXSrc, int aYSrc,
                           COLORREF aTransparent)
{
    UNMaskedBlt(aDc, aX, aY, aWidth, aHeight, aBitmap, aXSrc, aYSrc, aTransparent, false);
}

int GetOSVersionCode()
{
    OSVERSIONINFOEXA extended{};
    extended.dwOSVersionInfoSize = sizeof(extended);
    bool haveExtended = GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&extended)) != FALSE;
    OSVERSIONINFOA version{};
    if (haveExtended) {
        memcpy(&version, &extended, sizeof(version));
        version.dwOSVersionInfoSize = sizeof(version);
    } else {
        version.dwOSVersionInfoSize = sizeof(version);
        if (!GetVersionExA(&version)) {
            return 0;
        }
    }
    if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        if (version.dwMajorVersion != 4) {
            return 0;
        }
        switch (version.dwMinorVersion) {
        case 0:
            return 3;
        case 10:
            return 4;
        case 90:
            return 5;
        default:
            return 0;
        }
    }
    if (version.dwPlatformId != VER_PLATFORM_WIN32_NT) {
        return 0;
    }
    if (version.dwMajorVersion <= 4) {
        return 2;
    }
    if (version.dwMajorVersion == 5) {
        if (!haveExtended) {
            return 0;
        }
        switch (version.dwMinorVersion) {
        case 0:
            return 6;
        case 1:
            return 7;
        case 2:
            return 8;
        default:
            return 0;
        }
    }
    return 0;
}
