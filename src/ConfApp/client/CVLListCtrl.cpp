/*
 * Draws the attendee rows of a report-style list and runs what floats over them, a tool tip with
 * the full name and a link button. A paint starts in OnPaint, which reads the role holders into
 * m_PaintRoles; the default paint then comes back through DrawItem, where RoleLook turns the row's
 * item data into suffix and colour. Mouse moves take another path: OnMouseMove finds the row, asks
 * the sink whether it is a link row, and shows the button or measures the name. DrawItem leaves
 * the row height in a static that DrawGrid reads, so rows come before the grid.
 */
#include "CVLListCtrl.h"

#include <algorithm>
#include <memory>

#include "ConfVLManage.h"
#include "KwControls.h"
#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiImageLists.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserResources.h"
#include "KwUserWindows.h"
#include "MeetCoreResources.h"

namespace {

constexpr COLORREF kGridColor = RGB(239, 239, 239);
constexpr COLORREF kLinkBack = RGB(0, 0, 168);
constexpr COLORREF kSelectedBack = RGB(0, 0, 168);
constexpr COLORREF kDisabledBack = RGB(192, 192, 192);
constexpr int kNameChars = 256;

// Goes through a fixed buffer: LoadStringW cuts a text at 255 characters plus the terminator, and
// an id that does not exist gives 0 and so an empty string.
std::u16string ResourceText(UINT aId)
{
    WCHAR text[256] = {};
    int n = LoadStringW(KwMeetCoreResourceInstance(), aId, text, 256);
    return std::u16string(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(std::max(n, 0)));
}

// The pointer belongs to aText and dies with it or with its next change, so callers keep the
// string in a variable or member. The cast needs WCHAR to be 16 bits wide.
LPCWSTR W(const std::u16string& aText)
{
    return reinterpret_cast<LPCWSTR>(aText.c_str());
}

} // namespace

// Starts at the nominal step so that DrawGrid has a usable distance before DrawItem has measured a
// real row.
int CVLListCtrl::s_nRowHeight = VL_ROW_STEP;
int CVLListCtrl::s_nLastHover = -1;

// --- link button ---------------------------------------------------------------------------------------------------

CVLLinkButton::~CVLLinkButton()
{
    // OnDestroy ends the tip together with the button window; this catches a tip window that is
    // still there when the object goes.
    if (m_ToolTip.m_hWnd != nullptr && m_ToolTip.IsWindow()) {
        m_ToolTip.DestroyWindow();
    }
}

// Stores the row that a later click reports through GetItem, and picks the tip by picture: 4 gets
// string 316, other pictures get 315. The text is held in m_strTip so that the pointer given to
// the tip outlives this call.
void CVLLinkButton::ShowLink(int aPicture, int aItem)
{
    m_nPicture = aPicture;
    m_nItem = aItem;
    if (aPicture == -1) {
        m_nItem = -1;
        m_ToolTip.Hide();
        ShowWindow(SW_HIDE);
        return;
    }
    m_strTip = ResourceText(aPicture == 4 ? 316 : 315);
    m_ToolTip.SetTipText(W(m_strTip));
    // SW_SHOWNA shows the button without activating it, so hovering over a row does not move the
    // focus.
    ShowWindow(SW_SHOWNA);
    Invalidate(TRUE);
}

LRESULT CVLLinkButton::OnSetCursor(UINT, WPARAM, LPARAM, BOOL&)
{
    ::SetCursor(::LoadCursorA(nullptr, IDC_HAND));
    return TRUE;
}

// Claims the background as erased, which avoids a flicker before OnPaint fills it. With
// m_bBackground off nothing is filled, and the pixels already there stay around the icon.
LRESULT CVLLinkButton::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    return 1;
}

LRESULT CVLLinkButton::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    if (m_bBackground) {
        HBRUSH brush = ::CreateSolidBrush(kLinkBack);
        ::FillRect(dc, &r, brush);
        ::DeleteObject(brush);
    }
    // Only the camera and shared-screen pictures have an icon of their own; the others keep the bare face.
    HIMAGELIST images = m_pOwner != nullptr ? m_pOwner->GetSmallImages() : nullptr;
    if (images != nullptr && (m_nPicture == 4 || m_nPicture == 14)) {
        ImageList_Draw(images, m_nPicture, dc, 0, 0, ILD_TRANSPARENT);
    }
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

