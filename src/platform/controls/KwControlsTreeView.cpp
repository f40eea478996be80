// "SysTreeView32" (KwControlsTreeView.h).
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "internal/KwControlsInternal.h"
#include "KwControlsListView.h"
#include "KwControlsStandard.h"
#include "KwControlsTreeView.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserSystem.h"

namespace KwControlsTreeView {
namespace {

// This is the width reserved for the check box cell in each row. Paint draws a 13-pixel box one
// pixel in from its left edge, so the cell keeps a small gap before the image.
constexpr int kCheckWidth = 16;

// One tree item. Links are ids into CKwTree::m_Nodes, not pointers, so a node is found by lookup
// and an item that has gone is noticed by Exists. m_Parent and the parent's m_Children describe
// the same link from both ends, and Insert and Remove change both together.
struct CKwNode
{
    uintptr_t m_Parent = 0;
    // The order here is the display order. Sorting rearranges this vector alone, and the ids stay
    // as they were.
    std::vector<uintptr_t> m_Children;
    std::u16string m_Text;
    int m_Image = 0;
    int m_SelectedImage = 0;
    int m_ChildrenFlag = 0; // cChildren: 1 shows a button before any child exists, I_CHILDRENCALLBACK asks
    LPARAM m_Param = 0;
    // TVIS_ bits. The check box lives in the state image bits: index 1 is unchecked and 2 is
    // checked, so a checked item holds 2 << 12 = 0x2000. TVIS_SELECTED follows m_Caret, which is
    // why inserting an item or setting its state masks that bit out.
    UINT m_State = 0;
};

// State of one tree window. The handlers at the end of the namespace share it and pass it to the
// helpers above them. Many of those helpers look nodes up with at(), which throws for an unknown
// id, so ids coming from a message are checked with Exists first.
class CKwTree : public CKwCtlState
{
public:
    std::map<uintptr_t, CKwNode> m_Nodes; // 0: the invisible root
    // Ids start at 1 and only grow, so a deleted item's handle does not come to mean a newer item.
    uintptr_t m_Next = 1;
    uintptr_t m_Caret = 0;
    uintptr_t m_Drop = 0;
    // An index into VisibleRows, not an item id. It is assigned only in SetTop, which keeps it
    // between 0 and the number of rows minus a full page.
    int m_Top = 0; // first visible row
    int m_Indent = 19;
    // Zero means no explicit height was set, and RowHeight then works one out from the font and
    // the normal image list.
    int m_ItemHeight = 0;
    // Indexed directly by TVSIL_NORMAL (0) and TVSIL_STATE (2), hence three slots. The handles
    // belong to the caller: replacing one hands the old handle back, and nothing here destroys it.
    HIMAGELIST m_Images[3] = {nullptr, nullptr, nullptr};
    bool m_Focus = false;
    // CLR_DEFAULT is resolved to the system window colour at each paint and not when set, so a
    // default tree follows a change of system colours. m_Text works the same way.
    COLORREF m_Back = CLR_DEFAULT;
    COLORREF m_Text = CLR_DEFAULT;
    // operator[] creates the root node. Every walk up the parents ends at id 0, and top-level
    // items hang off m_Nodes.at(0), so this entry must exist before any message is handled and
    // must not be erased.
    CKwTree() { m_Nodes[0]; }
};

// A handle is the id itself cast to a pointer type and must not be dereferenced. Id 0 becomes a
// null handle, which is how "no item" is reported to callers.
HTREEITEM Handle(uintptr_t aId)
{
    return reinterpret_cast<HTREEITEM>(aId);
}

uintptr_t Id(HTREEITEM aItem)
{
    return reinterpret_cast<uintptr_t>(aItem);
}

DWORD StyleOf(HWND aWindow)
{
    return static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE));
}

// The root counts as not existing, so message code that passes this test cannot delete, select or
// expand the root.
bool Exists(const CKwTree& aState, uintptr_t aId)
{
    return aId != 0 && aState.m_Nodes.count(aId) != 0;
}

int RowHeight(const CKwTree& aState)
{
    if (aState.m_ItemHeight > 0) {
        return aState.m_ItemHeight;
    }
    return KwCtlRowHeight(aState, aState.m_Images[TVSIL_NORMAL]);
}

// Counts the ancestors below the invisible root: a top-level item gives 0, its child 1, its
// grandchild 2. The id must exist.
int Level(const CKwTree& aState, uintptr_t aId)
{
    int level = 0;
    for (uintptr_t p = aState.m_Nodes.at(aId).m_Parent; p != 0; p = aState.m_Nodes.at(p).m_Parent) {
        ++level;
    }
    return level;
}

// Any non-zero flag counts, I_CHILDRENCALLBACK included, so an item can show a button and be
// expanded while its child list is still empty.
bool HasChildren(const CKwTree& aState, uintptr_t aId)
{
    const CKwNode& node = aState.m_Nodes.at(aId);
    return !node.m_Children.empty() || node.m_ChildrenFlag != 0;
}

// Appends the items below aParent in display order: an item first, then its subtree if it is
// expanded. A collapsed item hides its descendants without touching their own expanded bits, so
// they come back as they were when it opens again. The recursion goes as deep as the open nesting.
void Visible(const CKwTree& aState, uintptr_t aParent, std::vector<uintptr_t>& aOut)
{
    for (uintptr_t child : aState.m_Nodes.at(aParent).m_Children) {
        aOut.push_back(child);
        if (aState.m_Nodes.at(child).m_State & TVIS_EXPANDED) {
            Visible(aState, child, aOut);
        }
    }
}

// "Visible" means not under a collapsed item; rows scrolled out of the window are included. The
// list is rebuilt on each call, so a result goes stale once an item is inserted, removed, expanded
// or collapsed.
std::vector<uintptr_t> VisibleRows(const CKwTree& aState)
{
    std::vector<uintptr_t> rows;
    Visible(aState, 0, rows);
    return rows;
}

// Linear search for the item's row, or -1 when it is unknown or lies under a collapsed item.
int RowOf(const CKwTree& aState, uintptr_t aId)
{
    std::vector<uintptr_t> rows = VisibleRows(aState);
    auto it = std::find(rows.begin(), rows.end(), aId);
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

// Counts whole rows only: a client 100 high with rows of 18 gives 5, and the partly shown sixth is
// left out. The result is 0 when the window is lower than one row, so callers that need at least
// one apply std::max themselves.
int PerPage(const CKwTree& aState, HWND aWindow)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    return std::max(0, static_cast<int>(client.bottom) / RowHeight(aState));
}

// The cells of one row in client coordinates, from left to right. They share the row's top and
// bottom. A missing check box or image gives an empty cell at that place, so the label moves left
// by itself.
struct CKwRowParts
{
    RECT m_Row;
    RECT m_Button;
    RECT m_Check;
    RECT m_Image;
    RECT m_Label;
};

int ImageWidth(const CKwTree& aState)
{
    int cx = 0;
    int cy = 0;
    if (aState.m_Images[TVSIL_NORMAL] != nullptr) {
        ImageList_GetIconSize(aState.m_Images[TVSIL_NORMAL], &cx, &cy);
        // Three pixels separate the image from the label. Without an image list the width stays 0
        // and there is no gap either.
        cx += 3;
    }
    return cx;
}

