#include <gtest/gtest.h>

#include "KwPlatformLocale.h"

TEST(KwPlatformLocaleTest, LanguageIsEnglishUntilSet)
{
    EXPECT_EQ(GetSystemDefaultLangID(), 1033);
    KwPlatformSetDefaultLangID(4100);
    EXPECT_EQ(GetSystemDefaultLangID(), 4100);
    EXPECT_EQ(GetUserDefaultLangID(), 4100);
}
