// "msctls_progress32" through its messages, and the share it fills.
#include <gtest/gtest.h>

#include "KwControlsProgress.h"
#include "KwControlsTestKit.h"
#include "KwTestWindowGolden.h"

using namespace KwControlsTestKit;

// Sends a chain of messages to one bar, where each row starts from the position, range and step
// the rows before it left. Rows therefore cannot be reordered or dropped without working out the
// later ones again.
TEST(KwControlsProgressTest, RangePositionAndStepStayInsideTheRange)
{
    CKwParent parent;
    HWND bar = parent.Make(PROGRESS_CLASSA, u"", PBS_SMOOTH, RECT{10, 10, 110, 30}, 70);
    ASSERT_NE(bar, nullptr);
    // Starts at values the bar would not give, so that 0 and 100 prove both fields were written.
    PBRANGE range{-1, -1};
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range)), 100);
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, 100);
    struct Step
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        // The setting messages answer with the value they replace: the old position, step or
        // range, the range packed as low and high words. PBM_STEPIT from 50 by 15 would reach 65,
        // above the high end 50, and lands on 10 + 15 = 25.
        LRESULT answer;
        int pos;
    } steps[] = {
        {PBM_SETPOS, 37, 0, 0, 37},
        {PBM_SETPOS, 150, 0, 37, 100}, // kept inside the range
        {PBM_DELTAPOS, static_cast<WPARAM>(-30), 0, 100, 70},
        {PBM_SETRANGE, 0, MAKELPARAM(10, 50), MAKELONG(0, 100), 50}, // a new range pulls the position in
        {PBM_SETSTEP, 15, 0, 10, 50},
        {PBM_STEPIT, 0, 0, 50, 25}, // past the end: again from the low end
        {PBM_SETRANGE32, 0, 1000, MAKELONG(10, 50), 25},
        {PBM_SETPOS, 999, 0, 25, 999},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(SendMessageW(bar, s.message, s.wParam, s.lParam), s.answer) << s.message;
        EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), s.pos) << s.message;
    }
    // TRUE asks for the low end and FALSE for the high one; no structure is needed for the answer.
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, TRUE, 0), 0);
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 1000);
}

// Samples one pixel just inside the filled share and one just outside it, so an error of one pixel
// at the edge shows.
TEST(KwControlsProgressTest, TheDoneShareIsFilledFromTheStartEdge)
{
    CKwParent parent;
    const COLORREF bar = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF back = GetSysColor(COLOR_BTNFACE);
    struct Case
    {
        DWORD style;
        int pos;
        // Client coordinates. An x of -1 skips the check, as nothing is filled at 0 and nothing is
        // left over at 100. For the vertical bar, 25 percent of 20 rows fills rows 15 to 19, so
        // row 14 is the first empty one.
        POINT done;
        POINT rest;
    } cases[] = {
        {PBS_SMOOTH, 37, {36, 10}, {37, 10}}, // 37 of 100 pixels across
        {PBS_SMOOTH, 0, {-1, -1}, {0, 10}},
        {PBS_SMOOTH, 100, {99, 10}, {-1, -1}},
        {PBS_SMOOTH | PBS_VERTICAL, 25, {5, 19}, {5, 14}}, // from the bottom, 5 of 20 rows
        {0, 50, {5, 10}, {13, 10}}, // blocks of 13 with gaps of 2: the gap after the first stays empty
    };
    for (const Case& c : cases) {
        // The style is given at creation, so each case makes its own control and destroys it
        // before the next takes the same place.
        HWND control = parent.Make(PROGRESS_CLASSA, u"", c.style,
                                   (c.style & PBS_VERTICAL) != 0 ? RECT{10, 10, 30, 30} : RECT{10, 10, 110, 30}, 71);
        SendMessageW(control, PBM_SETPOS, static_cast<WPARAM>(c.pos), 0);
        UpdateWindow(control);
        Pump();
        if (c.done.x >= 0) {
            EXPECT_EQ(KwTestWindowPixel(control, c.done.x, c.done.y), bar) << c.style << " " << c.pos;
        }
        if (c.rest.x >= 0) {
            EXPECT_EQ(KwTestWindowPixel(control, c.rest.x, c.rest.y), back) << c.style << " " << c.pos;
        }
        DestroyWindow(control);
    }
}
