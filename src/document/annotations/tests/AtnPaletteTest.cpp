// The tool palette on a headless host window: its buttons and groups, the lists that long and right presses open,
// the commands, the colour and font dialogs, and docking by dragging.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AtnTestHost.h"
#include "KwControlsStandard.h"
#include "KwPlatformClock.h"
#include "KwTestWindowGolden.h"
#include "KwUserImages.h"
#include "KwUserPickers.h"
#include "KwUserSystem.h"
#include "internal/AnnotationMgrImpl.h"
#include "internal/AtnModule.h"
#include "palette/AtnBitmapButton.h"
#include "palette/AtnColorDialog.h"
#include "palette/AtnDropDownWnd.h"
#include "palette/AtnPalette.h"
#include "palette/AtnToolBarCaption.h"
#include "palette/AtnToolBarPanel.h"
#include "palette/CPellamToolTip.h"
#include "tools/AtnDrawToolMgrImpl.h"
#include "tools/AtnDrawingTool.h"

namespace {

// Fixture that builds a host with a 400 by 300 drawing area, shows the tool bar in it and drives
// it with injected mouse input. The helpers work in screen coordinates and settle the message
// queue after each input, so a test can check the result on its next line. The accessors
// dereference what the manager hands out, so they need the bar that SetUp shows.
class CAtnPaletteTest : public ::testing::Test
{
protected:
    CAtnPaletteTest() : m_Host(400, 300) {}
    void SetUp() override
    {
        // The clock stands still unless a test moves it, so press, double-click and tooltip times
        // can be tested to the millisecond. TearDown gives the clock back, as the setting would
        // otherwise outlast the test.
        KwPlatformClockSetManual(true);
        m_Host.Mgr().ShowToolBar(m_Host.Area(), 0x1FF800, 1);
        CAtnTestHost::Settle();
        // Showing the bar may itself reach the sink. Clearing the record here lets a test compare
        // the whole list of calls with its own.
        m_Host.Calls().clear();
    }
    void TearDown() override { KwPlatformClockSetManual(false); }

    // The downcast reaches the palette and the tool registry, which the tests use directly instead
    // of through the public interface.
    CAnnotationMgrImpl& Impl() { return static_cast<CAnnotationMgrImpl&>(m_Host.Mgr()); }
    CAtnPalette& Palette() { return *Impl().GetPalette(); }
    CAtnDrawToolMgrImpl& Tools() { return *Impl().GetToolMgr(); }
    int CurrentTool()
    {
        CAtnDrawingTool* tool = Tools().GetCurrentTool();
        // Type 0 stands for no current tool, which lets a test check a deselection with a plain
        // number.
        return tool != nullptr ? tool->GetType() : 0;
    }
    POINT Centre(HWND aWindow)
    {
        RECT rect;
        GetWindowRect(aWindow, &rect);
        return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    void Advance(int aMs)
    {
        KwPlatformClockAdvance(aMs);
        CAtnTestHost::Settle();
    }
    void Inject(UINT aAction, POINT aAt)
    {
        KwPlatformInjectMouse(aAction, aAt.x, aAt.y);
        CAtnTestHost::Settle();
    }
    // Apart from the click before, so that it is no double click.
    void Click(HWND aWindow)
    {
        // The second is added before the press, and the clock is not advanced between down and up,
        // so a Click does not turn into a long press either.
        Advance(1000);
        POINT at = Centre(aWindow);
        Inject(KW_MOUSE_MOVE, at);
        Inject(KW_MOUSE_LEFT_DOWN, at);
        Inject(KW_MOUSE_LEFT_UP, at);
    }
    // A left-button drag from aFrom through aVia to aTo.
    void Drag(POINT aFrom, POINT aVia, POINT aTo)
    {
        Inject(KW_MOUSE_MOVE, aFrom);
        Inject(KW_MOUSE_LEFT_DOWN, aFrom);
        // The stop at aVia gives the drag a move of its own before the final position, so the drop
        // is not the first move that the dragged window sees.
        Inject(KW_MOUSE_MOVE, aVia);
        Inject(KW_MOUSE_MOVE, aTo);
        Inject(KW_MOUSE_LEFT_UP, aTo);
    }
    HWND Button(int aIndex) { return Palette().GetButton(aIndex)->m_hWnd; }
    // Lists go by the index of the button that opens them, so the width list of button 3 is list
    // 3, not the third list.
    bool ListShown(int aGroup) { return IsWindowVisible(Palette().GetList(aGroup)->m_hWnd) != FALSE; }

    CAtnTestHost m_Host;
};

} // namespace

TEST_F(CAtnPaletteTest, ButtonsSelectTheirGroupsTools)
{
    // An assertion and not an expectation, because the loop below reads ten descriptions and ten
    // kinds by index.
    ASSERT_EQ(Palette().GetButtonCount(), 10);
    // As the tests here use them, kind 0 is a button that selects one tool (0 and 8), kind 1 a
    // group that selects its present tool (1, 2, 4 and 6), kind 2 a command that selects none (5,
    // 7 and 9) and kind 3 the width list.
    const int kKinds[] = {0, 1, 1, 3, 1, 2, 1, 2, 0, 2};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Palette().GetDesc(i).m_nKind, kKinds[i]);
    }
    const struct
    {
        int m_button;
        int m_tool;
    } kRows[] = {{0, 12}, {1, 7}, {2, 1}, {4, 10}, {6, 13}, {8, 16}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.m_button);
        Click(Button(row.m_button));
        EXPECT_EQ(CurrentTool(), row.m_tool);
        EXPECT_TRUE(Palette().GetDesc(row.m_button).m_bSelected);
    }
    // Button 8 was the last row of the loop, so it is the selected one at this point. Adding a row
    // after it would turn this click into a selection.
    Click(Button(8)); // a selected button's click deselects it
    EXPECT_EQ(CurrentTool(), 0);
    EXPECT_FALSE(Palette().GetDesc(8).m_bSelected);
}

