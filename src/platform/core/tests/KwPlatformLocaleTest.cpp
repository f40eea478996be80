#include <gtest/gtest.h>

#include "KwPlatformLocale.h"

TEST(KwPlatformLocaleTest, LanguageIsEnglishUntilSet)
{
    EXPECT_EQ(GetSystemDefaultLangID(), 1033);
    KwPlatformSetDefaultLangID(4100);
    EXPECT_EQ(GetSystemDefaultLangID(), 4100);
    EXPECT_EQ(GetUserDefaultLangID(), 4100);
}

TEST(KwPlatformLocaleTest, EachLanguageHasTheCharsetOfItsScript)
{
    struct Row
    {
        LANGID m_language;
        BYTE m_charset;
    };
    for (const Row& r : {Row{1028, 136}, Row{3076, 136}, Row{4100, 136}, Row{1041, 128}, Row{1042, 130}, Row{2066, 130},
                         Row{2052, 134}, Row{1033, 0}, Row{0, 0}})
        EXPECT_EQ(KwPlatformCharsetOfLanguage(r.m_language), r.m_charset) << r.m_language;
}
