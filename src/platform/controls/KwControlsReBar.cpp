// "ReBarWindow32" (KwControlsReBar.h).
#include <algorithm>
#include <cstring>
#include <vector>

#include "internal/KwControlsInternal.h"
#include "KwControlsReBar.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserSystem.h"

namespace KwControlsReBar {
namespace {

// Keeps a list of bands and arranges them, with their child windows, in rows. Messages that change
// a band edit the list and then call Layout, which sets every visible band's rectangle, moves the
// children and updates the row count and total height. Paint and the place queries only read those
// results, so a change to a band must be followed by Layout before they are right. Layout can
// resize the bar, which brings WM_SIZE back into OnFrame and from there into Layout again; the
// stored height ends that loop.
constexpr int kGripper = 8;

struct CKwBand
{
    UINT m_Style = 0;
    std::u16string m_Text;
    // A borrowed handle: the band places the window and shows or hides it, but dropping the band
    // does not destroy it.
    HWND m_Child = nullptr;
    int m_MinWidth = 0;
    int m_MinHeight = 0;
    // The width asked for. It counts only while another visible band follows in the row; the last
    // one is stretched instead.
    int m_Width = 0;
    UINT m_Id = 0;
    LPARAM m_Param = 0;
    RECT m_Rect{}; // laid out
};

class CKwReBar : public CKwCtlState
{
public:
    std::vector<CKwBand> m_Bands;
    // The height found by the last Layout, compared with the next result to tell whether the bar
    // must be resized and the parent told.
    int m_Height = 0;
    // Counts only rows that have a visible band.
    int m_Rows = 0;
};

// Gives the space in front of the child, measured anew on each call so that it follows the current
// font and title. With a gripper and a title 40 wide it is 10 + 40 + 4 = 54; without a title it is
// 10, or 2 if there is no gripper either. Paint puts the gripper and title at matching offsets, so
// the two must be changed together.
int HeaderWidth(CKwReBar& aState, const CKwBand& aBand)
{
    int width = (aBand.m_Style & RBBS_NOGRIPPER) ? 2 : kGripper + 2;
    if (!aBand.m_Text.empty()) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = KwCtlSelectFont(aState, dc);
        SIZE size{};
        GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(aBand.m_Text.c_str()),
                              static_cast<int>(aBand.m_Text.size()), &size);
        // The old font goes back before the DC is deleted, so the control's font is not left
        // selected in it.
        SelectObject(dc, old);
        DeleteDC(dc);
        width += size.cx + 4;
    }
    return width;
}

// Rows from the band breaks; the last band of a row takes what is left of the width.
void Layout(CKwReBar& aState, HWND aWindow)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    int y = 0;
    int rows = 0;
    size_t i = 0;
    while (i < aState.m_Bands.size()) {
        size_t end = i;
        int rowHeight = 0;
        // The first band of a row is taken whatever its style, so a break on it neither makes an
        // empty row nor stops the loop from advancing. A hidden band with a break still starts a
        // new row.
        while (end < aState.m_Bands.size() && (end == i || !(aState.m_Bands[end].m_Style & RBBS_BREAK))) {
            if (!(aState.m_Bands[end].m_Style & RBBS_HIDDEN)) {
                rowHeight = std::max(rowHeight, aState.m_Bands[end].m_MinHeight + 4);
            }
            ++end;
        }
        // A row with only hidden bands takes no height and is not counted.
        if (rowHeight == 0) {
            i = end;
            continue;
        }
        int x = 0;
        for (size_t b = i; b < end; ++b) {
            CKwBand& band = aState.m_Bands[b];
            if (band.m_Style & RBBS_HIDDEN) {
                band.m_Rect = RECT{0, 0, 0, 0};
                continue;
            }
            // A band is last when every band after it in the row is hidden, so hiding the
            // rightmost band lets its neighbour take over the free space.
            bool last = true;
            for (size_t n = b + 1; n < end; ++n) {
                last = last && (aState.m_Bands[n].m_Style & RBBS_HIDDEN);
            }
            int header = HeaderWidth(aState, band);
            // In a client width of 400, a first band with width 150, header 10 and minimum 100
            // gets 150, and the last one gets the remaining 250. The header plus minimum width
            // always wins, so a crowded row can run past the right edge.
            int width = last ? std::max<int>(client.right - x, header + band.m_MinWidth)
                             : std::max(band.m_Width, header + band.m_MinWidth);
            band.m_Rect = RECT{x, y, x + width, y + rowHeight};
            if (band.m_Child != nullptr) {
                int childHeight = std::max(band.m_MinHeight, 0);
                // The child keeps its minimum height and is centred in the row: 22 high in a row
                // of 26 starts 2 below the top. The width stops at 0 where the header leaves no
                // room.
                MoveWindow(band.m_Child, x + header, y + (rowHeight - childHeight) / 2, std::max(0, width - header - 2),
                           childHeight, TRUE);
            }
            x += width;
        }
        y += rowHeight;
        ++rows;
        i = end;
    }
    aState.m_Rows = rows;
    if (y != aState.m_Height) {
        // Stored before SetWindowPos, because the WM_SIZE that it sends runs Layout again; that
        // inner run must find the height unchanged or the two would call each other without end.
        aState.m_Height = y;
        DWORD style = static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE));
        // With CCS_NORESIZE the window keeps its size, but the new height is still recorded and
        // notified, so the parent can make the room itself.
        if (!(style & CCS_NORESIZE)) {
            SetWindowPos(aWindow, nullptr, 0, 0, client.right, y, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        KwCtlNotify(aWindow, RBN_HEIGHTCHANGE);
    }
    InvalidateRect(aWindow, nullptr, TRUE);
}

