// "SysHeader32" (KwControlsListView.h).
#include <algorithm>
#include <cstring>
#include <vector>

#include "internal/KwControlsInternal.h"
#include "KwControlsListView.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserSystem.h"

namespace KwControlsHeader {
namespace {

constexpr int kDividerSlack = 3; // points either side of a divider that grab it

// The text is kept as UTF-16 whatever form the message had. The defaults are what an inserted item
// gets for each field its mask leaves out, so an item inserted with a text alone is 50 points wide
// and left-aligned.
struct CKwHeaderItem
{
    std::u16string m_Text;
    int m_Width = 50;
    int m_Format = HDF_LEFT | HDF_STRING;
    LPARAM m_Param = 0;
    int m_Image = 0;
};

// No item stores its place: ItemRect adds up the widths each time, so a changed width moves the
// items to its right with no further bookkeeping. A button press starts either a drag (m_Tracking)
// or a click (m_Pressed), and -1 means that none is under way.
class CKwHeader : public CKwCtlState
{
public:
    std::vector<CKwHeaderItem> m_Items;
    // Just the handle is kept. Nothing here destroys the list, and HDM_SETIMAGELIST hands the old
    // one back to the sender.
    HIMAGELIST m_Images = nullptr;
    int m_Tracking = -1; // the item whose right divider is dragged
    // The pointer's x at which the dragged item would have width 0, so that pointer x minus this
    // value is the new width.
    int m_TrackStart = 0;
    // The item the button went down on. It is drawn flat until the release or the loss of the
    // capture.
    int m_Pressed = -1;
    int m_Hot = -1;
};

int Count(const CKwHeader& aState)
{
    return static_cast<int>(aState.m_Items.size());
}

// The left edge is the sum of the widths before aIndex: with widths 50 and 80, item 1 spans x 50
// to 130. aIndex must be a valid index, as it is not checked here; callers either loop up to Count
// or test the message's index first.
RECT ItemRect(const CKwHeader& aState, HWND aWindow, int aIndex)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    int x = 0;
    for (int i = 0; i < aIndex; ++i) {
        x += aState.m_Items[i].m_Width;
    }
    return RECT{x, 0, x + aState.m_Items[aIndex].m_Width, client.bottom};
}

// Copies the fields aMask names from an HDITEM of either form.
void Read(const CKwHeader& aState, CKwHeaderItem& aItem, LPARAM aInfo, bool aWide)
{
    // HDITEMA and HDITEMW have the same layout and differ just in the type of the text pointer, so
    // the wide form serves for every field but the text. Fields outside the mask stay as they are,
    // which lets one function fill a new item and alter an existing one.
    const auto* w = reinterpret_cast<const HDITEMW*>(aInfo);
    UINT mask = w->mask;
    if (mask & HDI_WIDTH) {
        // A negative width would put an item's right edge before its left one and pull the later
        // items back, so it becomes 0.
        aItem.m_Width = std::max(0, w->cxy);
    }
    if (mask & HDI_FORMAT) {
        aItem.m_Format = w->fmt;
    }
    if (mask & HDI_LPARAM) {
        aItem.m_Param = w->lParam;
    }
    if (mask & HDI_IMAGE) {
        aItem.m_Image = w->iImage;
    }
    // A text pointer of -1 is the Win32 mark for a text supplied by callback, not an address. It
    // must not be dereferenced, and the item keeps the text it had.
    if ((mask & HDI_TEXT) && w->pszText != nullptr && (reinterpret_cast<intptr_t>(w->pszText) != -1)) {
        if (aWide) {
            aItem.m_Text = reinterpret_cast<const char16_t*>(w->pszText);
        } else {
            const char* text = reinterpret_cast<const HDITEMA*>(aInfo)->pszText;
            aItem.m_Text = KwCtlAnsiToWide(text, std::strlen(text));
        }
    }
    (void)aState;
}

void Write(const CKwHeader& aState, const CKwHeaderItem& aItem, LPARAM aInfo, bool aWide)
{
    auto* w = reinterpret_cast<HDITEMW*>(aInfo);
    UINT mask = w->mask;
    if (mask & HDI_WIDTH) {
        w->cxy = aItem.m_Width;
    }
    if (mask & HDI_FORMAT) {
        w->fmt = aItem.m_Format;
    }
    if (mask & HDI_LPARAM) {
        w->lParam = aItem.m_Param;
    }
    if (mask & HDI_IMAGE) {
        w->iImage = aItem.m_Image;
    }
    // The room must be positive because KwCtlWriteText takes a negative count as "room unknown"
    // and would copy the whole text.
    if ((mask & HDI_TEXT) && w->pszText != nullptr && w->cchTextMax > 0) {
        // The form of the message decides how the text is written, not the form of the window.
        // KwCtlWriteText reads that from a control state, so a temporary one carries the flag.
        CKwCtlState form;
        form.m_Unicode = aWide;
        KwCtlWriteText(form, aItem.m_Text, reinterpret_cast<LPARAM>(w->pszText), w->cchTextMax);
    }
    (void)aState;
}

// Gives the parent's answer, which callers treat as a refusal when it is not 0 for HDN_BEGINTRACKW
// and HDN_ITEMCHANGINGW. The structure lives on the stack and is valid just for the duration of
// the call; aInfo stays null for clicks, which carry no item data.
LRESULT Tell(HWND aWindow, UINT aCode, int aItem, HDITEMW* aInfo = nullptr)
{
    NMHEADERW nm{};
    nm.iItem = aItem;
    nm.iButton = 0;
    nm.pitem = aInfo;
    return KwCtlNotify(aWindow, &nm.hdr, aCode);
}

// Finds the item whose right edge lies within the slack of aX: an edge at 50 answers for 47 to 53.
// The search runs from the right so that an item dragged down to width 0 can be opened again. With
// widths 50 and 0 both edges are at 50, and x = 50 gives item 1; a search from the left would keep
// giving item 0.
int DividerAt(const CKwHeader& aState, HWND aWindow, int aX)
{
    for (int i = Count(aState) - 1; i >= 0; --i) {
        RECT r = ItemRect(aState, aWindow, i);
        if (aX >= r.right - kDividerSlack && aX <= r.right + kDividerSlack) {
            return i;
        }
    }
    return -1;
}

// The right edge belongs to the next item, so neighbours do not overlap and an item of width 0 is
// not found. Just x counts; right of the last item the answer is -1.
int ItemAt(const CKwHeader& aState, HWND aWindow, int aX)
{
    for (int i = 0; i < Count(aState); ++i) {
        RECT r = ItemRect(aState, aWindow, i);
        if (aX >= r.left && aX < r.right) {
            return i;
        }
    }
    return -1;
}

void Paint(CKwHeader& aState, HWND aWindow, HDC aDc)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    KwCtlFill(aDc, client, GetSysColor(COLOR_BTNFACE));
    HGDIOBJ oldFont = KwCtlSelectFont(aState, aDc);
    SetBkMode(aDc, TRANSPARENT);
    SetTextColor(aDc, GetSysColor(COLOR_BTNTEXT));
    // Follows the right edge of the last item drawn, for the blank part painted after the loop. It
    // stays 0 when there are no items.
    int right = 0;
    for (int i = 0; i < Count(aState); ++i) {
        RECT r = ItemRect(aState, aWindow, i);
        right = r.right;
        const CKwHeaderItem& item = aState.m_Items[i];
        // An owner-drawn item is left wholly to the parent, which gets m_Param as the item data.
        // The edge, image and text below are skipped for it.
        if (item.m_Format & HDF_OWNERDRAW) {
            DRAWITEMSTRUCT draw{};
            draw.CtlType = ODT_HEADER;
            draw.CtlID = static_cast<UINT>(GetDlgCtrlID(aWindow));
            draw.itemID = static_cast<UINT>(i);
            draw.itemAction = ODA_DRAWENTIRE;
            draw.itemState = i == aState.m_Pressed ? ODS_SELECTED : 0;
            draw.hwndItem = aWindow;
            draw.hDC = aDc;
            draw.rcItem = r;
            draw.itemData = static_cast<ULONG_PTR>(item.m_Param);
            KwCtlToParent(aWindow, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
            continue;
        }
        RECT edge = r;
        KwCtlDrawEdge(aDc, &edge, i == aState.m_Pressed ? EKwEdge::Flat : EKwEdge::Raised);
        RECT label{r.left + 6, r.top, r.right - 6, r.bottom};
        // The label moves one point right and down with the press, and the image goes with it, as
        // its x comes from label.left.
        if (i == aState.m_Pressed) {
            OffsetRect(&label, 1, 1);
        }
        if ((item.m_Format & HDF_IMAGE) && aState.m_Images != nullptr) {
            int cx = 0;
            int cy = 0;
            ImageList_GetIconSize(aState.m_Images, &cx, &cy);
            // Centres the image in the height: an item 24 high with an image 16 high leaves (24 -
            // 16) / 2 = 4 points above it. The text then starts 2 points after the image.
            ImageList_Draw(aState.m_Images, item.m_Image, aDc, label.left, r.top + (r.bottom - r.top - cy) / 2,
                           ILD_NORMAL);
            label.left += cx + 2;
        }
        // The justification is a small number inside the format and not a set of separate flags,
        // so it is masked out and compared as a whole. Any other value falls back to the left.
        UINT align = (item.m_Format & HDF_JUSTIFYMASK) == HDF_RIGHT    ? DT_RIGHT
                     : (item.m_Format & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER
                                                                       : DT_LEFT;
        DrawTextW(aDc, reinterpret_cast<LPCWSTR>(item.m_Text.c_str()), static_cast<int>(item.m_Text.size()), &label,
                  align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    // The space after the last item is drawn as one more blank raised part; without items it
    // covers the whole control.
    if (right < client.right) {
        RECT rest{right, 0, client.right, client.bottom};
        KwCtlDrawEdge(aDc, &rest, EKwEdge::Raised);
    }
    // The earlier font goes back before the device context is handed on, so that the control's
    // font does not stay selected in it.
    SelectObject(aDc, oldFont);
}

// The items and their image list.
std::optional<LRESULT> OnItems(CKwHeader& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwHeader& s = aState;
    switch (aMessage) {
    case HDM_GETITEMCOUNT:
        return Count(s);
    case HDM_INSERTITEMA:
    case HDM_INSERTITEMW: {
        if (aLParam == 0) {
            return -1;
        }
        CKwHeaderItem item;
        Read(s, item, aLParam, aMessage == HDM_INSERTITEMW);
        // An index past the end appends and a negative one inserts at the front: with 3 items, 10
        // becomes 3 and -1 becomes 0. The place actually used is returned.
        int at = std::clamp(static_cast<int>(aWParam), 0, Count(s));
        s.m_Items.insert(s.m_Items.begin() + at, item);
        InvalidateRect(aWindow, nullptr, FALSE);
        return at;
    }
    case HDM_DELETEITEM:
        if (static_cast<int>(aWParam) < 0 || static_cast<int>(aWParam) >= Count(s)) {
            return FALSE;
        }
        s.m_Items.erase(s.m_Items.begin() + static_cast<int>(aWParam));
        InvalidateRect(aWindow, nullptr, FALSE);
        return TRUE;
    case HDM_GETITEMA:
    case HDM_GETITEMW:
        if (static_cast<int>(aWParam) < 0 || static_cast<int>(aWParam) >= Count(s) || aLParam == 0) {
            return FALSE;
        }
        Write(s, s.m_Items[aWParam], aLParam, aMessage == HDM_GETITEMW);
        return TRUE;
    case HDM_SETITEMA:
    case HDM_SETITEMW: {
        if (static_cast<int>(aWParam) < 0 || static_cast<int>(aWParam) >= Count(s) || aLParam == 0) {
            return FALSE;
        }
        auto* info = reinterpret_cast<HDITEMW*>(aLParam);
        // The parent is asked before anything changes, and an answer other than 0 leaves the item
        // as it was. It gets the sender's own structure, so values it alters there are the ones
        // Read takes over afterwards.
        if (aMessage == HDM_SETITEMW && Tell(aWindow, HDN_ITEMCHANGINGW, static_cast<int>(aWParam), info) != 0) {
            return FALSE;
        }
        Read(s, s.m_Items[aWParam], aLParam, aMessage == HDM_SETITEMW);
        InvalidateRect(aWindow, nullptr, FALSE);
        if (aMessage == HDM_SETITEMW) {
            Tell(aWindow, HDN_ITEMCHANGEDW, static_cast<int>(aWParam), info);
        }
        return TRUE;
    }
    case HDM_SETIMAGELIST: {
        HIMAGELIST old = s.m_Images;
        s.m_Images = reinterpret_cast<HIMAGELIST>(aLParam);
        InvalidateRect(aWindow, nullptr, FALSE);
        return reinterpret_cast<LRESULT>(old);
    }
    case HDM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(s.m_Images);
    default:
        return std::nullopt;
    }
}

// Painting, the items' places, the layout in the parent and hit tests.
std::optional<LRESULT> OnPlaces(CKwHeader& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwHeader& s = aState;
    switch (aMessage) {
    case WM_PAINT:
    case WM_PRINTCLIENT:
    case WM_ERASEBKGND:
        // Erasing goes the same way as painting, since Paint fills the whole client area itself.
        return KwCtlPaintMessage(aWindow, aMessage, aWParam, [&](HDC aDc) { Paint(s, aWindow, aDc); });
    case HDM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(aLParam);
        if (static_cast<int>(aWParam) < 0 || static_cast<int>(aWParam) >= Count(s) || rect == nullptr) {
            return FALSE;
        }
        *rect = ItemRect(s, aWindow, static_cast<int>(aWParam));
        return TRUE;
    }
    case HDM_LAYOUT: {
        auto* layout = reinterpret_cast<HDLAYOUT*>(aLParam);
        if (layout == nullptr || layout->prc == nullptr || layout->pwpos == nullptr) {
            return FALSE;
        }
        // A hidden header takes no height, so the parent keeps its whole area. Otherwise the
        // height is a line of the font plus 8 points: a line of 16 gives 24.
        int height = (static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE)) & HDS_HIDDEN) ? 0 : KwCtlLineHeight(s) + 8;
        // The rectangle is both input and output. The header's position is taken from its old top
        // first, and then the top moves down by the height to leave the rest for the parent's
        // content; swapped, the header would be placed one height too low.
        RECT* rc = layout->prc;
        *layout->pwpos = WINDOWPOS{aWindow, nullptr, rc->left, rc->top, rc->right - rc->left, height, SWP_NOZORDER};
        rc->top += height;
        return TRUE;
    }
    case HDM_HITTEST: {
        auto* hit = reinterpret_cast<HDHITTESTINFO*>(aLParam);
        if (hit == nullptr) {
            return -1;
        }
        RECT client{};
        GetClientRect(aWindow, &client);
        // A divider wins over the item beneath it, or the few points inside an item's edge could
        // not be reported as a divider.
        int divider = DividerAt(s, aWindow, hit->pt.x);
        hit->iItem = divider >= 0 ? divider : ItemAt(s, aWindow, hit->pt.x);
        // Being outside the client area is tested before the divider, so the flags can say
        // "outside" while iItem still names an item. With a first item of width 0, x = -2 lies
        // within the slack of its edge at 0: iItem is 0 and the flag is HHT_TOLEFT.
        if (hit->pt.x < 0) {
            hit->flags = HHT_TOLEFT;
        } else if (hit->pt.x >= client.right) {
            hit->flags = HHT_TORIGHT;
        } else if (divider >= 0) {
            hit->flags = HHT_ONDIVIDER;
        } else {
            hit->flags = hit->iItem >= 0 ? HHT_ONHEADER : HHT_NOWHERE;
        }
        return hit->iItem;
    }
    default:
        return std::nullopt;
    }
}

// Clicks on the items and dragging the dividers.
std::optional<LRESULT> OnMouse(CKwHeader& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwHeader& s = aState;
    switch (aMessage) {
    case WM_SETCURSOR:
        return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
    case WM_LBUTTONDOWN: {
        int x = GET_X_LPARAM(aLParam);
        int divider = DividerAt(s, aWindow, x);
        // With the capture, moves and the release still arrive when the pointer leaves the narrow
        // control.
        SetCapture(aWindow);
        if (divider >= 0) {
            HDITEMW info{};
            info.mask = HDI_WIDTH;
            info.cxy = s.m_Items[divider].m_Width;
            // The parent may refuse the drag. m_Tracking has not been set by then, so giving up
            // the capture is enough to undo the press.
            if (Tell(aWindow, HDN_BEGINTRACKW, divider, &info) != 0) {
                ReleaseCapture();
                return 0;
            }
            s.m_Tracking = divider;
            // Keeps the distance between pointer and edge through the drag. For an item starting
            // at 100 with width 50, a press at 152 stores 102, and a move to 182 gives width 80;
            // measured from the item's start, the edge would jump by the 2 points.
            s.m_TrackStart = x - s.m_Items[divider].m_Width;
        } else {
            s.m_Pressed = ItemAt(s, aWindow, x);
            InvalidateRect(aWindow, nullptr, FALSE);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s.m_Tracking >= 0 && GetCapture() == aWindow) {
            // Dragging past the item's left edge stops at width 0.
            int width = std::max(0, GET_X_LPARAM(aLParam) - s.m_TrackStart);
            HDITEMW info{};
            info.mask = HDI_WIDTH;
            info.cxy = width;
            Tell(aWindow, HDN_TRACKW, s.m_Tracking, &info);
            // Each step of the drag can be refused by itself. An accepted width is stored at once,
            // so the release has nothing left to apply. The answer to HDN_TRACKW is ignored.
            if (Tell(aWindow, HDN_ITEMCHANGINGW, s.m_Tracking, &info) == 0) {
                s.m_Items[s.m_Tracking].m_Width = width;
                InvalidateRect(aWindow, nullptr, FALSE);
                Tell(aWindow, HDN_ITEMCHANGEDW, s.m_Tracking, &info);
            }
        }
        return 0;
    case WM_LBUTTONUP: {
        // What was going on, before the release of the capture resets it.
        int tracking = s.m_Tracking;
        int pressed = s.m_Pressed;
        if (GetCapture() == aWindow) {
            ReleaseCapture();
        }
        // ReleaseCapture sends WM_CAPTURECHANGED to this window before it returns, and that case
        // sets both fields to -1. Without putting them back, neither the end of the drag nor the
        // click would be reported.
        s.m_Tracking = tracking;
        s.m_Pressed = pressed;
        if (s.m_Tracking >= 0) {
            HDITEMW info{};
            info.mask = HDI_WIDTH;
            info.cxy = s.m_Items[s.m_Tracking].m_Width;
            int item = s.m_Tracking;
            // Cleared before the parent hears of it, so a handler that sends messages back finds
            // no drag under way. The width above had to be read first, while the index was still
            // there.
            s.m_Tracking = -1;
            Tell(aWindow, HDN_ENDTRACKW, item, &info);
        } else if (s.m_Pressed >= 0) {
            int item = s.m_Pressed;
            s.m_Pressed = -1;
            InvalidateRect(aWindow, nullptr, FALSE);
            // A click counts when the button is released over the item it went down on; sliding
            // off before the release cancels it.
            if (ItemAt(s, aWindow, GET_X_LPARAM(aLParam)) == item) {
                Tell(aWindow, HDN_ITEMCLICKW, item);
            }
        }
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        int divider = DividerAt(s, aWindow, GET_X_LPARAM(aLParam));
        if (divider >= 0) {
            Tell(aWindow, HDN_DIVIDERDBLCLICKW, divider);
        } else {
            int item = ItemAt(s, aWindow, GET_X_LPARAM(aLParam));
            if (item >= 0) {
                Tell(aWindow, HDN_ITEMDBLCLICKW, item);
            }
        }
        return 0;
    }
    // Losing the capture ends a drag or a press without a notification. A width reached during the
    // drag stays.
    case WM_CAPTURECHANGED:
        s.m_Tracking = -1;
        if (s.m_Pressed >= 0) {
            s.m_Pressed = -1;
            InvalidateRect(aWindow, nullptr, FALSE);
        }
        return 0;
    default:
        return std::nullopt;
    }
}

} // namespace
} // namespace KwControlsHeader

void KwCtlRegisterHeader()
{
    using namespace KwControlsHeader;
    // Without CS_DBLCLKS the window would get a second WM_LBUTTONDOWN in place of
    // WM_LBUTTONDBLCLK, and the double-click notifications would not be sent.
    KwCtlRegisterClass(WC_HEADERA, &KwCtlFamilyProc<CKwHeader, OnItems, OnPlaces, OnMouse>, CS_DBLCLKS);
}
