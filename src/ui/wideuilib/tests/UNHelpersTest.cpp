// The shared helpers: the library's start-up state, the charset and OS-version tables, fonts, the two transparent
// copies (pixels of the key colour leave the target as it was) and regions made from bitmaps.
#include <gtest/gtest.h>

#include <vector>

#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwPlatformLocale.h"
#include "KwPlatformModules.h"
#include "KwUserResources.h"
#include "internal/UNBitmapHelpers.h"
#include "UNGdiHelpers.h"
#include "internal/UNModule.h"

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);

// A 32-bit top-down DIB section of w x h in a memory DC; pixels as 0x00RRGGBB.
struct CUNCanvas
{
    CUNCanvas(int aWidth, int aHeight) : m_Width(aWidth), m_Height(aHeight)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = aWidth;
        info.bmiHeader.biHeight = -aHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        m_Dc = CreateCompatibleDC(nullptr);
        m_Bitmap = CreateDIBSection(m_Dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_Bits), nullptr, 0);
        m_Old = SelectObject(m_Dc, m_Bitmap);
    }
    ~CUNCanvas()
    {
        SelectObject(m_Dc, m_Old);
        DeleteObject(m_Bitmap);
        DeleteDC(m_Dc);
    }
    CUNCanvas(const CUNCanvas&) = delete;
    CUNCanvas& operator=(const CUNCanvas&) = delete;

    void Set(int aX, int aY, COLORREF aColor)
    {
        m_Bits[aY * m_Width + aX] = (GetRValue(aColor) << 16) | (GetGValue(aColor) << 8) | GetBValue(aColor);
    }
    void Fill(COLORREF aColor)
    {
        for (int y = 0; y < m_Height; ++y) {
            for (int x = 0; x < m_Width; ++x) {
                Set(x, y, aColor);
            }
        }
    }
    COLORREF At(int aX, int aY) const
    {
        uint32_t p = m_Bits[aY * m_Width + aX];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // Lets the bitmap go, so it can be selected elsewhere.
    HBITMAP Release()
    {
        SelectObject(m_Dc, m_Old);
        return m_Bitmap;
    }

    int m_Width;
    int m_Height;
    HDC m_Dc = nullptr;
    HBITMAP m_Bitmap = nullptr;
    HGDIOBJ m_Old = nullptr;
    uint32_t* m_Bits = nullptr;
};

// A 4x3 source: magenta except a red, a green and a blue pixel, and a near-magenta one.
void PaintSource(CUNCanvas& aSource)
{
    aSource.Fill(kMagenta);
    aSource.Set(0, 0, RGB(255, 0, 0));
    aSource.Set(2, 1, RGB(0, 128, 0));
    aSource.Set(3, 2, RGB(0, 0, 255));
    aSource.Set(1, 2, RGB(254, 0, 255));
}

using CUNBlit = void (*)(HDC, int, int, int, int, HBITMAP, int, int, COLORREF);

void ExpectKeyColourLeavesTarget(CUNBlit aBlit, const char* aName)
{
    CUNCanvas source(4, 3);
    PaintSource(source);
    HBITMAP bitmap = source.Release();
    CUNCanvas target(8, 6);
    target.Fill(RGB(10, 20, 30));
    target.Set(3, 3, RGB(200, 100, 50));
    // The target's own colours must not change the result.
    SetTextColor(target.m_Dc, RGB(1, 2, 3));
    SetBkColor(target.m_Dc, RGB(4, 5, 6));
    aBlit(target.m_Dc, 2, 2, 4, 3, bitmap, 0, 0, kMagenta);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            COLORREF expected = x == 3 && y == 3 ? RGB(200, 100, 50) : RGB(10, 20, 30);
            if (x >= 2 && x < 6 && y >= 2 && y < 5) {
                COLORREF src = source.At(x - 2, y - 2);
                if (src != kMagenta) {
                    expected = src;
                }
            }
            EXPECT_EQ(target.At(x, y), expected) << aName << " at " << x << "," << y;
        }
    }
    EXPECT_EQ(GetTextColor(target.m_Dc), RGB(1, 2, 3)) << aName;
    EXPECT_EQ(GetBkColor(target.m_Dc), RGB(4, 5, 6)) << aName;
    DeleteObject(bitmap);
}

int RegionRects(HRGN aRegion)
{
    DWORD size = GetRegionData(aRegion, 0, nullptr);
    std::vector<char> bytes(size);
    GetRegionData(aRegion, size, reinterpret_cast<RGNDATA*>(bytes.data()));
    return static_cast<int>(reinterpret_cast<RGNDATA*>(bytes.data())->rdh.nCount);
}

} // namespace