TEST_F(CAtnPaletteTest, CommandButtonsAndTheWidthListSelectNoTool)
{
    // The answers are queued before the clicks, colour first and font second, to match the order
    // in which buttons 5 and 7 ask for them below.
    KwPlatformPickerAnswer cancel;
    cancel.m_Kind = KW_PICKER_COLOR;
    cancel.m_Ok = false;
    KwPlatformPickerPushAnswer(cancel);
    cancel.m_Kind = KW_PICKER_FONT;
    KwPlatformPickerPushAnswer(cancel);
    // Button 3 has to come first: its list is then open when button 5 is clicked, and the check on
    // ListShown proves that this click closes it.
    for (int button : {3, 5, 7, 9}) {
        Click(Button(button));
        EXPECT_EQ(CurrentTool(), 0);
        // Its list opens on a plain click, and goes when the focus goes elsewhere.
        EXPECT_EQ(ListShown(3), button == 3);
    }
    // The whole record is compared, so the cancelled dialogs and the width list must have sent
    // nothing to the host, not even an invalidation.
    EXPECT_EQ(m_Host.Calls(), (std::vector<std::string>{"command 2 data 0"}));
    // No answer left over means that both dialogs did open. Without this check a button that did
    // nothing would pass as a cancelled one.
    EXPECT_EQ(KwPlatformPickerPendingAnswers(), 0u);

    // Its items set the width; the button keeps its own look and the tool stays.
    Click(Button(2));
    // Button 2 has just selected tool 1, which gives the check on the current tool below something
    // to lose if the width list touched it.
    Click(Button(3));
    // Items count from 0, so this is the fifth item, the one that sets a width of 30.
    Click(Palette().GetList(3)->GetItem(4)->m_hWnd);
    EXPECT_EQ(Tools().GetLineWidth(), 30);
    EXPECT_EQ(CurrentTool(), 1);
    EXPECT_FALSE(ListShown(3));
    // Picture 20318 stays in place, whereas a group button takes over the look of the item picked
    // from its list.
    EXPECT_EQ(Palette().GetDesc(3).m_Bitmaps[0], 20318u);
}

TEST_F(CAtnPaletteTest, LongAndRightPressesOpenAGroupsList)
{
    POINT shapes = Centre(Button(1));
    Inject(KW_MOUSE_MOVE, shapes);
    Inject(KW_MOUSE_LEFT_DOWN, shapes);
    // One millisecond short of the 300 at which the list opens, as the second press below shows.
    Advance(299);
    EXPECT_FALSE(ListShown(1));
    Inject(KW_MOUSE_LEFT_UP, shapes); // released early: no list
    // Brings the time since the press to 309 ms, past the limit of 300, so a timer that survived
    // the release would open the list now.
    Advance(10);
    EXPECT_FALSE(ListShown(1));

    // Sets the second press apart from the first, which would otherwise be near enough in time and
    // place to count as a double click.
    Advance(1000);
    Inject(KW_MOUSE_LEFT_DOWN, shapes);
    Advance(300);
    EXPECT_TRUE(ListShown(1));
    // The release after a long press must leave the list open, because the click on its item comes
    // as a separate press.
    Inject(KW_MOUSE_LEFT_UP, shapes);
    // Its second item picks the rectangle and the group button takes its look.
    Click(Palette().GetList(1)->GetItem(1)->m_hWnd);
    // Button 1 gave tool 7 before any choice; picking the item at index 1 makes it 6 and changes
    // the button's first picture to 20210.
    EXPECT_EQ(CurrentTool(), 6);
    EXPECT_EQ(Palette().GetDesc(1).m_Bitmaps[0], 20210u);
    EXPECT_FALSE(ListShown(1));

    POINT lines = Centre(Button(2));
    Inject(KW_MOUSE_MOVE, lines);
    // A right press opens the list on the button going down: the clock is not advanced between
    // this line and the check.
    Inject(KW_MOUSE_RIGHT_DOWN, lines);
    EXPECT_TRUE(ListShown(2));
    Inject(KW_MOUSE_RIGHT_UP, lines);
}

