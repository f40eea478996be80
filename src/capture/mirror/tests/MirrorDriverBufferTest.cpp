// Frame buffers and block comparison over the headless screen, and the manager's copy-data reports.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <memory>
#include <random>
#include <string>

#include "KwPlatformCopyData.h"
#include "KwUserScreenSource.h"
#include "KwUserSystem.h"
#include "MirrorCopyData.h"
#include "MirrorDriverBuffer.h"
#include "MirrorDriverManager.h"
#include "MirrorTestRects.h"
#include "MirrorTestSink.h"

namespace {

// A manager started on the test's own thread (no capture thread): its buffer, screen and sink window.
class CMirrorBufferTest : public testing::Test
{
protected:
    void Start(int aBits = 32)
    {
        ASSERT_TRUE(KwPlatformSetScreenProfile(aBits));
        m_Manager = std::make_unique<CMirrorDriverManager>();
        ASSERT_EQ(m_Manager->StartMirror(), 1);
        m_Buffer = m_Manager->GetBuffer();
        m_Buffer->SetAccuracy(1);
    }
    void TearDown() override
    {
        if (m_Manager)
            m_Manager->StopMirror();
        KwPlatformSetScreenProfile(32);
    }
    // Makes main and back buffer equal, then changes one pixel's first byte of the main buffer.
    void Poke(int aX, int aY)
    {
        const int bytes = m_Manager->GetScreenInfo()->bitsPerPixel / 8;
        BYTE* main = m_Buffer->MainBuffer();
        main[static_cast<size_t>(aY) * m_Buffer->Stride() + static_cast<size_t>(aX) * bytes] ^= 0x5A;
    }
    void Settle()
    {
        CRegion changed, cached;
        m_Buffer->CheckRect(changed, cached, RECT{0, 0, 1024, 768});
    }
    CRegion Check(const RECT& aRect)
    {
        CRegion changed, cached;
        m_Buffer->CheckRect(changed, cached, aRect);
        EXPECT_TRUE(cached.IsEmpty());
        return changed;
    }

    std::unique_ptr<CMirrorDriverManager> m_Manager;
    CMirrorDriverBuffer* m_Buffer = nullptr;
};

} // namespace

TEST_F(CMirrorBufferTest, NarrowRectanglesReportFromTheChangedLine)
{
    Start();
    m_Buffer->ForceFullCompare();
    Settle();
    Poke(3, 5);
    const CRegion changed = Check(RECT{0, 0, 10, 16});
    EXPECT_TRUE(SameRect(changed.GetBoundingRect(), RECT{0, 5, 8, 8}));
    // The back buffer is up to date now: nothing the second time.
    EXPECT_TRUE(Check(RECT{0, 0, 10, 16}).IsEmpty());
    // Wide enough for 32-pixel blocks: the whole block from its top.
    Poke(40, 37);
    EXPECT_TRUE(SameRect(Check(RECT{0, 0, 100, 100}).GetBoundingRect(), RECT{32, 32, 64, 64}));
    Poke(20, 37);
    EXPECT_TRUE(SameRect(Check(RECT{0, 32, 24, 64}).GetBoundingRect(), RECT{16, 32, 24, 48}));
}

TEST_F(CMirrorBufferTest, EightBitRectanglesAlignToFourPixels)
{
    Start(8);
    EXPECT_EQ(m_Manager->GetScreenInfo()->bitsPerPixel, 8);
    EXPECT_EQ(m_Manager->GetScreenInfo()->trueColour, 0);
    m_Buffer->ForceFullCompare();
    Settle();
    Poke(5, 0);
    const CRegion changed = Check(RECT{7, 0, 20, 1});
    EXPECT_EQ(changed.GetBoundingRect().left, 4);
    EXPECT_EQ(changed.GetBoundingRect().right, 20);
}

