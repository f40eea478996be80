// The drawing tools driven by injected mouse input on a headless host window: the objects they hand over, the sink
// calls each stroke makes, and what their previews leave on the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AtnTestHost.h"
#include "KwTestFolders.h"
#include "KwTestGolden.h"
#include "internal/AnnotationMgrImpl.h"
#include "objects/Atn2PointObject.h"
#include "objects/AtnMultiPointObject.h"
#include "objects/AtnPointerObject.h"
#include "objects/AtnPolylineObject.h"
#include "tools/AtnDrawToolMgrImpl.h"

namespace {

// Finds or adds the tool, selects it, then empties the call log so that a test compares just the
// calls made by its own strokes. It returns void because the ASSERT macros need that.
void UseTool(CAtnTestHost& aHost, int aType)
{
    CAtnDrawToolMgrImpl* tools = static_cast<CAnnotationMgrImpl&>(aHost.Mgr()).GetToolMgr();
    ASSERT_NE(tools->FindOrAddTool(static_cast<unsigned>(aType)), nullptr);
    ASSERT_TRUE(aHost.Mgr().SelectTool(aType));
    aHost.Calls().clear();
}

// Writes an object's geometry as text, so that one string comparison covers it. A two-point object
// gives "20,30 120,90 style 1", a point list gives "20,30 70,60 120,90" without a style, and
// another kind of object or an empty list gives an empty string.
std::string Points(CAtnObjectBase* aObject)
{
    std::string text;
    if (auto* two = dynamic_cast<CAtn2PointObject*>(aObject)) {
        text = std::to_string(two->GetFirst().x) + "," + std::to_string(two->GetFirst().y) + " " +
               std::to_string(two->GetSecond().x) + "," + std::to_string(two->GetSecond().y) + " style " +
               std::to_string(two->GetStyle());
    } else if (auto* many = dynamic_cast<CAtnMultiPointObject*>(aObject)) {
        for (const POINT& p : many->GetPoints()) {
            text += (text.empty() ? "" : " ") + std::to_string(p.x) + "," + std::to_string(p.y);
        }
    }
    return text;
}

} // namespace

// One drag per tool: the object, its points and the sink calls (serials from 100: one process per case).
TEST(CAtnDrawingToolTest, EachToolTurnsADragIntoItsObject)
{
    // The invalidated area is the drag's box grown by 25 on each side: 20-25=-5, 30-25=5,
    // 120+25=145, 90+25=115. Tools 10 and 11 also record 70,60, the middle of the drag, while the
    // two-point tools keep just the start and the end.
    const struct
    {
        int m_tool;
        DWORD m_type;
        const char* m_points;
        const char* m_invalidate;
    } kRows[] = {
        {1, 161, "20,30 120,90 style 1", "invalidate -5,5,145,115 erase"},
        {4, 161, "20,30 120,90 style 2", "invalidate -5,5,145,115 erase"},
        {5, 161, "20,30 120,90 style 3", "invalidate -5,5,145,115 erase"},
        {6, 162, "20,30 120,90 style 1", "invalidate -5,5,145,115 erase"},
        {7, 163, "20,30 120,90 style 1", "invalidate -5,5,145,115 erase"},
        {8, 164, "20,30 120,90 style 1", "invalidate -5,5,145,115 erase"},
        {9, 164, "20,30 120,90 style 2", "invalidate -5,5,145,115 erase"},
        {10, 165, "20,30 70,60 120,90", "invalidate -5,5,145,115 erase"},
        {11, 166, "20,30 70,60 120,90", "invalidate -5,5,145,115 erase"},
    };
    DWORD serial = 100;
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.m_tool);
        CAtnTestHost host;
        UseTool(host, row.m_tool);
        // Set after the tool was selected, and still expected in the sink call as "user 77".
        host.Mgr().SetUserNodeID(77);
        host.Drag(20, 30, 120, 90);
        ASSERT_EQ(host.Objects().size(), 1u);
        EXPECT_EQ(host.Objects()[0]->GetObjectType(), row.m_type);
        EXPECT_EQ(Points(host.Objects()[0]), row.m_points);
        // The id joins the node bits 0x10000 with the serial, so the first row expects 65536 + 100
        // = 65636. The object must be added before its area is invalidated.
        std::vector<std::string> expected{"added " + std::to_string(row.m_type) + " id " +
                                              std::to_string(0x10000u | serial) + " user 77",
                                          row.m_invalidate};
        EXPECT_EQ(host.Calls(), expected);
        // A new host does not restart the serials, so the expected number goes up by one from row
        // to row.
        ++serial;
    }
}