TEST_F(CAtnPaletteTest, SecondEraserItemSendsTheClearCommand)
{
    POINT erasers = Centre(Button(6));
    Inject(KW_MOUSE_MOVE, erasers);
    Inject(KW_MOUSE_RIGHT_DOWN, erasers);
    Inject(KW_MOUSE_RIGHT_UP, erasers);
    // Drops whatever opening the list recorded, so that the comparison below sees the item's click
    // alone.
    m_Host.Calls().clear();
    Click(Palette().GetList(6)->GetItem(1)->m_hWnd);
    EXPECT_EQ(m_Host.Calls(), (std::vector<std::string>{"command 1 data 0"}));
    EXPECT_EQ(Palette().GetDesc(6).m_Bitmaps[0], 20302u);
}

TEST_F(CAtnPaletteTest, PressedLookFollowsTheCursorAcrossTheEdge)
{
    CAtnBitmapButton& button = *Palette().GetButton(0);
    POINT inside = Centre(button.m_hWnd);
    // Sixty pixels below the centre is beyond the button's edge. The button has to go on following
    // the cursor there while the left button is held, or its pushed look would stay.
    POINT outside{inside.x, inside.y + 60};
    Inject(KW_MOUSE_MOVE, inside);
    Inject(KW_MOUSE_LEFT_DOWN, inside);
    // GetState returns several flags in one value, hence the mask with BST_PUSHED instead of a
    // comparison with the whole.
    EXPECT_NE(button.GetState() & BST_PUSHED, 0u);
    Inject(KW_MOUSE_MOVE, outside);
    EXPECT_EQ(button.GetState() & BST_PUSHED, 0u);
    Inject(KW_MOUSE_MOVE, inside);
    EXPECT_NE(button.GetState() & BST_PUSHED, 0u);
    // Ends the press, so that no held mouse button is carried over into the next test.
    Inject(KW_MOUSE_LEFT_UP, inside);
}

