// GDI+ start and stop as a counted token.
#include <gtest/gtest.h>

#include "KwGdiPlus.h"

// Starts GDI+ twice and follows the running count through each stop, always relative to the count
// read on entry. Stopping a twice and stopping the unknown token 12345 take off one in all, so the
// count goes +2, +1, +0. Version 2 and a null token pointer are refused.
TEST(KwGdiPlusTest, EveryStartHasItsOwnTokenUntilItsStop)
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR a = 0;
    ULONG_PTR b = 0;
    int before = KwPlatformGdiplusStarts();
    ASSERT_EQ(GdiplusStartup(&a, &input, nullptr), Gdiplus::Ok);
    Gdiplus::GdiplusStartupOutput output;
    ASSERT_EQ(GdiplusStartup(&b, &input, &output), Gdiplus::Ok);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(KwPlatformGdiplusStarts(), before + 2);
    GdiplusShutdown(a);
    GdiplusShutdown(a); // once only
    GdiplusShutdown(12345);
    EXPECT_EQ(KwPlatformGdiplusStarts(), before + 1);
    GdiplusShutdown(b);
    EXPECT_EQ(KwPlatformGdiplusStarts(), before);
    Gdiplus::GdiplusStartupInput two;
    two.GdiplusVersion = 2;
    EXPECT_EQ(GdiplusStartup(&a, &two, nullptr), Gdiplus::InvalidParameter);
    EXPECT_EQ(GdiplusStartup(nullptr, &input, nullptr), Gdiplus::InvalidParameter);
}
