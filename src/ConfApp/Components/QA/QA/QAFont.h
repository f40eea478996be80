#pragma once
// The font of the Q&A window and dialogs: face from resource string 110 ("宋体" without it), height from string
// 111 in points times -1.2, truncated (10 without it), weight 400, proof quality, variable pitch Swiss, and the
// character set of the system's default language. The caller owns it. Thread: the user-interface thread.
#include "KwGdiFonts.h"
#include "KwPlatformLocale.h"
#include "KwPlatformTypes.h"

// By the system's default language: 1041 -> 128, 1028 -> 136, 2052, 3076, 4100 and 5124 -> 134, 1042 and 2066 ->
// 130, any other -> 1.
BYTE QACharsetOf(LANGID aLanguage);
// The font description as the rule above gives it.
LOGFONTW QAFontDescription();
HFONT QACreateFont();