TEST_F(CAtnPaletteTest, ColourAndFontDialogsSetTheRegistry)
{
    // Holds while no earlier test in the process has accepted a font dialog, since the last height
    // is kept for the whole process. The minus sign is the Win32 way to give a height of the
    // characters instead of the cell.
    EXPECT_EQ(Palette().FontToOffer().lfHeight, -21);
    EXPECT_STREQ(Palette().FontToOffer().lfFaceName, "Arial");
    KwPlatformPickerAnswer colour;
    colour.m_Kind = KW_PICKER_COLOR;
    colour.m_Color = RGB(0, 128, 255);
    KwPlatformPickerPushAnswer(colour);
    KwPlatformPickerAnswer font;
    font.m_Kind = KW_PICKER_FONT;
    font.m_Face = "Arial";
    font.m_Height = -40;
    font.m_Color = RGB(0, 160, 0);
    KwPlatformPickerPushAnswer(font);
    // Leaves the record empty before the two clicks, which is why index 0 below is the colour
    // dialog and index 1 the font dialog.
    KwPlatformPickerClearRecords();
    Click(Button(5));
    Click(Button(7));
    // Read after both dialogs have closed, so it also shows that the font dialog's green did not
    // replace the general colour. That green goes to tool 16, the text tool, alone.
    EXPECT_EQ(Tools().GetColor(), RGB(0, 128, 255));
    EXPECT_EQ(Tools().GetLogFont()->lfHeight, -40);
    EXPECT_EQ(Tools().GetToolColor(16), RGB(0, 160, 0));
    // The last height for every palette of the process from now on.
    EXPECT_EQ(Palette().FontToOffer().lfHeight, -40);
    std::vector<KwPlatformPickerRecord> records = KwPlatformPickerRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].m_Owner, Palette().m_hWnd);
    // CF_EFFECTS is what gives the font dialog its colour choice, and CF_INITTOLOGFONTSTRUCT makes
    // it start from the font offered to it.
    EXPECT_EQ(records[1].m_Flags, CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT | CF_ENABLEHOOK);
    EXPECT_TRUE(records[1].m_bHooked);

    // The colour dialog shows its grid, OK and Cancel only, and opens to the left of the bar docked at the right,
    // centred on the cursor's height.
    EXPECT_EQ(records[0].m_Flags, CC_RGBINIT | CC_ENABLEHOOK);
    ASSERT_TRUE(records[0].m_bHooked);
    EXPECT_TRUE(records[0].m_bTopmost);
    std::vector<int> shown;
    RECT ok{};
    RECT cancel{};
    for (const KwPlatformPickerItem& item : records[0].m_Items) {
        if (item.m_bVisible)
            shown.push_back(item.m_Id);
        if (item.m_Id == IDOK)
            ok = item.m_Rect;
        if (item.m_Id == IDCANCEL)
            cancel = item.m_Rect;
    }
    // The items come in the dialog's own order, so they are sorted to match the expected list,
    // which is written in ascending order of the identifiers.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<int>{IDOK, IDCANCEL, COLOR_BOX1}));
    SIZE client = records[0].m_ClientSize;
    EXPECT_EQ(ok.left, 25);
    // Positions are measured in the dialog's client area: the buttons hang 27 pixels above its
    // lower edge, wherever that edge ends up.
    EXPECT_EQ(ok.top, client.cy - 27);
    EXPECT_EQ(cancel.left, 115);
    EXPECT_EQ(cancel.top, client.cy - 27);
    RECT bar;
    GetWindowRect(Palette().m_hWnd, &bar);
    // The click went to the centre of button 5, so its centre stands for the cursor as it was when
    // the dialog opened, although button 7 has been clicked since.
    POINT cursor = Centre(Button(5));
    // The left edge lies one client width to the left of the bar, which makes the dialog end where
    // the bar begins.
    EXPECT_EQ(records[0].m_DialogRect.left, bar.left - client.cx);
    EXPECT_EQ(records[0].m_DialogRect.top, cursor.y - client.cy / 2);
}

TEST_F(CAtnPaletteTest, ColourDialogOpensBesideTheBarByItsDockPosition)
{
    const POINT anchor{500, 400};
    const SIZE size{200, 100};
    const struct
    {
        int m_Direction;
        POINT m_At;
    } kRows[] = {{CAtnColorDialog::kBelow, {400, 400}},
                 {CAtnColorDialog::kRight, {500, 350}},
                 {CAtnColorDialog::kLeft, {300, 350}},
                 {CAtnColorDialog::kAbove, {400, 300}}};
    for (const auto& row : kRows) {
        // With the anchor at 500,400 and a size of 200 by 100, the side along the bar is centred
        // and the other starts or ends at the anchor. Below gives x = 500 - 100 = 400 and y = 400;
        // left gives x = 500 - 200 = 300 and y = 400 - 50 = 350.
        POINT at = CAtnColorDialog::PlaceFor(anchor, row.m_Direction, size);
        EXPECT_EQ(at.x, row.m_At.x) << row.m_Direction;
        EXPECT_EQ(at.y, row.m_At.y) << row.m_Direction;
    }
    // Docked at the top: below the bar at the cursor's x.
    RECT panelRect;
    GetWindowRect(Palette().GetPanel()->m_hWnd, &panelRect);
    // Three pixels in from the corner is still the bare panel. A grip further in could land on a
    // button, which would take the press for itself.
    POINT grip{panelRect.left + 3, panelRect.top + 3};
    POINT area{0, 0};
    ClientToScreen(m_Host.Area(), &area);
    Drag(grip, POINT{area.x + 150, area.y + 150}, POINT{area.x + 120, area.y + 20});
    // The positions checked below hold only for a bar at the top, so the test stops here if the
    // drag failed to dock it.
    ASSERT_EQ(Palette().GetDockPosition(), kAtnDockTop);
    KwPlatformPickerAnswer colour;
    colour.m_Kind = KW_PICKER_COLOR;
    colour.m_Color = RGB(1, 2, 3);
    KwPlatformPickerPushAnswer(colour);
    KwPlatformPickerClearRecords();
    Click(Button(5));
    EXPECT_EQ(Tools().GetColor(), RGB(1, 2, 3));
    ASSERT_EQ(KwPlatformPickerRecords().size(), 1u);
    KwPlatformPickerRecord record = KwPlatformPickerRecords()[0];
    RECT bar;
    GetWindowRect(Palette().m_hWnd, &bar);
    POINT cursor = Centre(Button(5));
    EXPECT_EQ(record.m_DialogRect.left, cursor.x - record.m_ClientSize.cx / 2);
    EXPECT_EQ(record.m_DialogRect.top, bar.bottom);
    EXPECT_EQ(record.m_nRefused, 0);
}