int TextWidth(const CKwTree& aState, const std::u16string& aText)
{
    // Measuring needs a device context with the control's font, and there may be no paint in
    // progress, so a temporary memory context is used. The old font goes back in before the
    // context is deleted.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = KwCtlSelectFont(aState, dc);
    SIZE size{};
    GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(aText.c_str()), static_cast<int>(aText.size()), &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    return size.cx;
}

// Single source of the row geometry for painting, hit testing and TVM_GETITEMRECT, so that what is
// drawn and what is clicked agree. aRow must be the item's index in VisibleRows. The rectangle may
// lie outside the client: row 2 with m_Top at 5 and rows of 18 has its top at -54.
CKwRowParts Parts(const CKwTree& aState, HWND aWindow, uintptr_t aId, int aRow)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    DWORD style = StyleOf(aWindow);
    int top = (aRow - aState.m_Top) * RowHeight(aState);
    int bottom = top + RowHeight(aState);
    // TVS_LINESATROOT adds one cell on the left, but only when lines or buttons would use it. With
    // an indent of 19, a root item's button cell is then 0 to 19; without the extra level it is
    // -19 to 0, outside the client, and code that tests m_Button.right > 0 skips it.
    int level = Level(aState, aId) + ((style & TVS_LINESATROOT) && (style & (TVS_HASLINES | TVS_HASBUTTONS)) ? 1 : 0);
    int x = level * aState.m_Indent;
    CKwRowParts parts{};
    parts.m_Row = RECT{0, top, client.right, bottom};
    parts.m_Button = RECT{x - aState.m_Indent, top, x, bottom};
    int check = (style & TVS_CHECKBOXES) ? kCheckWidth : 0;
    parts.m_Check = RECT{x, top, x + check, bottom};
    parts.m_Image = RECT{x + check, top, x + check + ImageWidth(aState), bottom};
    int label = parts.m_Image.right;
    // Four more pixels than the text itself. Paint starts the text two pixels in, which leaves two
    // on the right.
    parts.m_Label = RECT{label, top, label + TextWidth(aState, aState.m_Nodes.at(aId).m_Text) + 4, bottom};
    return parts;
}

// Sends a tree notification with the old and new item filled in and returns the parent's answer,
// which matters for the "ing" codes: non-zero refuses the change. The parent's handler can send
// messages back to this tree, so callers look nodes up again afterwards instead of trusting an
// earlier reference.
LRESULT NotifyTree(HWND aWindow, UINT aCode, UINT aAction, const CKwTree& aState, uintptr_t aOld, uintptr_t aNew)
{
    NMTREEVIEWW nm{};
    nm.action = aAction;
    auto fill = [&](TVITEMW& aItem, uintptr_t aId) {
        // Id 0 or an item already removed leaves its half of the structure zeroed, so callers can
        // pass 0 for the side that does not apply.
        if (!Exists(aState, aId)) {
            return;
        }
        const CKwNode& node = aState.m_Nodes.at(aId);
        aItem.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
        aItem.hItem = Handle(aId);
        aItem.state = node.m_State;
        aItem.lParam = node.m_Param;
        aItem.iImage = node.m_Image;
        aItem.iSelectedImage = node.m_SelectedImage;
        aItem.cChildren = HasChildren(aState, aId) ? 1 : 0;
    };
    fill(nm.itemOld, aOld);
    fill(nm.itemNew, aNew);
    return KwCtlNotify(aWindow, &nm.hdr, aCode);
}

void Redraw(HWND aWindow)
{
    InvalidateRect(aWindow, nullptr, TRUE);
}

// The bar comes and goes with the rows shown; TVS_NOSCROLL has none.
void UpdateScroll(CKwTree& aState, HWND aWindow)
{
    if (StyleOf(aWindow) & TVS_NOSCROLL) {
        return;
    }
    // The range is in rows and inclusive, hence the minus one. With 10 rows and a page of 4 it is
    // 0 to 9, and the bar's last position is 9 - 4 + 1 = 6, the same limit SetTop uses. An empty
    // tree gives 0 to 0.
    SCROLLINFO si{sizeof(SCROLLINFO),
                  SIF_RANGE | SIF_PAGE | SIF_POS,
                  0,
                  std::max(0, static_cast<int>(VisibleRows(aState).size()) - 1),
                  static_cast<UINT>(PerPage(aState, aWindow)),
                  aState.m_Top,
                  0};
    SetScrollInfo(aWindow, SB_VERT, &si, TRUE);
}

// Scrolls so that aTop is the first row, as far as the rows allow: with 10 rows and a page of 4,
// asking for row 9 gives 6. Callers may pass values out of range. Passing the current m_Top is how
// other code brings it back into range after rows or the window size changed.
void SetTop(CKwTree& aState, HWND aWindow, int aTop)
{
    int rows = static_cast<int>(VisibleRows(aState).size());
    int top = std::clamp(aTop, 0, std::max(0, rows - PerPage(aState, aWindow)));
    if (top != aState.m_Top) {
        aState.m_Top = top;
        Redraw(aWindow);
    }
    // Done even when the top row stays put, because the number of rows or the page size may have
    // changed.
    UpdateScroll(aState, aWindow);
}

// Expands or collapses an item; aUser: always notify, else only until it was expanded once.
bool Expand(CKwTree& aState, HWND aWindow, uintptr_t aId, UINT aHow, bool aUser)
{
    if (!Exists(aState, aId)) {
        return false;
    }
    CKwNode& node = aState.m_Nodes.at(aId);
    // The low two bits hold the action (collapse 1, expand 2, toggle 3); the other TVE_ flags are
    // dropped.
    UINT how = aHow & 3u;
    bool expanded = (node.m_State & TVIS_EXPANDED) != 0;
    bool expand = how == TVE_TOGGLE ? !expanded : how == TVE_EXPAND;
    if (expand == expanded) {
        return false;
    }
    // Decided before the state changes. For example, a first TVM_EXPAND notifies and sets
    // TVIS_EXPANDEDONCE; a later TVM_EXPAND on that item is silent, while a click on its button
    // still notifies.
    bool notify = aUser || !(node.m_State & TVIS_EXPANDEDONCE);
    if (expand && node.m_Children.empty() && node.m_ChildrenFlag == 0) {
        return false; // nothing to show
    }
    // A parent can insert the children while handling this, which is why an item with only its
    // children flag set gets this far.
    if (notify && NotifyTree(aWindow, TVN_ITEMEXPANDINGW, expand ? TVE_EXPAND : TVE_COLLAPSE, aState, 0, aId) != 0) {
        return false;
    }
    // The handler may have deleted the item, so it is checked and looked up again before it is
    // written to.
    if (!Exists(aState, aId)) {
        return false;
    }
    CKwNode& again = aState.m_Nodes.at(aId);
    again.m_State = expand ? (again.m_State | TVIS_EXPANDED) : (again.m_State & ~TVIS_EXPANDED);
    // The caret never stays hidden under a collapsed item: it moves up to it.
    if (!expand && Exists(aState, aState.m_Caret)) {
        // Walks up from the caret looking for the collapsed item. If it is found, the selection
        // moves without TVN_SELCHANGING, so the parent is told but cannot refuse.
        for (uintptr_t p = aState.m_Nodes.at(aState.m_Caret).m_Parent; p != 0; p = aState.m_Nodes.at(p).m_Parent) {
            if (p == aId) {
                uintptr_t old = aState.m_Caret;
                aState.m_Nodes.at(old).m_State &= ~TVIS_SELECTED;
                aState.m_Caret = aId;
                again.m_State |= TVIS_SELECTED;
                NotifyTree(aWindow, TVN_SELCHANGEDW, TVC_UNKNOWN, aState, old, aId);
                break;
            }
        }
    }
    if (notify) {
        NotifyTree(aWindow, TVN_ITEMEXPANDEDW, expand ? TVE_EXPAND : TVE_COLLAPSE, aState, 0, aId);
    }
    // Set after both notifications, and only if the item survived them.
    if (expand && Exists(aState, aId)) {
        aState.m_Nodes.at(aId).m_State |= TVIS_EXPANDEDONCE;
    }
    // Collapsing may leave m_Top past the end of the shorter row list; this clamps it and updates
    // the bar.
    SetTop(aState, aWindow, aState.m_Top);
    Redraw(aWindow);
    return true;
}

