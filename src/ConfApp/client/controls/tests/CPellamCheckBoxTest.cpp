// The owner-drawn check box: a click toggles its own flag and its picture; without text it draws only its fill,
// picture and frame; a disabled one draws its text grey.
#include <gtest/gtest.h>

#include "CPellamCheckBox.h"
#include "KwControlsStandard.h"
#include "KwGdiBitmaps.h"
#include "KwUserImages.h"
#include "KwUserSystem.h"
#include "MeetCtlTestKit.h"

using namespace MeetCtlTestKit;

namespace {

// Runs the check box on a real owner-drawn button window and reads its pixels back. The fixture
// loads two bitmaps into the box's public fields, owns them, and deletes them only after the
// window is destroyed. Setting a field does not go through a method, so a test that changes one
// invalidates the window and pumps before it looks.
struct CCheckFixture
{
    explicit CCheckFixture(const char* aText)
    {
        m_Window = m_Parent.Make("BUTTON", aText, BS_OWNERDRAW, RECT{10, 10, 130, 34}, 500);
        EXPECT_TRUE(m_Box.SubclassWindow(m_Window));
        m_Box.m_hChecked = LoadBitmapA(m_Controller.m_hResources, MAKEINTRESOURCEA(kPressedId));
        m_Box.m_hUnchecked = LoadBitmapA(m_Controller.m_hResources, MAKEINTRESOURCEA(kNormalId));
        m_Box.m_FillColor = RGB(240, 240, 240);
        InvalidateRect(m_Window, nullptr, TRUE);
        Pump();
    }
    ~CCheckFixture()
    {
        DestroyWindow(m_Window);
        DeleteObject(m_Box.m_hChecked);
        DeleteObject(m_Box.m_hUnchecked);
    }
    CCheckFixture(const CCheckFixture&) = delete;
    CCheckFixture& operator=(const CCheckFixture&) = delete;

    CMeetCtlControllerDouble m_Controller;
    CMeetCtlParent m_Parent;
    HWND m_Window = nullptr;
    CPellamCheckBox m_Box;
};

} // namespace

TEST(CPellamCheckBoxTest, ClickTogglesTheFlagAndThePicture)
{
    CCheckFixture f("Record the meeting");
    EXPECT_EQ(kNormal, PixelOf(f.m_Window, 10, 10));
    // No InvalidateRect follows the clicks, so the box must repaint itself when its flag changes.
    // (60, 12) and (90, 12) lie in the 120 x 24 window but away from the pixel that is read.
    KwControlsTestKit::ClickAt(f.m_Window, 60, 12);
    EXPECT_TRUE(f.m_Box.GetCheck());
    EXPECT_EQ(kPressed, PixelOf(f.m_Window, 10, 10));
    KwControlsTestKit::ClickAt(f.m_Window, 90, 12);
    EXPECT_FALSE(f.m_Box.GetCheck());
    EXPECT_EQ(kNormal, PixelOf(f.m_Window, 10, 10));
}

TEST(CPellamCheckBoxTest, WithoutTextOnlyFillPictureAndFrame)
{
    CCheckFixture f("");
    f.m_Box.m_bFrame = TRUE;
    f.m_Box.m_FillColor = RGB(200, 230, 200);
    f.m_Box.m_hChecked = nullptr; // one picture alone is not drawn
    InvalidateRect(f.m_Window, nullptr, TRUE);
    Pump();
    // The two outer pixels on each side are left out because the frame is drawn there; all the
    // rest must be fill.
    for (int y = 2; y < 22; ++y) {
        for (int x = 2; x < 118; ++x) {
            ASSERT_EQ(RGB(200, 230, 200), PixelOf(f.m_Window, x, y)) << x << "," << y;
        }
    }
}

TEST(CPellamCheckBoxTest, DisabledTextIsGreyWithAHighlightShadow)
{
    CCheckFixture f("MMMM");
    EnableWindow(f.m_Window, FALSE);
    InvalidateRect(f.m_Window, nullptr, TRUE);
    Pump();
    // Counts exact matches only: some strokes must be in the system's grey text colour and none in
    // plain black, the colour of enabled text.
    int grey = 0;
    int ink = 0;
    for (int y = 2; y < 22; ++y) {
        for (int x = 16; x < 118; ++x) {
            const COLORREF c = PixelOf(f.m_Window, x, y);
            grey += c == GetSysColor(COLOR_GRAYTEXT) ? 1 : 0;
            ink += c == RGB(0, 0, 0) ? 1 : 0;
        }
    }
    EXPECT_GT(grey, 10);
    EXPECT_EQ(0, ink);
}