// Docking by dragging the panel: the bands along the edges, the cursor kept inside, the ghost frame erased.
TEST_F(CAtnPaletteTest, DraggingDocksInTheEdgeBands)
{
    const CAtnToolBarLayout& layout = Palette().GetLayout();
    // Both lengths are read before the first drag: w is checked against the bar lying at the top,
    // l against the bar standing at the left.
    int w = Palette().GetHorizontalLength();
    int l = Palette().GetVerticalLength();
    RECT bar;
    GetWindowRect(Palette().m_hWnd, &bar);
    EXPECT_EQ(Palette().GetDockPosition(), kAtnDockRight);
    // On a side the thickness is the bar's width; at the top it is its height, so the later checks
    // swap the two axes.
    EXPECT_EQ(bar.right - bar.left, layout.m_nThickness);
    HWND panel = Palette().GetPanel()->m_hWnd;
    RECT panelRect;
    GetWindowRect(panel, &panelRect);
    POINT grip{panelRect.left + 3, panelRect.top + 3};
    POINT area{0, 0};
    ClientToScreen(m_Host.Area(), &area);
    std::vector<COLORREF> before = m_Host.AreaPixels();

    Drag(grip, POINT{area.x + 150, area.y + 150}, POINT{area.x + 120, area.y + 20});
    EXPECT_EQ(Palette().GetDockPosition(), kAtnDockTop);
    GetWindowRect(Palette().m_hWnd, &bar);
    EXPECT_EQ(bar.top, area.y);
    EXPECT_EQ(bar.bottom - bar.top, layout.m_nThickness);
    EXPECT_EQ(bar.right - bar.left, w);

    // The panel went along with the bar, so the old grip is no longer on it and has to be worked
    // out again.
    GetWindowRect(panel, &panelRect);
    grip = POINT{panelRect.left + 3, panelRect.top + 3};
    // Done step by step instead of with Drag, because the cursor has to be read while the button
    // is still down.
    Inject(KW_MOUSE_MOVE, grip);
    Inject(KW_MOUSE_LEFT_DOWN, grip);
    Inject(KW_MOUSE_MOVE, POINT{area.x - 40, area.y + 150}); // outside: pulled back 5 pixels in
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    // The move asked for 40 pixels left of the area. The real cursor is set back to 5 pixels
    // inside its edge, so the injected point and the cursor differ from here until the next move.
    EXPECT_EQ(cursor.x, area.x + 5);
    Inject(KW_MOUSE_MOVE, POINT{area.x + 20, area.y + 150});
    Inject(KW_MOUSE_LEFT_UP, POINT{area.x + 20, area.y + 150});
    EXPECT_EQ(Palette().GetDockPosition(), kAtnDockLeft);
    GetWindowRect(Palette().m_hWnd, &bar);
    EXPECT_EQ(bar.left, area.x);
    EXPECT_EQ(bar.right - bar.left, layout.m_nThickness);
    EXPECT_EQ(bar.bottom - bar.top, l);
}

TEST_F(CAtnPaletteTest, DockedAndFloatingPictures)
{
    // Must come before the bar is set floating, since it pictures the state that SetUp leaves:
    // docked at the right with no tool selected.
    EXPECT_TRUE(KwTestWindowMatchesGolden(m_Host.Top(), "atn-palette-docked"));
    Palette().SetDockPosition(kAtnFloating);
    CAtnTestHost::Settle();
    EXPECT_TRUE(KwTestWindowMatchesGolden(m_Host.Top(), "atn-palette-floating"));
}