// Opens the collapsed ancestors, then scrolls by the least that brings the row in: a row above
// becomes the first, a row below becomes the last whole one. With a page of 5 and m_Top at 0, row
// 7 gives 7 - 5 + 1 = 3, so rows 3 to 7 show. A row already in view does not move.
void EnsureVisible(CKwTree& aState, HWND aWindow, uintptr_t aId)
{
    if (!Exists(aState, aId)) {
        return;
    }
    std::vector<uintptr_t> parents;
    for (uintptr_t p = aState.m_Nodes.at(aId).m_Parent; p != 0; p = aState.m_Nodes.at(p).m_Parent) {
        parents.push_back(p);
    }
    // From the outermost ancestor inwards, the reverse of the order in which they were collected.
    for (auto it = parents.rbegin(); it != parents.rend(); ++it) {
        Expand(aState, aWindow, *it, TVE_EXPAND, false);
    }
    int row = RowOf(aState, aId);
    // At least one row, or a window lower than a row would give row + 1 as the new top and scroll
    // past the item.
    int page = std::max(1, PerPage(aState, aWindow));
    if (row < aState.m_Top) {
        SetTop(aState, aWindow, row);
    } else if (row >= aState.m_Top + page) {
        SetTop(aState, aWindow, row - page + 1);
    }
}

// Moves the caret, with 0 clearing it. TVN_SELCHANGING comes before any change and can stop it;
// TVN_SELCHANGED comes last, when the state bits, m_Caret and the scroll position already agree.
// Returns false for an unknown item or a refusal.
bool Select(CKwTree& aState, HWND aWindow, uintptr_t aId, UINT aAction)
{
    if (aId != 0 && !Exists(aState, aId)) {
        return false;
    }
    // Choosing the current caret again sends no selection notification but still scrolls it into
    // view.
    if (aId == aState.m_Caret) {
        EnsureVisible(aState, aWindow, aId);
        return true;
    }
    uintptr_t old = aState.m_Caret;
    if (NotifyTree(aWindow, TVN_SELCHANGINGW, aAction, aState, old, aId) != 0) {
        return false;
    }
    // Both items are checked again here because the handler just called may have deleted either
    // one.
    if (Exists(aState, old)) {
        aState.m_Nodes.at(old).m_State &= ~TVIS_SELECTED;
    }
    aState.m_Caret = Exists(aState, aId) ? aId : 0;
    if (aState.m_Caret != 0) {
        aState.m_Nodes.at(aState.m_Caret).m_State |= TVIS_SELECTED;
        EnsureVisible(aState, aWindow, aState.m_Caret);
    }
    Redraw(aWindow);
    NotifyTree(aWindow, TVN_SELCHANGEDW, aAction, aState, old, aState.m_Caret);
    return true;
}

// Deletes an item with its whole subtree, the children before their parent, with one
// TVN_DELETEITEM for each. The id must exist and must not be 0. The scroll position and the redraw
// are left to the caller, so clearing a large tree does not repeat them for each item.
void Remove(CKwTree& aState, HWND aWindow, uintptr_t aId)
{
    // A copy, because each recursive call erases its child from this node's own list.
    std::vector<uintptr_t> children = aState.m_Nodes.at(aId).m_Children;
    for (uintptr_t child : children) {
        Remove(aState, aWindow, child);
    }
    // Sent while the node is still in the map, so the parent receives its lParam and can release
    // what hangs on it. The item goes in itemOld, as this notification requires.
    NotifyTree(aWindow, TVN_DELETEITEMW, 0, aState, aId, 0);
    CKwNode& parent = aState.m_Nodes.at(aState.m_Nodes.at(aId).m_Parent);
    parent.m_Children.erase(std::remove(parent.m_Children.begin(), parent.m_Children.end(), aId),
                            parent.m_Children.end());
    // The caret and drop target are cleared, not moved to a neighbour, and no selection
    // notification is sent.
    if (aState.m_Caret == aId) {
        aState.m_Caret = 0;
    }
    if (aState.m_Drop == aId) {
        aState.m_Drop = 0;
    }
    aState.m_Nodes.erase(aId);
}

// Adds an item and returns its id, or 0 when the parent is unknown. A null parent handle means the
// root, just as TVI_ROOT does. Fields outside the mask keep the defaults of CKwNode.
uintptr_t Insert(CKwTree& aState, HWND aWindow, const TVINSERTSTRUCTW& aInsert)
{
    uintptr_t parent = aInsert.hParent == nullptr || aInsert.hParent == TVI_ROOT ? 0 : Id(aInsert.hParent);
    if (parent != 0 && !Exists(aState, parent)) {
        return 0;
    }
    CKwNode node;
    node.m_Parent = parent;
    const TVITEMW& item = aInsert.item;
    if ((item.mask & TVIF_TEXT) && item.pszText != nullptr && item.pszText != LPSTR_TEXTCALLBACKW) {
        node.m_Text = reinterpret_cast<const char16_t*>(item.pszText);
    }
    if (item.mask & TVIF_IMAGE) {
        node.m_Image = item.iImage;
    }
    if (item.mask & TVIF_SELECTEDIMAGE) {
        node.m_SelectedImage = item.iSelectedImage;
    }
    if (item.mask & TVIF_CHILDREN) {
        node.m_ChildrenFlag = item.cChildren;
    }
    if (item.mask & TVIF_PARAM) {
        node.m_Param = item.lParam;
    }
    if (item.mask & TVIF_STATE) {
        // Selection cannot be set this way: it would give a second item marked as selected while
        // m_Caret still names the first.
        node.m_State = item.state & item.stateMask & ~TVIS_SELECTED;
    }
    if ((StyleOf(aWindow) & TVS_CHECKBOXES) && (node.m_State & TVIS_STATEIMAGEMASK) == 0) {
        // State image 1 is the unchecked box. An index supplied by the caller is kept, so an item
        // can be inserted already checked.
        node.m_State |= INDEXTOSTATEIMAGEMASK(1);
    }
    uintptr_t id = aState.m_Next++;
    // Adding to a std::map does not move its other nodes, so this reference and the iterators
    // taken from it stay valid after the new node is stored.
    std::vector<uintptr_t>& siblings = aState.m_Nodes.at(parent).m_Children;
    aState.m_Nodes[id] = node;
    auto at = siblings.end();
    if (aInsert.hInsertAfter == TVI_FIRST) {
        at = siblings.begin();
    } else if (aInsert.hInsertAfter == TVI_SORT) {
        // Goes before the first sibling with a greater text, so after equal ones. Inserting "b"
        // into "a", "b", "c" places it third. The result is sorted only if the siblings already
        // were.
        at = std::find_if(siblings.begin(), siblings.end(), [&](uintptr_t aSibling) {
            return KwCtlCompareText(aState.m_Nodes.at(aSibling).m_Text, node.m_Text) > 0;
        });
    } else if (aInsert.hInsertAfter != TVI_LAST && aInsert.hInsertAfter != nullptr) {
        auto after = std::find(siblings.begin(), siblings.end(), Id(aInsert.hInsertAfter));
        // A handle that is not a child of this parent puts the item at the end.
        at = after == siblings.end() ? siblings.end() : after + 1;
    }
    aState.m_Nodes.at(parent).m_Children.insert(at, id);
    UpdateScroll(aState, aWindow);
    Redraw(aWindow);
    return id;
}