// A press and release on the same spot leaves nothing for the tools marked false, while 6 and 7
// still hand over an object whose two points are both 40,40.
TEST(CAtnDrawingToolTest, ClicksWithoutMovement)
{
    const struct
    {
        int m_tool;
        bool m_object;
    } kRows[] = {{1, false},  {4, false},  {5, false}, {8, false}, {9, false},
                 {10, false}, {11, false}, {6, true},  {7, true}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.m_tool);
        CAtnTestHost host;
        UseTool(host, row.m_tool);
        host.Mouse(KW_MOUSE_MOVE, 40, 40);
        host.Mouse(KW_MOUSE_LEFT_DOWN, 40, 40);
        host.Mouse(KW_MOUSE_LEFT_UP, 40, 40);
        ASSERT_EQ(host.Objects().size(), row.m_object ? 1u : 0u);
        if (row.m_object) {
            EXPECT_EQ(Points(host.Objects()[0]), "40,40 40,40 style 1");
        }
    }
}

// With a drawing of 200 by 150, the move to 400,300 is held at 200,150 and the one to -50,-60 at
// 0,0. Tool 1 keeps just its last end point; tool 10 keeps both stops. Releasing where the last
// move ended adds no further point, so the list has three points and not four.
TEST(CAtnDrawingToolTest, DragsStopAtTheDrawingsEdge)
{
    for (int tool : {1, 10}) {
        SCOPED_TRACE(tool);
        CAtnTestHost host(320, 240);
        UseTool(host, tool);
        host.SetDrawingSize(SIZE{200, 150});
        host.Mouse(KW_MOUSE_MOVE, 100, 100);
        host.Mouse(KW_MOUSE_LEFT_DOWN, 100, 100);
        host.Mouse(KW_MOUSE_MOVE, 400, 300); // beyond the window: the capture keeps the moves coming
        host.Mouse(KW_MOUSE_MOVE, -50, -60);
        host.Mouse(KW_MOUSE_LEFT_UP, -50, -60);
        ASSERT_EQ(host.Objects().size(), 1u);
        EXPECT_EQ(Points(host.Objects()[0]), tool == 1 ? "100,100 0,0 style 1" : "100,100 200,150 0,0");
    }
}

// A press must start inside the drawing, where x runs from 0 to 199 and y from 0 to 149. Both
// presses sit exactly on the excluded limit, x = 200 and y = 150, although a drag that began
// inside may end on those values.
TEST(CAtnDrawingToolTest, PressesOutsideTheDrawingAreRefused)
{
    CAtnTestHost host(320, 240);
    UseTool(host, 6);
    host.SetDrawingSize(SIZE{200, 150});
    host.Mouse(KW_MOUSE_MOVE, 200, 10);
    host.Mouse(KW_MOUSE_LEFT_DOWN, 200, 10);
    host.Mouse(KW_MOUSE_LEFT_UP, 200, 10);
    host.Mouse(KW_MOUSE_LEFT_DOWN, 10, 150);
    host.Mouse(KW_MOUSE_LEFT_UP, 10, 150);
    EXPECT_TRUE(host.Objects().empty());
    EXPECT_EQ(host.Results(), (std::vector<LRESULT>{1, 0, 1, 0}));
    // A refused press must not leave the mouse captured, or later mouse input would keep going to
    // this window.
    EXPECT_EQ(GetCapture(), nullptr);
}