TEST_F(CAtnPaletteTest, ListsOfAFloatingBarNearTheScreensBottomOpenAbove)
{
    int screen = GetSystemMetrics(SM_CYSCREEN);
    // The host window is 320 high with its margins, so with its top 200 above the screen's bottom
    // it hangs 120 over the edge. SWP_NOSIZE makes the two zeros for the size count for nothing.
    SetWindowPos(m_Host.Top(), nullptr, CAtnTestHost::kLeft, screen - 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Palette().SetDockPosition(kAtnFloating);
    CAtnTestHost::Settle();
    POINT shapes = Centre(Button(1));
    Inject(KW_MOUSE_MOVE, shapes);
    Inject(KW_MOUSE_RIGHT_DOWN, shapes);
    Inject(KW_MOUSE_RIGHT_UP, shapes);
    ASSERT_TRUE(ListShown(1));
    RECT list;
    GetWindowRect(Palette().GetList(1)->m_hWnd, &list);
    RECT button;
    GetWindowRect(Button(1), &button);
    // The list's lower edge meets the button's upper edge, so the list grows upwards and does not
    // cover its button.
    EXPECT_EQ(list.bottom, button.top);
    // Five rows of 21 pixels make 105, to which the layout's list margin is added once.
    EXPECT_EQ(list.bottom - list.top, 5 * 21 + Palette().GetLayout().m_nListMargin);
}

TEST_F(CAtnPaletteTest, DisabledButtonsShowTheirDisabledPicture)
{
    HWND pointer = Button(0);
    HDC dc = GetDC(pointer);
    // Read before the button is disabled, as this is the picture that the disabled one is compared
    // with.
    COLORREF normal = GetPixel(dc, 1, 1);
    ReleaseDC(pointer, dc);
    EnableWindow(pointer, FALSE);
    // Asks for the repaint outright, and Settle lets it happen before the pixel is read again;
    // without them the old picture could still be on the screen.
    InvalidateRect(pointer, nullptr, FALSE);
    CAtnTestHost::Settle();
    dc = GetDC(pointer);
    COLORREF disabled = GetPixel(dc, 1, 1);
    ReleaseDC(pointer, dc);
    EXPECT_EQ(normal, RGB(201, 215, 235));
    EXPECT_EQ(disabled, RGB(210, 210, 210));
}

// Each tool's cursor: its bitmap with magenta clear, at the hot spot of its row; the text tool takes the I-beam.
TEST_F(CAtnPaletteTest, ToolCursorsHaveTheirHotSpots)
{
    const struct
    {
        int m_Type;
        DWORD m_HotX;
        DWORD m_HotY;
    } kRows[] = {{12, 36, 19}, {7, 4, 16}, {6, 5, 17}, {15, 10, 18}, {8, 5, 7},   {9, 6, 16},
                 {1, 8, 16},   {4, 9, 14}, {5, 9, 14}, {10, 7, 17},  {11, 6, 17}, {13, 2, 17}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.m_Type);
        CAtnDrawingTool* tool = Tools().FindTool(row.m_Type);
        ASSERT_NE(tool, nullptr);
        ICONINFO info{};
        // GetIconInfo makes copies of the mask and the colour bitmap for the caller, so both are
        // deleted at the end of each round.
        ASSERT_TRUE(GetIconInfo(tool->GetCursor(), &info));
        // A false fIcon marks a cursor; for an icon the hot spot would have no meaning.
        EXPECT_FALSE(info.fIcon);
        EXPECT_EQ(info.xHotspot, row.m_HotX);
        EXPECT_EQ(info.yHotspot, row.m_HotY);
        // Magenta is clear: white in the mask, black in the colour bitmap.
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, info.hbmMask);
        bool clearCorner = GetPixel(dc, 0, 0) == RGB(255, 255, 255);
        SelectObject(dc, info.hbmColor);
        // Compares two answers instead of demanding a clear corner, so it also holds for a bitmap
        // whose corner is opaque and not black. White in the mask keeps the screen's pixel and
        // black in the colour bitmap then leaves it unchanged.
        EXPECT_EQ(clearCorner, GetPixel(dc, 0, 0) == RGB(0, 0, 0));
        // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
    }
    // The system cursors are shared, so loading the same one again gives the same handle and the
    // handles can be compared.
    EXPECT_EQ(Tools().FindTool(16)->GetCursor(), LoadCursorA(nullptr, IDC_IBEAM));

    // A bitmap the module lacks leaves the tool's cursor as it was.
    CAtnDrawingTool* line = Tools().FindTool(1);
    HCURSOR before = line->GetCursor();
    line->LoadToolCursor(AtnGetResourceInstance(), 1, 0, 0);
    EXPECT_EQ(line->GetCursor(), before);
}