// Only the order under the same parent counts. DrawLines uses this to decide whether a line goes
// on below an item.
bool HasNextSibling(const CKwTree& aState, uintptr_t aId)
{
    const std::vector<uintptr_t>& siblings = aState.m_Nodes.at(aState.m_Nodes.at(aId).m_Parent).m_Children;
    return !siblings.empty() && siblings.back() != aId;
}

// Dotted lines of one pixel, every other point, on one grid over the whole client area so that rows join up.
void DotsDown(HDC aDc, int aX, int aTop, int aBottom, COLORREF aColor)
{
    for (int y = aTop; y < aBottom; ++y) {
        if (((aX + y) & 1) == 0) {
            // With aX at 9 the points fall on y = 1, 3, 5 and so on, whatever row is being drawn.
            // An empty range draws nothing.
            SetPixel(aDc, aX, y, aColor);
        }
    }
}

void DotsAcross(HDC aDc, int aLeft, int aRight, int aY, COLORREF aColor)
{
    for (int x = aLeft; x < aRight; ++x) {
        if (((x + aY) & 1) == 0) {
            SetPixel(aDc, x, aY, aColor);
        }
    }
}

// TVS_HASLINES: from the middle of the item's button cell across to the item, up to the item above it (not above
// the very first item) and down when a sibling follows; through the row at each ancestor's cell whose ancestor has
// a sibling still to come. Root items have lines only with TVS_LINESATROOT (without it their cell lies outside).
void DrawLines(const CKwTree& aState, HDC aDc, uintptr_t aId, const CKwRowParts& aParts)
{
    COLORREF color = GetSysColor(COLOR_GRAYTEXT);
    int half = aState.m_Indent / 2;
    int cy = (aParts.m_Row.top + aParts.m_Row.bottom) / 2;
    // True when the button cell lies inside the client; a root item without the extra cell has its
    // right edge at 0.
    if (aParts.m_Button.right > 0) {
        int cx = aParts.m_Button.left + half;
        const CKwNode& node = aState.m_Nodes.at(aId);
        bool first = node.m_Parent == 0 && aState.m_Nodes.at(0).m_Children.front() == aId;
        DotsAcross(aDc, cx, aParts.m_Button.right, cy, color);
        // For the very first item the range is empty, so no line rises above it.
        DotsDown(aDc, cx, first ? cy : aParts.m_Row.top, cy, color);
        if (HasNextSibling(aState, aId)) {
            DotsDown(aDc, cx, cy, aParts.m_Row.bottom, color);
        }
    }
    // Steps one cell left for each ancestor. With an indent of 19 and lines at the root, a
    // second-level item has its cell at 19; its parent's cell is at 0, and the line there is drawn
    // at x = 9 if the parent has a later sibling.
    int cell = aParts.m_Button.left;
    for (uintptr_t up = aState.m_Nodes.at(aId).m_Parent; up != 0; up = aState.m_Nodes.at(up).m_Parent) {
        cell -= aState.m_Indent;
        if (cell >= 0 && HasNextSibling(aState, up)) {
            DotsDown(aDc, cell + half, aParts.m_Row.top, aParts.m_Row.bottom, color);
        }
    }
}