// The A messages' structure is the same but for an ANSI text.
void Read(CKwBand& aBand, const REBARBANDINFOW& aInfo, bool aWide)
{
    if (aInfo.fMask & RBBIM_STYLE) {
        aBand.m_Style = aInfo.fStyle;
    }
    if ((aInfo.fMask & RBBIM_TEXT) && aInfo.lpText != nullptr) {
        if (aWide) {
            aBand.m_Text = reinterpret_cast<const char16_t*>(aInfo.lpText);
        } else {
            const char* text = reinterpret_cast<const char*>(aInfo.lpText);
            aBand.m_Text = KwCtlAnsiToWide(text, std::strlen(text));
        }
    }
    if (aInfo.fMask & RBBIM_CHILD) {
        aBand.m_Child = aInfo.hwndChild;
    }
    if (aInfo.fMask & RBBIM_CHILDSIZE) {
        aBand.m_MinWidth = static_cast<int>(aInfo.cxMinChild);
        aBand.m_MinHeight = static_cast<int>(aInfo.cyMinChild);
    }
    if (aInfo.fMask & RBBIM_SIZE) {
        aBand.m_Width = static_cast<int>(aInfo.cx);
    }
    if (aInfo.fMask & RBBIM_ID) {
        aBand.m_Id = aInfo.wID;
    }
    if (aInfo.fMask & RBBIM_LPARAM) {
        aBand.m_Param = aInfo.lParam;
    }
}

void Paint(CKwReBar& aState, HWND aWindow, HDC aDc)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    KwCtlFill(aDc, client, GetSysColor(COLOR_BTNFACE));
    HGDIOBJ old = KwCtlSelectFont(aState, aDc);
    SetBkMode(aDc, TRANSPARENT);
    SetTextColor(aDc, GetSysColor(COLOR_BTNTEXT));
    for (const CKwBand& band : aState.m_Bands) {
        if (band.m_Style & RBBS_HIDDEN) {
            continue;
        }
        RECT r = band.m_Rect;
        // A separate copy goes to the edge drawing, so r stays as laid out for the gripper and
        // title.
        RECT edge = r;
        KwCtlDrawEdge(aDc, &edge, EKwEdge::Etched);
        int x = r.left + 2;
        if (!(band.m_Style & RBBS_NOGRIPPER)) {
            RECT grip{x + 1, r.top + 3, x + 4, r.bottom - 3};
            KwCtlDrawEdge(aDc, &grip, EKwEdge::Raised);
            // Together with the 2 added above, this makes the 10 that HeaderWidth reserves before
            // the title.
            x += kGripper;
        }
        if (!band.m_Text.empty()) {
            RECT label{x, r.top, r.right, r.bottom};
            DrawTextW(aDc, reinterpret_cast<LPCWSTR>(band.m_Text.c_str()), static_cast<int>(band.m_Text.size()), &label,
                      DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        }
    }
    SelectObject(aDc, old);
}

