/*
 * Checks the path from a mouse event to a stored annotation record, then the parts of that path on
 * their own. The fixture tests inject mouse input into the hosted page view, and read the results
 * back from the page's annotation list and from the window's pixels. Other tests call the manager
 * directly with a context and a sink of their own, so that mapping, tracking and ownership can be
 * watched without the view. The rest work on single objects and records: factory, hit tests,
 * saturating bounds, resources, stored lengths and text drawing. In the view tests one client
 * pixel is 14 page units, which is where most expected numbers come from.
 */
#include <gtest/gtest.h>

#include <vector>

#include "QDXTestView.h"
#include "annotation/AtnManager.h"
#include "annotation/AtnObject.h"
#include "annotation/AtnTools.h"
#include "engine/QDXAnnotationPage.h"
#include "records/QDXAnnotPointList.h"
#include "records/QDXAnnotText.h"
#include "records/QDXAnnotTwoPoint.h"
#include "viewer/AtnWraper.h"
#include "engine/QDXEngines.h"
#include "QDXProvider.h"
#include "KwGdiObjects.h"
#include "KwGdiDc.h"
#include "engine/QDXMemArchive.h"
#include "render/QDXDibSection.h"
#include "util/QDXUtil.h"
#include <cstring>
#include "KwUserResources.h"

namespace {

// The view hosts the tools at 100 %: a client pixel is 14 page units from the page's origin on screen.
class QDXAnnotationToolsTest : public CQDXTestViewFixture
{
protected:
    // The view must be active and laid out at 100 % before the wrapper is attached, since each
    // test counts in pixels of that layout.
    void SetUp() override
    {
        CQDXTestViewFixture::SetUp();
        Activate();
        Layout(100);
        m_frame.SetAnnotationMode(kAnnoEnable);
        m_view.SetAnnotationWrapper(&m_wrapper);
        m_wrapper.CreateToolBar(nullptr);
        // Read after Layout, so it is the offset of the page at the zoom used. At and
        // ColouredPixels both add it; a test that changed the layout would have to read it again.
        m_origin = m_view.GetCentringOffset();
    }
    // Undoes SetUp in reverse: the tool bar goes while the window still exists. The wrapper is a
    // member and lives on until the fixture object itself is destroyed.
    void TearDown() override
    {
        m_wrapper.DestroyToolBar();
        CQDXTestViewFixture::TearDown();
    }
    CAtnManager& Manager() { return *m_wrapper.GetManager(); }
    CQDXAnnotationPage& Annotations() { return *m_document->GetCurrentAnnotationPage(); }
    // A page-relative client point on the screen.
    POINT At(int aX, int aY) { return Screen(m_origin.x + aX, m_origin.y + aY); }
    // Pumps after each event, so that a check on the next line sees the record or the selection
    // the event led to.
    void Mouse(UINT aAction, int aX, int aY)
    {
        const POINT p = At(aX, aY);
        KwPlatformInjectMouse(aAction, p.x, p.y);
        Pump();
    }
    // Samples every second pixel in both directions, a quarter of the client area, always in the
    // same row order, so two results can be compared as whole vectors.
    std::vector<COLORREF> Pixels()
    {
        // Carries out any pending paint first; otherwise the samples could show the state before
        // the last change.
        UpdateWindow(m_window);
        std::vector<COLORREF> out;
        HDC dc = GetDC(m_window);
        for (int y = 0; y < m_h; y += 2)
            for (int x = 0; x < m_w; x += 2)
                out.push_back(GetPixel(dc, x, y));
        ReleaseDC(m_window, dc);
        return out;
    }

    // Pen-coloured pixels in the page-relative client rectangle, as the screen shows them.
    int ColouredPixels(int aLeft, int aTop, int aRight, int aBottom, COLORREF aColour = RGB(255, 0, 0))
    {
        // As in Pixels, a pending paint must be done before reading. The rectangle includes its
        // right and bottom edges, and only an exact colour match counts, so blended edge pixels do
        // not.
        UpdateWindow(m_window);
        HDC dc = GetDC(m_window);
        int n = 0;
        for (int y = aTop; y <= aBottom; ++y)
            for (int x = aLeft; x <= aRight; ++x)
                n += GetPixel(dc, m_origin.x + x, m_origin.y + y) == aColour ? 1 : 0;
        ReleaseDC(m_window, dc);
        return n;
    }