// Draws the background and then the rows from m_Top down, with the custom draw stages around them.
// Within a row the order matters: lines first, then the button box that covers their crossing,
// then check box, image and label.
void Paint(CKwTree& aState, HWND aWindow, HDC aDc)
{
    DWORD style = StyleOf(aWindow);
    RECT client{};
    GetClientRect(aWindow, &client);
    COLORREF back = aState.m_Back == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : aState.m_Back;
    COLORREF text = aState.m_Text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : aState.m_Text;
    NMTVCUSTOMDRAW cd{};
    cd.nmcd.hdc = aDc;
    cd.nmcd.rc = client;
    cd.nmcd.dwDrawStage = CDDS_PREPAINT;
    cd.clrText = text;
    cd.clrTextBk = back;
    LRESULT answer = KwCtlNotify(aWindow, &cd.nmcd.hdr, NM_CUSTOMDRAW);
    // The parent has drawn everything itself, so neither the rows nor the post-paint stage follow.
    if (answer & CDRF_SKIPDEFAULT) {
        return;
    }
    KwCtlFill(aDc, client, back);
    HGDIOBJ oldFont = KwCtlSelectFont(aState, aDc);
    SetBkMode(aDc, TRANSPARENT);
    std::vector<uintptr_t> rows = VisibleRows(aState);
    // Without the focus the highlight is hidden unless TVS_SHOWSELALWAYS is set. The item stays
    // selected; only its look changes.
    bool showSelection = aState.m_Focus || (style & TVS_SHOWSELALWAYS);
    for (int row = aState.m_Top; row < static_cast<int>(rows.size()); ++row) {
        uintptr_t id = rows[row];
        CKwRowParts parts = Parts(aState, aWindow, id, row);
        // Compares the top edge, so a last row that is cut off is still drawn.
        if (parts.m_Row.top >= client.bottom) {
            break;
        }
        const CKwNode& node = aState.m_Nodes.at(id);
        bool selected = (node.m_State & TVIS_SELECTED) && showSelection;
        // A fresh copy per row, so that what the parent changes for one item does not carry over
        // to the next.
        NMTVCUSTOMDRAW item = cd;
        item.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        item.nmcd.dwItemSpec = id;
        item.nmcd.rc = parts.m_Row;
        item.nmcd.uItemState =
            (selected ? CDIS_SELECTED : 0) | (id == aState.m_Caret && aState.m_Focus ? CDIS_FOCUS : 0);
        item.nmcd.lItemlParam = node.m_Param;
        item.iLevel = Level(aState, id);
        item.clrText = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text;
        item.clrTextBk = selected ? GetSysColor(COLOR_HIGHLIGHT) : back;
        LRESULT itemAnswer = CDRF_DODEFAULT;
        if (answer & CDRF_NOTIFYITEMDRAW) {
            itemAnswer = KwCtlNotify(aWindow, &item.nmcd.hdr, NM_CUSTOMDRAW);
        }
        if (!(itemAnswer & CDRF_SKIPDEFAULT)) {
            if (style & TVS_HASLINES) {
                DrawLines(aState, aDc, id, parts);
            }
            if ((style & TVS_HASBUTTONS) && HasChildren(aState, id) && parts.m_Button.right > 0) {
                int cx = (parts.m_Button.left + parts.m_Button.right) / 2;
                int cy = (parts.m_Button.top + parts.m_Button.bottom) / 2;
                // RECT's right and bottom are exclusive, so this is 9 by 9 pixels around the
                // centre. The minus is 5 wide and 1 high; a collapsed item adds the upright stroke
                // that turns it into a plus.
                RECT box{cx - 4, cy - 4, cx + 5, cy + 5};
                KwCtlFill(aDc, box, GetSysColor(COLOR_WINDOW));
                KwCtlFrame(aDc, box, GetSysColor(COLOR_BTNSHADOW));
                KwCtlFill(aDc, RECT{cx - 2, cy, cx + 3, cy + 1}, GetSysColor(COLOR_WINDOWTEXT));
                if (!(node.m_State & TVIS_EXPANDED)) {
                    KwCtlFill(aDc, RECT{cx, cy - 2, cx + 1, cy + 3}, GetSysColor(COLOR_WINDOWTEXT));
                }
            }
            if (style & TVS_CHECKBOXES) {
                UINT image = (node.m_State & TVIS_STATEIMAGEMASK) >> 12;
                // Centres the 13-pixel box: in a row 18 high it starts (18 - 13) / 2 = 2 pixels
                // down.
                int y = parts.m_Check.top + (parts.m_Check.bottom - parts.m_Check.top - 13) / 2;
                KwCtlDrawCheck(aDc, RECT{parts.m_Check.left + 1, y, parts.m_Check.left + 14, y + 13},
                               image == 2 ? 1 : 0, false, false);
            }
            if (aState.m_Images[TVSIL_NORMAL] != nullptr) {
                int cx = 0;
                int cy = 0;
                ImageList_GetIconSize(aState.m_Images[TVSIL_NORMAL], &cx, &cy);
                ImageList_Draw(aState.m_Images[TVSIL_NORMAL],
                               (node.m_State & TVIS_SELECTED) ? node.m_SelectedImage : node.m_Image, aDc,
                               parts.m_Image.left,
                               parts.m_Image.top + (parts.m_Image.bottom - parts.m_Image.top - cy) / 2, ILD_NORMAL);
            }
            // Full-row selection runs from the label to the right edge; the indent, button and
            // image keep the normal background.
            RECT label = (style & TVS_FULLROWSELECT)
                             ? RECT{parts.m_Label.left, parts.m_Row.top, client.right, parts.m_Row.bottom}
                             : parts.m_Label;
            if (selected) {
                KwCtlFill(aDc, label, item.clrTextBk);
            }
            // Read after the notification, so a text colour set by the parent for this item takes
            // effect.
            SetTextColor(aDc, item.clrText);
            RECT inner{label.left + 2, label.top, label.right, label.bottom};
            DrawTextW(aDc, reinterpret_cast<LPCWSTR>(node.m_Text.c_str()), static_cast<int>(node.m_Text.size()), &inner,
                      DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            if (id == aState.m_Caret && aState.m_Focus) {
                DrawFocusRect(aDc, &label);
            }
        }
        // Sent even if the parent skipped the default drawing of the row, provided it asked for
        // it.
        if ((answer & CDRF_NOTIFYITEMDRAW) && (itemAnswer & CDRF_NOTIFYPOSTPAINT)) {
            item.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
            KwCtlNotify(aWindow, &item.nmcd.hdr, NM_CUSTOMDRAW);
        }
    }
    // The context belongs to the caller, so its font is restored before the last notification.
    SelectObject(aDc, oldFont);
    if (answer & CDRF_NOTIFYPOSTPAINT) {
        cd.nmcd.dwDrawStage = CDDS_POSTPAINT;
        KwCtlNotify(aWindow, &cd.nmcd.hdr, NM_CUSTOMDRAW);
    }
}

// Finds the item at a client point and says which part was hit. Outside the client, or below the
// last row, it returns 0 with a flag telling where. Above and below are tested before left and
// right, so a point beyond a corner reports the vertical side.
uintptr_t HitTest(const CKwTree& aState, HWND aWindow, POINT aPoint, UINT* aFlags)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    if (aPoint.y < 0 || aPoint.y >= client.bottom || aPoint.x < 0 || aPoint.x >= client.right) {
        *aFlags = aPoint.y < 0                ? TVHT_ABOVE
                  : aPoint.y >= client.bottom ? TVHT_BELOW
                  : aPoint.x < 0              ? TVHT_TOLEFT
                                              : TVHT_TORIGHT;
        return 0;
    }
    std::vector<uintptr_t> rows = VisibleRows(aState);
    // With rows of 18 and m_Top at 3, y = 40 gives 3 + 40 / 18 = row 5.
    int row = aState.m_Top + aPoint.y / RowHeight(aState);
    if (row >= static_cast<int>(rows.size())) {
        *aFlags = TVHT_NOWHERE;
        return 0;
    }
    uintptr_t id = rows[row];
    CKwRowParts parts = Parts(aState, aWindow, id, row);
    // Only x is compared, since the row was already chosen from y.
    auto inside = [&](const RECT& aRect) { return aPoint.x >= aRect.left && aPoint.x < aRect.right; };
    DWORD style = StyleOf(aWindow);
    if (inside(parts.m_Label)) {
        *aFlags = TVHT_ONITEMLABEL;
    } else if (inside(parts.m_Image) && parts.m_Image.right > parts.m_Image.left) {
        *aFlags = TVHT_ONITEMICON;
    } else if (inside(parts.m_Check) && parts.m_Check.right > parts.m_Check.left) {
        *aFlags = TVHT_ONITEMSTATEICON;
    } else if (inside(parts.m_Button) && (style & TVS_HASBUTTONS) && HasChildren(aState, id)) {
        *aFlags = TVHT_ONITEMBUTTON;
    } else if (aPoint.x < parts.m_Check.left) {
        *aFlags = TVHT_ONITEMINDENT;
    } else {
        *aFlags = TVHT_ONITEMRIGHT;
    }
    return id;
}

// Answers TVM_GETNEXTITEM and the arrow keys. The first group of codes ignores aId; the second
// needs an existing item. 0 means there is none in that direction, and for TVGN_PARENT it also
// means a top-level item.
uintptr_t NextItem(const CKwTree& aState, uintptr_t aId, UINT aHow)
{
    std::vector<uintptr_t> rows;
    switch (aHow) {
    case TVGN_ROOT:
        return aState.m_Nodes.at(0).m_Children.empty() ? 0 : aState.m_Nodes.at(0).m_Children.front();
    case TVGN_CARET:
        return aState.m_Caret;
    case TVGN_DROPHILITE:
        return aState.m_Drop;
    case TVGN_FIRSTVISIBLE:
        rows = VisibleRows(aState);
        return aState.m_Top < static_cast<int>(rows.size()) ? rows[aState.m_Top] : 0;
    case TVGN_LASTVISIBLE:
        rows = VisibleRows(aState);
        // The last item not hidden by a collapsed one, even if it is scrolled out of the window.
        return rows.empty() ? 0 : rows.back();
    default:
        break;
    }
    if (!Exists(aState, aId)) {
        return 0;
    }
    const CKwNode& node = aState.m_Nodes.at(aId);
    const std::vector<uintptr_t>& siblings = aState.m_Nodes.at(node.m_Parent).m_Children;
    auto at = std::find(siblings.begin(), siblings.end(), aId);
    switch (aHow) {
    case TVGN_NEXT:
        return at + 1 < siblings.end() ? *(at + 1) : 0;
    case TVGN_PREVIOUS:
        return at > siblings.begin() ? *(at - 1) : 0;
    case TVGN_PARENT:
        return node.m_Parent;
    case TVGN_CHILD:
        return node.m_Children.empty() ? 0 : node.m_Children.front();
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        rows = VisibleRows(aState);
        auto it = std::find(rows.begin(), rows.end(), aId);
        // An item under a collapsed one has no row, so it has no visible neighbours either.
        if (it == rows.end()) {
            return 0;
        }
        if (aHow == TVGN_NEXTVISIBLE) {
            return it + 1 < rows.end() ? *(it + 1) : 0;
        }
        return it > rows.begin() ? *(it - 1) : 0;
    }
    default:
        return 0;
    }
}