// Makes the tip window on the first move over the button. ShowLink may have run before that window
// existed, so the stored text is given to it again here. The message is left unhandled so that the
// standard button still sees it.
LRESULT CVLLinkButton::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (m_ToolTip.m_hWnd == nullptr) {
        m_ToolTip.Create(nullptr, RECT{0, 0, 1, 1}, nullptr, WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
        m_ToolTip.SetParent(m_hWnd);
        m_ToolTip.SetTipText(W(m_strTip));
    }
    if (!m_ToolTip.IsShow()) {
        m_ToolTip.Show();
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CVLLinkButton::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (m_ToolTip.m_hWnd != nullptr && m_ToolTip.IsWindow()) {
        m_ToolTip.DestroyWindow();
    }
    aHandled = FALSE;
    return 0;
}

// --- list ----------------------------------------------------------------------------------------------------------

CVLListCtrl::CVLListCtrl() : m_LinkButton(this) {}

// DestroyWindow runs OnDestroy while the members still exist. That also deletes the pen and clears
// its handle, so the test below cannot delete it twice.
CVLListCtrl::~CVLListCtrl()
{
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        DestroyWindow();
    }
    if (m_hGridPen != nullptr) {
        ::DeleteObject(m_hGridPen);
    }
}

HWND CVLListCtrl::Create(HWND aParent, const RECT& aRect, LPCWSTR aName, DWORD aStyle, DWORD aExStyle, UINT aId)
{
    RECT r = aRect;
    return CWindowImpl<CVLListCtrl, CWindow>::Create(aParent, r, aName, aStyle, aExStyle, static_cast<UINT_PTR>(aId));
}

HIMAGELIST CVLListCtrl::GetSmallImages() const
{
    return reinterpret_cast<HIMAGELIST>(::SendMessageW(m_hWnd, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
}

// The default handling goes first because it builds the list view that becomes the parent of the
// tip and the button. Its -1 means that creation failed and is passed on before anything else is
// made.
LRESULT CVLListCtrl::OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    LRESULT result = DefWindowProc(aMessage, aWParam, aLParam);
    if (result == -1) {
        return result;
    }
    m_NameTip.Create(m_hWnd, RECT{0, 0, 1, 1}, nullptr, WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    m_NameTip.SetParent(m_hWnd);
    // The id matters: the button's clicks arrive at this list as WM_COMMAND, and OnCommand knows
    // them by it.
    m_LinkButton.Create(m_hWnd, RECT{0, 0, 16, 16}, nullptr, WS_CHILD | BS_OWNERDRAW, 0,
                        static_cast<UINT_PTR>(VL_LINK_BUTTON_ID));
    if (m_hGridPen == nullptr) {
        m_hGridPen = ::CreatePen(PS_SOLID, 1, kGridColor);
    }
    m_LinkButton.ShowWindow(SW_HIDE);
    return result;
}

// Takes down the helper windows and the pen with the list window. The pen handle is cleared so
// that the destructor leaves it alone and OnCreate makes a new one if the object gets another
// window.
LRESULT CVLListCtrl::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (m_NameTip.m_hWnd != nullptr && m_NameTip.IsWindow()) {
        m_NameTip.DestroyWindow();
    }
    if (m_LinkButton.m_hWnd != nullptr && m_LinkButton.IsWindow()) {
        m_LinkButton.DestroyWindow();
    }
    if (m_hGridPen != nullptr) {
        ::DeleteObject(m_hGridPen);
        m_hGridPen = nullptr;
    }
    aHandled = FALSE;
    return 0;
}

// Posted, not sent: the parent opens its menu after this handler has returned, by which time the
// selection made in OnRButtonDown stands.
LRESULT CVLListCtrl::OnContextMenu(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    ::PostMessageW(GetParent(), aMessage, aWParam, aLParam);
    return 0;
}

// The parent hears of the press first, at once, and the list then plays a left press to itself.
// The list's own right-button handling does not run.
LRESULT CVLListCtrl::OnRButtonDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    ::SendMessageW(GetParent(), aMessage, aWParam, aLParam);
    // The row under the mouse becomes the selection before any menu opens.
    ::SendMessageW(m_hWnd, WM_LBUTTONDOWN, aWParam, aLParam);
    return 0;
}

// A link button click goes to the sink with the row that ShowLink stored while the mouse was over
// it. Other commands travel to the parent with both parameters unchanged, under the list's own
// message number.
LRESULT CVLListCtrl::OnCommand(UINT, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    if (LOWORD(aWParam) == VL_LINK_BUTTON_ID) {
        if (m_pSink != nullptr) {
            m_pSink->OnLinkCtrlClick(m_hWnd, m_LinkButton.GetItem(), 0);
        }
        return 0;
    }
    ::PostMessageW(GetParent(), WM_VL_LIST_COMMAND, aWParam, aLParam);
    return 0;
}

