#include <gtest/gtest.h>

#include <cstring>

#include "MirrorPixelFormat.h"

namespace {

MirrorBitmapInfo Info(WORD aBits, DWORD aCompression, DWORD aRed = 0, DWORD aGreen = 0, DWORD aBlue = 0)
{
    MirrorBitmapInfo info;
    std::memset(&info, 0, sizeof(info));
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = 64;
    info.bmiHeader.biHeight = -48;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = aBits;
    info.bmiHeader.biCompression = aCompression;
    std::memcpy(&info.bmiColors[0], &aRed, 4);
    std::memcpy(&info.bmiColors[1], &aGreen, 4);
    std::memcpy(&info.bmiColors[2], &aBlue, 4);
    return info;
}

} // namespace

TEST(MirrorPixelFormatTest, DisplayDepthsGiveTheRecordsFormat)
{
    struct Case
    {
        const char* m_Name;
        MirrorBitmapInfo m_Info;
        BOOL m_TrueColour;
        int m_Bits;
        int m_TrueOut;
        int m_Max[3];
        int m_Shift[3];
    };
    const Case cases[] = {
        {"24-bit as 32", Info(24, BI_RGB), TRUE, 32, 1, {255, 255, 255}, {16, 8, 0}},
        {"32-bit", Info(32, BI_RGB), TRUE, 32, 1, {255, 255, 255}, {16, 8, 0}},
        {"16-bit 5-6-5 fields", Info(16, BI_BITFIELDS, 0xF800, 0x07E0, 0x001F), TRUE, 16, 1, {31, 63, 31}, {11, 5, 0}},
        {"16-bit plain 5-5-5", Info(16, BI_RGB), TRUE, 16, 1, {31, 31, 31}, {10, 5, 0}},
        {"16-bit other compression", Info(16, 1), TRUE, 16, 1, {0, 0, 0}, {0, 0, 0}},
        {"4-bit as 8-bit palette", Info(4, BI_RGB), TRUE, 8, 0, {0, 0, 0}, {0, 0, 0}},
        {"8-bit palette", Info(8, BI_RGB), FALSE, 8, 0, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Name);
        MirrorBitmapInfo info = c.m_Info;
        BOOL trueColour = c.m_TrueColour;
        KwMirrorThunkBitmapInfo(info, trueColour);
        MirrorScreenInfo screen;
        KwMirrorSetPixFormat(info, trueColour, 64, 48, screen);
        EXPECT_TRUE(KwMirrorSetPixShifts(info, trueColour, screen));
        EXPECT_EQ(screen.width, 64);
        EXPECT_EQ(screen.height, 48);
        EXPECT_EQ(screen.bitsPerPixel, c.m_Bits);
        EXPECT_EQ(screen.depth, c.m_Bits);
        EXPECT_EQ(screen.bigEndian, 0);
        EXPECT_EQ(screen.trueColour, c.m_TrueOut);
        EXPECT_EQ(screen.nameLength, 0u);
        EXPECT_EQ(screen.redMax, c.m_Max[0]);
        EXPECT_EQ(screen.greenMax, c.m_Max[1]);
        EXPECT_EQ(screen.blueMax, c.m_Max[2]);
        EXPECT_EQ(screen.redShift, c.m_Shift[0]);
        EXPECT_EQ(screen.greenShift, c.m_Shift[1]);
        EXPECT_EQ(screen.blueShift, c.m_Shift[2]);
        if (c.m_Info.bmiHeader.biBitCount != c.m_Bits) {
            EXPECT_EQ(info.bmiHeader.biSizeImage, static_cast<DWORD>(64 * 48 * c.m_Bits / 8));
            EXPECT_EQ(info.bmiHeader.biCompression, BI_RGB);
        }
    }
}

TEST(MirrorPixelFormatTest, ATrueColourDisplayOfAnotherDepthIsRefused)
{
    MirrorBitmapInfo info = Info(8, BI_RGB);
    MirrorScreenInfo screen = {};
    EXPECT_FALSE(KwMirrorSetPixShifts(info, TRUE, screen));
}