TEST(UNModuleTest, StartUpLoadedTheResourceModuleAndRichEdit)
{
    HINSTANCE resources = UNGetResourceInstance();
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(resources, GetModuleHandleA("kwcomptres.dll"));
    EXPECT_EQ(UNModule().GetResourceInstance(), resources);
    EXPECT_EQ(UNModule().GetModuleInstance(), UNGetModuleInstance());
    EXPECT_NE(UNGetRichEditModule(), nullptr);
    WCHAR label[32] = {};
    EXPECT_EQ(LoadStringW(resources, 100, label, 32), 4);
    EXPECT_EQ(std::u16string(label), u"Cu&t");

    // Started again from a place without kwcomptres beside it, it refuses.
    UNShutDown();
    EXPECT_EQ(UNGetResourceInstance(), nullptr);
    EXPECT_FALSE(UNStartUp(UNGetModuleInstance(), "C:\\nowhere\\wideuilib.dll"));
    EXPECT_EQ(UNGetRichEditModule(), nullptr);
}

TEST(UNHelpersTest, DefaultCharsetTable)
{
    struct Case
    {
        LANGID m_language;
        BYTE m_charset;
    };
    const Case cases[] = {{1041, 128}, {1028, 136}, {3076, 136}, {4100, 136}, {2052, 134},
                          {1042, 130}, {2066, 130}, {1033, 0},   {2057, 0},   {1049, 0}};
    for (const Case& c : cases) {
        KwPlatformSetDefaultLangID(c.m_language);
        EXPECT_EQ(UNGetDefaultCharset(), c.m_charset) << c.m_language;
    }
}

TEST(UNHelpersTest, CreateFontTakesBoldFlagAndDefaultCharset)
{
    KwPlatformSetDefaultLangID(2052);
    HFONT font = UNCreateFont(u"A face name far longer than thirty-one characters", -12, 900, 0, 1, 0, 1);
    LOGFONTW info{};
    ASSERT_EQ(GetObjectW(font, sizeof(info), &info), static_cast<int>(sizeof(info)));
    EXPECT_EQ(info.lfHeight, -12);
    EXPECT_EQ(info.lfWeight, 400); // the weight argument is not used
    EXPECT_EQ(info.lfItalic, 1);
    EXPECT_EQ(info.lfUnderline, 0);
    EXPECT_EQ(info.lfStrikeOut, 1);
    EXPECT_EQ(info.lfCharSet, 134);
    EXPECT_EQ(std::u16string(info.lfFaceName), u"A face name far longer than thi");
    DeleteObject(font);
    font = UNCreateFont(u"Tahoma", 14, 0, 1, 0, 1, 0);
    ASSERT_EQ(GetObjectW(font, sizeof(info), &info), static_cast<int>(sizeof(info)));
    EXPECT_EQ(info.lfWeight, 700);
    EXPECT_EQ(info.lfUnderline, 1);
    DeleteObject(font);
}

TEST(UNHelpersTest, OsVersionCodeTable)
{
    struct Case
    {
        DWORD m_platform;
        DWORD m_major;
        DWORD m_minor;
        bool m_extendedFails;
        int m_code;
    };
    const Case cases[] = {
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, false, 3},  {VER_PLATFORM_WIN32_WINDOWS, 4, 10, false, 4},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 90, false, 5}, {VER_PLATFORM_WIN32_WINDOWS, 4, 20, false, 0},
        {VER_PLATFORM_WIN32_NT, 3, 51, false, 2},      {VER_PLATFORM_WIN32_NT, 4, 0, false, 2},
        {VER_PLATFORM_WIN32_NT, 5, 0, false, 6},       {VER_PLATFORM_WIN32_NT, 5, 1, false, 7},
        {VER_PLATFORM_WIN32_NT, 5, 2, false, 8},       {VER_PLATFORM_WIN32_NT, 5, 1, true, 0},
        {VER_PLATFORM_WIN32_NT, 5, 0, true, 0},        {VER_PLATFORM_WIN32_NT, 4, 0, true, 2},
        {VER_PLATFORM_WIN32_NT, 6, 0, false, 0},       {VER_PLATFORM_WIN32_NT, 6, 1, false, 0},
        {VER_PLATFORM_WIN32_NT, 10, 0, false, 0},      {VER_PLATFORM_WIN32_WINDOWS, 4, 10, true, 4},
    };
    for (const Case& c : cases) {
        KwPlatformSetVersionProfile(c.m_platform, c.m_major, c.m_minor, 0, "");
        KwPlatformSetVersionFails(true, c.m_extendedFails);
        EXPECT_EQ(GetOSVersionCode(), c.m_code)
            << c.m_platform << " " << c.m_major << "." << c.m_minor << (c.m_extendedFails ? " basic" : "");
    }
    KwPlatformSetVersionFails(true, true);
    KwPlatformSetVersionFails(false, true);
    EXPECT_EQ(GetOSVersionCode(), 0);
    KwPlatformSetVersionFails(true, false);
    KwPlatformSetVersionFails(false, false);
}

