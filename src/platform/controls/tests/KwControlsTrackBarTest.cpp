// "msctls_trackbar32" through its messages, keys and the pointer, with the scroll codes and custom-draw stages the
// parent gets.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "KwControlsTestKit.h"
#include "KwControlsTrackBar.h"
#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"

using namespace KwControlsTestKit;

namespace {

// The TB_ codes of the parent's WM_HSCROLL / WM_VSCROLL from aBar, in order.
std::vector<int> Scrolls(HWND aParent, HWND aBar)
{
    std::vector<int> out;
    for (const CKwLogged& e : Log().All()) {
        if (e.m_Window == aParent && (e.m_Message == WM_HSCROLL || e.m_Message == WM_VSCROLL) &&
            reinterpret_cast<HWND>(e.m_LParam) == aBar) {
            out.push_back(LOWORD(e.m_WParam));
        }
    }
    return out;
}

} // namespace

TEST(KwControlsTrackBarTest, RangePositionAndStepsAreKeptAndSetPosIsSilent)
{
    CKwParent parent;
    HWND bar = parent.Make(TRACKBAR_CLASSA, u"", TBS_AUTOTICKS | WS_TABSTOP, RECT{10, 10, 210, 40}, 60);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(SendMessageW(bar, TBM_GETRANGEMIN, 0, 0), 0);
    EXPECT_EQ(SendMessageW(bar, TBM_GETRANGEMAX, 0, 0), 100);
    EXPECT_EQ(SendMessageW(bar, TBM_GETLINESIZE, 0, 0), 1);
    EXPECT_EQ(SendMessageW(bar, TBM_GETPAGESIZE, 0, 0), 20);
    SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(10, 50));
    SendMessageW(bar, TBM_SETPOS, TRUE, 70);
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 50) << "clamped to the range";
    SendMessageW(bar, TBM_SETPOS, TRUE, 20);
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 20);
    SendMessageW(bar, TBM_SETRANGEMIN, TRUE, 30);
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 30) << "a new minimum pulls the position along";
    SendMessageW(bar, TBM_SETLINESIZE, 0, 5);
    EXPECT_EQ(SendMessageW(bar, TBM_SETPAGESIZE, 0, 8), 20) << "answers the old page size";
    SendMessageW(bar, TBM_SETSEL, FALSE, MAKELPARAM(32, 40));
    EXPECT_EQ(SendMessageW(bar, TBM_GETSELSTART, 0, 0), 32);
    EXPECT_EQ(SendMessageW(bar, TBM_GETSELEND, 0, 0), 40);
    SendMessageW(bar, TBM_SETTIC, 0, 35);
    EXPECT_EQ(SendMessageW(bar, TBM_GETTIC, 0, 0), 35);
    EXPECT_EQ(Scrolls(parent.Window(), bar), std::vector<int>{}) << "the program's changes are silent";

    SetFocus(bar);
    Log().Clear();
    Key(VK_RIGHT);
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 35);
    Key(VK_NEXT);
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 43);
    Key(VK_END);
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 50);
    Key(VK_LEFT);
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 45);
    Key(VK_HOME);
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 30);
    EXPECT_EQ(Scrolls(parent.Window(), bar),
              (std::vector<int>{TB_LINEDOWN, TB_ENDTRACK, TB_PAGEDOWN, TB_ENDTRACK, TB_BOTTOM, TB_ENDTRACK, TB_LINEUP,
                                TB_ENDTRACK, TB_TOP, TB_ENDTRACK}));
}

TEST(KwControlsTrackBarTest, ThumbAndChannelFollowTheDocumentedGeometry)
{
    CKwParent parent;
    HWND bar = parent.Make(TRACKBAR_CLASSA, u"", TBS_NOTICKS, RECT{10, 10, 210, 40}, 61);
    // A 200 x 30 bar: the thumb is 20 across and 11 along; the channel has margins of 7 and is 4 thick.
    EXPECT_EQ(SendMessageW(bar, TBM_GETTHUMBLENGTH, 0, 0), 20);
    RECT channel{};
    SendMessageW(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    EXPECT_EQ(channel.left, 7);
    EXPECT_EQ(channel.right, 193);
    EXPECT_EQ(channel.bottom - channel.top, 4);
    RECT thumb{};
    SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    EXPECT_EQ(thumb.right - thumb.left, 11);
    EXPECT_EQ(thumb.top, 5);
    EXPECT_EQ(thumb.bottom, 25);
    EXPECT_EQ(thumb.left, 7 - 5) << "at the minimum the thumb is centred on the channel's start";
    EXPECT_EQ((channel.top + channel.bottom) / 2, (thumb.top + thumb.bottom) / 2);
    SendMessageW(bar, TBM_SETPOS, TRUE, 100);
    SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    EXPECT_EQ(thumb.left, 192 - 5);

    // A click on the channel beyond the thumb pages; dragging the thumb tracks and ends with a position.
    SendMessageW(bar, TBM_SETPOS, TRUE, 0);
    Log().Clear();
    ClickAt(bar, 150, 15);
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 20);
    EXPECT_EQ(Scrolls(parent.Window(), bar), (std::vector<int>{TB_PAGEDOWN, TB_ENDTRACK}));
    SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    Log().Clear();
    int middle = (thumb.left + thumb.right) / 2;
    MouseAt(bar, KW_MOUSE_LEFT_DOWN, middle, 15);
    MouseAt(bar, KW_MOUSE_MOVE, 7 + 93, 15);
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 50);
    MouseAt(bar, KW_MOUSE_LEFT_UP, 7 + 93, 15);
    std::vector<int> codes = Scrolls(parent.Window(), bar);
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes.front(), TB_THUMBTRACK);
    EXPECT_EQ(codes[codes.size() - 2], TB_THUMBPOSITION);
    EXPECT_EQ(codes.back(), TB_ENDTRACK);
}

