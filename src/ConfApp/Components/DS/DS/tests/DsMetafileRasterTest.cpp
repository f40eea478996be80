// Metafile pages as packed bitmaps, and the conversions of sizes they rely on.
#include <gtest/gtest.h>

#include <cstring>

#include "DsMetafileRaster.h"
#include "KwGdiDc.h"
#include "KwUserPaint.h"

namespace {

// An enhanced metafile of a frame in 0.01 mm filled red by one BitBlt record without a bitmap.
std::vector<uint8_t> RedEmf(LONG aFrameW, LONG aFrameH, LONG aPxW, LONG aPxH)
{
    std::vector<uint32_t> w(27, 0);
    w[0] = EMR_HEADER;
    w[1] = 108;
    w[8] = static_cast<uint32_t>(aFrameW);
    w[9] = static_cast<uint32_t>(aFrameH);
    w[10] = ENHMETA_SIGNATURE;
    w[11] = 0x10000;
    w[14] = 2;
    w[18] = static_cast<uint32_t>(aPxW); // reference pixels
    w[19] = static_cast<uint32_t>(aPxH);
    w[20] = static_cast<uint32_t>(aFrameW / 100); // and millimetres
    w[21] = static_cast<uint32_t>(aFrameH / 100);
    std::vector<uint32_t> brush{39, 24, 1, BS_SOLID, RGB(255, 0, 0), 0};
    std::vector<uint32_t> select{37, 12, 1};
    std::vector<uint32_t> fill(25, 0);
    fill[0] = 76;
    fill[1] = 100;
    fill[8] = static_cast<uint32_t>(aPxW);
    fill[9] = static_cast<uint32_t>(aPxH);
    fill[10] = PATCOPY;
    for (auto* r : {&brush, &select, &fill})
        w.insert(w.end(), r->begin(), r->end());
    w.insert(w.end(), {EMR_EOF, 20, 0, 0, 20});
    w[12] = static_cast<uint32_t>(w.size() * 4);
    std::vector<uint8_t> bytes(w.size() * 4);
    std::memcpy(bytes.data(), w.data(), bytes.size());
    return bytes;
}

struct CDibView
{
    BITMAPINFOHEADER m_Header;
    const uint8_t* m_Rows;
    explicit CDibView(const std::vector<uint8_t>& aDib) : m_Rows(aDib.data() + 40)
    {
        std::memcpy(&m_Header, aDib.data(), 40);
    }
    // Blue, green, red of a pixel counted from the top row.
    uint32_t At(int aX, int aY) const
    {
        size_t stride = ((size_t(m_Header.biWidth) * 24 + 31) / 32) * 4;
        const uint8_t* p = m_Rows + stride * size_t(m_Header.biHeight - 1 - aY) + size_t(aX) * 3;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
};

} // namespace

TEST(DsMetafileRasterTest, MillimetresBecomePixelsOfTheScreenWithAFallbackForNoSize)
{
    HDC screen = GetDC(nullptr);
    int w = GetDeviceCaps(screen, HORZRES);
    int h = GetDeviceCaps(screen, VERTRES);
    int mmW = GetDeviceCaps(screen, HORZSIZE);
    SIZE px = MillimetresToPixels(screen, SIZE{100, 50});
    EXPECT_EQ(px.cx, 100 * w / mmW);
    // A screen that reports 0 mm: 320 by 240 mm.
    KwPlatformSetScreenMillimetres(0, 0);
    px = MillimetresToPixels(screen, SIZE{320, 240});
    EXPECT_EQ(px.cx, w);
    EXPECT_EQ(px.cy, h);
    // A memory DC answers for the screen, as the display's DCs do.
    HDC memory = CreateCompatibleDC(screen);
    px = MillimetresToPixels(memory, SIZE{160, 120});
    EXPECT_EQ(px.cx, w / 2);
    SetTwentiethMillimetreMapping(memory);
    SIZE ext;
    GetViewportExtEx(memory, &ext);
    EXPECT_EQ(ext.cx, w / 320);
    GetWindowExtEx(memory, &ext);
    EXPECT_EQ(ext.cx, 20);
    KwPlatformSetScreenMillimetres(-1, -1);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

TEST(DsMetafileRasterTest, AnEmfOfTheStatedSizeBecomesA24BitPackedBitmap)
{
    // 1 mm to 4 pixels: a screen profile of 400 mm over the 1600-pixel-wide test screen would do; instead the
    // frame is chosen in whole screen pixels: 30 by 20 mm.
    HDC screen = GetDC(nullptr);
    SIZE px = MillimetresToPixels(screen, SIZE{30, 20});
    ReleaseDC(nullptr, screen);
    std::vector<uint8_t> emf = RedEmf(3000, 2000, px.cx, px.cy);
    std::vector<uint8_t> dib;
    ASSERT_EQ(EmfToPackedDib(emf.data(), static_cast<uint32_t>(emf.size()), dib), 1);
    CDibView view(dib);
    EXPECT_EQ(view.m_Header.biSize, 40u);
    EXPECT_EQ(view.m_Header.biWidth, px.cx);
    EXPECT_EQ(view.m_Header.biHeight, px.cy);
    EXPECT_EQ(view.m_Header.biBitCount, 24);
    EXPECT_EQ(dib.size(), 40 + size_t(px.cy) * (((size_t(px.cx) * 24 + 31) / 32) * 4));
    EXPECT_EQ(view.At(0, 0), 0xFF0000u);
    EXPECT_EQ(view.At(px.cx - 1, px.cy - 1), 0xFF0000u);

    // Refused: a size one byte longer than the data, a record that is not the header, a damaged signature.
    std::vector<uint8_t> longer = emf;
    uint32_t total = static_cast<uint32_t>(emf.size() + 1);
    std::memcpy(longer.data() + 48, &total, 4);
    std::vector<uint8_t> notHeader = emf;
    notHeader[0] = 2;
    std::vector<uint8_t> unsigned_ = emf;
    unsigned_[40] = 0;
    for (auto* bad : {&longer, &notHeader, &unsigned_}) {
        std::vector<uint8_t> out{7};
        EXPECT_EQ(EmfToPackedDib(bad->data(), static_cast<uint32_t>(bad->size()), out), 0);
        EXPECT_EQ(out, std::vector<uint8_t>{7});
    }
    std::vector<uint8_t> out;
    EXPECT_EQ(EmfToPackedDib(emf.data(), static_cast<uint32_t>(emf.size() - 4), out), 0);
}

TEST(DsMetafileRasterTest, PlaceableWmfPagesGetTheirSizeFromTheHeaderAndBadOnesNone)
{
    // A placeable header of 0, 0, 1440, 720 at 1440 units per inch: 25.4 by 12.7 mm.
    std::vector<uint16_t> words{0xCDD7, 0x9AC6, 0, 0, 0, 1440, 720, 1440, 0, 0, 0};
    std::vector<uint16_t> wmf{1, 9, 0x300, 0, 0, 1, 0, 0, 0};
    std::vector<std::vector<uint16_t>> records{{0x020C, 720, 1440},
                                               {0x02FC, BS_SOLID, 0x00FF, 0x0000, 0},
                                               {0x012D, 0},
                                               {0x061D, 0x0021, 0x00F0, 720, 1440, 0, 0}};
    for (auto& r : records) {
        wmf.push_back(static_cast<uint16_t>(r.size() + 2));
        wmf.push_back(0);
        wmf.insert(wmf.end(), r.begin(), r.end());
    }
    wmf.insert(wmf.end(), {3, 0, 0});
    wmf[3] = static_cast<uint16_t>(wmf.size());
    words.insert(words.end(), wmf.begin(), wmf.end());
    std::vector<uint8_t> bytes(words.size() * 2);
    std::memcpy(bytes.data(), words.data(), bytes.size());

    HENHMETAFILE emf = DsWmfPageToEmf(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_NE(emf, nullptr);
    ENHMETAHEADER h{};
    GetEnhMetaFileHeader(emf, sizeof(h), &h);
    EXPECT_EQ(h.rclFrame.right, 2540);
    EXPECT_EQ(h.rclFrame.bottom, 1270);
    DeleteEnhMetaFile(emf);
    std::vector<uint8_t> dib;
    ASSERT_EQ(WmfPageToPackedDib(bytes.data(), static_cast<uint32_t>(bytes.size()), dib), 1);
    CDibView view(dib);
    EXPECT_GT(view.m_Header.biWidth, 0);
    EXPECT_EQ(view.At(0, 0), 0xFF0000u);

    // 0 units per inch, and a placeable header cut short: no picture, and no division by zero.
    std::vector<uint8_t> noUnits = bytes;
    noUnits[14] = noUnits[15] = 0;
    EXPECT_EQ(DsWmfPageToEmf(noUnits.data(), static_cast<uint32_t>(noUnits.size())), nullptr);
    EXPECT_EQ(DsWmfPageToEmf(bytes.data(), 20), nullptr);
    std::vector<uint8_t> none{9};
    EXPECT_EQ(WmfPageToPackedDib(noUnits.data(), static_cast<uint32_t>(noUnits.size()), none), 0);
    EXPECT_EQ(none, std::vector<uint8_t>{9});
    EXPECT_EQ(DrawEmfSmooth(nullptr, nullptr, nullptr), 0);
}