// Painting, the bands' notifications on to the parent, and the size.
std::optional<LRESULT> OnFrame(CKwReBar& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwReBar& s = aState;
    switch (aMessage) {
    case WM_PAINT:
    case WM_ERASEBKGND:
        return KwCtlPaintMessage(aWindow, aMessage, aWParam, [&](HDC aDc) { Paint(s, aWindow, aDc); });
    case WM_NOTIFY:
    case WM_COMMAND: {
        // The bands' children speak to the rebar's parent.
        return KwCtlToParent(aWindow, aMessage, aWParam, aLParam);
    }
    case WM_SIZE: {
        // Asked to size itself: the parent's width at the top, unless told not to.
        DWORD style = static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE));
        HWND parent = GetParent(aWindow);
        // Both styles stop the bar from fitting itself to the parent; it then just lays out its
        // bands in the size it was given.
        if (!(style & (CCS_NORESIZE | CCS_NOPARENTALIGN)) && parent != nullptr) {
            RECT area{};
            GetClientRect(parent, &area);
            RECT self{};
            GetClientRect(aWindow, &self);
            if (self.right != area.right) {
                // No Layout here: changing the width sends another WM_SIZE, which finds the widths
                // equal and lays out at the new size. The height is at least 1 because none is
                // known before the first Layout.
                SetWindowPos(aWindow, nullptr, 0, 0, area.right, std::max(s.m_Height, 1),
                             SWP_NOZORDER | SWP_NOACTIVATE);
                return 0;
            }
        }
        Layout(s, aWindow);
        return 0;
    }
    default:
        return std::nullopt;
    }
}