// A floating bar moves by its caption: dropped in the middle it floats where the ghost frame was, dropped in a
// band it docks; the ghost frame leaves no trace on the host.
TEST_F(CAtnPaletteTest, CaptionDragMovesTheFloatingBar)
{
    Palette().SetDockPosition(kAtnFloating);
    CAtnTestHost::Settle();
    HWND caption = Palette().GetCaption()->m_hWnd;
    ASSERT_TRUE(IsWindowVisible(caption));
    HWND host = Palette().GetHostWindow();
    ASSERT_EQ(GetParent(Palette().m_hWnd), host);
    auto barInHost = [&] {
        RECT bar;
        GetWindowRect(Palette().m_hWnd, &bar);
        // A RECT is passed as its two corner points, hence the count of 2; the null source window
        // means screen coordinates.
        MapWindowPoints(nullptr, host, reinterpret_cast<LPPOINT>(&bar), 2);
        return bar;
    };
    RECT start = barInHost();
    RECT captionRect;
    GetWindowRect(caption, &captionRect);
    // Past the label's end, the caption's own.
    POINT grip{captionRect.right - 10, captionRect.top + 8};
    // Makes sure the press will land on the caption itself and not on a child or another window
    // lying over it.
    ASSERT_EQ(WindowFromPoint(grip), caption);
    POINT origin{0, 0};
    ClientToScreen(host, &origin);
    // The distance from the bar's top left corner to the grip. It stays the same through the drag,
    // so a drop at 320,150 in the host must put the corner at 320 - grabX, 150 - grabY.
    LONG grabX = grip.x - origin.x - start.left;
    LONG grabY = grip.y - origin.y - start.top;

    Drag(grip, POINT{origin.x + 300, origin.y + 140}, POINT{origin.x + 320, origin.y + 150});
    EXPECT_EQ(Palette().GetDockPosition(), kAtnFloating);
    RECT moved = barInHost();
    EXPECT_EQ(moved.left, 320 - grabX);
    EXPECT_EQ(moved.top, 150 - grabY);
    EXPECT_EQ(moved.right - moved.left, start.right - start.left);

    // The caption has moved with the bar, so the grip is taken anew before the second drag.
    GetWindowRect(caption, &captionRect);
    grip = POINT{captionRect.right - 10, captionRect.top + 8};
    Drag(grip, POINT{origin.x + 300, origin.y + 100}, POINT{origin.x + 300, origin.y + 20});
    EXPECT_EQ(Palette().GetDockPosition(), kAtnDockTop);
    EXPECT_EQ(barInHost().top, 0);
    // The caption belongs to the floating state and is hidden again as soon as the bar docks.
    EXPECT_FALSE(IsWindowVisible(caption));
}