// Each left click sets a corner, and the right button ends the shape by repeating the first one:
// three clicks give four points, the last equal to the first.
TEST(CAtnDrawingToolTest, PolygonClosesOnTheRightButton)
{
    CAtnTestHost host;
    UseTool(host, 15);
    host.Mouse(KW_MOUSE_MOVE, 20, 20);
    host.Mouse(KW_MOUSE_LEFT_DOWN, 20, 20);
    host.Mouse(KW_MOUSE_LEFT_UP, 20, 20);
    host.Mouse(KW_MOUSE_MOVE, 100, 20);
    host.Mouse(KW_MOUSE_LEFT_DOWN, 100, 20);
    host.Mouse(KW_MOUSE_LEFT_UP, 100, 20);
    host.Mouse(KW_MOUSE_MOVE, 100, 100);
    host.Mouse(KW_MOUSE_LEFT_DOWN, 100, 100);
    host.Mouse(KW_MOUSE_LEFT_UP, 100, 100);
    host.Mouse(KW_MOUSE_RIGHT_DOWN, 100, 100);
    host.Mouse(KW_MOUSE_RIGHT_UP, 100, 100);
    ASSERT_EQ(host.Objects().size(), 1u);
    EXPECT_EQ(host.Objects()[0]->GetObjectType(), 169u);
    EXPECT_EQ(Points(host.Objects()[0]), "20,20 100,20 100,100 20,20");
    EXPECT_EQ(GetCapture(), nullptr);

    // Closed after one click: nothing.
    host.Mouse(KW_MOUSE_MOVE, 50, 50);
    host.Mouse(KW_MOUSE_LEFT_DOWN, 50, 50);
    host.Mouse(KW_MOUSE_RIGHT_DOWN, 50, 50);
    host.Mouse(KW_MOUSE_RIGHT_UP, 50, 50);
    // The count is still 1 because the polygon from the first half of the test remains in the
    // list.
    EXPECT_EQ(host.Objects().size(), 1u);
}

// The previews draw in XOR: a cancelled stroke leaves the window as it was, and an arrow over less than 3 units
// previews as its bare line.
TEST(CAtnDrawingToolTest, PreviewsLeaveNoTraceAndShortArrowsHaveNoHeads)
{
    for (int tool : {1, 5, 6, 7, 8, 9, 15}) {
        SCOPED_TRACE(tool);
        CAtnTestHost host;
        UseTool(host, tool);
        // Taken before the first mouse message, as the reference for the comparison after the
        // cancel.
        std::vector<COLORREF> before = host.AreaPixels();
        host.Mouse(KW_MOUSE_MOVE, 30, 30);
        host.Mouse(KW_MOUSE_LEFT_DOWN, 30, 30);
        host.Mouse(KW_MOUSE_MOVE, 90, 70);
        // A second move makes the preview replace itself. If the first preview were not taken
        // back, its pixels would still be there after the cancel.
        host.Mouse(KW_MOUSE_MOVE, 150, 120);
        EXPECT_NE(host.AreaPixels(), before);
        // SendMessage returns after the window has handled the message, so the pixels and the
        // capture can be checked at once.
        SendMessageW(host.Area(), WM_CANCELMODE, 0, 0);
        EXPECT_EQ(host.AreaPixels(), before);
        EXPECT_EQ(GetCapture(), nullptr);
    }

    // Entry 0 is the plain line of tool 1. Tools 4 and 5 would add arrow heads, but from x = 30 to
    // 32 the stroke is 2 units long, so their pixels must equal entry 0.
    std::vector<std::vector<COLORREF>> previews;
    for (int tool : {1, 4, 5}) {
        CAtnTestHost host;
        UseTool(host, tool);
        host.Mouse(KW_MOUSE_MOVE, 30, 30);
        host.Mouse(KW_MOUSE_LEFT_DOWN, 30, 30);
        host.Mouse(KW_MOUSE_MOVE, 32, 30);
        previews.push_back(host.AreaPixels());
        SendMessageW(host.Area(), WM_CANCELMODE, 0, 0);
    }
    EXPECT_EQ(previews[1], previews[0]);
    EXPECT_EQ(previews[2], previews[0]);
}

TEST(CAtnDrawingToolTest, EraserRemovesWhatItHitsAndNothingElse)
{
    CAtnTestHost host;
    UseTool(host, 6);
    host.Drag(20, 20, 100, 80);
    ASSERT_EQ(host.Objects().size(), 1u);
    // Read now, because the object is gone by the time its id is compared.
    DWORD id = host.Objects()[0]->GetObjectID();
    UseTool(host, 13);
    // 60,50 is the middle of the outline from 20,20 to 100,80 and too far from its edges to count
    // as a hit: the sink is asked, but nothing is removed.
    host.Mouse(KW_MOUSE_MOVE, 60, 50);
    host.Mouse(KW_MOUSE_LEFT_DOWN, 60, 50);
    host.Mouse(KW_MOUSE_LEFT_UP, 60, 50);
    EXPECT_EQ(host.Calls(), (std::vector<std::string>{"hit 60,50 1"}));
    EXPECT_EQ(host.Results().back(), 0);
    host.Calls().clear();
    // 100,50 lies on the right edge. The press alone erases, without waiting for the release, and
    // the area to redraw is again the box grown by 25: 20-25=-5, 100+25=125, 80+25=105.
    host.Mouse(KW_MOUSE_LEFT_DOWN, 100, 50);
    EXPECT_EQ(host.Calls(), (std::vector<std::string>{"hit 100,50 1", "remove " + std::to_string(id),
                                                      "invalidate -5,-5,125,105 erase"}));
    EXPECT_TRUE(host.Objects().empty());
}