TEST(UNHelpersTest, TransparentCopiesLeaveKeyColouredPixelsUntouched)
{
    ExpectKeyColourLeavesTarget(&UNTransparentBlt, "UNTransparentBlt");
    ExpectKeyColourLeavesTarget(&DrawTransparentBitmap, "DrawTransparentBitmap");
}

TEST(UNHelpersTest, TransparentCopyFromAnOffsetInTheSource)
{
    CUNCanvas source(4, 3);
    PaintSource(source);
    HBITMAP bitmap = source.Release();
    CUNCanvas target(3, 2);
    target.Fill(RGB(9, 9, 9));
    UNTransparentBlt(target.m_Dc, 0, 0, 2, 2, bitmap, 2, 1, kMagenta);
    EXPECT_EQ(target.At(0, 0), RGB(0, 128, 0));
    EXPECT_EQ(target.At(1, 0), RGB(9, 9, 9));
    EXPECT_EQ(target.At(1, 1), RGB(0, 0, 255));
    EXPECT_EQ(target.At(2, 1), RGB(9, 9, 9)); // outside the copied part
    DeleteObject(bitmap);
}

TEST(UNHelpersTest, BitmapToRegionCoversTheOpaquePixels)
{
    EXPECT_EQ(BitmapToRegion(nullptr, kMagenta, 0), nullptr);

    CUNCanvas allKey(5, 4);
    allKey.Fill(kMagenta);
    HBITMAP keyOnly = allKey.Release();
    HRGN empty = BitmapToRegion(keyOnly, kMagenta, 0);
    ASSERT_NE(empty, nullptr);
    RECT box{1, 1, 1, 1};
    EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
    DeleteObject(empty);
    DeleteObject(keyOnly);

    CUNCanvas source(4, 3);
    PaintSource(source);
    HBITMAP bitmap = source.Release();
    HRGN exact = BitmapToRegion(bitmap, kMagenta, 0);
    HRGN tolerant = BitmapToRegion(bitmap, RGB(250, 0, 250), RGB(10, 0, 10));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            COLORREF c = source.At(x, y);
            EXPECT_EQ(PtInRegion(exact, x, y) != FALSE, c != kMagenta) << x << "," << y;
            EXPECT_EQ(PtInRegion(tolerant, x, y) != FALSE, c != kMagenta && c != RGB(254, 0, 255)) << x << "," << y;
        }
    }
    DeleteObject(exact);
    DeleteObject(tolerant);

    // A key colour whose red and blue differ: red is compared with the pixels' red.
    HRGN redKey = BitmapToRegion(bitmap, RGB(255, 0, 0), 0);
    EXPECT_FALSE(PtInRegion(redKey, 0, 0));
    EXPECT_TRUE(PtInRegion(redKey, 3, 2));
    EXPECT_TRUE(PtInRegion(redKey, 1, 0));
    DeleteObject(redKey);
    DeleteObject(bitmap);
}

TEST(UNHelpersTest, BitmapToRegionJoinsMoreRunsThanOneUnion)
{
    // Every other pixel opaque: 100 runs a row, 60 rows = 6000 runs, three unions and a rest.
    const int width = 200;
    const int height = 61;
    CUNCanvas stripes(width, height);
    stripes.Fill(kMagenta);
    for (int y = 0; y < height; ++y) {
        for (int x = y % 2; x < width; x += 2) {
            stripes.Set(x, y, RGB(0, 0, 0));
        }
    }
    HBITMAP bitmap = stripes.Release();
    HRGN region = BitmapToRegion(bitmap, kMagenta, 0);
    ASSERT_NE(region, nullptr);
    EXPECT_GT(width / 2 * height, kUNRegionUnionEvery * 3);
    EXPECT_EQ(RegionRects(region), width / 2 * height);
    for (int y : {0, 1, 39, 40, 41, height - 1}) { // rows before, across and after the joins
        for (int x = 0; x < width; ++x) {
            ASSERT_EQ(PtInRegion(region, x, y) != FALSE, (x % 2) == (y % 2)) << x << "," << y;
        }
    }
    RECT box{};
    GetRgnBox(region, &box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, width);
    EXPECT_EQ(box.bottom, height);
    DeleteObject(region);
    DeleteObject(bitmap);
}
