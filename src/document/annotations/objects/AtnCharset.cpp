/*
 * Maps the system's default language to its character set.
 */
#include "internal/AtnCharset.h"

#include "KwPlatformLocale.h"

BYTE AtnDefaultCharset()
{
    return KwPlatformCharsetOfLanguage(GetSystemDefaultLangID());
}