// The pointer object is added on the press, with no release needed, and leaves when another tool
// is chosen.
TEST(CAtnDrawingToolTest, PointerCarriesTheUserNameAndGoesWithTheTool)
{
    CAtnTestHost host;
    host.Mgr().SetUserName(u"Ann", 6);
    UseTool(host, 12);
    host.Mouse(KW_MOUSE_MOVE, 150, 100);
    host.Mouse(KW_MOUSE_LEFT_DOWN, 150, 100);
    ASSERT_EQ(host.Objects().size(), 1u);
    auto* pointer = static_cast<CAtnPointerObject*>(host.Objects()[0]);
    // The pointer has the fixed serial 11 instead of one from the counter: 65536 + 11 = 65547, the
    // id seen in the sink calls below.
    EXPECT_EQ(pointer->GetObjectID(), 0x10000u | 11u);
    EXPECT_EQ(std::u16string(pointer->GetText()), u"Ann");
    // The pointer's box reaches 100 left, 50 up, 30 right and 50 down from its position. At
    // 150,100 that is 50,50,180,150, and grown by 25 it becomes 25,25,205,175.
    EXPECT_EQ(host.Calls(),
              (std::vector<std::string>{"added 167 id 65547 user 65536", "invalidate 25,25,205,175 erase"}));
    host.Calls().clear();
    // Choosing tool 0 looks the pointer up by its id, removes it and redraws the same area it was
    // drawn in.
    EXPECT_TRUE(host.Mgr().SelectTool(0));
    EXPECT_EQ(host.Calls(), (std::vector<std::string>{"find 65547", "remove 65547", "invalidate 25,25,205,175 erase"}));
    EXPECT_TRUE(host.Objects().empty());
}

// Draws five objects with changing colours in one window and compares the result with a stored
// picture. The order of the strokes and settings is part of that picture, so a change here needs a
// new one.
TEST(CAtnDrawingToolTest, HostWindowAfterADrawingSession)
{
    CAtnTestHost host;
    CAtnDrawToolMgrImpl* tools = static_cast<CAnnotationMgrImpl&>(host.Mgr()).GetToolMgr();
    host.Mgr().SetUserName(u"Ann", 6);
    tools->SetLineWidth(3);
    UseTool(host, 7);
    host.Drag(20, 20, 140, 100);
    tools->SetColor(RGB(0, 128, 255));
    UseTool(host, 5);
    host.Drag(160, 30, 290, 110);
    tools->SetColor(RGB(0, 150, 0));
    UseTool(host, 10);
    host.Mouse(KW_MOUSE_MOVE, 30, 200);
    host.Mouse(KW_MOUSE_LEFT_DOWN, 30, 200);
    for (int x = 40; x <= 150; x += 10) {
        // A sawtooth: y is 200 at x = 40, falls to 170 at x = 70 and jumps back to 200 at x = 80.
        host.Mouse(KW_MOUSE_MOVE, x, 200 - (x % 40));
    }
    host.Mouse(KW_MOUSE_LEFT_UP, 150, 190);
    tools->SetColor(RGB(255, 0, 0));
    UseTool(host, 8);
    host.Drag(200, 150, 260, 210);
    UseTool(host, 12);
    host.Mouse(KW_MOUSE_MOVE, 300, 160);
    // The button stays down; the pointer already counts as the fifth object from the press on.
    host.Mouse(KW_MOUSE_LEFT_DOWN, 300, 160);
    host.Settle();
    EXPECT_EQ(host.Objects().size(), 5u);
    HDC dc = GetDC(host.Area());
    EXPECT_TRUE(KwTestMatchesGolden(KwTestSourceDir() + "/golden/atn-host-session.png", dc));
    ReleaseDC(host.Area(), dc);
}
