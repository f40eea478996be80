// The attendee rows under the pointer and on screen: the name tool tip's threshold, the camera link button's place,
// pictures and clicks, the right button selecting before the menu, commands passed up, role colours and the grid.
#include "CVLListCtrl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ConfManage.h"
#include "ConfVLManage.h"
#include "KwControls.h"
#include "KwControlsListView.h"
#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiImageLists.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwTestClockHeld.h"
#include "MeetCoreWindowKit.h"

using namespace MeetCoreWindowKit;

namespace {

// The RECT passed to Create runs from (10, 10) to (300, 240), which is the same 290 by 230 that
// SetUp later gives SetWindowPos, so that call changes no geometry.
constexpr int kListLeft = 10;
constexpr int kListTop = 10;
constexpr COLORREF kHostText = RGB(153, 0, 0);
constexpr COLORREF kGrid = RGB(239, 239, 239);

// Changes the pointer type and copies nothing, so the result is valid for as long as aText is.
LPCWSTR W(const char16_t* aText)
{
    return reinterpret_cast<LPCWSTR>(aText);
}

// Packs each UTF-16 unit as two bytes, low byte first, because the roster record takes its name as
// a byte string: "H" (0x0048) becomes 48 00. The loop stops at the zero unit and adds no
// terminator of its own.
CKwString Utf16Name(const char16_t* aText)
{
    CKwString bytes;
    for (const char16_t* p = aText; *p; ++p) {
        bytes.push_back(static_cast<char>(*p & 0xFF));
        bytes.push_back(static_cast<char>(*p >> 8));
    }
    return bytes;
}

// Reads what is really on the window, in client coordinates, so painting must have happened before
// the call. The DC is released before returning.
COLORREF PixelAt(HWND aWindow, int aX, int aY)
{
    HDC dc = GetDC(aWindow);
    COLORREF c = GetPixel(dc, aX, aY);
    ReleaseDC(aWindow, dc);
    return c;
}

// Picture i of the test images is one flat colour.
COLORREF PictureColour(int aIndex)
{
    // Picture 4 is RGB(40, 200, 60). The red part alone tells the pictures apart, and with 20
    // pictures it ends at 190, inside a byte.
    return RGB(10 * aIndex, 200, 60);
}

// Builds one strip 320 pixels wide and lets ImageList_Add cut it into 16 pixel pictures, so
// picture i comes from x 16 * i up to 16 * i + 15.
HIMAGELIST MakeImages()
{
    constexpr int kCount = 20;
    std::vector<DWORD> bits(static_cast<size_t>(16 * kCount * 16));
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16 * kCount; ++x) {
            COLORREF c = PictureColour(x / 16);
            // A 32 bit bitmap pixel is 0x00RRGGBB while a COLORREF is 0x00BBGGRR, so red and blue
            // change places here. Picture 4 becomes 0x0028C83C.
            bits[static_cast<size_t>(y * 16 * kCount + x)] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        }
    }
    HBITMAP strip = CreateBitmap(16 * kCount, 16, 1, 32, bits.data());
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32, kCount, 0);
    ImageList_Add(list, strip, nullptr);
    // ImageList_Add copies the pixels, so the strip is no longer needed.
    DeleteObject(strip);
    return list;
}

// A parent that reflects owner drawing to the list and keeps what the list sends it, with the selected row at the
// moment a context menu arrives.
class CListParent
{
public:
    struct CArrival
    {
        UINT m_nMessage;
        WPARAM m_wParam;
        // The row selected while the message was being handled, or -1 for no selection or no list
        // yet.
        int m_nSelected;
    };

    CListParent()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = "VLListTestParent";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1));
        // Every fixture registers the same class name. Once the class exists a further call
        // changes nothing, which is why the result is not looked at.
        RegisterClassA(&wc);
        m_hWnd =
            CreateWindowExA(0, "VLListTestParent", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, CMeetCoreParent::kLeft,
                            CMeetCoreParent::kTop, 320, 260, nullptr, nullptr, nullptr, nullptr);
        // Messages sent during CreateWindowExA arrive before this line, so Proc has to cope with a
        // null self.
        SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~CListParent() { DestroyWindow(m_hWnd); }
    CListParent(const CListParent&) = delete;
    CListParent& operator=(const CListParent&) = delete;

    HWND m_hWnd = nullptr;
    HWND m_hList = nullptr;
    std::vector<CArrival> m_Arrivals;