TEST_F(CMirrorBufferTest, OnlyTheSampledSliceOfEachLineIsCompared)
{
    Start();
    m_Buffer->SetAccuracy(4);
    m_Buffer->ForceFullCompare();
    m_Buffer->SetAccuracy(1);
    Settle();
    // 32 pixels a line, 8 per slice; line y samples slice y (the phase moves line by line from 0).
    const struct
    {
        int m_X;
        int m_Y;
        bool m_Found;
    } cases[] = {{2, 1, false}, {10, 1, true}, {30, 3, true}, {30, 2, false}, {17, 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m_X << "," << c.m_Y);
        m_Buffer->SetAccuracy(1);
        Settle();
        m_Buffer->SetAccuracy(4);
        Poke(c.m_X, c.m_Y);
        EXPECT_EQ(!Check(RECT{0, 0, 32, 4}).IsEmpty(), c.m_Found);
    }
}

TEST_F(CMirrorBufferTest, ForcedCompareReportsEveryRectangle)
{
    Start();
    Settle();
    m_Buffer->ForceFullCompare();
    CRegion region(RECT{0, 0, 50, 50});
    region.AddRect(RECT{500, 500, 501, 501});
    CRegion changed, cached;
    m_Buffer->SetAccuracy(4);
    m_Buffer->CheckRegion(changed, cached, region);
    EXPECT_TRUE(RegionCovers(changed, RECT{0, 0, 50, 50}));
    EXPECT_TRUE(RegionCovers(changed, RECT{500, 500, 501, 501}));
}

TEST_F(CMirrorBufferTest, SeparateBandsAreGrabbedApartTouchingOnesTogether)
{
    Start();
    const struct
    {
        RECT m_A;
        RECT m_B;
        unsigned m_Grabs;
    } cases[] = {
        {{0, 0, 10, 10}, {0, 20, 10, 30}, 2},
        {{0, 0, 10, 10}, {0, 10, 10, 30}, 1},
        {{0, 0, 10, 20}, {50, 10, 60, 30}, 1},
        {{0, 0, 10, 10}, {50, 0, 60, 10}, 1},
    };
    for (const auto& c : cases) {
        CRegion region(c.m_A);
        region.AddRect(c.m_B);
        const unsigned before = m_Buffer->GrabCount();
        m_Buffer->GrabRegion(region);
        EXPECT_EQ(m_Buffer->GrabCount() - before, c.m_Grabs) << c.m_B.top;
    }
}

TEST_F(CMirrorBufferTest, BuffersAreRemadeOnlyWhenTheSizeChanges)
{
    Start();
    BYTE* main = m_Buffer->MainBuffer();
    const size_t size = m_Buffer->Size();
    EXPECT_EQ(size, static_cast<size_t>(1024 * 768 * 4));
    EXPECT_EQ(m_Buffer->Stride(), 1024 * 4);
    EXPECT_EQ(m_Buffer->CheckBuffer(), 1);
    EXPECT_EQ(m_Buffer->MainBuffer(), main);
    const RECT small{0, 0, 640, 480};
    ASSERT_TRUE(KwPlatformSetMonitors(&small, 1));
    m_Manager->StopMirror();
    ASSERT_EQ(m_Manager->StartMirror(), 1);
    EXPECT_EQ(m_Buffer->Size(), static_cast<size_t>(640 * 480 * 4));
    EXPECT_EQ(m_Buffer->Stride(), 640 * 4);
    const RECT back{0, 0, 1024, 768};
    KwPlatformSetMonitors(&back, 1);
}

TEST_F(CMirrorBufferTest, FourBitDisplaysBecomeEightBitPalettes)
{
    Start(4);
    const MirrorScreenInfo* info = m_Manager->GetScreenInfo();
    EXPECT_EQ(info->bitsPerPixel, 8);
    EXPECT_EQ(info->depth, 8);
    EXPECT_EQ(info->trueColour, 0);
    EXPECT_EQ(info->redMax, 0);
    RGBQUAD palette[256];
    const UINT n = KwPlatformScreen()->m_Palette(palette, 256);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(std::memcmp(m_Manager->GetBitmapInfo().bmiColors, palette, n * sizeof(RGBQUAD)), 0);
}