// The bands: inserted, set, read, deleted, shown, found.
std::optional<LRESULT> OnBands(CKwReBar& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwReBar& s = aState;
    int count = static_cast<int>(s.m_Bands.size());
    switch (aMessage) {
    case RB_INSERTBANDA:
    case RB_INSERTBANDW: {
        const auto* info = reinterpret_cast<const REBARBANDINFOW*>(aLParam);
        if (info == nullptr) {
            return FALSE;
        }
        CKwBand band;
        Read(band, *info, aMessage == RB_INSERTBANDW);
        // Any index outside 0..count appends: with 3 bands, -1 and 7 both become 3. The cast to
        // int is what makes -1 recognisable in the unsigned WPARAM.
        int at = static_cast<int>(aWParam) < 0 || static_cast<int>(aWParam) > count ? count : static_cast<int>(aWParam);
        s.m_Bands.insert(s.m_Bands.begin() + at, band);
        // The child must belong to the bar before Layout runs, since MoveWindow takes coordinates
        // relative to the parent.
        if (band.m_Child != nullptr && GetParent(band.m_Child) != aWindow) {
            SetParent(band.m_Child, aWindow);
        }
        Layout(s, aWindow);
        return TRUE;
    }
    case RB_SETBANDINFOA:
    case RB_SETBANDINFOW: {
        const auto* info = reinterpret_cast<const REBARBANDINFOW*>(aLParam);
        // Unlike insertion, an index equal to the count is refused here, as it must name an
        // existing band.
        if (info == nullptr || static_cast<int>(aWParam) < 0 || static_cast<int>(aWParam) >= count) {
            return FALSE;
        }
        Read(s.m_Bands[aWParam], *info, aMessage == RB_SETBANDINFOW);
        Layout(s, aWindow);
        return TRUE;
    }
    case RB_GETBANDINFOW: {
        auto* info = reinterpret_cast<REBARBANDINFOW*>(aLParam);
        if (info == nullptr || static_cast<int>(aWParam) < 0 || static_cast<int>(aWParam) >= count) {
            return FALSE;
        }
        const CKwBand& band = s.m_Bands[aWParam];
        if (info->fMask & RBBIM_STYLE) {
            info->fStyle = band.m_Style;
        }
        if (info->fMask & RBBIM_CHILD) {
            info->hwndChild = band.m_Child;
        }
        if (info->fMask & RBBIM_CHILDSIZE) {
            info->cxMinChild = static_cast<UINT>(band.m_MinWidth);
            info->cyMinChild = static_cast<UINT>(band.m_MinHeight);
        }
        if (info->fMask & RBBIM_SIZE) {
            // Reports the width as laid out, not the one asked for: a last band set to 150 but
            // stretched to 250 answers 250.
            info->cx = static_cast<UINT>(band.m_Rect.right - band.m_Rect.left);
        }
        if (info->fMask & RBBIM_ID) {
            info->wID = band.m_Id;
        }
        if (info->fMask & RBBIM_LPARAM) {
            info->lParam = band.m_Param;
        }
        if (info->fMask & RBBIM_HEADERSIZE) {
            info->cxHeader = static_cast<UINT>(HeaderWidth(s, band));
        }
        return TRUE;
    }
    case RB_DELETEBAND:
        if (static_cast<int>(aWParam) < 0 || static_cast<int>(aWParam) >= count) {
            return FALSE;
        }
        // Later bands move down by one index, so callers should find them again by id through
        // RB_IDTOINDEX.
        s.m_Bands.erase(s.m_Bands.begin() + static_cast<int>(aWParam));
        Layout(s, aWindow);
        return TRUE;
    case RB_SHOWBAND:
        if (static_cast<int>(aWParam) < 0 || static_cast<int>(aWParam) >= count) {
            return FALSE;
        }
        s.m_Bands[aWParam].m_Style =
            aLParam ? (s.m_Bands[aWParam].m_Style & ~RBBS_HIDDEN) : (s.m_Bands[aWParam].m_Style | RBBS_HIDDEN);
        // Layout skips hidden bands without touching their children, so the child window has to be
        // shown or hidden here.
        if (s.m_Bands[aWParam].m_Child != nullptr) {
            ShowWindow(s.m_Bands[aWParam].m_Child, aLParam ? SW_SHOW : SW_HIDE);
        }
        Layout(s, aWindow);
        return TRUE;
    case RB_GETBANDCOUNT:
        return count;
    // If several bands share an id, the lowest index is returned.
    case RB_IDTOINDEX:
        for (int i = 0; i < count; ++i) {
            if (s.m_Bands[i].m_Id == static_cast<UINT>(aWParam)) {
                return i;
            }
        }
        return -1;
    default:
        return std::nullopt;
    }
}

// The rows, their heights and the bands' rectangles.
std::optional<LRESULT> OnPlaces(CKwReBar& aState, HWND /*aWindow*/, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwReBar& s = aState;
    int count = static_cast<int>(s.m_Bands.size());
    switch (aMessage) {
    case RB_GETROWCOUNT:
        return s.m_Rows;
    case RB_GETBARHEIGHT:
        return s.m_Height;
    // The parameter is a band's index, not a row's. A laid-out band's rectangle spans its full
    // row, so its height is the row's; an index out of range gives 0.
    case RB_GETROWHEIGHT:
        return static_cast<int>(aWParam) >= 0 && static_cast<int>(aWParam) < count
                   ? s.m_Bands[aWParam].m_Rect.bottom - s.m_Bands[aWParam].m_Rect.top
                   : 0;
    case RB_GETRECT: {
        auto* rect = reinterpret_cast<RECT*>(aLParam);
        if (rect == nullptr || static_cast<int>(aWParam) < 0 || static_cast<int>(aWParam) >= count) {
            return FALSE;
        }
        *rect = s.m_Bands[aWParam].m_Rect;
        return TRUE;
    }
    default:
        return std::nullopt;
    }
}

} // namespace
} // namespace KwControlsReBar

void KwCtlRegisterReBar()
{
    using namespace KwControlsReBar;
    // The three handlers answer separate sets of messages and return nullopt for the rest, so a
    // new message belongs in just one of them.
    KwCtlRegisterClass(REBARCLASSNAMEA, &KwCtlFamilyProc<CKwReBar, OnFrame, OnBands, OnPlaces>, CS_DBLCLKS);
}
