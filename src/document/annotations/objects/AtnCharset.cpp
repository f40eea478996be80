#include "internal/AtnCharset.h"

#include "KwPlatformLocale.h"

BYTE AtnDefaultCharset()
{
    switch (GetSystemDefaultLangID()) {
    case 1028:
    case 3076:
    case 4100:
        return 136;
    case 1041:
        return 128;
    case 1042:
    case 2066:
        return 130;
    case 2052:
        return 134;
    default:
        return 0;
    }
}