// Switches state image 2 to 1 and anything else to 2, leaving the other state bits alone. An item
// with no state image therefore becomes checked. The id must exist.
void ToggleCheck(CKwTree& aState, HWND aWindow, uintptr_t aId)
{
    CKwNode& node = aState.m_Nodes.at(aId);
    UINT image = (node.m_State & TVIS_STATEIMAGEMASK) >> 12;
    node.m_State = (node.m_State & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2);
    Redraw(aWindow);
}

// Painting, the dialog code, size, focus, the end, and the tree's looks: colours, images, indent, row height.
std::optional<LRESULT> OnFrame(CKwTree& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwTree& s = aState;
    switch (aMessage) {
    case WM_PAINT:
    case WM_PRINTCLIENT:
    case WM_ERASEBKGND:
        return KwCtlPaintMessage(aWindow, aMessage, aWParam, [&](HDC aDc) { Paint(s, aWindow, aDc); });
    case WM_GETDLGCODE:
        // Without these codes a dialog would take the arrow keys for moving between its controls.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SIZE:
        // A taller window shows more rows, so the old top may now be too far down; this also sets
        // the new page size on the bar.
        SetTop(s, aWindow, s.m_Top);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s.m_Focus = aMessage == WM_SETFOCUS;
        Redraw(aWindow);
        KwCtlNotify(aWindow, aMessage == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    case WM_DESTROY: {
        // Each top-level subtree is removed while the state still exists, so the parent gets
        // TVN_DELETEITEM for items that were never deleted explicitly. The list is copied because
        // Remove edits the original.
        std::vector<uintptr_t> all = s.m_Nodes.at(0).m_Children;
        for (uintptr_t child : all) {
            Remove(s, aWindow, child);
        }
        return 0;
    }
    case TVM_GETINDENT:
        return s.m_Indent;
    case TVM_SETINDENT:
        s.m_Indent = std::max(0, static_cast<int>(aWParam));
        Redraw(aWindow);
        return 0;
    case TVM_SETIMAGELIST: {
        int which = static_cast<int>(aWParam);
        if (which != TVSIL_NORMAL && which != TVSIL_STATE) {
            return 0;
        }
        HIMAGELIST old = s.m_Images[which];
        s.m_Images[which] = reinterpret_cast<HIMAGELIST>(aLParam);
        Redraw(aWindow);
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETIMAGELIST:
        return (aWParam == TVSIL_NORMAL || aWParam == TVSIL_STATE) ? reinterpret_cast<LRESULT>(s.m_Images[aWParam]) : 0;
    case TVM_SETITEMHEIGHT: {
        int old = RowHeight(s);
        // -1 returns to the computed height. Reading the low 16 bits as a short recognises it
        // whether it arrives as 0xFFFF or sign-extended. Other values are at least 1, because
        // PerPage and HitTest divide by the row height.
        s.m_ItemHeight =
            static_cast<int>(static_cast<short>(aWParam)) == -1 ? 0 : std::max(1, static_cast<int>(aWParam));
        SetTop(s, aWindow, s.m_Top);
        Redraw(aWindow);
        return old;
    }
    case TVM_GETITEMHEIGHT:
        return RowHeight(s);
    case TVM_SETBKCOLOR: {
        COLORREF old = s.m_Back;
        s.m_Back = static_cast<COLORREF>(aLParam);
        Redraw(aWindow);
        return static_cast<LRESULT>(old == CLR_DEFAULT ? static_cast<COLORREF>(-1) : old);
    }
    case TVM_GETBKCOLOR:
        return static_cast<LRESULT>(s.m_Back == CLR_DEFAULT ? static_cast<COLORREF>(-1) : s.m_Back);
    case TVM_SETTEXTCOLOR: {
        COLORREF old = s.m_Text;
        s.m_Text = static_cast<COLORREF>(aLParam);
        Redraw(aWindow);
        return static_cast<LRESULT>(old == CLR_DEFAULT ? static_cast<COLORREF>(-1) : old);
    }
    case TVM_GETTEXTCOLOR:
        return static_cast<LRESULT>(s.m_Text == CLR_DEFAULT ? static_cast<COLORREF>(-1) : s.m_Text);
    default:
        return std::nullopt;
    }
}

// Items inserted, deleted, counted and sorted.
std::optional<LRESULT> OnItems(CKwTree& aState, HWND aWindow, UINT aMessage, WPARAM /*aWParam*/, LPARAM aLParam)
{
    CKwTree& s = aState;
    switch (aMessage) {
    case TVM_INSERTITEMW: {
        const auto* insert = reinterpret_cast<const TVINSERTSTRUCTW*>(aLParam);
        return insert != nullptr ? reinterpret_cast<LRESULT>(Handle(Insert(s, aWindow, *insert))) : 0;
    }
    case TVM_DELETEITEM: {
        uintptr_t id = Id(reinterpret_cast<HTREEITEM>(aLParam));
        // A null handle or TVI_ROOT empties the whole tree. TVI_ROOT is a special value and not an
        // id, so it has to be tested before Exists.
        if (aLParam == 0 || reinterpret_cast<HTREEITEM>(aLParam) == TVI_ROOT) {
            std::vector<uintptr_t> all = s.m_Nodes.at(0).m_Children;
            for (uintptr_t child : all) {
                Remove(s, aWindow, child);
            }
        } else if (Exists(s, id)) {
            Remove(s, aWindow, id);
        } else {
            return FALSE;
        }
        // Remove does not look after scrolling, so the top row and the bar are put right once,
        // after the whole deletion.
        SetTop(s, aWindow, s.m_Top);
        Redraw(aWindow);
        return TRUE;
    }
    case TVM_GETCOUNT:
        // The invisible root is not an item, hence the minus one. Items under collapsed parents
        // are counted.
        return static_cast<LRESULT>(s.m_Nodes.size() - 1);
    case TVM_SORTCHILDREN:
    case TVM_SORTCHILDRENCB: {
        uintptr_t parent = 0;
        PFNTVCOMPARE compare = nullptr;
        LPARAM sortParam = 0;
        if (aMessage == TVM_SORTCHILDREN) {
            parent = reinterpret_cast<HTREEITEM>(aLParam) == TVI_ROOT ? 0 : Id(reinterpret_cast<HTREEITEM>(aLParam));
        } else {
            const auto* sort = reinterpret_cast<const TVSORTCB*>(aLParam);
            if (sort == nullptr) {
                return FALSE;
            }
            parent = sort->hParent == TVI_ROOT || sort->hParent == nullptr ? 0 : Id(sort->hParent);
            compare = sort->lpfnCompare;
            sortParam = sort->lParam;
        }
        if (parent != 0 && !Exists(s, parent)) {
            return FALSE;
        }
        std::vector<uintptr_t>& children = s.m_Nodes.at(parent).m_Children;
        // Sorts the direct children only; deeper levels keep their order. The callback gets the
        // two items' lParam values and the caller's own, and without one the texts are compared.
        // Being stable, the sort keeps equal items in their former order. The caret is an id, so
        // it stays on the same item.
        std::stable_sort(children.begin(), children.end(), [&](uintptr_t aA, uintptr_t aB) {
            const CKwNode& a = s.m_Nodes.at(aA);
            const CKwNode& b = s.m_Nodes.at(aB);
            return compare != nullptr ? compare(a.m_Param, b.m_Param, sortParam) < 0
                                      : KwCtlCompareText(a.m_Text, b.m_Text) < 0;
        });
        Redraw(aWindow);
        return TRUE;
    }
    default:
        return std::nullopt;
    }
}

// An item's text, images, children, data and state, read and set.
std::optional<LRESULT> OnItemInfo(CKwTree& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwTree& s = aState;
    switch (aMessage) {
    case TVM_GETITEMW:
    case TVM_SETITEMW: {
        auto* item = reinterpret_cast<TVITEMW*>(aLParam);
        if (item == nullptr || !Exists(s, Id(item->hItem))) {
            return FALSE;
        }
        CKwNode& node = s.m_Nodes.at(Id(item->hItem));
        if (aMessage == TVM_SETITEMW) {
            if ((item->mask & TVIF_TEXT) && item->pszText != nullptr && item->pszText != LPSTR_TEXTCALLBACKW) {
                node.m_Text = reinterpret_cast<const char16_t*>(item->pszText);
            }
            if (item->mask & TVIF_IMAGE) {
                node.m_Image = item->iImage;
            }
            if (item->mask & TVIF_SELECTEDIMAGE) {
                node.m_SelectedImage = item->iSelectedImage;
            }
            if (item->mask & TVIF_CHILDREN) {
                node.m_ChildrenFlag = item->cChildren;
            }
            if (item->mask & TVIF_PARAM) {
                node.m_Param = item->lParam;
            }
            if (item->mask & TVIF_STATE) {
                // The selected bit is left to Select, which keeps it in step with m_Caret. The
                // expanded bit is handled separately below because it changes the number of rows.
                UINT mask = item->stateMask & ~(TVIS_SELECTED | TVIS_EXPANDED);
                node.m_State = (node.m_State & ~mask) | (item->state & mask);
                if (item->stateMask & TVIS_EXPANDED) {
                    // Setting the expanded state directly changes it without notifications.
                    node.m_State = (node.m_State & ~TVIS_EXPANDED) | (item->state & TVIS_EXPANDED);
                    SetTop(s, aWindow, s.m_Top);
                }
            }
            Redraw(aWindow);
            return TRUE;
        }
        if ((item->mask & TVIF_TEXT) && item->pszText != nullptr && item->cchTextMax > 0) {
            // A temporary state marked as Unicode, because this is the wide form of the message
            // and pszText is a wide buffer whatever the control's own setting.
            CKwCtlState wide;
            wide.m_Unicode = true;
            KwCtlWriteText(wide, node.m_Text, reinterpret_cast<LPARAM>(item->pszText), item->cchTextMax);
        }
        if (item->mask & TVIF_IMAGE) {
            item->iImage = node.m_Image;
        }
        if (item->mask & TVIF_SELECTEDIMAGE) {
            item->iSelectedImage = node.m_SelectedImage;
        }
        if (item->mask & TVIF_CHILDREN) {
            // The callback value is returned as it was stored; otherwise the answer is 1 or 0, and
            // real children count even if the flag is 0.
            item->cChildren = node.m_ChildrenFlag == I_CHILDRENCALLBACK ? I_CHILDRENCALLBACK
                                                                        : (HasChildren(s, Id(item->hItem)) ? 1 : 0);
        }
        if (item->mask & TVIF_PARAM) {
            item->lParam = node.m_Param;
        }
        if (item->mask & TVIF_STATE) {
            item->state = node.m_State & item->stateMask;
        }
        return TRUE;
    }
    case TVM_GETITEMSTATE: {
        uintptr_t id = Id(reinterpret_cast<HTREEITEM>(aWParam));
        return Exists(s, id) ? static_cast<LRESULT>(s.m_Nodes.at(id).m_State & static_cast<UINT>(aLParam)) : 0;
    }
    default:
        return std::nullopt;
    }
}

// Expanding, the caret and the drop target, walking the tree, and where the items are.
std::optional<LRESULT> OnPlaces(CKwTree& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwTree& s = aState;
    switch (aMessage) {
    case TVM_EXPAND:
        return Expand(s, aWindow, Id(reinterpret_cast<HTREEITEM>(aLParam)), static_cast<UINT>(aWParam), false) ? TRUE
                                                                                                               : FALSE;
    case TVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(aLParam);
        if (rect == nullptr) {
            return FALSE;
        }
        // On entry the caller's rectangle holds the item handle in its first bytes. It must be
        // read before the rectangle is filled, since the result overwrites it.
        uintptr_t id = Id(*reinterpret_cast<HTREEITEM*>(aLParam));
        if (!Exists(s, id)) {
            return FALSE;
        }
        int row = RowOf(s, id);
        if (row < 0) {
            return FALSE; // under a collapsed item
        }
        CKwRowParts parts = Parts(s, aWindow, id, row);
        *rect = aWParam ? parts.m_Label : parts.m_Row;
        return TRUE;
    }
    case TVM_GETVISIBLECOUNT:
        return PerPage(s, aWindow);
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(
            Handle(NextItem(s, Id(reinterpret_cast<HTREEITEM>(aLParam)), static_cast<UINT>(aWParam))));
    case TVM_SELECTITEM: {
        uintptr_t id = Id(reinterpret_cast<HTREEITEM>(aLParam));
        switch (aWParam) {
        case TVGN_CARET:
            return Select(s, aWindow, id, TVC_UNKNOWN) ? TRUE : FALSE;
        case TVGN_DROPHILITE:
            // The old target loses its bit before the new one gets it, so at most one item is
            // marked here. An unknown or null handle just clears the target.
            if (Exists(s, s.m_Drop)) {
                s.m_Nodes.at(s.m_Drop).m_State &= ~TVIS_DROPHILITED;
            }
            s.m_Drop = Exists(s, id) ? id : 0;
            if (s.m_Drop != 0) {
                s.m_Nodes.at(s.m_Drop).m_State |= TVIS_DROPHILITED;
            }
            Redraw(aWindow);
            return TRUE;
        case TVGN_FIRSTVISIBLE: {
            int row = RowOf(s, id);
            if (row < 0) {
                return FALSE;
            }
            // Near the end of the tree the clamp in SetTop wins, so the item may end up lower than
            // the first row; the answer is still TRUE.
            SetTop(s, aWindow, row);
            return TRUE;
        }
        default:
            return FALSE;
        }
    }
    case TVM_HITTEST: {
        auto* hit = reinterpret_cast<TVHITTESTINFO*>(aLParam);
        if (hit == nullptr) {
            return 0;
        }
        hit->hItem = Handle(HitTest(s, aWindow, hit->pt, &hit->flags));
        return reinterpret_cast<LRESULT>(hit->hItem);
    }
    case TVM_ENSUREVISIBLE:
        EnsureVisible(s, aWindow, Id(reinterpret_cast<HTREEITEM>(aLParam)));
        return TRUE;
    default:
        return std::nullopt;
    }
}

// Clicks on the buttons, check boxes and items.
std::optional<LRESULT> OnMouse(CKwTree& aState, HWND aWindow, UINT aMessage, WPARAM /*aWParam*/, LPARAM aLParam)
{
    CKwTree& s = aState;
    DWORD style = StyleOf(aWindow);
    switch (aMessage) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
        // Taken before the hit test: the focus change notifies the parent, which may alter the
        // tree, and the item must be looked up in the rows as they are afterwards.
        SetFocus(aWindow);
        POINT p{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)};
        UINT flags = 0;
        uintptr_t id = HitTest(s, aWindow, p, &flags);
        if (id == 0) {
            return 0;
        }
        // A button click only toggles; it does not move the caret or send NM_DBLCLK. The right
        // button falls through.
        if (aMessage != WM_RBUTTONDOWN && (flags & TVHT_ONITEMBUTTON)) {
            // A second click on the button, quick enough to be a double click, toggles again.
            Expand(s, aWindow, id, TVE_TOGGLE, true);
            return 0;
        }
        if (aMessage == WM_LBUTTONDOWN && (flags & TVHT_ONITEMSTATEICON) && (style & TVS_CHECKBOXES)) {
            ToggleCheck(s, aWindow, id);
        }
        // TVHT_ONITEM covers icon, label and check box. Clicks in the indent leave the selection
        // alone.
        if (flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT)) {
            Select(s, aWindow, id, TVC_BYMOUSE);
        }
        if (aMessage == WM_LBUTTONDBLCLK) {
            // A non-zero answer means the parent dealt with the double click, so the item is not
            // toggled. The item may be gone by now, which Expand checks.
            if (KwCtlNotify(aWindow, NM_DBLCLK) == 0 && (flags & TVHT_ONITEM)) {
                Expand(s, aWindow, id, TVE_TOGGLE, true);
            }
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        KwCtlNotify(aWindow, NM_CLICK);
        return 0;
    }
    case WM_RBUTTONUP: {
        if (KwCtlNotify(aWindow, NM_RCLICK) == 0) {
            POINT p{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)};
            // WM_CONTEXTMENU carries screen coordinates, while the button message has client ones.
            ClientToScreen(aWindow, &p);
            SendMessageW(aWindow, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(aWindow), MAKELPARAM(p.x, p.y));
        }
        return 0;
    }
    default:
        return std::nullopt;
    }
}