    // The view is given its address in SetUp, so it has to outlive every message the view handles
    // in a test.
    CAtnWraper m_wrapper;
    POINT m_origin{};
};

TEST_F(QDXAnnotationToolsTest, TwoPointToolsGivePageUnitRecords)
{
    // The command to select, with the record type and the arrows value its record must carry.
    struct Row
    {
        int command;
        BYTE record;
        BYTE arrows;
    };
    // Commands 2, 3 and 4 share record type 64 and differ only in arrows. Commands 5 and 6 give
    // types 66 and 65, so the type cannot be derived from the command by counting.
    const Row rows[] = {{2, 64, 0}, {3, 64, 1}, {4, 64, 2}, {6, 65, 0}, {5, 66, 0}, {8, 67, 0}, {9, 68, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        Manager().SelectTool(r.command);
        // The marks of earlier rows stay on the page, so the count is checked against this value
        // and not against 1.
        const size_t before = Annotations().GetObjectCount();
        Mouse(KW_MOUSE_LEFT_DOWN, 10, 20);
        // The stop at (30, 25) must leave no trace in the record, which holds just the press and
        // release points: 10 * 14 = 140, 20 * 14 = 280, 50 * 14 = 700 and 30 * 14 = 420.
        Mouse(KW_MOUSE_MOVE, 30, 25);
        Mouse(KW_MOUSE_MOVE, 50, 30);
        Mouse(KW_MOUSE_LEFT_UP, 50, 30);
        ASSERT_EQ(Annotations().GetObjectCount(), before + 1);
        auto* record = dynamic_cast<CQDXAnnotTwoPoint*>(Annotations().GetObjects().back());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetType(), r.record);
        const tagQDXAnnotTwoPoint& d = record->GetData();
        EXPECT_EQ(d.arrows, r.arrows);
        EXPECT_EQ(d.x1, 140);
        EXPECT_EQ(d.y1, 280);
        EXPECT_EQ(d.x2, 700);
        EXPECT_EQ(d.y2, 420);
        EXPECT_EQ(d.width, 14); // one pixel of pen
        EXPECT_EQ(d.red, 255);
        EXPECT_EQ(d.green, 0);
        // The mark shows at once, drawn from its page units.
        EXPECT_GT(ColouredPixels(8, 18, 52, 32), 5);
        Manager().SelectTool(r.command); // a second press turns the tool off
        EXPECT_EQ(Manager().GetCurrentToolKind(), 0);
    }
}

// A drag broken off by WM_CANCELMODE must take its preview off the screen and build no record.
TEST_F(QDXAnnotationToolsTest, CancelledDragLeavesTheWindowAsItWas)
{
    // Taken before any tool is selected; each command is compared with this same picture, so a
    // remnant of one drag would also show in the next.
    const std::vector<COLORREF> before = Pixels();
    for (int command : {6, 2, 5, 9}) {
        SCOPED_TRACE(command);
        Manager().SelectTool(command);
        Mouse(KW_MOUSE_LEFT_DOWN, 20, 20);
        Mouse(KW_MOUSE_MOVE, 60, 50);
        Mouse(KW_MOUSE_MOVE, 90, 70);
        SendMessageW(m_window, WM_CANCELMODE, 0, 0);
        // The button comes up after the cancel. With no drag under way, this release must not
        // finish a mark.
        Mouse(KW_MOUSE_LEFT_UP, 90, 70);
        EXPECT_EQ(Annotations().GetObjectCount(), 0u);
        EXPECT_EQ(Pixels(), before);
        // Leaves no tool selected for the next round, because selecting is a toggle when the same
        // command comes twice.
        Manager().DeselectTool();
    }
}

TEST_F(QDXAnnotationToolsTest, StrokesAndPolygons)
{
    // Free hand: a single click builds nothing; moving to the same point twice adds one point.
    Manager().SelectTool(10);
    Mouse(KW_MOUSE_LEFT_DOWN, 5, 5);
    Mouse(KW_MOUSE_LEFT_UP, 5, 5);
    EXPECT_EQ(Annotations().GetObjectCount(), 0u);
    Mouse(KW_MOUSE_LEFT_DOWN, 5, 5);
    Mouse(KW_MOUSE_MOVE, 15, 5);
    // The repeated move adds nothing, and neither does the release at the last position: (5, 5),
    // (15, 5) and (15, 25) remain, three points, the first with x 5 * 14 = 70.
    Mouse(KW_MOUSE_MOVE, 15, 5);
    Mouse(KW_MOUSE_MOVE, 15, 25);
    Mouse(KW_MOUSE_LEFT_UP, 15, 25);
    ASSERT_EQ(Annotations().GetObjectCount(), 1u);
    auto* stroke = dynamic_cast<CQDXAnnotPointList*>(Annotations().GetObjects().back());
    ASSERT_NE(stroke, nullptr);
    EXPECT_EQ(stroke->GetType(), 69);
    CQDXPointArray points;
    stroke->GetPoints(&points);
    ASSERT_EQ(points.GetCount(), 3);
    EXPECT_EQ(points.GetData()[0].x, 70);
    EXPECT_EQ(points.GetData()[1].x, 210);
    EXPECT_EQ(points.GetData()[2].y, 350);

    // Highlighter: its record carries the opaque flag of the settings.
    Manager().GetSetting().SetHilightOpaque(1);
    Manager().SelectTool(11);
    Mouse(KW_MOUSE_LEFT_DOWN, 40, 40);
    Mouse(KW_MOUSE_MOVE, 80, 40);
    Mouse(KW_MOUSE_LEFT_UP, 80, 40);
    ASSERT_EQ(Annotations().GetObjectCount(), 2u);
    auto* hilight = dynamic_cast<CQDXAnnotPointList*>(Annotations().GetObjects().back());
    ASSERT_NE(hilight, nullptr);
    EXPECT_EQ(hilight->GetType(), 70);
    EXPECT_EQ(hilight->GetHeader()->flag, 1);
    // Green 255 and blue 0 fit the default highlighter colour 0x00FFFF, which as a COLORREF holds
    // blue, green and red from the high byte down.
    EXPECT_EQ(hilight->GetHeader()->blue, 0);
    EXPECT_EQ(hilight->GetHeader()->green, 255);

    // Polygon: one click then a right click builds nothing; three clicks and a right click build three points.
    Manager().SelectTool(7);
    // Corners are set by the press alone, so no release of the left button is sent in the polygon
    // part.
    Mouse(KW_MOUSE_LEFT_DOWN, 100, 10);
    Mouse(KW_MOUSE_RIGHT_UP, 100, 10);
    EXPECT_EQ(Annotations().GetObjectCount(), 2u);
    Mouse(KW_MOUSE_LEFT_DOWN, 100, 10);
    Mouse(KW_MOUSE_MOVE, 140, 10);
    Mouse(KW_MOUSE_LEFT_DOWN, 140, 10);
    Mouse(KW_MOUSE_MOVE, 140, 50);
    Mouse(KW_MOUSE_LEFT_DOWN, 140, 50);
    // The right button ends the polygon at the last corner and adds no fourth point.
    Mouse(KW_MOUSE_RIGHT_UP, 140, 50);
    ASSERT_EQ(Annotations().GetObjectCount(), 3u);
    auto* polygon = dynamic_cast<CQDXAnnotPointList*>(Annotations().GetObjects().back());
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->GetType(), 73);
    // The array still holds the three points of the free-hand stroke; a count of 3 afterwards
    // shows that GetPoints replaces the contents instead of appending.
    polygon->GetPoints(&points);
    ASSERT_EQ(points.GetCount(), 3);
    // The third corner, (140, 50) in pixels: 140 * 14 = 1960 and 50 * 14 = 700.
    EXPECT_EQ(points.GetData()[2].x, 1960);
    EXPECT_EQ(points.GetData()[2].y, 700);
}