// The hint shows 100 ms after the pointer comes over its button, under the cursor, and goes when it leaves.
TEST_F(CAtnPaletteTest, ToolTipShowsWhenItsTimerFiresAndGoesOnLeave)
{
    CAtnBitmapButton* button = Palette().GetButton(0);
    CPellamToolTip* tip = button->GetToolTip();
    ASSERT_NE(tip, nullptr);
    Advance(1000);
    POINT at = Centre(button->m_hWnd);
    Inject(KW_MOUSE_MOVE, at);
    // IsShowing turns true as soon as the pointer arrives, while the window is still hidden and
    // waiting for its timer. The two checks tell these states apart.
    EXPECT_TRUE(tip->IsShowing());
    EXPECT_FALSE(IsWindowVisible(tip->m_hWnd));
    // One millisecond before the period is up; the Advance(1) that follows completes it exactly.
    Advance(CPellamToolTip::kTimerPeriod - 1);
    EXPECT_FALSE(IsWindowVisible(tip->m_hWnd));
    Advance(1);
    ASSERT_TRUE(IsWindowVisible(tip->m_hWnd));
    EXPECT_EQ(tip->GetText(), Palette().GetDesc(0).m_ToolTip);
    RECT rect;
    GetWindowRect(tip->m_hWnd, &rect);
    EXPECT_EQ(rect.left, at.x);
    // Twenty pixels below the pointer, so the hint does not lie under it and take the mouse away
    // from the button.
    EXPECT_EQ(rect.top, at.y + 20);
    EXPECT_NE(GetWindowLongW(tip->m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);

    // Five pixels into the top window is still its margin, as the drawing area starts at 10, so
    // the pointer is off the bar but still over the host.
    Inject(KW_MOUSE_MOVE, POINT{CAtnTestHost::kLeft + 5, CAtnTestHost::kTop + 5});
    EXPECT_FALSE(tip->IsShowing());
    EXPECT_FALSE(IsWindowVisible(tip->m_hWnd));
    // The timer went with it: no late show.
    Advance(CPellamToolTip::kTimerPeriod);
    EXPECT_FALSE(IsWindowVisible(tip->m_hWnd));
}

namespace {

// A bar that records its combo boxes' hooks.
class CAtnComboBar : public CAtnToolBar
{
public:
    void OnComboSelect(int aIndex, int aSelection) override
    {
        // The words differ between the two hooks, so a choice that reached the wrong one shows up
        // in the comparison.
        m_Calls.push_back("combo " + std::to_string(aIndex) + " selection " + std::to_string(aSelection));
    }
    void OnOwnerComboSelect(int aIndex, LPARAM aData) override
    {
        m_Calls.push_back("owner combo " + std::to_string(aIndex) + " data " + std::to_string(aData));
    }
    std::vector<std::string> m_Calls;
};

// The window's rectangle in the client coordinates of its parent, so expected positions do not
// depend on where the host stands on the screen.
RECT InParent(HWND aWindow)
{
    RECT rect;
    GetWindowRect(aWindow, &rect);
    MapWindowPoints(nullptr, GetParent(aWindow), reinterpret_cast<LPPOINT>(&rect), 2);
    return rect;
}

} // namespace

// Combo boxes stand between the buttons, filled and set to their first string; their choices reach the hooks.
TEST(CAtnToolBarComboTest, CombosStandBetweenTheButtonsAndReportChoices)
{
    CAtnTestHost host(400, 300);
    CAtnComboBar bar;
    for (int i = 0; i < 3; ++i) {
        AtnButtonDesc desc;
        desc.m_nIndex = i;
        desc.m_Bitmaps = {20202, 20203, 20204, 20205};
        bar.AddButton(desc);
    }
    AtnComboDesc plain;
    // The position counts the buttons that stand before the combo box: 1 puts it between the first
    // and second button, 2 between the second and third.
    plain.m_nPosition = 1;
    plain.m_nWidth = 60;
    plain.m_Strings = {"one", "two", "three"};
    bar.AddCombo(plain);
    AtnComboDesc owner;
    owner.m_nPosition = 2;
    owner.m_nWidth = 50;
    owner.m_bOwnerDrawn = true;
    owner.m_TextColor = RGB(0, 0, 128);
    owner.m_Strings = {"x", "y"};
    bar.AddCombo(owner);
    bar.SetPanelBkColor(RGB(201, 215, 235));
    bar.SetHostWindow(host.Area());
    ASSERT_NE(bar.Create(host.Area(), RECT{0, 0, 300, 31}, u"toolbar", WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE),
              nullptr);
    bar.SetHostWindow(host.Area());
    bar.SetDockPosition(kAtnDockTop);
    CAtnTestHost::Settle();

    HWND first = bar.GetComboWindow(0);
    HWND second = bar.GetComboWindow(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(InParent(bar.GetButton(0)->m_hWnd).left, 10);
    // The row starts at 10 and a button takes 25. The second button follows one button and the
    // combo of 60, at 95; the third follows two buttons and both combos, at 10 + 50 + 60 + 50 =
    // 170.
    EXPECT_EQ(InParent(bar.GetButton(1)->m_hWnd).left, 10 + 25 + 60);
    EXPECT_EQ(InParent(bar.GetButton(2)->m_hWnd).left, 10 + 50 + 60 + 50);
    RECT at = InParent(first);
    EXPECT_EQ(at.left, 25 + 10);
    EXPECT_EQ(at.top, 2);
    EXPECT_EQ(at.right - at.left, 60);
    // A combo box is created with a height that includes its drop-down list, so this guards
    // against the closed control covering more than its cell.
    EXPECT_LE(at.bottom - at.top, kAtnCellHeight) << "the field keeps its height";
    at = InParent(second);
    EXPECT_EQ(at.left, 50 + 10 + 60);
    EXPECT_EQ(at.right - at.left, 50);
    EXPECT_EQ(SendMessageW(first, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(first, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendMessageW(second, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(second, CB_GETCURSEL, 0, 0), 0);
    char name[32] = {};
    GetClassNameA(second, name, sizeof name);
    // The owner-drawn combo box has a window class of its own instead of the system's.
    EXPECT_STREQ(name, "CZMComboBox");

    // The choices, as the controls tell their parent of them.
    HWND panel = bar.GetPanel()->m_hWnd;
    SendMessageW(first, CB_SETCURSEL, 2, 0);
    // CB_SETCURSEL does not notify the parent, so the test sends the notification itself, with the
    // identifier and code in wParam and the control in lParam.
    SendMessageW(panel, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(first), CBN_SELENDOK), reinterpret_cast<LPARAM>(first));
    SendMessageW(second, CB_SETCURSEL, 1, 0);
    SendMessageW(panel, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(second), CBN_SELENDOK), reinterpret_cast<LPARAM>(second));
    // The owner-drawn box is window 1 of the bar but reports index 0, so the hooks number each
    // kind by itself. Its hook gets the item's data in place of the selection.
    EXPECT_EQ(bar.m_Calls, (std::vector<std::string>{"combo 0 selection 2", "owner combo 0 data 1"}));

    // Standing on a side, the bar leaves its combo boxes where they were.
    RECT before = InParent(second);
    bar.SetDockPosition(kAtnDockLeft);
    CAtnTestHost::Settle();
    EXPECT_EQ(InParent(second).left, before.left);
    bar.DestroyBar();
    // Destroying the bar also drops its combo boxes, so the count falls from two to none.
    EXPECT_EQ(bar.GetComboCount(), 0);
}