LRESULT CVLListCtrl::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    Invalidate(TRUE);
    aHandled = FALSE;
    return 0;
}

void CVLListCtrl::HideNameTip()
{
    if (m_NameTip.m_hWnd != nullptr) {
        m_NameTip.Hide();
    }
}

// Gives -1 both for a cell without a picture and for a failed query, so DrawItem needs a single
// test for a negative number.
int CVLListCtrl::ImageOf(int aItem, int aSubItem) const
{
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = aItem;
    item.iSubItem = aSubItem;
    item.iImage = -1;
    if (!::SendMessageW(m_hWnd, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) {
        return -1;
    }
    return item.iImage;
}

// Works in three steps: no row under the mouse hides both helpers; the camera strip of a link row
// shows the button; anywhere else the name is measured and the tip shown when it is cut. The
// message stays unhandled so that the list's own tracking goes on.
LRESULT CVLListCtrl::OnMouseMove(UINT, WPARAM, LPARAM aLParam, BOOL& aHandled)
{
    aHandled = FALSE;
    LVHITTESTINFO hit{};
    hit.pt = POINT{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)};
    int row = static_cast<int>(::SendMessageW(m_hWnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (row < 0) {
        HideNameTip();
        m_LinkButton.ShowLink(-1, -1);
        return 0;
    }
    // The strip is x 1 to 15, the width the button covers; at x 0 or 16 the move counts as one
    // over the name.
    if (m_pSink != nullptr && m_pSink->IsLinkItem(row) && hit.pt.x >= 1 && hit.pt.x <= 15) {
        int picture = ImageOf(row, 0);
        int top = static_cast<int>(::SendMessageW(m_hWnd, LVM_GETTOPINDEX, 0, 0));
        // Position on screen, not in the list: row 7 with row 5 on top gives k 2 and a button at y
        // 17 * 2 + 1 = 35. This counts from the top of the client area, so it fits a list without
        // a header.
        int k = row - std::max(top, 0);
        m_LinkButton.SetWindowPos(nullptr, 1, VL_ROW_STEP * k + 1, 15, 16, SWP_NOZORDER | SWP_NOACTIVATE);
        m_LinkButton.ShowLink(picture, row);
        return 0;
    }
    m_LinkButton.ShowLink(-1, -1);
    // A tip left from another row goes before the new name is measured, so it cannot stand beside
    // the wrong row.
    if (row != s_nLastHover) {
        HideNameTip();
        s_nLastHover = row;
    }
    WCHAR name[kNameChars + 1] = {};
    int n = Items().GetItemText(row, m_nNameColumn, name, kNameChars + 1);
    std::u16string text(reinterpret_cast<const char16_t*>(name), static_cast<size_t>(std::max(n, 0)));
    // The suffix is added before measuring because DrawItem draws name and suffix as one text;
    // measuring the name alone would miss a cut suffix.
    std::u16string suffix;
    COLORREF color = 0;
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (::SendMessageW(m_hWnd, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) {
        RoleLook(item.lParam, suffix, color);
    }
    text += suffix;
    HDC dc = ::GetDC(m_hWnd);
    // Must be the font DrawItem uses, or the width would not match what is on screen. Without a
    // name font the list's own font is taken.
    HFONT font = m_hFont != nullptr ? m_hFont : reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
    HGDIOBJ old = font != nullptr ? ::SelectObject(dc, font) : nullptr;
    SIZE size{};
    ::GetTextExtentPoint32W(dc, W(text), static_cast<int>(text.size()), &size);
    if (old != nullptr) {
        ::SelectObject(dc, old);
    }
    ::ReleaseDC(m_hWnd, dc);
    // The 8 pixels are the margins of 4 on both sides that DrawItem leaves. In a column of 120 a
    // text of 112 pixels fits and one of 113 brings up the tip.
    int room = static_cast<int>(::SendMessageW(m_hWnd, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(m_nNameColumn), 0)) - 8;
    if (size.cx > room) {
        m_strNameTip = text;
        m_NameTip.SetTipText(W(m_strNameTip));
        m_NameTip.Show();
    } else {
        HideNameTip();
    }
    return 0;
}

// Tests host, then presenter, then assistants, so someone with more than one role gets the look of
// the first that fits. Without a model, or for an id the model does not know, the result is the
// grey colour and no suffix.
void CVLListCtrl::RoleLook(LPARAM aData, std::u16string& aSuffix, COLORREF& aColor) const
{
    aSuffix.clear();
    aColor = RGB(102, 102, 102);
    if (m_pVLManage == nullptr) {
        return;
    }
    VistorList* node = m_pVLManage->FindVisitorListById(static_cast<DWORD>(aData));
    if (node == nullptr) {
        return;
    }
    // During a paint the holders already stand in m_PaintRoles and this stays empty; a call from
    // outside a paint, such as from OnMouseMove, reads them afresh.
    CRoleHolders read;
    if (!m_bPainting) {
        ReadRoleHolders(read);
    }
    const CRoleHolders& holders = m_bPainting ? m_PaintRoles : read;
    if (node == holders.m_pHost) {
        aSuffix = ResourceText(8584);
        aColor = RGB(153, 0, 0);
        return;
    }
    if (node == holders.m_pPresentor) {
        aSuffix = ResourceText(8585);
        aColor = RGB(51, 102, 204);
        return;
    }
    if (std::find(holders.m_Assistants.begin(), holders.m_Assistants.end(), node) != holders.m_Assistants.end()) {
        aSuffix = ResourceText(8586);
        aColor = RGB(0, 155, 0);
    }
}

// Clears the result first, so a missing model or assistant list leaves no node pointers from an
// earlier read.
void CVLListCtrl::ReadRoleHolders(CRoleHolders& aHolders) const
{
    aHolders = CRoleHolders();
    if (m_pVLManage == nullptr) {
        return;
    }
    aHolders.m_pHost = m_pVLManage->GetLatestHost();
    aHolders.m_pPresentor = m_pVLManage->GetLatestPresentor();
    // The model hands over a list of its own making.
    std::unique_ptr<std::vector<VistorList*>> assistants(m_pVLManage->GetAssistantList());
    if (assistants) {
        aHolders.m_Assistants = std::move(*assistants);
    }
}

// Each row asks who holds the roles: for a paint of many rows the model is walked once, not once a row.
LRESULT CVLListCtrl::OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    // The holders are read before the flag goes up, because RoleLook trusts m_PaintRoles as soon
    // as it is set. Both are reset afterwards, so no node pointer is kept until a roster change
    // could remove its node.
    ReadRoleHolders(m_PaintRoles);
    m_bPainting = true;
    const LRESULT result = DefWindowProc(aMessage, aWParam, aLParam);
    m_bPainting = false;
    m_PaintRoles = CRoleHolders();
    return result;
}

// Row height is the picture height plus one pixel for the grid line: pictures of 16 give 17, which
// equals VL_ROW_STEP. Without an image list the proposed height stands.
void CVLListCtrl::MeasureItem(LPMEASUREITEMSTRUCT aItem)
{
    HIMAGELIST images = GetSmallImages();
    int cx = 0;
    int cy = 0;
    if (aItem != nullptr && images != nullptr && ImageList_GetIconSize(images, &cx, &cy)) {
        aItem->itemHeight = static_cast<UINT>(cy + 1);
    }
}

// Where the rows begin, in client coordinates; 0 when there is no header or it is hidden.
int CVLListCtrl::HeaderBottom() const
{
    HWND header = reinterpret_cast<HWND>(::SendMessageW(m_hWnd, LVM_GETHEADER, 0, 0));
    if (header == nullptr || !::IsWindowVisible(header)) {
        return 0;
    }
    RECT r{};
    ::GetWindowRect(header, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(&r), 2);
    return r.bottom;
}

// Goes through the columns of one row. Columns other than the name column get just their picture;
// the name column gets background, role colour and text. Clearing m_bHandledOD reports an item of
// another control type as not handled.
void CVLListCtrl::DrawItem(LPDRAWITEMSTRUCT aItem)
{
    if (aItem == nullptr || aItem->CtlType != ODT_LISTVIEW) {
        m_bHandledOD = FALSE;
        return;
    }
    HDC dc = aItem->hDC;
    const int row = static_cast<int>(aItem->itemID);
    HWND header = reinterpret_cast<HWND>(::SendMessageW(m_hWnd, LVM_GETHEADER, 0, 0));
    const int columns = header != nullptr ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    const int scroll = GetScrollPos(m_hWnd, SB_HORZ);
    HIMAGELIST images = GetSmallImages();
    // Horizontal limits come from the header, which exists even when hidden, moved by the scroll
    // position; vertical limits come from the row itself.
    for (int c = 0; c < columns; ++c) {
        RECT cell{};
        ::SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&cell));
        ::OffsetRect(&cell, -scroll, 0);
        cell.top = aItem->rcItem.top;
        cell.bottom = aItem->rcItem.bottom;
        if (c != m_nNameColumn) {
            int picture = ImageOf(row, c);
            if (images != nullptr && picture >= 0) {
                // The first column's picture sits one pixel in, the same x at which OnMouseMove
                // places the link button over it.
                ImageList_Draw(images, picture, dc, cell.left + (c == 0 ? 1 : 0), cell.top, ILD_TRANSPARENT);
            }
            continue;
        }
        std::u16string suffix;
        COLORREF color = 0;
        RoleLook(static_cast<LPARAM>(aItem->itemData), suffix, color);
        COLORREF back = static_cast<COLORREF>(::SendMessageW(m_hWnd, LVM_GETBKCOLOR, 0, 0));
        // Set after RoleLook so that a selected row's text colour replaces the role colour, which
        // could be unreadable on the dark background.
        if (aItem->itemState & ODS_SELECTED) {
            back = (aItem->itemState & ODS_DISABLED) ? kDisabledBack : kSelectedBack;
            color = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
        }
        HGDIOBJ oldFont = m_hFont != nullptr ? ::SelectObject(dc, m_hFont) : nullptr;
        RECT fill{cell.left, cell.top, cell.right, cell.bottom - 2};
        HBRUSH brush = ::CreateSolidBrush(back);
        ::FillRect(dc, &fill, brush);
        ::DeleteObject(brush);
        // Kept for DrawGrid. The lower bound of 1 stops the grid lines from falling on top of one
        // another for an empty rectangle.
        s_nRowHeight = std::max(1, static_cast<int>(cell.bottom - cell.top));
        WCHAR name[kNameChars] = {};
        int n = Items().GetItemText(row, c, name, kNameChars);
        std::u16string text(reinterpret_cast<const char16_t*>(name), static_cast<size_t>(std::max(n, 0)));
        text += suffix;
        HDITEMW format{};
        format.mask = HDI_FORMAT;
        ::SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&format));
        // Alignment is taken from the column's header format: right, then centre, and left for
        // anything else.
        UINT align = (format.fmt & HDF_RIGHT) ? DT_RIGHT : (format.fmt & HDF_CENTER) ? DT_CENTER : DT_LEFT;
        RECT textRect{cell.left + 4, cell.top, cell.right - 4, cell.bottom};
        ::SetTextColor(dc, color);
        ::SetBkMode(dc, TRANSPARENT);
        ::DrawTextW(dc, W(text), static_cast<int>(text.size()), &textRect,
                    DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | align);
        if (oldFont != nullptr) {
            ::SelectObject(dc, oldFont);
        }
    }
    // The grid lies over every row: drawn after the last row the paint reaches it comes out as it would drawn
    // after each row, at a fraction of the cost.
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    if (row + 1 >= static_cast<int>(::SendMessageW(m_hWnd, LVM_GETITEMCOUNT, 0, 0)) ||
        aItem->rcItem.bottom >= client.bottom) {
        DrawGrid(dc);
    }
}