TEST_F(QDXAnnotationToolsTest, PointerAndEraser)
{
    // The pointer needs no drag: a click at (200, 100) places the tip at 2800, 1400 in page units.
    Manager().SelectTool(1);
    Mouse(KW_MOUSE_LEFT_DOWN, 200, 100);
    Mouse(KW_MOUSE_LEFT_UP, 200, 100);
    ASSERT_EQ(Annotations().GetObjectCount(), 1u);
    auto* pointer = dynamic_cast<CQDXPointer*>(Annotations().GetObjects().back());
    ASSERT_NE(pointer, nullptr);
    // The label is the host's user name; the box ends at the tip and is centred on it, in page units.
    ASSERT_EQ(pointer->GetLabelLength(), 9u);
    EXPECT_EQ(std::u16string(pointer->GetLabel(), 9), u"User Name");
    EXPECT_FLOAT_EQ(pointer->GetScale(), 14.0f);
    EXPECT_EQ(pointer->GetBounds().right, 2800);
    // Halving the box height can round, so the middle may be off by up to 14 units, one pixel.
    EXPECT_NEAR((pointer->GetBounds().top + pointer->GetBounds().bottom) / 2, 1400, 14);

    Manager().SelectTool(2);
    Mouse(KW_MOUSE_LEFT_DOWN, 10, 150);
    Mouse(KW_MOUSE_MOVE, 110, 150);
    Mouse(KW_MOUSE_LEFT_UP, 110, 150);
    ASSERT_EQ(Annotations().GetObjectCount(), 2u);
    // Borrowed from the page's list; it is used only up to the click that erases the line.
    CQDXIDObject* line = Annotations().GetObjects().back();

    // Hovering marks the line; a click next to nothing erases nothing; a click on the line erases it.
    Manager().SelectTool(13);
    UpdateWindow(m_window);
    // One pixel below the line at y 150 still counts as on it, while y 190, 40 pixels away, does
    // not.
    Mouse(KW_MOUSE_MOVE, 60, 151);
    EXPECT_EQ(line->IsSelected(), 1);
    Mouse(KW_MOUSE_MOVE, 60, 190);
    EXPECT_EQ(line->IsSelected(), 0);
    Mouse(KW_MOUSE_LEFT_DOWN, 60, 190);
    EXPECT_EQ(Annotations().GetObjectCount(), 2u);
    // The strip is 101 pixels wide and 5 high around the line. The pointer mark stays on the page,
    // but it is drawn in another colour and does not add to the count.
    EXPECT_GT(ColouredPixels(10, 148, 110, 152), 50);
    Mouse(KW_MOUSE_LEFT_DOWN, 60, 150);
    EXPECT_EQ(Annotations().GetObjectCount(), 1u);
    // ... and it leaves the screen at once.
    EXPECT_EQ(ColouredPixels(10, 148, 110, 152), 0);
}

