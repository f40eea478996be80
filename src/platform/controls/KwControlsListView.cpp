// "SysListView32" in its report, icon, small-icon and list views (KwControlsListView.h): the frame, the view and
// the procedure over the families of the other files.
#include "internal/KwControlsListViewInternal.h"

#include "KwControlsStandard.h"
#include "KwUserSystem.h"

namespace KwControlsListView {

namespace {

// Runs the list view's window procedure: Handle first brings the stored view in line with the
// window's style, then passes the message to KwCtlRoute with the handler families. OnFrame and
// OnView answer the messages they know and return std::nullopt for the rest. All of them work on
// one CKwListView, whose m_View records the view last laid out. SyncView compares it with the
// style and, on a difference, rebuilds header, measures and scrolling in that order.
constexpr int kHeaderId = 0;

// Report view has its header: made when the list first shows that view, shown only in it (and without
// LVS_NOCOLUMNHEADER), given the columns made meanwhile.
void SyncHeader(CKwListView& aState, HWND aWindow)
{
    DWORD style = StyleOf(aWindow);
    // The whole type field is compared, not one bit: LVS_LIST is 3 and LVS_REPORT is 1, so testing
    // the bit alone would take list view for report view.
    bool report = (style & LVS_TYPEMASK) == LVS_REPORT;
    if (report && aState.m_Header == nullptr) {
        // WS_VISIBLE is left out and the size is zero; showing and placing happen below, once the
        // columns are in.
        DWORD headerStyle = WS_CHILD | HDS_HORZ | ((style & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS);
        aState.m_Header = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(u"SysHeader32"), reinterpret_cast<LPCWSTR>(u""),
                                          headerStyle, 0, 0, 0, 0, aWindow,
                                          reinterpret_cast<HMENU>(static_cast<intptr_t>(kHeaderId)), nullptr, nullptr);
        if (aState.m_Header != nullptr && aState.m_Font != nullptr) {
            SendMessageW(aState.m_Header, WM_SETFONT, reinterpret_cast<WPARAM>(aState.m_Font), FALSE);
        }
        // Columns go in by ascending index so that a header item's index is also its index in
        // m_Columns, which the WM_NOTIFY case relies on.
        for (int c = 0; c < static_cast<int>(aState.m_Columns.size()); ++c) {
            SyncHeaderColumn(aState, c, true);
        }
    }
    if (aState.m_Header != nullptr) {
        bool shown = report && !(style & LVS_NOCOLUMNHEADER);
        if ((IsWindowVisible(aState.m_Header) != FALSE) != shown) {
            ShowWindow(aState.m_Header, shown ? SW_SHOWNA : SW_HIDE);
        }
        PlaceHeader(aState, aWindow);
    }
}

// The view changes with the style (SetWindowLong, LVM_SETVIEW): the header, the row height and the scrolling follow.
void SyncView(CKwListView& aState, HWND aWindow)
{
    UINT view = ViewOf(aWindow);
    // Handle calls this for nearly every message, so the unchanged case must cost no more than
    // this comparison.
    if (view == aState.m_View) {
        return;
    }
    EndEdit(aState, aWindow, true);
    // Stored before the calls below, because a message they send to the list passes through
    // SyncView again and must find the view up to date.
    aState.m_View = view;
    // Both offsets were counted in the old view's layout and mean nothing in the new one, so it
    // starts at its beginning.
    aState.m_Top = 0;
    aState.m_ScrollX = 0;
    SyncHeader(aState, aWindow);
    Measure(aState, aWindow);
    UpdateScroll(aState, aWindow);
    Redraw(aWindow);
}

// Creation, moves and size, the font, painting, the dialog code, the header's notifications, focus and the end.
std::optional<LRESULT> OnFrame(CKwListView& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwListView& s = aState;
    DWORD style = StyleOf(aWindow);
    switch (aMessage) {
    case WM_CREATE:
        // Handle skips SyncView for WM_CREATE, so the view is recorded and laid out here
        // unconditionally, even where it equals the initial m_View.
        s.m_View = ViewOf(aWindow);
        SyncHeader(s, aWindow);
        Measure(s, aWindow);
        UpdateScroll(s, aWindow);
        return 0;
    case WM_WINDOWPOSCHANGED: {
        // DefWindowProcW is what turns this message into WM_SIZE, so without the call the WM_SIZE
        // case below would not run after a resize.
        LRESULT result = DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
        Measure(s, aWindow); // an owner-drawn list asks its row height again after a move
        return result;
    }
    case WM_STYLECHANGED:
        return 0; // SyncView has seen to it
    case WM_SIZE:
        PlaceHeader(s, aWindow);
        SetTop(s, aWindow, s.m_Top);
        UpdateScroll(s, aWindow);
        return 0;
    case WM_SETFONT:
        if (s.m_Header != nullptr) {
            SendMessageW(s.m_Header, WM_SETFONT, aWParam, aLParam);
            // The header's height follows from its font, so a new font means placing it again.
            PlaceHeader(s, aWindow);
        }
        return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
    case WM_ERASEBKGND:
        return KwCtlPaintMessage(aWindow, aMessage, aWParam, [&](HDC aDc) { Paint(s, aWindow, aDc); });
    case WM_GETDLGCODE:
        // Arrow keys and characters are claimed from the dialog; Tab is not, so it still moves the
        // focus to the next control.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_NOTIFY: {
        // The header's changes of width move the columns; its notifications go on to the parent.
        auto* header = reinterpret_cast<NMHDR*>(aLParam);
        // Notifications from other children end here with 0 and do not reach the parent.
        if (header != nullptr && header->hwndFrom == s.m_Header) {
            if (header->code == HDN_ITEMCHANGEDW) {
                auto* nm = reinterpret_cast<NMHEADERW*>(aLParam);
                if (nm->iItem >= 0 && nm->iItem < static_cast<int>(s.m_Columns.size()) && nm->pitem != nullptr &&
                    (nm->pitem->mask & HDI_WIDTH)) {
                    // m_Columns keeps its own copy of the widths, so a dragged divider must be
                    // written back before scrolling and drawing use them. The notification then
                    // still goes on to the parent.
                    s.m_Columns[nm->iItem].m_Width = nm->pitem->cxy;
                    UpdateScroll(s, aWindow);
                    Redraw(aWindow);
                }
            }
            // A header click is the exception to the forwarding: the parent gets LVN_COLUMNCLICK
            // instead, with the column in iSubItem and -1 in iItem because no row is involved.
            if (header->code == HDN_ITEMCLICKW) {
                auto* nm = reinterpret_cast<NMHEADERW*>(aLParam);
                NMLISTVIEW click{};
                click.iItem = -1;
                click.iSubItem = nm->iItem;
                KwCtlNotify(aWindow, &click.hdr, LVN_COLUMNCLICK);
                return 0;
            }
            return KwCtlToParent(aWindow, WM_NOTIFY, aWParam, aLParam);
        }
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The flag is set ahead of the redraw, and the parent is told last, when the list's own
        // state is complete.
        s.m_Focus = aMessage == WM_SETFOCUS;
        Redraw(aWindow);
        KwCtlNotify(aWindow, aMessage == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    case WM_DESTROY: {
        KillTimer(aWindow, kEditTimer);
        s.m_EditEnding = true; // the edit child goes with the list, unannounced
        // Without LVS_SHAREIMAGELISTS the list owns the image lists it holds at this point, so the
        // program must not destroy them itself; with it they stay the program's.
        if (!(style & LVS_SHAREIMAGELISTS)) {
            for (HIMAGELIST& list : s.m_Images) {
                if (list != nullptr) {
                    ImageList_Destroy(list);
                    list = nullptr;
                }
            }
        }
        return 0;
    }
    default:
        return std::nullopt;
    }
}

// The view and its icon spacing, the image lists, the extended styles, the colours and the hot item.
std::optional<LRESULT> OnView(CKwListView& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwListView& s = aState;
    DWORD style = StyleOf(aWindow);
    switch (aMessage) {
    case LVM_SETVIEW:
        if (aWParam > LVS_LIST) {
            return -1;
        }
        // Only the two type bits are replaced. A style of 5 (LVS_SINGLESEL with LVS_REPORT) set to
        // view 3 becomes 4 | 3 = 7, keeping single selection.
        SetWindowLongW(aWindow, GWL_STYLE, static_cast<LONG>((style & ~LVS_TYPEMASK) | static_cast<DWORD>(aWParam)));
        SyncView(s, aWindow);
        return 1;
    case LVM_GETVIEW:
        return ViewOf(aWindow);
    case LVM_ARRANGE:
        return TRUE; // the items are always in their cells' order
    case LVM_GETITEMSPACING: {
        CKwCells cells = CellsOf(s, aWindow, aWParam ? LVS_SMALLICON : LVS_ICON);
        return MAKELONG(cells.m_Width, cells.m_Height);
    }
    case LVM_SETICONSPACING: {
        // Taken before the spacing changes, since the answer is the previous cell size.
        CKwCells cells = CellsOf(s, aWindow, LVS_ICON);
        // The cast to short restores the sign: a half of 0xFFFF reads as -1 and is stored as 0,
        // not as 65535.
        int cx = static_cast<short>(LOWORD(aLParam));
        int cy = static_cast<short>(HIWORD(aLParam));
        s.m_SpacingX = cx > 0 ? cx : 0;
        s.m_SpacingY = cy > 0 ? cy : 0;
        UpdateScroll(s, aWindow);
        Redraw(aWindow);
        return MAKELONG(cells.m_Width, cells.m_Height);
    }
    case LVM_SETIMAGELIST: {
        int which = static_cast<int>(aWParam);
        if (which < 0 || which > 2) {
            return 0;
        }
        // The replaced list goes back to the caller and is no longer among those destroyed with
        // the window.
        HIMAGELIST old = s.m_Images[which];
        s.m_Images[which] = reinterpret_cast<HIMAGELIST>(aLParam);
        UpdateScroll(s, aWindow);
        Redraw(aWindow);
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST:
        return static_cast<int>(aWParam) >= 0 && aWParam <= 2 ? reinterpret_cast<LRESULT>(s.m_Images[aWParam]) : 0;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD old = s.m_ExStyle;
        // A mask of 0 means all bits. With 0x20 set, mask 4 and value 4 give 0x24, while mask 0
        // and value 4 give just 4.
        DWORD mask = aWParam != 0 ? static_cast<DWORD>(aWParam) : 0xFFFFFFFFu;
        s.m_ExStyle = (s.m_ExStyle & ~mask) | (static_cast<DWORD>(aLParam) & mask);
        // Only turning check boxes on gets here. Rows without a state image receive number 1, the
        // unchecked box (0x1000); rows that already have one keep it.
        if ((s.m_ExStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES)) {
            for (CKwRow& row : s.m_Rows) {
                if ((row.m_State & LVIS_STATEIMAGEMASK) == 0) {
                    row.m_State |= INDEXTOSTATEIMAGEMASK(1);
                }
            }
        }
        Redraw(aWindow);
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return s.m_ExStyle;
    case LVM_SETBKCOLOR:
        s.m_Back = static_cast<COLORREF>(aLParam);
        Redraw(aWindow);
        return TRUE;
    case LVM_GETBKCOLOR:
        // CLR_DEFAULT stays stored and is resolved on each read, so the answer follows a change of
        // the system colours.
        return s.m_Back == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : s.m_Back;
    case LVM_SETTEXTCOLOR:
        s.m_Text = static_cast<COLORREF>(aLParam);
        Redraw(aWindow);
        return TRUE;
    case LVM_GETTEXTCOLOR:
        return s.m_Text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : s.m_Text;
    case LVM_SETTEXTBKCOLOR:
        s.m_TextBack = static_cast<COLORREF>(aLParam);
        Redraw(aWindow);
        return TRUE;
    case LVM_GETTEXTBKCOLOR:
        return s.m_TextBack == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : s.m_TextBack;
    case LVM_SETHOTITEM: {
        int old = s.m_Hot;
        s.m_Hot = static_cast<int>(aWParam);
        Redraw(aWindow);
        return old;
    }
    case LVM_GETHOTITEM:
        return s.m_Hot;
    default:
        return std::nullopt;
    }
}

LRESULT Handle(CKwListView& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    // While the window is being created or destroyed there is no finished list to lay out, and
    // SyncView could send messages or touch children at the wrong time.
    if (aMessage != WM_NCCREATE && aMessage != WM_CREATE && aMessage != WM_DESTROY && aMessage != WM_NCDESTROY) {
        SyncView(aState, aWindow);
    }
    return KwCtlRoute<CKwListView, OnFrame, OnView, OnColumns, OnItems, OnSearch, OnPlaces, OnLabels, OnMouse, OnKeys,
                      OnScroll>(aState, aWindow, aMessage, aWParam, aLParam);
}

} // namespace

} // namespace KwControlsListView

void KwCtlRegisterListView()
{
    using namespace KwControlsListView;
    // CS_DBLCLKS is needed for the window to receive double-click messages at all. The class must
    // be registered before a list is created.
    KwCtlRegisterClass(WC_LISTVIEWA, &KwCtlProc<CKwListView, Handle>, CS_DBLCLKS);
}
