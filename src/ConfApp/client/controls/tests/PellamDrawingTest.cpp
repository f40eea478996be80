// The family's drawing functions: the character set by language, the key colour left out of a drawn bitmap, and
// the edges DrawRectEdges draws.
#include <gtest/gtest.h>

#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwPlatformLocale.h"
#include "PellamDrawing.h"

namespace {

struct CLanguage
{
    explicit CLanguage(LANGID aLanguage) : m_Old(GetSystemDefaultLangID()) { KwPlatformSetDefaultLangID(aLanguage); }
    ~CLanguage() { KwPlatformSetDefaultLangID(m_Old); }
    LANGID m_Old;
};

// A memory DC over a 32-bit bitmap filled with one colour.
struct CCanvas
{
    CCanvas(int aWidth, int aHeight, COLORREF aFill)
    {
        m_Dc = CreateCompatibleDC(nullptr);
        m_Bitmap = CreateBitmap(aWidth, aHeight, 1, 32, nullptr);
        m_Old = SelectObject(m_Dc, m_Bitmap);
        RECT all{0, 0, aWidth, aHeight};
        HBRUSH brush = CreateSolidBrush(aFill);
        FillRect(m_Dc, &all, brush);
        DeleteObject(brush);
    }
    ~CCanvas()
    {
        SelectObject(m_Dc, m_Old);
        DeleteObject(m_Bitmap);
        DeleteDC(m_Dc);
    }
    CCanvas(const CCanvas&) = delete;
    CCanvas& operator=(const CCanvas&) = delete;
    HDC m_Dc;
    HBITMAP m_Bitmap;
    HGDIOBJ m_Old;
};

} // namespace

TEST(PellamDrawingTest, LangCharsetFollowsTheSystemLanguage)
{
    const struct
    {
        LANGID m_Language;
        BYTE m_Charset;
    } table[] = {{1041, 128}, {1028, 136}, {3076, 136}, {4100, 136}, {2052, 134},
                 {1042, 130}, {2066, 130}, {1033, 0},   {1031, 0},   {2057, 0}};
    for (const auto& row : table) {
        CLanguage language(row.m_Language);
        EXPECT_EQ(row.m_Charset, GetLangCharset()) << row.m_Language;
        HFONT font = CreateLangFont("Arial", -12, 900, 0, 0, 1, 0);
        LOGFONTA description{};
        ASSERT_NE(0, GetObjectA(font, sizeof(description), &description));
        EXPECT_EQ(row.m_Charset, description.lfCharSet);
        EXPECT_EQ(400, description.lfWeight); // the bold flag decides, not the weight
        EXPECT_EQ(1, description.lfUnderline);
        EXPECT_STREQ("Arial", description.lfFaceName);
        DeleteObject(font);
    }
    HFONT bold = CreateLangFont("Arial", -11, 100, 1, 0, 0, 0);
    LOGFONTA description{};
    GetObjectA(bold, sizeof(description), &description);
    EXPECT_EQ(700, description.lfWeight);
    EXPECT_EQ(-11, description.lfHeight);
    DeleteObject(bold);
}

TEST(PellamDrawingTest, TransparentBitmapLeavesKeyColourPixelsUntouched)
{
    constexpr COLORREF kKey = RGB(243, 243, 243);
    constexpr COLORREF kTarget = RGB(10, 120, 30);
    CCanvas source(8, 6, kKey);
    SetPixel(source.m_Dc, 2, 1, RGB(200, 0, 0));
    SetPixel(source.m_Dc, 5, 4, RGB(0, 0, 0));
    SetPixel(source.m_Dc, 7, 5, RGB(255, 255, 255));
    SelectObject(source.m_Dc, source.m_Old); // the bitmap is drawn from outside its DC
    CCanvas target(12, 10, kTarget);
    DrawTransparentBitmap(target.m_Dc, 3, 2, 8, 6, source.m_Bitmap, 0, 0, kKey);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 12; ++x) {
            COLORREF expected = kTarget;
            if (x == 5 && y == 3) {
                expected = RGB(200, 0, 0);
            } else if (x == 8 && y == 6) {
                expected = RGB(0, 0, 0);
            } else if (x == 10 && y == 7) {
                expected = RGB(255, 255, 255);
            }
            EXPECT_EQ(expected, GetPixel(target.m_Dc, x, y)) << x << "," << y;
        }
    }
    source.m_Old = SelectObject(source.m_Dc, source.m_Bitmap);
}

TEST(PellamDrawingTest, RectEdgesDrawOnlyTheChosenSides)
{
    constexpr COLORREF kPen = RGB(255, 0, 0);
    constexpr COLORREF kBack = RGB(255, 255, 255);
    const struct
    {
        BOOL m_Left, m_Top, m_Right, m_Bottom;
    } cases[] = {{TRUE, FALSE, FALSE, FALSE},
                 {FALSE, TRUE, FALSE, FALSE},
                 {FALSE, FALSE, TRUE, FALSE},
                 {FALSE, FALSE, FALSE, TRUE},
                 {TRUE, TRUE, TRUE, TRUE}};
    for (const auto& c : cases) {
        CCanvas canvas(20, 12, kBack);
        HPEN pen = CreatePen(PS_SOLID, 1, kPen);
        HGDIOBJ old = SelectObject(canvas.m_Dc, pen);
        DrawRectEdges(canvas.m_Dc, 1, RECT{2, 2, 18, 10}, c.m_Left, c.m_Top, c.m_Right, c.m_Bottom);
        SelectObject(canvas.m_Dc, old);
        DeleteObject(pen);
        EXPECT_EQ(c.m_Left ? kPen : kBack, GetPixel(canvas.m_Dc, 2, 6));
        EXPECT_EQ(c.m_Top ? kPen : kBack, GetPixel(canvas.m_Dc, 10, 2));
        EXPECT_EQ(c.m_Right ? kPen : kBack, GetPixel(canvas.m_Dc, 17, 6)); // right - inset
        EXPECT_EQ(c.m_Bottom ? kPen : kBack, GetPixel(canvas.m_Dc, 10, 9)); // bottom - inset
        EXPECT_EQ(kBack, GetPixel(canvas.m_Dc, 10, 6));
    }
}