// The host's PrepareDC sets the mapping: a thousand logical units per pixel across.
class CQDXWideContext : public IAtnContext
{
public:
    explicit CQDXWideContext(HWND aWindow) : m_hWnd(aWindow) {}
    void BeginTracking() override { ++m_nBegin; }
    void EndTracking() override { ++m_nEnd; }
    void PrepareDC(HDC aDc) override
    {
        // The mode comes first, because the extents are ignored while a fixed mode such as MM_TEXT
        // is set. With 1000 to 1 across, client x 40 becomes logical 40000; y stays as it is.
        SetMapMode(aDc, MM_ANISOTROPIC);
        SetWindowExtEx(aDc, 1000, 1, nullptr);
        SetViewportExtEx(aDc, 1, 1, nullptr);
    }
    void EndDC(HDC) override {}
    HWND GetWindow() override { return m_hWnd; }
    RECT* GetDrawingRect(RECT* aRect) override { return aRect; }
    POINT* GetDrawingOrigin(POINT* aPoint) override { return aPoint; }
    int GetTurnAngle() override { return 0; }
    HWND m_hWnd;
    // Let a test check that BeginTracking and EndTracking come in pairs.
    int m_nBegin = 0, m_nEnd = 0;
};

// Stands in for the page: it keeps the created objects and notes the erase requests.
class CQDXKeepingSink : public IAtnEventSink
{
public:
    // No page takes the marks over here, so the sink frees them. The record is reached through the
    // object and must be deleted before the object is released.
    ~CQDXKeepingSink() override
    {
        for (IAtnObject* o : m_objects) {
            delete static_cast<CAtnObject*>(o)->GetRecord();
            o->Release();
        }
    }
    void OnObjectCreated(IAtnObject* aObject) override { m_objects.push_back(aObject); }
    // Of the point only x is kept, next to the kind.
    void OnEraseRequest(POINT* aPoint, int aKind) override { m_erases.push_back({aPoint->x, aKind}); }
    void OnHover(POINT*) override {}
    // No user name, which is what gives the pointer tool an object without a label.
    const char* GetUserName(int) override { return nullptr; }
    std::vector<IAtnObject*> m_objects;
    std::vector<std::pair<int, int>> m_erases;
};