// Moving the caret, expanding and collapsing with the keys.
std::optional<LRESULT> OnKeys(CKwTree& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM /*aLParam*/)
{
    CKwTree& s = aState;
    DWORD style = StyleOf(aWindow);
    switch (aMessage) {
    case WM_KEYDOWN: {
        NMTVKEYDOWN nm{};
        nm.wVKey = static_cast<WORD>(aWParam);
        KwCtlNotify(aWindow, &nm.hdr, TVN_KEYDOWN);
        // Read after TVN_KEYDOWN, since the parent may have moved the caret or changed the items
        // while handling it.
        uintptr_t caret = s.m_Caret;
        std::vector<uintptr_t> rows = VisibleRows(s);
        if (rows.empty()) {
            return 0;
        }
        // Without a caret the key press just selects the first row, and its usual action is not
        // carried out.
        if (!Exists(s, caret)) {
            Select(s, aWindow, rows.front(), TVC_BYKEYBOARD);
            return 0;
        }
        switch (aWParam) {
        case VK_UP:
        case VK_DOWN: {
            uintptr_t to = NextItem(s, caret, aWParam == VK_UP ? TVGN_PREVIOUSVISIBLE : TVGN_NEXTVISIBLE);
            if (to != 0) {
                Select(s, aWindow, to, TVC_BYKEYBOARD);
            }
            break;
        }
        case VK_HOME:
            Select(s, aWindow, rows.front(), TVC_BYKEYBOARD);
            break;
        case VK_END:
            Select(s, aWindow, rows.back(), TVC_BYKEYBOARD);
            break;
        case VK_LEFT:
            // Works in two steps: the first press closes an open item, the next moves to its
            // parent. A closed top-level item stays put.
            if (s.m_Nodes.at(caret).m_State & TVIS_EXPANDED) {
                Expand(s, aWindow, caret, TVE_COLLAPSE, true);
            } else if (s.m_Nodes.at(caret).m_Parent != 0) {
                Select(s, aWindow, s.m_Nodes.at(caret).m_Parent, TVC_BYKEYBOARD);
            }
            break;
        case VK_RIGHT:
            // The mirror image of the left key: first open the item, then go to its first child.
            // Expand itself does nothing for an item without children.
            if (!(s.m_Nodes.at(caret).m_State & TVIS_EXPANDED)) {
                Expand(s, aWindow, caret, TVE_EXPAND, true);
            } else if (!s.m_Nodes.at(caret).m_Children.empty()) {
                Select(s, aWindow, s.m_Nodes.at(caret).m_Children.front(), TVC_BYKEYBOARD);
            }
            break;
        case VK_ADD:
            Expand(s, aWindow, caret, TVE_EXPAND, true);
            break;
        case VK_SUBTRACT:
            Expand(s, aWindow, caret, TVE_COLLAPSE, true);
            break;
        case VK_SPACE:
            if (style & TVS_CHECKBOXES) {
                ToggleCheck(s, aWindow, caret);
            }
            break;
        case VK_RETURN: {
            KwCtlNotify(aWindow, NM_RETURN);
            break;
        }
        default:
            break;
        }
        return 0;
    }
    default:
        return std::nullopt;
    }
}

