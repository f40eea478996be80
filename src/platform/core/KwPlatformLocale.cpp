/*
 * Keeps one language number for the whole process, which both default-language calls return and
 * the setter replaces.
 */
#include "KwPlatformLocale.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr LANGID kEnglishUs = 1033;

LANGID FromEnvironment()
{
    const char* text = getenv("KW_LANGID");
    if (text == nullptr || *text == '\0') {
        return kEnglishUs;
    }
    char* end = nullptr;
    // Base 0 accepts hexadecimal too: 0x411 gives 1041. A leading zero means octal.
    unsigned long value = strtoul(text, &end, 0);
    if (end == text || *end != '\0' || value == 0 || value > 0xFFFF) {
        fprintf(stderr, "KwPlatform: KW_LANGID \"%s\" is not a language number; 1033 is used\n", text);
        return kEnglishUs;
    }
    return static_cast<LANGID>(value);
}

std::atomic<LANGID>& Language()
{
    // Initialised once, on the first call from any thread; later changes of the variable have no
    // effect.
    static std::atomic<LANGID> language{FromEnvironment()};
    return language;
}

} // namespace

extern "C" {

LANGID GetSystemDefaultLangID()
{
    return Language().load();
}

LANGID GetUserDefaultLangID()
{
    return Language().load();
}

} // extern "C"

BYTE KwPlatformCharsetOfLanguage(LANGID aLanguage)
{
    switch (aLanguage) {
    case 1041:
        return 128;
    case 1042:
    case 2066:
        return 130;
    case 2052:
        return 134;
    case 1028:
    case 3076:
    case 4100:
        return 136;
    default:
        return 0;
    }
}

void KwPlatformSetDefaultLangID(LANGID aLanguage)
{
    // If this is the first use, the environment is still read before the value is replaced.
    Language().store(aLanguage);
}