TEST_F(QDXAnnotationToolsTest, RecordsKeepTheLowSixteenBitsOfLogicalPoints)
{
    CQDXWideContext context(m_window);
    CQDXKeepingSink sink;
    CAtnManager* manager = CreateAtnManager();
    manager->SetEventSink(&sink);
    // The second value is the command. The entry with command 0 makes no tool, so four buttons
    // give three tools.
    const AtnToolButton buttons[] = {{0, 2, 4, 0}, {0, 1, 4, 0}, {0, 0, 4, 0}, {0, 13, 4, 0}};
    manager->AddToolButtons(buttons, 4, nullptr, 34, 24, 30, 20);
    EXPECT_EQ(manager->GetTools().size(), 3u);
    manager->SelectTool(2);
    // Places the real cursor and passes 0 for both message parameters: the tools take the position
    // from the cursor, not from the message.
    auto send = [&](UINT aMessage, int aX, int aY) {
        const POINT p = Screen(aX, aY);
        SetCursorPos(p.x, p.y);
        BOOL handled = FALSE;
        manager->HandleMessage(&context, aMessage, 0, 0, &handled);
        return handled;
    };
    // An up without a down does nothing; a second down during a drag is ignored.
    EXPECT_TRUE(send(WM_LBUTTONUP, 40, 10));
    EXPECT_TRUE(sink.m_objects.empty());
    send(WM_LBUTTONDOWN, 40, 10);
    // The drag goes on from x 40; had this press restarted it, x1 below would be 20000.
    send(WM_LBUTTONDOWN, 20, 10);
    send(WM_MOUSEMOVE, 0, 10);
    send(WM_LBUTTONUP, 0, 10);
    // One pair for the whole sequence: neither the stray release nor the second press opened or
    // closed a tracking of its own.
    EXPECT_EQ(context.m_nBegin, 1);
    EXPECT_EQ(context.m_nEnd, 1);
    ASSERT_EQ(sink.m_objects.size(), 1u);
    auto* line = static_cast<CAtnLineObject*>(sink.m_objects[0]);
    EXPECT_EQ(line->x1, 40000);
    auto* record = static_cast<CQDXAnnotTwoPoint*>(line->GetRecord());
    // The object keeps the full 40000, but the record takes it as a signed 16-bit value: 40000 -
    // 65536 = -25536.
    EXPECT_EQ(record->GetData().x1, -25536);
    EXPECT_EQ(record->GetData().x2, 0);
    // The line tool has no use for the right button and reports the message as not handled.
    EXPECT_FALSE(send(WM_RBUTTONUP, 0, 10));

    // The pointer without a user name: no label, a 36 x 25 box ending at the tip.
    manager->SelectTool(1);
    send(WM_LBUTTONDOWN, 0, 40);
    // The pointer object exists after the press already; no release is sent.
    ASSERT_EQ(sink.m_objects.size(), 2u);
    auto* pointer = static_cast<CAtnPointerObject*>(sink.m_objects[1]);
    EXPECT_EQ(pointer->GetLabel(), nullptr);
    EXPECT_EQ(pointer->GetBox().right - pointer->GetBox().left, 36);
    EXPECT_EQ(pointer->GetBox().bottom - pointer->GetBox().top, 25);
    EXPECT_EQ(pointer->GetBox().right, pointer->m_nTipX);

    // The eraser asks with kind 0; the tool bar's commands 14 and 15 are kinds 1 and 2; 16 is nothing.
    manager->SelectTool(13);
    send(WM_LBUTTONDOWN, 3, 3);
    POINT zero{0, 0};
    manager->RequestErase(&zero, 14);
    manager->RequestErase(&zero, 15);
    manager->RequestErase(&zero, 16);
    ASSERT_EQ(sink.m_erases.size(), 3u);
    // Client x 3 becomes logical 3000 through the context's mapping. Three requests in all show
    // that command 16 sent none.
    EXPECT_EQ(sink.m_erases[0], std::make_pair(3000, 0));
    EXPECT_EQ(sink.m_erases[1].second, 1);
    EXPECT_EQ(sink.m_erases[2].second, 2);
    // Released while the context and the sink still exist; the sink then frees the two objects at
    // the end of the scope.
    manager->Release();
}