TEST(MirrorCopyDataTest, RecordsAreReadAndBounded)
{
    struct Case
    {
        const char* m_Name;
        std::string m_Text;
        size_t m_Size;
        int m_Records;
        RECT m_First;
    };
    const std::string one = "0010 0020 0300 0400 ";
    const Case cases[] = {
        {"one record", one, one.size(), 1, {10, 20, 300, 400}},
        {"leading blanks", "  10   20  300  400|", 20, 1, {10, 20, 300, 400}},
        {"short of a record", one, 19, 0, {}},
        {"two and a bit", one + "0001 0002 0003 0004 xx", 42, 2, {10, 20, 300, 400}},
        {"size past the text's 1024", std::string(2048, '1'), 2048, 51, {1111, 1111, 1111, 1111}},
        {"not digits", "abcd efgh ijkl mnop ", 20, 1, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Name);
        std::vector<RECT> rects;
        EXPECT_EQ(KwMirrorParseCopyData(c.m_Text.data(), c.m_Size, rects), c.m_Records);
        ASSERT_EQ(rects.size(), static_cast<size_t>(c.m_Records));
        if (c.m_Records > 0) {
            EXPECT_TRUE(SameRect(rects[0], c.m_First));
        }
    }
}

TEST_F(CMirrorBufferTest, CopyDataReportsBecomeDrawMessagesForTheTagOnly)
{
    Start();
    HWND sink = m_Manager->GetSinkWindow();
    ASSERT_NE(sink, nullptr);
    // The second reaches past the screen (clipped), the third lies beyond it (dropped).
    const std::string text = "0010 0020 0300 0400 0900 0700 2000 2000 3000 3000 4000 4000 ";
    const struct
    {
        ULONG_PTR m_Tag;
        size_t m_Draws;
    } cases[] = {{KW_MIRROR_COPYDATA_TAG, 2}, {112234, 0}};
    for (const auto& c : cases) {
        COPYDATASTRUCT data{c.m_Tag, static_cast<DWORD>(text.size()), const_cast<char*>(text.data())};
        SendMessageA(sink, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        std::vector<MSG> draws;
        MSG m;
        while (
            PeekMessageA(&m, sink, CMirrorDriverManager::DrawMessage(), CMirrorDriverManager::DrawMessage(), PM_REMOVE))
            draws.push_back(m);
        ASSERT_EQ(draws.size(), c.m_Draws) << c.m_Tag;
        if (c.m_Draws == 0)
            continue;
        EXPECT_EQ(draws[0].wParam, (20u << 16) | 10u);
        EXPECT_EQ(static_cast<DWORD>(draws[0].lParam), (400u << 16) | 300u);
        EXPECT_EQ(draws[1].wParam, (700u << 16) | 900u);
        EXPECT_EQ(static_cast<DWORD>(draws[1].lParam), (768u << 16) | 1024u);
    }
}

namespace {

// The comparison as the capture defines it, block by block down each block's lines, over plain copies.
struct CKwReferenceCompare
{
    std::vector<BYTE> m_Main;
    std::vector<BYTE> m_Back;
    int m_Stride = 0;
    int m_Width = 0;
    int m_Height = 0;
    int m_Bytes = 4;
    int m_Accuracy = 4;
    int m_Phase = 0;

    CRegion Check(RECT aRect)
    {
        CRegion changed;
        RECT rect{std::max<LONG>(aRect.left, 0), std::max<LONG>(aRect.top, 0), std::min<LONG>(aRect.right, m_Width),
                  std::min<LONG>(aRect.bottom, m_Height)};
        if (rect.right <= rect.left || rect.bottom <= rect.top)
            return changed;
        if (m_Bytes == 1)
            rect.left &= ~3L;
        else if (m_Bytes == 2)
            rect.left &= ~1L;
        const int width = rect.right - rect.left;
        const bool narrow = width < 16;
        const int block = narrow ? 8 : width < 32 ? 16 : 32;
        for (LONG top = rect.top; top < rect.bottom; top += block) {
            const LONG rowEnd = std::min<LONG>(top + block, rect.bottom);
            for (LONG left = rect.left; left < rect.right; left += block) {
                const LONG colEnd = std::min<LONG>(left + block, rect.right);
                const size_t lineBytes = static_cast<size_t>(colEnd - left) * m_Bytes;
                const size_t slice = lineBytes / m_Accuracy;
                for (LONG y = top; y < rowEnd; ++y) {
                    const size_t at = static_cast<size_t>(y) * m_Stride + static_cast<size_t>(left) * m_Bytes;
                    const size_t offset = slice * m_Phase;
                    if (std::memcmp(&m_Main[at + offset], &m_Back[at + offset], slice) == 0) {
                        if (y != rowEnd - 1)
                            m_Phase = (m_Phase + 1) % m_Accuracy;
                        continue;
                    }
                    const LONG changedTop = narrow ? y : top;
                    changed.AddRect(RECT{left, changedTop, colEnd, rowEnd});
                    for (LONG line = changedTop; line < rowEnd; ++line) {
                        const size_t from = static_cast<size_t>(line) * m_Stride + static_cast<size_t>(left) * m_Bytes;
                        std::memcpy(&m_Back[from], &m_Main[from], lineBytes);
                    }
                    break;
                }
            }
        }
        return changed;
    }
};

bool SameRegion(const CRegion& aA, const CRegion& aB)
{
    return CRegion(aA).Subtract(aB).IsEmpty() && CRegion(aB).Subtract(aA).IsEmpty();
}

} // namespace

TEST_F(CMirrorBufferTest, BlockComparisonReportsWhatABlockByBlockScanReports)
{
    // Random changes and rectangles at every depth and accuracy: the regions, the back buffer and the phase
    // carried from call to call are those of the plain scan down each block.
    const struct
    {
        int m_Bits;
        int m_Accuracy;
    } cases[] = {{32, 4}, {32, 1}, {32, 3}, {16, 4}, {16, 2}, {8, 4}, {8, 5}};
    std::mt19937 random(11);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m_Bits << " bits, accuracy " << c.m_Accuracy);
        Start(c.m_Bits);
        m_Buffer->ForceFullCompare();
        Settle();
        CKwReferenceCompare reference;
        reference.m_Stride = m_Buffer->Stride();
        reference.m_Width = 1024;
        reference.m_Height = 768;
        reference.m_Bytes = c.m_Bits / 8;
        reference.m_Accuracy = c.m_Accuracy;
        BYTE* main = m_Buffer->MainBuffer();
        const size_t size = m_Buffer->Size();
        reference.m_Back.assign(m_Buffer->BackBuffer(), m_Buffer->BackBuffer() + size);
        m_Buffer->SetAccuracy(c.m_Accuracy);
        for (int round = 0; round < 40; ++round) {
            // A few small patches and scattered bytes.
            for (int p = 0; p < 6; ++p) {
                const int x = static_cast<int>(random() % 1000), y = static_cast<int>(random() % 760);
                const int w = 1 + static_cast<int>(random() % 24), h = 1 + static_cast<int>(random() % 8);
                for (int yy = y; yy < std::min(y + h, 768); ++yy) {
                    for (int xx = x * reference.m_Bytes; xx < std::min(x + w, 1024) * reference.m_Bytes; ++xx)
                        main[static_cast<size_t>(yy) * m_Buffer->Stride() + xx] ^=
                            static_cast<BYTE>(1 + random() % 255);
                }
            }
            for (int p = 0; p < 50; ++p)
                main[random() % size] ^= 0x10;
            reference.m_Main.assign(main, main + size);
            const int x = static_cast<int>(random() % 1000), y = static_cast<int>(random() % 740);
            const RECT rect = round % 5 == 0 ? RECT{0, 0, 1024, 768}
                                             : RECT{x, y, x + 1 + static_cast<int>(random() % 300),
                                                    y + 1 + static_cast<int>(random() % 200)};
            const CRegion want = reference.Check(rect);
            const CRegion got = Check(rect);
            ASSERT_TRUE(SameRegion(got, want)) << "round " << round;
            ASSERT_EQ(std::memcmp(m_Buffer->BackBuffer(), reference.m_Back.data(), size), 0) << "round " << round;
        }
        m_Manager->StopMirror();
        m_Manager.reset();
    }
}
