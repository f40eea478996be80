#pragma once
// The language identifiers of the system and the user (LANGID: primary language in the low 10 bits, sub-language
// above). 1033 (English, United States) unless env KW_LANGID gives another number at the first use, or a test sets
// one. All calls may come from any thread.
#include "KwPlatformTypes.h"

typedef WORD LANGID;

#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define MAKELANGID(p, s) ((static_cast<WORD>(s) << 10) | static_cast<WORD>(p))

extern "C" {
KW_PLATFORM_EXPORT LANGID GetSystemDefaultLangID();
KW_PLATFORM_EXPORT LANGID GetUserDefaultLangID();
}

// The GDI character set of a language's script: 128 (Shift-JIS) for Japanese, 130 (Hangul) for Korean, 134
// (GB 2312) for Chinese of the mainland, 136 (Big5) for Chinese of Taiwan, Hong Kong and Macau, else 0 (ANSI).
KW_PLATFORM_EXPORT BYTE KwPlatformCharsetOfLanguage(LANGID aLanguage);
// Test: the language both calls give from now on.
KW_PLATFORM_EXPORT void KwPlatformSetDefaultLangID(LANGID aLanguage);