TEST(QDXAnnotationManagerTest, ToolsInterfacesAndMessages)
{
    CAtnManager* manager = CreateAtnManager();
    ASSERT_NE(manager, nullptr);
    // A marker value: an unknown interface id must return its error and leave the caller's pointer
    // as it was.
    void* out = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(manager->QueryInterface(2, &out), kAtnNoInterface);
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(manager->QueryInterface(1, nullptr), kAtnPointerError);
    EXPECT_EQ(manager->QueryInterface(0, &out), 0);
    // Compared as IAtnManager, because in a class with several interface bases each base can have
    // its own address. For the same reason the result of id 1 may only be cast back to
    // IAtnSetting.
    EXPECT_EQ(out, static_cast<IAtnManager*>(manager));
    EXPECT_EQ(manager->QueryInterface(1, &out), 0);
    // COLORREF values have red in the low byte: the pen is red, the highlighter yellow and the
    // pointer blue.
    EXPECT_EQ(static_cast<IAtnSetting*>(out)->GetColor(), 0x0000FFu);
    EXPECT_EQ(static_cast<IAtnSetting*>(out)->GetHilightColor(), 0x00FFFFu);
    EXPECT_EQ(static_cast<IAtnSetting*>(out)->GetPointerColor(), 0xFF0000u);

    CAtnWraper wrapper;
    wrapper.CreateToolBar(nullptr);
    // The 29 entries make one tool per drawing command, 1 to 13.
    EXPECT_EQ(wrapper.GetManager()->GetTools().size(), 13u);
    CAtnManager* m = wrapper.GetManager();
    m->SelectTool(2);
    // The kind is not the command number: command 2 is kind 1, while command 5 is kind 5.
    EXPECT_EQ(m->GetCurrentToolKind(), 1);
    m->SelectTool(5);
    EXPECT_EQ(m->GetCurrentToolKind(), 5);
    m->SelectTool(30); // no tool: nothing changes
    EXPECT_EQ(m->GetCurrentToolKind(), 5);
    m->DeselectTool();
    // Starts as TRUE so that the check proves HandleMessage wrote FALSE. The null context is
    // possible here because no tool is selected.
    BOOL handled = TRUE;
    m->HandleMessage(nullptr, WM_MOUSEMOVE, 0, 0, &handled);
    EXPECT_FALSE(handled);
    m->HandleMessage(nullptr, kAtnDisableTools, 0, 0, &handled);
    // 841 requests from a single message, the square of the number of entries.
    EXPECT_EQ(m->GetEnableRequests(), 29 * 29);
    EXPECT_FALSE(m->GetToolsEnabled());
    m->HandleMessage(nullptr, kAtnEnableTools, 0, 0, &handled);
    EXPECT_TRUE(m->GetToolsEnabled());
    wrapper.Release();
    // GetManager does not make a new manager after Release, so m must not be used from here on.
    EXPECT_EQ(wrapper.GetManager(), nullptr); // released for good
    manager->Release();
}

TEST(QDXAnnotationObjectTest, FactoryIdsAndHitTests)
{
    EXPECT_EQ(CreateAtnObject(0), nullptr);
    EXPECT_EQ(CreateAtnObject(13), nullptr);
    IAtnObject* a = CreateAtnObject(kAtnLine);
    IAtnObject* b = CreateAtnObject(kAtnEllipse);
    IAtnObject* pointer = CreateAtnObject(kAtnPointer);
    // Objects are numbered in the order they are made, but the pointer object stays outside the
    // numbering with id 0.
    EXPECT_EQ(b->GetId(), a->GetId() + 1);
    EXPECT_EQ(pointer->GetId(), 0u);
    char data[4] = {1, 2, 3, 4};
    char* buffer = data;
    EXPECT_EQ(a->LoadFromBuffer(4, &buffer), 0);
    EXPECT_EQ(a->LoadFromData(4, data), 0);
    IAtnObject* c = CreateAtnObject(kAtnLine);
    EXPECT_EQ(a->IsSameObject(c), 0);

    auto* polygon = static_cast<CAtnPolygonObject*>(CreateAtnObject(kAtnPolygon));
    auto* polyline = static_cast<CAtnPolylineObject*>(CreateAtnObject(kAtnPolyline));
    // The polygon adds the edge from (100, 100) back to (0, 0), and (50, 50) lies on it. The open
    // polyline passes no nearer than 50 units to that point.
    const std::vector<POINT> points{{0, 0}, {100, 0}, {100, 100}};
    polygon->SetPoints(points);
    polyline->SetPoints(points);
    POINT onClosing{50, 50};
    EXPECT_EQ(polygon->HitTest(&onClosing), 1);
    EXPECT_EQ(polyline->HitTest(&onClosing), 0);
    // New points replace the old ones in the bounds: (0, 0) no longer counts. The left edge comes
    // from the third point and the top from the first, so the box has to be gathered over all
    // points.
    polyline->SetPoints({{150, 100}, {200, 180}, {100, 200}});
    EXPECT_EQ(polyline->GetBounds().left, 100);
    EXPECT_EQ(polyline->GetBounds().top, 100);
    EXPECT_EQ(polyline->GetBounds().right, 200);
    EXPECT_EQ(polyline->GetBounds().bottom, 200);

    auto* ellipse = static_cast<CAtnEllipseObject*>(b);
    // Centre (100, 50) with half axes 100 and 50. The rim point is 2 units below the topmost point
    // (100, 0) and hits; the centre misses, as only the outline can be picked.
    ellipse->x1 = 0, ellipse->y1 = 0, ellipse->x2 = 200, ellipse->y2 = 100;
    POINT rim{100, 2}, centre{100, 50}, outside{250, 50};
    EXPECT_EQ(ellipse->HitTest(&rim), 1);
    EXPECT_EQ(ellipse->HitTest(&centre), 0);
    EXPECT_EQ(ellipse->HitTest(&outside), 0);

    auto* p = static_cast<CAtnPointerObject*>(pointer);
    p->m_nTipX = 500, p->m_nTipY = 300;
    p->SetLabel("AB");
    EXPECT_EQ(p->GetBox().right, 500);
    const int height = p->GetBox().bottom - p->GetBox().top;
    // Integer halving puts the odd unit below the tip: a height of 25 would give top 288 and
    // bottom 313.
    EXPECT_EQ(p->GetBox().top, 300 - height / 2);
    // The casts give the list one element type. The names ellipse and p are further pointers to b
    // and pointer, so they are not released again.
    for (IAtnObject* o : {a, b, pointer, c, static_cast<IAtnObject*>(polygon), static_cast<IAtnObject*>(polyline)})
        o->Release();
}

} // namespace