private:
    static LRESULT CALLBACK Proc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
    {
        auto* self = reinterpret_cast<CListParent*>(GetWindowLongPtrA(aWindow, GWLP_USERDATA));
        if (aMessage == WM_DRAWITEM || aMessage == WM_MEASUREITEM) {
            BOOL handled = TRUE;
            // An owner-drawn control asks its parent to measure and draw. Reflecting sends the
            // request back to the list, whose own code is what these tests look at; an unhandled
            // one goes on to the default procedure.
            LRESULT r = KwAtl::ReflectNotifications(aWindow, aMessage, aWParam, aLParam, handled);
            if (handled) {
                return r;
            }
        }
        if (self != nullptr &&
            (aMessage == WM_CONTEXTMENU || aMessage == WM_RBUTTONDOWN || aMessage == WM_VL_LIST_COMMAND)) {
            // Asked inside the handler on purpose: read after the test has pumped its messages,
            // the selection would show the final state and not whether it came before the menu.
            int selected = self->m_hList != nullptr
                               ? static_cast<int>(SendMessageW(self->m_hList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                                               LVNI_SELECTED))
                               : -1;
            self->m_Arrivals.push_back(CArrival{aMessage, aWParam, selected});
            return 0;
        }
        return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
    }
};

struct CSink : IVisitorListSink
{
    void OnLinkCtrlClick(HWND aList, int aItem, int aFlag) override
    {
        m_Clicks.push_back({aItem, aFlag});
        m_hList = aList;
    }
    // Rows past the end of m_Links are no links, so before SetUp fills the vector the answer is no
    // for every row.
    BOOL IsLinkItem(int aItem) override { return aItem < static_cast<int>(m_Links.size()) && m_Links[aItem]; }

    std::vector<bool> m_Links;
    std::vector<std::pair<int, int>> m_Clicks;
    HWND m_hList = nullptr;
};

// Four rows (camera picture in column 0, a status picture in column 1, the name in column 2): a host, a presenter,
// an attendee, and an H.323 terminal whose camera picture is 15.
class VLListCtrlTest : public ::testing::Test
{
protected:
    // With two picture columns of 18 pixels in front, the name cell covers x 36 to 215.
    static constexpr int kNameWidth = 180;