// Draws a vertical line at the right edge of each column, found by adding up widths from the
// negative scroll position: widths 17 and 16 unscrolled give x 17 and 33. Horizontal lines follow
// at multiples of the last drawn row height below the header.
void CVLListCtrl::DrawGrid(HDC aDc)
{
    if (m_hGridPen == nullptr) {
        return;
    }
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int top = HeaderBottom();
    HGDIOBJ old = ::SelectObject(aDc, m_hGridPen);
    HWND header = reinterpret_cast<HWND>(::SendMessageW(m_hWnd, LVM_GETHEADER, 0, 0));
    const int columns = header != nullptr ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    int x = -GetScrollPos(m_hWnd, SB_HORZ);
    for (int c = 0; c < columns; ++c) {
        x += static_cast<int>(::SendMessageW(m_hWnd, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0));
        ::MoveToEx(aDc, x, top, nullptr);
        ::LineTo(aDc, x, client.bottom);
    }
    // The count covers a full page of rows, so the lines go on below the last attendee of a short
    // list.
    const int page = static_cast<int>(::SendMessageW(m_hWnd, LVM_GETCOUNTPERPAGE, 0, 0));
    for (int i = 1; i <= page; ++i) {
        int y = top + i * s_nRowHeight;
        ::MoveToEx(aDc, client.left, y, nullptr);
        ::LineTo(aDc, client.right - 2, y);
    }
    ::SelectObject(aDc, old);
}