namespace {

// Marks read back from a file may hold any 32-bit position: their rectangles and picking saturate.
TEST(QDXAnnotationRecordBoundsTest, FarPointsSaturate)
{
    CQDXAnnotFreeHand stroke;
    tagQDXAnnotPointList h{};
    // The wide pen matters: the rectangle grows by it, and right of 2147483640 only 7 units are
    // left before the 32-bit range ends.
    h.type = 69, h.width = 300, h.count = 2;
    stroke.SetData(&h);
    CQDXPointArray points;
    points.Add(2147483600, -2147483600, false);
    points.Add(2147483640, -2147483640, false);
    stroke.SetPoints(points);
    QDXRect r{};
    stroke.GetRect(&r);
    EXPECT_EQ(r.right, 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so the lowest int has no
    // plain literal.
    EXPECT_EQ(r.top, -2147483647 - 1);
    EXPECT_FALSE(stroke.HitTest(2147483647, 0, 0));
    CQDXAnnotXCheckMark cross;
    tagQDXAnnotTwoPoint d{};
    // The two x values are 4294967294 apart, more than a 32-bit difference can hold.
    d.type = 68, d.x1 = -2147483647, d.x2 = 2147483647, d.y1 = 0, d.y2 = 10, d.width = 9;
    cross.SetData(&d);
    cross.GetRect(&r);
    EXPECT_EQ(r.left, -2147483647 - 1);
    EXPECT_EQ(r.right, 2147483647);
    // The result is left unchecked; the call only has to cope with that span and return.
    cross.HitTest(0, 5, 0);
}

} // namespace

namespace {

// The resource library carries the tab bar's pictures and the tools' cursors; without it (or them) the tools keep
// the window's cursor and nothing ends.
TEST(QDXAnnotationResourcesTest, CursorsAndTabPicturesComeFromTheResourceLibrary)
{
    {
        // Runs before this test creates an engine. The condition is needed because the library may
        // already be loaded in the process, and then a cursor can be set.
        CAtnManager manager;
        CAtnDrawingTool* tool = manager.CreateTool(2);
        ASSERT_NE(tool, nullptr);
        if (QDXEngines::ResourceModule() == nullptr)
            EXPECT_FALSE(tool->SetToolCursor()) << "no library: no cursor, no failure";
        // The caller owns what CreateTool returns and deletes it while the manager still exists.
        delete tool;
    }
    // Creating the engine is what makes the resource module available to the checks that follow.
    IQDXProvider* engine = Instance(nullptr, 0);
    ASSERT_NE(engine, nullptr);
    HMODULE resources = QDXEngines::ResourceModule();
    ASSERT_NE(resources, nullptr);
    // Thirteen cursors, as many as there are drawing commands. They are shared resources and need
    // no freeing, unlike the bitmaps below.
    for (UINT id = 6301; id <= 6313; ++id)
        EXPECT_NE(LoadCursorA(resources, MAKEINTRESOURCEA(id)), nullptr) << id;
    for (UINT id : {6000u, 6001u}) {
        HBITMAP picture = LoadBitmapA(resources, MAKEINTRESOURCEA(id));
        EXPECT_NE(picture, nullptr) << id;
        DeleteObject(picture);
    }
    {
        // The inner scope ends this manager before the engine is destroyed.
        CAtnManager manager;
        for (int command = 1; command <= 13; ++command) {
            CAtnDrawingTool* tool = manager.CreateTool(command);
            ASSERT_NE(tool, nullptr);
            EXPECT_TRUE(tool->SetToolCursor()) << command;
            delete tool;
        }
    }
    Destroy(engine);
}

} // namespace

namespace {

// The stored lengths of the marks: 31, 19 + 8n, 47 + 2F + 2T and 21 + 2L.
TEST(QDXAnnotationRecordBoundsTest, StoredLengths)
{
    CQDXMemArchive out;
    CQDXAnnotRect rect;
    tagQDXAnnotTwoPoint d{};
    d.type = 65;
    rect.SetData(&d);
    rect.SerializeToArchive(out);
    EXPECT_EQ(out.GetLength(), 31u);
    CQDXAnnotPolygon polygon;
    tagQDXAnnotPointList h{};
    h.type = 73, h.count = 3;
    polygon.SetData(&h);
    CQDXPointArray points;
    for (int i = 0; i < 3; ++i)
        points.Add(i, i, false);
    polygon.SetPoints(points);
    CQDXMemArchive two;
    polygon.SerializeToArchive(two);
    // 19 + 8 * 3 = 43 bytes: each point adds two 32-bit coordinates to the fixed part.
    EXPECT_EQ(two.GetLength(), 19u + 8 * 3);
    CQDXAnnotText text;
    // Exactly five characters without a terminator; the length goes along with the pointer. The
    // test does not free these QDXAlloc buffers after handing them to the records.
    auto* face = static_cast<char16_t*>(QDXAlloc(sizeof(char16_t) * 5));
    std::memcpy(face, u"Arial", sizeof(char16_t) * 5);
    auto* body = static_cast<char16_t*>(QDXAlloc(sizeof(char16_t) * 4));
    std::memcpy(body, u"ab\rc", sizeof(char16_t) * 4);
    text.SetFaceName(face, 5);
    text.SetText(body, 4);
    CQDXMemArchive three;
    text.SerializeToArchive(three);
    // 47 + 10 + 8 = 65 bytes: face name and text count two bytes per character, and the return
    // inside the text counts as one character.
    EXPECT_EQ(three.GetLength(), 47u + 2 * 5 + 2 * 4);
    CQDXPointer pointer;
    auto* label = static_cast<char16_t*>(QDXAlloc(sizeof(char16_t) * 4));
    std::memcpy(label, u"User", sizeof(char16_t) * 4);
    pointer.SetText(label, 4);
    CQDXMemArchive four;
    pointer.SerializeToArchive(four);
    EXPECT_EQ(four.GetLength(), 21u + 2 * 4);
}

// A text mark read back keeps no font attributes: it draws in the settings' font, sized to the DC's units.
TEST(QDXAnnotationRecordBoundsTest, TextReadBackDrawsInTheSettingsFont)
{
    CQDXAnnotText text;
    tagQDXAnnotText d{};
    // The font fields stay zero, as in a mark read back. The position 140 is 10 pixels in from the
    // left and the top.
    d.type = 71, d.x = 140, d.y = 140, d.red = 255;
    text.SetData(&d);
    auto* body = static_cast<char16_t*>(QDXAlloc(sizeof(char16_t) * 5));
    std::memcpy(body, u"ab\r\u4E2Dc", sizeof(char16_t) * 5);
    text.SetText(body, 5);
    HDC screen = CreateCompatibleDC(nullptr);
    {
        // The canvas is built on the screen DC, so its scope closes before that DC is deleted.
        CQDXDibSection canvas(screen);
        canvas.QDXCreateDibSection(200, 100);
        canvas.QDXFill(255, 255, 255, 255);
        HDC dc = canvas.GetDC();
        // 14 page units to the pixel, as the page view maps them at 100 % on 4 pixels per millimetre.
        SetMapMode(dc, MM_ANISOTROPIC);
        // 560000 / 40000 = 14 logical units to the pixel, so Draw can work in page units.
        SetWindowExtEx(dc, 560000, 560000, nullptr);
        SetViewportExtEx(dc, 40000, 40000, nullptr);
        text.Draw(&dc);
        // GetPixel takes logical coordinates. Under the page mapping, x up to 199 would reach only
        // the first 15 pixels, since 199 / 14 is about 14.
        SetMapMode(dc, MM_TEXT);
        QDXRect r{};
        text.GetRect(&r);
        // Two lines of the settings' height (12 pixels, 168 units each) at least.
        EXPECT_GE(r.bottom - 56 - 140, 2 * CAtnDefault::Get().font.lfHeight * 14 - 14);
        int red = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                const COLORREF c = GetPixel(dc, x, y);
                // Wide limits instead of an exact match, so that smoothed glyph edges which are
                // still mostly red count too; the white ground fails on green and blue.
                red += GetRValue(c) > 200 && GetGValue(c) < 120 && GetBValue(c) < 120 ? 1 : 0;
            }
        EXPECT_GT(red, 20);
    }
    DeleteDC(screen);
}

} // namespace