    void SetUp() override
    {
        const struct
        {
            DWORD m_dwNode;
            const char16_t* m_pszName;
            DWORD m_dwRole;
            int m_nCamera;
        } rows[] = {
            {11, u"Helen Host", KW_ROLE_HOST, 4},
            {12, u"Pete Presenter", KW_ROLE_PRESENTOR, 14},
            {13, u"Ann Attendee", 0, 3},
            {14, u"Meeting room terminal", 0, 15},
        };
        // Model, sink and font are set before Create, so messages that arrive during creation
        // already find them.
        m_List.SetVLManage(&m_Model);
        m_List.SetSink(&m_Sink);
        m_List.SetNameFont(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
        ASSERT_NE(m_List.Create(m_Parent.m_hWnd, RECT{kListLeft, kListTop, 300, 240}, nullptr,
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | LVS_REPORT | LVS_SINGLESEL |
                                    LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER,
                                0, 111),
                  nullptr);
        m_Parent.m_hList = m_List.m_hWnd;
        SendMessageW(m_List, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES);
        // Without LVS_SHAREIMAGELISTS in the style the list view takes over the image list, so the
        // fixture keeps no handle to destroy.
        SendMessageW(m_List, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(MakeImages()));
        SendMessageW(m_List, LVM_SETBKCOLOR, 0, RGB(255, 255, 255));
        const int widths[] = {18, 18, kNameWidth};
        for (int c = 0; c < 3; ++c) {
            LVCOLUMNW column{};
            column.mask = LVCF_WIDTH | LVCF_FMT;
            column.fmt = LVCFMT_LEFT;
            column.cx = widths[c];
            SendMessageW(m_List, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
        }
        CUListViewCtrlS items = m_List.Items();
        for (int i = 0; i < 4; ++i) {
            CQuenSID id(CQuenSID::SID_TYPE_2, 1, rows[i].m_dwNode, 0, 0);
            CQuenRosterInfo info(id, CCmUserID(7, rows[i].m_dwNode), Utf16Name(rows[i].m_pszName), rows[i].m_dwRole, 0,
                                 "");
            // The row holds the bare name and, as its param, the node id; the role is given to the
            // model alone. The tool tip test expects "Helen Host (host)", which the row's text by
            // itself could not supply.
            m_Model.AddVisitorList(info, nullptr);
            items.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, i, W(u""), 0, 0, rows[i].m_nCamera,
                             static_cast<LPARAM>(id.GetNodeId().GetBuffer()));
            items.AddItem(i, 1, W(u""), 7);
            items.AddItem(i, 2, W(rows[i].m_pszName));
        }
        // A move makes the owner-drawn list ask its row height again, now that it has its pictures.
        SetWindowPos(m_List, nullptr, kListLeft, kListTop, 290, 230, SWP_NOZORDER);
        // Row 2 is the one whose camera the owner refuses as a link.
        m_Sink.m_Links = {true, true, false, true};
        Pump();
    }

    // Measures with the font SetUp gave to SetNameFont, so the result can be compared with the
    // width the list works out for itself.
    int TextWidth(const std::u16string& aText)
    {
        HDC dc = GetDC(m_List);
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SIZE size{};
        GetTextExtentPoint32W(dc, W(aText.c_str()), static_cast<int>(aText.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(m_List, dc);
        return size.cx;
    }
    RECT Row(int aRow)
    {
        RECT r{};
        // LVM_GETITEMRECT reads the wanted part from the left field, so it must be set before the
        // message is sent.
        r.left = LVIR_BOUNDS;
        SendMessageW(m_List, LVM_GETITEMRECT, static_cast<WPARAM>(aRow), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    void Hover(int aRow, int aX)
    {
        RECT r = Row(aRow);
        MouseAt(m_List, KW_MOUSE_MOVE, aX, (r.top + r.bottom) / 2);
    }

    // Members are destroyed in reverse order: the list goes first, while the sink, model and
    // parent it was given still exist.
    CKwTestClockHeld m_Clock;
    CMeetCoreResources m_Resources;
    CListParent m_Parent;
    CConfVLManage m_Model;
    CSink m_Sink;
    CVLListCtrl m_List;
};

TEST_F(VLListCtrlTest, RowsAreSeventeenPixelsWithPicturesRoleColourAndGrid)
{
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Row(i).top, i * VL_ROW_STEP) << i;
        EXPECT_EQ(Row(i).bottom - Row(i).top, VL_ROW_STEP) << i;
    }
    // The picture covers x 1 to 16, so x 9 is its middle and x 0 is still background.
    EXPECT_EQ(PixelAt(m_List, 1 + 8, 8), PictureColour(4)); // column 0 one pixel in
    EXPECT_EQ(PixelAt(m_List, 0, 8), RGB(255, 255, 255));
    EXPECT_EQ(PixelAt(m_List, 18 + 8, 8), PictureColour(7));
    // Grid: right edges of the columns and a line each row height.
    EXPECT_EQ(PixelAt(m_List, 18, 100), kGrid);
    // At seventeen pixels a row the four rows end at y 68, so y 100 shows that the column lines
    // run on below the last row.
    EXPECT_EQ(PixelAt(m_List, 36, 100), kGrid);
    EXPECT_EQ(PixelAt(m_List, 100, 2 * VL_ROW_STEP), kGrid);
    EXPECT_NE(PixelAt(m_List, 100, 2 * VL_ROW_STEP + 5), kGrid);

    // The host's name is drawn in its colour somewhere in the name cell; a selected row turns the cell blue.
    auto CountIn = [&](int aRow, COLORREF aColour) {
        int n = 0;
        for (int x = 36; x < 36 + kNameWidth; ++x) {
            for (int y = Row(aRow).top; y < Row(aRow).bottom - 2; ++y) {
                // Needs an exact colour match, so blended edge pixels of the letters do not count.
                n += PixelAt(m_List, x, y) == aColour ? 1 : 0;
            }
        }
        return n;
    };
    EXPECT_GT(CountIn(0, kHostText), 10);
    EXPECT_EQ(CountIn(2, kHostText), 0);
    LVITEMW state{};
    state.state = LVIS_SELECTED;
    state.stateMask = LVIS_SELECTED;
    SendMessageW(m_List, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
    Pump();
    // Six pixels from the right edge of the cell, x 210, is beyond the name, so this reads the
    // fill and not a letter.
    EXPECT_EQ(PixelAt(m_List, 36 + kNameWidth - 6, Row(2).top + 3), RGB(0, 0, 168));
    EXPECT_GT(CountIn(2, GetSysColor(COLOR_HIGHLIGHTTEXT)), 10);
}

TEST_F(VLListCtrlTest, NameToolTipShowsTheFullNameOnlyWhenItDoesNotFit)
{
    const std::u16string host = u"Helen Host (host)";
    // The smallest column width at which the name still fits: its text plus 8 pixels. If the text
    // took 100 pixels, 108 and 109 would show no tip and 107 would.
    const int need = TextWidth(host) + 8;
    const struct
    {
        int m_nWidth;
        bool m_bTip;
    } cases[] = {{need, false}, {need - 1, true}, {need + 1, false}};
    for (const auto& c : cases) {
        SendMessageW(m_List, LVM_SETCOLUMNWIDTH, 2, c.m_nWidth);
        Hover(2, 100); // elsewhere first, so the row counts as new
        Hover(0, 100);
        // The clock is held, so a delayed tip cannot appear until the test moves time on.
        Advance(700);
        EXPECT_EQ(m_List.GetNameToolTip().IsShow() != FALSE, c.m_bTip) << c.m_nWidth;
        if (c.m_bTip) {
            EXPECT_EQ(m_List.GetNameTipText(), host);
        }
    }
    // Moving to another row hides the shown tip before the new name is measured (that one fits).
    SendMessageW(m_List, LVM_SETCOLUMNWIDTH, 2, need - 1);
    Hover(0, 100);
    Advance(700);
    ASSERT_TRUE(m_List.GetNameToolTip().IsShow());
    // Widened before the pointer moves, so that row 2 needs no tip and a visible one could only be
    // the old one.
    SendMessageW(m_List, LVM_SETCOLUMNWIDTH, 2, kNameWidth);
    Hover(2, 100);
    EXPECT_FALSE(m_List.GetNameToolTip().IsShow());
    EXPECT_FALSE(IsWindowVisible(m_List.GetNameToolTip()));
}

TEST_F(VLListCtrlTest, LinkButtonCoversTheCameraOfRowsTheOwnerCallsLinks)
{
    CVLLinkButton& link = m_List.GetLinkButton();
    const struct
    {
        int m_nRow;
        int m_nX;
        bool m_bShown;
        int m_nPicture;
        UINT m_nTip;
        COLORREF m_Corner; // at (3, 3) of the button: the icon, or the bare blue face
    } cases[] = {
        {0, 8, true, 4, 316, PictureColour(4)},
        {1, 1, true, 14, 315, PictureColour(14)},
        {1, 15, true, 14, 315, PictureColour(14)},
        {1, 16, false, -1, 0, 0}, // past the camera column
        {2, 8, false, -1, 0, 0}, // the owner says its video may not be opened
        {3, 8, true, 15, 315, RGB(0, 0, 168)}, // H.323 camera: a link without an icon
    };
    for (const auto& c : cases) {
        Hover(c.m_nRow, c.m_nX);
        SCOPED_TRACE(c.m_nRow * 100 + c.m_nX);
        EXPECT_EQ(IsWindowVisible(link) != FALSE, c.m_bShown);
        // For a hidden button the picture, tip and corner values of the case are fillers and are
        // not compared.
        if (!c.m_bShown) {
            EXPECT_EQ(link.GetItem(), -1);
            continue;
        }
        RECT r{};
        GetWindowRect(link, &r);
        MapWindowPoints(nullptr, m_List, reinterpret_cast<LPPOINT>(&r), 2);
        EXPECT_EQ(r.left, 1);
        EXPECT_EQ(r.top, VL_ROW_STEP * c.m_nRow + 1);
        // Starting at x 1 with a width of 15, the button covers x 1 to 15. That is why the case at
        // x 15 shows it and the one at x 16 does not.
        EXPECT_EQ(r.right - r.left, 15);
        EXPECT_EQ(r.bottom - r.top, 16);
        EXPECT_EQ(link.GetItem(), c.m_nRow);
        EXPECT_EQ(link.GetPicture(), c.m_nPicture);
        WCHAR tip[256] = {};
        // LoadStringW returns the length without the terminator, which is then the length of the
        // expected string.
        int n = LoadStringW(m_Resources.m_hRes, c.m_nTip, tip, 256);
        EXPECT_EQ(link.GetTipText(), std::u16string(reinterpret_cast<char16_t*>(tip), static_cast<size_t>(n)));
        Pump();
        EXPECT_EQ(PixelAt(link, 3, 3), c.m_Corner);
    }
    // A click on the button reaches the owner with the row it covers.
    Hover(3, 8);
    RECT r{};
    GetWindowRect(link, &r);
    // Uses screen coordinates inside the button, so the click goes through the button and not
    // straight to the list.
    MouseToScreen(KW_MOUSE_LEFT_DOWN, r.left + 5, r.top + 5);
    MouseToScreen(KW_MOUSE_LEFT_UP, r.left + 5, r.top + 5);
    ASSERT_EQ(m_Sink.m_Clicks.size(), 1u);
    EXPECT_EQ(m_Sink.m_Clicks[0], std::make_pair(3, 0));
    EXPECT_EQ(m_Sink.m_hList, m_List.m_hWnd);
    // Off the rows both the button and the tip go.
    MouseAt(m_List, KW_MOUSE_MOVE, 100, 200);
    EXPECT_FALSE(IsWindowVisible(link));
}

TEST_F(VLListCtrlTest, RightClickSelectsTheRowBeforeTheMenuAndCommandsGoToTheParent)
{
    RECT row = Row(2);
    MouseAt(m_List, KW_MOUSE_RIGHT_DOWN, 100, (row.top + row.bottom) / 2);
    MouseAt(m_List, KW_MOUSE_RIGHT_UP, 100, (row.top + row.bottom) / 2);
    Pump();
    std::vector<UINT> order;
    // Starts at -2 because -1 already means that a menu arrived with no row selected.
    int selectedAtMenu = -2;
    for (const auto& a : m_Parent.m_Arrivals) {
        order.push_back(a.m_nMessage);
        if (a.m_nMessage == WM_CONTEXTMENU) {
            selectedAtMenu = a.m_nSelected;
        }
    }
    // The parent needs the button message as well as the menu message, and in this order: the
    // attendee window opens its menu only after a right button press.
    EXPECT_EQ(order, (std::vector<UINT>{WM_RBUTTONDOWN, WM_CONTEXTMENU}));
    EXPECT_EQ(selectedAtMenu, 2);

    m_Parent.m_Arrivals.clear();
    SendMessageW(m_List, WM_COMMAND, MAKEWPARAM(4201, 0), 0);
    EXPECT_TRUE(m_Parent.m_Arrivals.empty()); // posted, not sent
    Pump();
    ASSERT_EQ(m_Parent.m_Arrivals.size(), 1u);
    EXPECT_EQ(m_Parent.m_Arrivals[0].m_nMessage, WM_VL_LIST_COMMAND);
    EXPECT_EQ(LOWORD(m_Parent.m_Arrivals[0].m_wParam), 4201);
}

} // namespace