TEST(KwControlsTrackBarTest, CustomDrawAsksForEachPartWhenTheParentWantsItems)
{
    CKwParent parent;
    HWND bar = parent.Make(TRACKBAR_CLASSA, u"", 0, RECT{10, 10, 210, 40}, 62);
    std::vector<std::pair<DWORD, DWORD_PTR>> stages;
    Log().SetReact([&](HWND, UINT aMessage, WPARAM, LPARAM aLParam, LRESULT* aResult) {
        if (aMessage != WM_NOTIFY) {
            return false;
        }
        const auto* cd = reinterpret_cast<const NMCUSTOMDRAW*>(aLParam);
        if (cd->hdr.code != NM_CUSTOMDRAW || cd->hdr.idFrom != 62) {
            return false;
        }
        stages.emplace_back(cd->dwDrawStage, cd->dwItemSpec);
        if (cd->dwDrawStage == CDDS_PREPAINT) {
            *aResult = CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
        } else if (cd->dwDrawStage == CDDS_ITEMPREPAINT && cd->dwItemSpec == TBCD_THUMB) {
            *aResult = CDRF_NOTIFYPOSTPAINT;
        } else {
            *aResult = CDRF_DODEFAULT;
        }
        return true;
    });
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 30);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    Log().SetReact(nullptr);
    using CKwStage = std::pair<DWORD, DWORD_PTR>;
    EXPECT_EQ(stages, (std::vector<CKwStage>{{CDDS_PREPAINT, 0},
                                             {CDDS_ITEMPREPAINT, TBCD_TICS},
                                             {CDDS_ITEMPREPAINT, TBCD_CHANNEL},
                                             {CDDS_ITEMPREPAINT, TBCD_THUMB},
                                             {CDDS_ITEMPOSTPAINT, TBCD_THUMB},
                                             {CDDS_POSTPAINT, 0}}));
}

TEST(KwControlsTrackBarTest, AFixedLengthBarTakesTheThumbLengthItIsGiven)
{
    CKwParent parent;
    const struct
    {
        DWORD m_Style;
        int m_Set; // TBM_SETTHUMBLENGTH, or 0
        int m_Length; // TBM_GETTHUMBLENGTH
        int m_Across; // the thumb rectangle across the bar
    } cases[] = {
        {0, 0, 20, 20},
        {0, 12, 20, 20}, // only a fixed-length bar takes it
        {TBS_FIXEDLENGTH, 12, 12, 12},
        {TBS_FIXEDLENGTH, 60, 60, 30}, // no wider than the bar
        {TBS_FIXEDLENGTH | TBS_VERT, 12, 12, 12},
    };
    int id = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Style);
        SCOPED_TRACE(c.m_Set);
        bool vertical = (c.m_Style & TBS_VERT) != 0;
        HWND bar = parent.Make(TRACKBAR_CLASSA, u"", c.m_Style,
                               vertical ? RECT{10, 10, 40, 150} : RECT{10, 10, 150, 40}, ++id);
        if (c.m_Set > 0) {
            SendMessageW(bar, TBM_SETTHUMBLENGTH, static_cast<WPARAM>(c.m_Set), 0);
        }
        EXPECT_EQ(SendMessageW(bar, TBM_GETTHUMBLENGTH, 0, 0), c.m_Length);
        RECT thumb{};
        SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
        int across = vertical ? thumb.right - thumb.left : thumb.bottom - thumb.top;
        int along = vertical ? thumb.bottom - thumb.top : thumb.right - thumb.left;
        EXPECT_EQ(across, c.m_Across);
        EXPECT_EQ(along, c.m_Across / 2 + 1);
        EXPECT_EQ(vertical ? thumb.left : thumb.top, (30 - c.m_Across) / 2) << "centred across the bar";
        DestroyWindow(bar);
    }
}