// The scroll bar and the wheel.
std::optional<LRESULT> OnScroll(CKwTree& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM /*aLParam*/)
{
    CKwTree& s = aState;
    switch (aMessage) {
    case WM_VSCROLL: {
        int line = 0;
        // The page is at least one row even if the window is lower than that. SetTop limits
        // whatever row comes back, and it also handles the wheel's result below.
        if (KwCtlScrollLine(aWParam, s.m_Top, std::max(1, PerPage(s, aWindow)), -1, line))
            SetTop(s, aWindow, line);
        return 0;
    }
    case WM_MOUSEWHEEL:
        SetTop(s, aWindow, KwCtlWheelLine(aWParam, s.m_Top));
        return 0;
    default:
        return std::nullopt;
    }
}

} // namespace
} // namespace KwControlsTreeView

// Registers the window class with its handlers. They deal with separate sets of messages and
// return nullopt for those they do not know, so a new message should be added to just one of them.
void KwCtlRegisterTreeView()
{
    using namespace KwControlsTreeView;
    // CS_DBLCLKS is needed for Windows to send WM_LBUTTONDBLCLK; without it OnMouse would see two
    // plain clicks, and double clicking a label would not expand the item.
    KwCtlRegisterClass(WC_TREEVIEWA,
                       &KwCtlFamilyProc<CKwTree, OnFrame, OnItems, OnItemInfo, OnPlaces, OnMouse, OnKeys, OnScroll>,
                       CS_DBLCLKS);
}
