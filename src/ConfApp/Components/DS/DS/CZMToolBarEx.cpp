/*
 * Runs a custom-drawn tool bar whose items are buttons, separators and hosted child windows, kept
 * in one ordered vector. Nothing stores an item's position: GetItemRect works it out anew from the
 * item widths, and painting, hit testing and child placement all rely on it, so they agree. Mouse
 * moves set the hot item, a button press captures the mouse, and ReleasePress ends the press and
 * reports a click to the notify window. Padding and the normal image list should be set before the
 * button size, and that before the bar height, because each later call clamps against the earlier
 * values.
 */
#include "CZMToolBarEx.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "CZMComboBox.h"
#include "DsDrawFunctions.h"
#include "DsLibrary.h"
#include "KwControls.h"
#include "KwControlsStandard.h"
#include "KwControlsToolTips.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwLog.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserStrings.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

namespace {

// Pixels of this colour are left out by the TransparentBlt calls below, so a face image cannot
// show pure magenta.
constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr COLORREF kShadow = RGB(0x80, 0x80, 0x80);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int kEdge = 4; // the kept edges of a background face
constexpr int kLineInset = 3; // etched lines stop short of top and bottom
constexpr int kChildInset = 3; // a child window's distance from its item's sides
// Stands in when a combo record carries no style of its own. WS_VISIBLE is masked out again in
// MakeItem, so the box stays hidden until it has a place.
constexpr DWORD kDefaultComboStyle =
    WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_BORDER | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;

void BarFill(HDC aDc, const RECT& aRect, COLORREF aColour)
{
    HBRUSH brush = CreateSolidBrush(aColour);
    FillRect(aDc, &aRect, brush);
    DeleteObject(brush);
}

// Two pixels wide: the grey column at aX and the white one at aX + 1. Callers subtract one from
// the middle to centre it.
void BarEtchedLine(HDC aDc, int aX, int aTop, int aBottom)
{
    RECT grey{aX, aTop, aX + 1, aBottom};
    BarFill(aDc, grey, kShadow);
    RECT white{aX + 1, aTop, aX + 2, aBottom};
    BarFill(aDc, white, kWhite);
}

// Grey on the top and left, white on the bottom and right, so the light seems to fall into the
// rectangle; BarRaised swaps the two colours.
void BarSunken(HDC aDc, const RECT& aRect)
{
    Draw3dFrame(aDc, &aRect, kShadow, kWhite);
}

void BarRaised(HDC aDc, const RECT& aRect)
{
    Draw3dFrame(aDc, &aRect, kWhite, kShadow);
}

} // namespace

CZMToolBarEx::CZMToolBarEx() : m_BkColor(GetSysColor(COLOR_BTNFACE)), m_hResources(DsResourceInstance()) {}

// The window has to go while this object is still whole: destroying it runs OnDestroy, which works
// on the item vector, the texts and the image lists.
CZMToolBarEx::~CZMToolBarEx()
{
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        DestroyWindow();
    }
}

// kExtraPart has two meanings: on a separator it marks a hosted window, on a drop-down button a
// separate arrow part. The handle is tested as well, so a marked separator without a window is
// treated as a plain one.
bool CZMToolBarEx::IsChildItem(const CItem& aItem) const
{
    return (aItem.m_Button.fsStyle & kStyleSeparator) && (aItem.m_Button.dwExtra & kExtraPart) &&
           aItem.m_hChild != nullptr;
}

bool CZMToolBarEx::HasArrowPart(const CItem& aItem) const
{
    return !(aItem.m_Button.fsStyle & kStyleSeparator) && (aItem.m_Button.fsStyle & kStyleDropDown) &&
           (aItem.m_Button.dwExtra & kExtraPart);
}

// Turns a separator record with both the checked and the pressed bit into a hosted combo box;
// other records pass unchanged. In such a request dwData is the window style, iString the extended
// style and iBitmap the width. Without a bar window the record is left as it is, and OnCreate
// calls this again for it.
void CZMToolBarEx::MakeItem(CItem& aItem)
{
    ZMTBBUTTON& b = aItem.m_Button;
    if (!(b.fsStyle & kStyleSeparator) ||
        (b.fsState & (kStateChecked | kStatePressed)) != (kStateChecked | kStatePressed) || m_hWnd == nullptr) {
        return;
    }
    // A combo box asked for: a hidden child with the command as its id until it is laid out.
    auto* combo = new (std::nothrow) CZMComboBox;
    if (combo == nullptr) {
        return;
    }
    DWORD style = b.dwData != 0 ? static_cast<DWORD>(b.dwData) : kDefaultComboStyle;
    HWND window = combo->CreateCombo(m_hWnd, RECT{0, 0, 100, 100}, style & ~WS_VISIBLE, static_cast<DWORD>(b.iString),
                                     static_cast<UINT>(b.idCommand));
    // On failure the record keeps its request bits and acts as a plain separator.
    if (window == nullptr) {
        delete combo;
        return;
    }
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(combo));
    // The bar owns the combo object from here on; OnDestroy deletes it.
    aItem.m_pCombo = combo;
    aItem.m_hChild = window;
    b.dwExtra |= kExtraPart;
    // Clearing the request bits stops a later MakeItem call from making a second combo box for the
    // same item. dwData and iString are zeroed since their style values are used up: dwData is
    // then free for SetButtonData.
    b.fsState = static_cast<BYTE>(b.fsState & ~(kStateChecked | kStatePressed));
    b.dwData = 0;
    b.iString = 0;
}

// Works before the window exists too: the records are only stored then, and layout waits. A null
// array is refused even with a count of 0, while a valid array with a count of 0 succeeds and adds
// nothing.
BOOL CZMToolBarEx::AddButtons(const ZMTBBUTTON* aButtons, int aCount)
{
    if (aButtons == nullptr || aCount < 0) {
        return FALSE;
    }
    for (int i = 0; i < aCount; ++i) {
        CItem item;
        item.m_Button = aButtons[i];
        MakeItem(item);
        m_Items.push_back(item);
    }
    if (m_hWnd != nullptr) {
        PositionWindowItems();
        Invalidate(FALSE);
    }
    return TRUE;
}

BOOL CZMToolBarEx::InsertButton(int aIndex, const ZMTBBUTTON& aButton)
{
    // An index equal to the item count is allowed and appends.
    if (aIndex < 0 || aIndex > GetItemCount()) {
        return FALSE;
    }
    CItem item;
    item.m_Button = aButton;
    MakeItem(item);
    m_Items.insert(m_Items.begin() + aIndex, item);
    if (m_hWnd != nullptr) {
        PositionWindowItems();
        Invalidate(FALSE);
    }
    return TRUE;
}

// Hosts a window made by the caller. It becomes a child of the bar and is destroyed with it in
// OnDestroy, so the caller gives up ownership. A window with non-zero user data is refused; that
// slot is where MakeItem keeps the pointer to its combo object.
BOOL CZMToolBarEx::InsertWindow(int aIndex, int aWidth, HWND aWindow)
{
    if (aWindow == nullptr || !::IsWindow(aWindow) || ::GetWindowLongPtrW(aWindow, GWLP_USERDATA) != 0 || aIndex < 0 ||
        aIndex > GetItemCount()) {
        return FALSE;
    }
    CItem item;
    // For separators iBitmap is the width in pixels, not an image index; GetItemWidth reads it
    // that way.
    item.m_Button.iBitmap = aWidth;
    item.m_Button.idCommand = ::GetDlgCtrlID(aWindow);
    item.m_Button.fsStyle = kStyleSeparator;
    item.m_Button.fsState = kStateEnabled;
    item.m_Button.dwExtra = kExtraPart;
    item.m_hChild = aWindow;
    ::SetParent(aWindow, m_hWnd);
    m_Items.insert(m_Items.begin() + aIndex, item);
    ::ShowWindow(aWindow, SW_HIDE);
    // The window was just hidden; PositionWindowItem shows it again once the item has a rectangle,
    // so it does not flash at its old coordinates.
    PositionWindowItems();
    Invalidate(FALSE);
    return TRUE;
}

// aTo is the index after the item has been taken out. Moving 1 to 3 in A B C D leaves A C D, then
// inserts B at 3, giving A C D B.
BOOL CZMToolBarEx::MoveButton(int aFrom, int aTo)
{
    int count = GetItemCount();
    if (aFrom < 0 || aFrom >= count || aTo < 0 || aTo >= count) {
        return FALSE;
    }
    CItem item = m_Items[static_cast<size_t>(aFrom)];
    m_Items.erase(m_Items.begin() + aFrom);
    m_Items.insert(m_Items.begin() + aTo, item);
    if (m_hWnd != nullptr) {
        PositionWindowItems();
        Invalidate(FALSE);
    }
    return TRUE;
}

int CZMToolBarEx::SetList(EImageList aKind, HIMAGELIST aList)
{
    if (aList == nullptr) {
        return -1;
    }
    HIMAGELIST& slot = m_hLists[aKind];
    // With owned lists the replaced one is destroyed here. Setting the same handle again must not
    // destroy it, as the slot goes on using it.
    if (m_bOwnLists && slot != nullptr && slot != aList) {
        ImageList_Destroy(slot);
    }
    slot = aList;
    // Only the normal list sets the image size, which then serves for centring the images of the
    // other lists too.
    if (aKind == LIST_NORMAL) {
        int width = 0;
        int height = 0;
        ImageList_GetIconSize(aList, &width, &height);
        m_ImageSize = SIZE{width, height};
    }
    return 0;
}

// The size is a request: a button is never made smaller than its image plus padding on both sides.
// With a 16 pixel image and a horizontal padding of 3, a width of 20 becomes 16 + 6 = 22. A later
// change of image list or padding does not recompute it.
BOOL CZMToolBarEx::SetButtonSize(int aWidth, int aHeight)
{
    if (aWidth <= 0 || aHeight <= 0) {
        return FALSE;
    }
    m_ButtonSize.cx = std::max<LONG>(aWidth, m_ImageSize.cx + 2 * m_nPadX);
    m_ButtonSize.cy = std::max<LONG>(aHeight, m_ImageSize.cy + 2 * m_nPadY);
    return TRUE;
}

void CZMToolBarEx::SetPadding(int aHorizontal, int aVertical)
{
    m_nPadX = aHorizontal;
    m_nPadY = aVertical;
}

// Only stores the height, raised to the button height if needed; the window takes it on at the
// next AutoSize.
BOOL CZMToolBarEx::SetBarHeight(int aHeight)
{
    if (aHeight <= 0) {
        return FALSE;
    }
    m_nBarHeight = std::max<int>(aHeight, m_ButtonSize.cy);
    return TRUE;
}

// The returned index is what a record puts in iString. Equal texts are not merged, and a null text
// is stored as an empty one, which takes no room and draws nothing.
int CZMToolBarEx::AddString(const char* aText)
{
    m_Texts.emplace_back(aText != nullptr ? aText : "");
    return static_cast<int>(m_Texts.size()) - 1;
}

// Fits the window to one row. With a padding of 3 and items 24 and 30 wide the width is 3 + (24 +
// 6) + (30 + 6) = 69. A wrapping bar is left alone, since there the window's width decides where
// the rows break.
void CZMToolBarEx::AutoSize()
{
    if (m_hWnd == nullptr || (GetStyle() & kStyleWrapable)) {
        return;
    }
    int width = m_nPadX;
    for (int i = 0; i < GetItemCount(); ++i) {
        // Hidden items have a width of 0 but would still add their padding, so they are skipped,
        // as GetItemRect does.
        if (!(m_Items[static_cast<size_t>(i)].m_Button.fsState & kStateHidden)) {
            width += GetItemWidth(i) + 2 * m_nPadX;
        }
    }
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, m_nBarHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Finds the first item with the command, so a duplicate further on is out of reach. A hosted
// window is matched by its present control id, not by the record; plain separators are matched by
// their idCommand like buttons.
int CZMToolBarEx::FindCommand(int aCommand) const
{
    for (int i = 0; i < GetItemCount(); ++i) {
        const CItem& item = m_Items[static_cast<size_t>(i)];
        if (IsChildItem(item) ? ::GetDlgCtrlID(item.m_hChild) == aCommand : item.m_Button.idCommand == aCommand) {
            return i;
        }
    }
    return -1;
}

BOOL CZMToolBarEx::EnableButton(int aCommand, BOOL aEnable)
{
    int index = FindCommand(aCommand);
    if (index < 0) {
        return FALSE;
    }
    CItem& item = m_Items[static_cast<size_t>(index)];
    item.m_Button.fsState =
        static_cast<BYTE>(aEnable ? (item.m_Button.fsState | kStateEnabled) : (item.m_Button.fsState & ~kStateEnabled));
    // A hosted window paints itself, so it is enabled or disabled directly; a button only needs a
    // repaint to show the new state.
    if (IsChildItem(item)) {
        ::EnableWindow(item.m_hChild, aEnable);
    } else {
        RepaintItem(index);
    }
    return TRUE;
}

// Only buttons with the check style can be checked. The owner is not notified: that happens for
// mouse clicks in ReleasePress.
BOOL CZMToolBarEx::CheckButton(int aCommand, BOOL aCheck)
{
    int index = FindCommand(aCommand);
    if (index < 0 || !(m_Items[static_cast<size_t>(index)].m_Button.fsStyle & kStyleCheck)) {
        return FALSE;
    }
    BYTE& state = m_Items[static_cast<size_t>(index)].m_Button.fsState;
    state = static_cast<BYTE>(aCheck ? (state | kStateChecked) : (state & ~kStateChecked));
    RepaintItem(index);
    return TRUE;
}

// An unknown command also gives 0, so a stored 0 cannot be told from a missing button.
DWORD CZMToolBarEx::GetButtonData(int aCommand) const
{
    int index = FindCommand(aCommand);
    return index < 0 ? 0 : m_Items[static_cast<size_t>(index)].m_Button.dwData;
}

BOOL CZMToolBarEx::SetButtonData(int aCommand, DWORD aData)
{
    int index = FindCommand(aCommand);
    if (index < 0) {
        return FALSE;
    }
    m_Items[static_cast<size_t>(index)].m_Button.dwData = aData;
    return TRUE;
}

// Returns the previous image index, or -1 when the command is unknown.
int CZMToolBarEx::SetButtonImage(int aCommand, int aImage)
{
    int index = FindCommand(aCommand);
    if (index < 0) {
        return -1;
    }
    int old = m_Items[static_cast<size_t>(index)].m_Button.iBitmap;
    m_Items[static_cast<size_t>(index)].m_Button.iBitmap = aImage;
    RepaintItem(index);
    return old;
}

// Copies as much as fits and always terminates what it copies: "Refresh" with a size of 5 gives
// "Refr" and returns 4. For an unknown command the buffer is not touched; for an item without text
// it is set to an empty string.
int CZMToolBarEx::GetButtonText(int aCommand, char* aBuffer, int aSize) const
{
    int index = FindCommand(aCommand);
    if (index < 0 || aBuffer == nullptr || aSize <= 0) {
        return 0;
    }
    aBuffer[0] = 0;
    int string = m_Items[static_cast<size_t>(index)].m_Button.iString;
    if (string < 0 || string >= static_cast<int>(m_Texts.size())) {
        return 0;
    }
    const std::string& text = m_Texts[static_cast<size_t>(string)];
    size_t n = std::min(text.size(), static_cast<size_t>(aSize) - 1);
    std::memcpy(aBuffer, text.data(), n);
    aBuffer[n] = 0;
    return static_cast<int>(n);
}

// A width of 0 means hidden to GetItemRect. A button is the fixed image area plus its text plus
// the arrow part: a 24 pixel button with a 40 pixel text is 64 wide before any arrow.
int CZMToolBarEx::GetItemWidth(int aIndex) const
{
    if (aIndex < 0 || aIndex >= GetItemCount()) {
        return 0;
    }
    const CItem& item = m_Items[static_cast<size_t>(aIndex)];
    const ZMTBBUTTON& b = item.m_Button;
    if (b.fsState & kStateHidden) {
        return 0;
    }
    if (b.fsStyle & kStyleSeparator) {
        return b.iBitmap > 0 ? b.iBitmap : kSeparatorWidth;
    }
    int width = m_ButtonSize.cx;
    if (b.iString >= 0 && b.iString < static_cast<int>(m_Texts.size()) &&
        !m_Texts[static_cast<size_t>(b.iString)].empty() && m_hWnd != nullptr) {
        const std::string& text = m_Texts[static_cast<size_t>(b.iString)];
        HDC dc = ::GetDC(m_hWnd);
        // The font must be the one DrawButtonText selects, or the text would not fit the room
        // measured here.
        HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
        SIZE extent{};
        ::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        ::SelectObject(dc, old);
        ::ReleaseDC(m_hWnd, dc);
        width += extent.cx;
    }
    if (HasArrowPart(item)) {
        width += kArrowWidth;
    }
    return width;
}

// Walks the items from m_nFirst and adds up their widths until it reaches aIndex. Returns FALSE
// for hidden items, those before m_nFirst and those outside the visible area; painting and hit
// testing skip such items. The walk needs a window, because the client size limits it.
BOOL CZMToolBarEx::GetItemRect(int aIndex, RECT* aRect) const
{
    if (aRect == nullptr || aIndex < m_nFirst || aIndex >= GetItemCount() ||
        (m_Items[static_cast<size_t>(aIndex)].m_Button.fsState & kStateHidden) || m_hWnd == nullptr) {
        return FALSE;
    }
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    bool wrap = (GetStyle() & kStyleWrapable) != 0;
    int x = m_nPadX;
    int y = m_nPadY;
    for (int i = m_nFirst; i < GetItemCount(); ++i) {
        if (x > client.right || y > client.bottom) {
            return FALSE;
        }
        int width = GetItemWidth(i);
        if (width == 0) {
            continue; // hidden
        }
        // The test on x keeps an item wider than the bar at the start of its row instead of
        // leaving an empty row above it. In a client 100 wide, with a padding of 3 and buttons of
        // 24, the items start at 3, 33 and 63; the fourth would end at 93 + 24 = 117 and goes to x
        // = 3 on the next row.
        if (wrap && x > m_nPadX && x + width > client.right) {
            // A new row for what does not fit.
            x = m_nPadX;
            y += m_nRowGap + 2 * m_nPadY + m_ButtonSize.cy;
            if (y > client.bottom) {
                return FALSE;
            }
        }
        RECT rect{x, y, x + width, y + m_ButtonSize.cy};
        if (i == aIndex) {
            *aRect = rect; // even when only part of it shows
            return TRUE;
        }
        if (!wrap && rect.right > client.right) {
            return FALSE; // cut off: nothing after it shows
        }
        // Each item has the padding on both sides, hence twice between neighbours.
        x += width + 2 * m_nPadX;
    }
    return FALSE;
}

// Takes client coordinates and returns the item index or -1. Separators count as hits too, so
// callers check the style where it matters. aOnArrow may be null.
int CZMToolBarEx::HitTest(POINT aPoint, BOOL* aOnArrow) const
{
    if (aOnArrow != nullptr) {
        *aOnArrow = FALSE;
    }
    POINT screen = aPoint;
    ::ClientToScreen(m_hWnd, &screen);
    // A point over a hosted child or over another window covering the bar is no hit, even if it
    // lies in an item's rectangle. This also matters during capture, when mouse messages arrive
    // for points outside the bar.
    if (::WindowFromPoint(screen) != m_hWnd) {
        return -1;
    }
    for (int i = m_nFirst; i < GetItemCount(); ++i) {
        RECT rect{};
        if (GetItemRect(i, &rect) && ::PtInRect(&rect, aPoint)) {
            // The arrow part is the last kArrowWidth pixels: for a right edge of 64 and an arrow
            // of 10, x from 54 to 63 is on the arrow.
            if (aOnArrow != nullptr) {
                *aOnArrow = HasArrowPart(m_Items[static_cast<size_t>(i)]) && aPoint.x >= rect.right - kArrowWidth;
            }
            return i;
        }
    }
    return -1;
}

void CZMToolBarEx::RepaintItem(int aIndex)
{
    RECT rect{};
    if (m_hWnd != nullptr && GetItemRect(aIndex, &rect)) {
        ::InvalidateRect(m_hWnd, &rect, FALSE);
    }
}

// Clicks, commands and tip requests go to this window. The handle is checked each time, so once
// the set window is gone they fall back to the parent.
HWND CZMToolBarEx::NotifyWindow() const
{
    return m_hNotify != nullptr && ::IsWindow(m_hNotify) ? m_hNotify : ::GetParent(m_hWnd);
}

// --- creation ------------------------------------------------------------------------------------------------------

LRESULT CZMToolBarEx::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    // The whole bar is a single tool, and the tip subclasses the bar to follow the mouse. The text
    // is a callback, so OnGetDisplayText can look up the item under the cursor at the moment the
    // tip is to show.
    if (GetStyle() & kStyleToolTips) {
        m_hToolTip =
            ::CreateWindowExA(WS_EX_TOPMOST, "tooltips_class32", nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0,
                              0, 0, m_hWnd, nullptr, nullptr, nullptr);
        if (m_hToolTip != nullptr) {
            TOOLINFOA tool{};
            tool.cbSize = sizeof(tool);
            tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            tool.hwnd = m_hWnd;
            tool.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
            tool.hinst = m_hResources;
            tool.lpszText = LPSTR_TEXTCALLBACKA;
            ::SendMessageA(m_hToolTip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
            ::SendMessageA(m_hToolTip, TTM_ACTIVATE, TRUE, 0);
        }
    }
    // Records added before the window was made may ask for combo boxes.
    for (CItem& item : m_Items) {
        MakeItem(item);
    }
    return 0;
}

// Child windows and combo objects go before the vector is cleared, as it holds the only handles
// and pointers the bar has to them. The image lists are destroyed only if the bar owns them.
LRESULT CZMToolBarEx::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    for (CItem& item : m_Items) {
        // The window is destroyed before its combo object is deleted, since the object handles the
        // window's messages up to the end.
        if (IsChildItem(item) && ::IsWindow(item.m_hChild)) {
            ::DestroyWindow(item.m_hChild);
        }
        delete item.m_pCombo;
        item.m_pCombo = nullptr;
        item.m_hChild = nullptr;
    }
    m_Items.clear();
    m_Texts.clear();
    if (m_hToolTip != nullptr) {
        ::DestroyWindow(m_hToolTip);
        m_hToolTip = nullptr;
    }
    if (m_bOwnLists) {
        for (HIMAGELIST& list : m_hLists) {
            if (list != nullptr) {
                ImageList_Destroy(list);
            }
            list = nullptr;
        }
    }
    // Leaves the message to the default handling as well.
    aHandled = FALSE;
    return 0;
}

// --- painting ------------------------------------------------------------------------------------------------------

LRESULT CZMToolBarEx::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    if (dc != nullptr) {
        OnPrePaint(dc);
        RECT client{};
        GetClientRect(&client);
        // A transparent bar draws its items straight over what is already there.
        if (!(GetStyle() & kStyleTransparent)) {
            DrawBackground(dc, client);
        }
        DrawItems(dc);
    }
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CZMToolBarEx::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (GetStyle() & kStyleTransparent) {
        // Reports the background as erased without touching it, so whatever lies beneath a
        // transparent bar stays visible.
        return 1;
    }
    aHandled = FALSE;
    return 0;
}

// Image 0 of the background list is stretched over the whole client area. Without a list, or if
// the image cannot be turned into a bitmap, the plain colour is used.
void CZMToolBarEx::DrawBackground(HDC aDc, const RECT& aClient)
{
    HIMAGELIST faces = m_hLists[LIST_BACKGROUND];
    if (faces == nullptr) {
        BarFill(aDc, aClient, m_BkColor);
        return;
    }
    HBITMAP face = ImageListIconToBitmap(faces, 0, kKey);
    if (face == nullptr) {
        BarFill(aDc, aClient, m_BkColor);
        return;
    }
    SIZE size{};
    GetBitmapSize(face, &size);
    HDC source = ::CreateCompatibleDC(aDc);
    // The old bitmap has to be selected back before the clean-up, because a bitmap cannot be
    // deleted while it is selected into a DC.
    HGDIOBJ old = ::SelectObject(source, face);
    ::TransparentBlt(aDc, aClient.left, aClient.top, aClient.right - aClient.left, aClient.bottom - aClient.top, source,
                     0, 0, size.cx, size.cy, kKey);
    ::SelectObject(source, old);
    ::DeleteDC(source);
    ::DeleteObject(face);
}

void CZMToolBarEx::DrawItems(HDC aDc)
{
    for (int i = m_nFirst; i < GetItemCount(); ++i) {
        RECT rect{};
        if (GetItemRect(i, &rect)) {
            DrawItem(aDc, i, rect);
        }
    }
}

void CZMToolBarEx::DrawItem(HDC aDc, int aIndex, const RECT& aRect)
{
    const CItem& item = m_Items[static_cast<size_t>(aIndex)];
    // The bar draws nothing for a hosted window; it only has the window and its children repaint
    // themselves.
    if (IsChildItem(item)) {
        ::RedrawWindow(item.m_hChild, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    } else if (item.m_Button.fsStyle & kStyleSeparator) {
        DrawSeparator(aDc, aIndex, aRect);
    } else {
        DrawButton(aDc, aIndex, aRect);
    }
}

void CZMToolBarEx::DrawSeparator(HDC aDc, int, const RECT& aRect)
{
    // For an item from 10 to 18 the line starts at 28 / 2 - 1 = 13, covering columns 13 and 14.
    BarEtchedLine(aDc, (aRect.left + aRect.right) / 2 - 1, aRect.top + kLineInset, aRect.bottom - kLineInset);
}

// The order matters: the face lies below image and text, and the arrow part comes last so that its
// pressed fill is not covered by the face.
void CZMToolBarEx::DrawButton(HDC aDc, int aIndex, const RECT& aRect)
{
    DrawButtonFace(aDc, aIndex, aRect);
    DrawButtonImage(aDc, aIndex, aRect);
    DrawButtonText(aDc, aIndex, aRect);
    if (HasArrowPart(m_Items[static_cast<size_t>(aIndex)])) {
        DrawArrowPart(aDc, aIndex, aRect);
    }
}

// Draws a face image at its own height, centred vertically, with the outer kEdge columns unscaled
// and only the middle stretched, so borders keep their thickness at any width.
void CZMToolBarEx::DrawThreeSlices(HDC aDc, int aImage, const RECT& aRect)
{
    HIMAGELIST faces = m_hLists[LIST_BACKGROUND];
    HBITMAP face = ImageListIconToBitmap(faces, aImage, kKey);
    if (face == nullptr) {
        return;
    }
    SIZE size{};
    GetBitmapSize(face, &size);
    int width = aRect.right - aRect.left;
    int top = aRect.top + (aRect.bottom - aRect.top - size.cy) / 2;
    // Narrow targets share out what there is: a width of 3 gives 1 column on the left and 2 on the
    // right with no middle, a width of 30 gives 4, 4 and a middle of 22.
    int left = std::min(kEdge, width / 2);
    int right = std::min(kEdge, width - left);
    HDC source = ::CreateCompatibleDC(aDc);
    HGDIOBJ old = ::SelectObject(source, face);
    ::TransparentBlt(aDc, aRect.left, top, left, size.cy, source, 0, 0, left, size.cy, kKey);
    ::TransparentBlt(aDc, aRect.right - right, top, right, size.cy, source, size.cx - right, 0, right, size.cy, kKey);
    if (width > left + right && size.cx > 2 * kEdge) {
        ::TransparentBlt(aDc, aRect.left + left, top, width - left - right, size.cy, source, kEdge, 0,
                         size.cx - 2 * kEdge, size.cy, kKey);
    }
    ::SelectObject(source, old);
    ::DeleteDC(source);
    ::DeleteObject(face);
}

void CZMToolBarEx::DrawButtonFace(HDC aDc, int aIndex, const RECT& aRect)
{
    const ZMTBBUTTON& b = m_Items[static_cast<size_t>(aIndex)].m_Button;
    bool hot = aIndex == m_nHot;
    bool disabled = !(b.fsState & kStateEnabled);
    bool checked = (b.fsState & kStateChecked) != 0;
    // A press on the arrow leaves the body unpressed; DrawArrowPart shows that press on its own
    // part.
    bool pressedBody = (b.fsState & kStatePressed) && !m_bPressOnArrow;
    if (HIMAGELIST faces = m_hLists[LIST_BACKGROUND]; faces != nullptr) {
        // Disabled wins over checked, checked over pressed, pressed over hot. A list too short for
        // the state falls back to 0, and 0 draws nothing here because DrawBackground already uses
        // that image for the bar itself.
        int image = disabled ? 3 : checked ? 4 : pressedBody ? 2 : hot ? 1 : 0;
        if (image >= ImageList_GetImageCount(faces)) {
            image = 0;
        }
        if (image != 0) {
            DrawThreeSlices(aDc, image, aRect);
        }
        return;
    }
    if (disabled) {
        return;
    }
    // Without face images the state is drawn with edges. A checked button also gets a grey fill,
    // which is left out while the mouse is over it.
    if (checked) {
        if (!hot) {
            BarFill(aDc, aRect, RGB(0xD2, 0xD2, 0xD2));
        }
        BarSunken(aDc, aRect);
    } else if (pressedBody) {
        BarSunken(aDc, aRect);
    } else if (hot) {
        BarRaised(aDc, aRect);
    }
}

// Picks the list by state in the same order as the face, except that a press on the arrow also
// counts as pressed here. A state without its own list uses the normal one; the image index is the
// same in all lists.
void CZMToolBarEx::DrawButtonImage(HDC aDc, int aIndex, const RECT& aRect)
{
    const ZMTBBUTTON& b = m_Items[static_cast<size_t>(aIndex)].m_Button;
    HIMAGELIST list = !(b.fsState & kStateEnabled)  ? m_hLists[LIST_DISABLED]
                      : (b.fsState & kStateChecked) ? m_hLists[LIST_CHECKED]
                      : (b.fsState & kStatePressed) ? m_hLists[LIST_PRESSED]
                      : aIndex == m_nHot            ? m_hLists[LIST_HOT]
                                                    : nullptr;
    if (list == nullptr) {
        list = m_hLists[LIST_NORMAL];
    }
    if (list == nullptr) {
        return;
    }
    int height = aRect.bottom - aRect.top;
    // Centred in the fixed image area at the left, not in the full item, so the text and the arrow
    // do not shift it.
    int x = aRect.left + std::max<int>(0, (m_ButtonSize.cx - m_ImageSize.cx) / 2);
    int y = aRect.top + std::max<int>(0, (height - m_ImageSize.cy) / 2);
    ImageList_Draw(list, b.iBitmap, aDc, x, y, ILD_TRANSPARENT);
}

void CZMToolBarEx::DrawButtonText(HDC aDc, int aIndex, const RECT& aRect)
{
    const CItem& item = m_Items[static_cast<size_t>(aIndex)];
    int string = item.m_Button.iString;
    if (string < 0 || string >= static_cast<int>(m_Texts.size()) || m_Texts[static_cast<size_t>(string)].empty()) {
        return;
    }
    // The area between the image and the arrow part, as wide as the text extent that GetItemWidth
    // added.
    RECT area{aRect.left + m_ButtonSize.cx, aRect.top, aRect.right - (HasArrowPart(item) ? kArrowWidth : 0),
              aRect.bottom};
    HGDIOBJ old = ::SelectObject(aDc, ::GetStockObject(DEFAULT_GUI_FONT));
    int mode = ::SetBkMode(aDc, TRANSPARENT);
    const std::string& text = m_Texts[static_cast<size_t>(string)];
    ::DrawTextA(aDc, text.c_str(), static_cast<int>(text.size()), &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SetBkMode(aDc, mode);
    ::SelectObject(aDc, old);
}

void CZMToolBarEx::DrawArrowPart(HDC aDc, int aIndex, const RECT& aRect)
{
    const ZMTBBUTTON& b = m_Items[static_cast<size_t>(aIndex)].m_Button;
    RECT part{aRect.right - kArrowWidth, aRect.top, aRect.right, aRect.bottom};
    // The dividing line and the pressed look appear only while the item is hot; the arrow itself
    // is drawn in every state.
    if (aIndex == m_nHot) {
        BarEtchedLine(aDc, part.left, part.top + kLineInset, part.bottom - kLineInset);
        if (m_bPressOnArrow && (b.fsState & kStatePressed)) {
            if (m_hLists[LIST_BACKGROUND] != nullptr) {
                DrawThreeSlices(aDc, 2, part);
            } else {
                BarFill(aDc, part, RGB(0xC8, 0xC8, 0xC8));
                BarSunken(aDc, part);
            }
        }
    }
    DrawDropArrow(aDc, part.left, part.top, part.right, part.bottom, 0, 2, (b.fsState & kStateEnabled) ? TRUE : FALSE);
}

// --- child windows -------------------------------------------------------------------------------------------------

LRESULT CZMToolBarEx::OnSize(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    PositionWindowItems();
    aHandled = FALSE;
    return 0;
}

void CZMToolBarEx::PositionWindowItems()
{
    if (m_hWnd == nullptr) {
        return;
    }
    for (int i = 0; i < GetItemCount(); ++i) {
        RECT rect{};
        if (IsChildItem(m_Items[static_cast<size_t>(i)]) && GetItemRect(i, &rect)) {
            PositionWindowItem(i, rect);
        }
    }
}

void CZMToolBarEx::PositionWindowItem(int aIndex, const RECT& aRect)
{
    HWND child = m_Items[static_cast<size_t>(aIndex)].m_hChild;
    RECT own{};
    ::GetWindowRect(child, &own);
    int height = own.bottom - own.top;
    // The child keeps its height and is centred, but starts at least one pixel below the item's
    // top. In an item 22 high, a child of 16 gets an offset of 3, while one of 24 would get -1 and
    // gets 1 instead.
    int top = aRect.top + std::max<int>(1, (aRect.bottom - aRect.top - height) / 2);
    ::SetWindowPos(child, nullptr, aRect.left + kChildInset, top, aRect.right - aRect.left - 2 * kChildInset, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    // Shown without activation, so a layout change does not take the focus from another window.
    if (!::IsWindowVisible(child)) {
        ::ShowWindow(child, SW_SHOWNA);
        ::RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
}

// --- mouse ---------------------------------------------------------------------------------------------------------

void CZMToolBarEx::UpdateHot(int aHot, BOOL aOnArrow)
{
    // Stored before the early return, because moving between the body and the arrow of one item
    // changes only this flag, and OnMouseMove compares against it.
    if (m_bDropDownTipMode) {
        m_bHotOnArrow = aOnArrow;
    }
    if (aHot == m_nHot) {
        return;
    }
    int old = m_nHot;
    m_nHot = aHot;
    for (int i : {old, aHot}) {
        if (i >= 0 && i < GetItemCount()) {
            const ZMTBBUTTON& b = m_Items[static_cast<size_t>(i)].m_Button;
            if (!(b.fsStyle & kStyleSeparator) && (b.fsState & kStateEnabled)) {
                RepaintItem(i);
            }
        }
    }
}

LRESULT CZMToolBarEx::OnMouseMove(UINT, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    // Windows sends WM_MOUSELEAVE once per request, so OnMouseLeave clears the flag and the next
    // move asks again. If the request fails, the flag stays FALSE and the next move retries.
    if (!m_bTracking) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        m_bTracking = ::TrackMouseEvent(&track);
    }
    POINT at{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)};
    BOOL onArrow = FALSE;
    int hit = HitTest(at, &onArrow);
    // The tip asks for its text again once the cursor is on another item (or part).
    if (m_hToolTip != nullptr) {
        // Compared with the hot item before UpdateHot changes it. Going from item 2 to item 3
        // gives FALSE and turns the tip off; the next move on 3 gives TRUE and turns it on again,
        // which makes it ask for the new text.
        BOOL same = hit >= 0 && hit == m_nHot && (!m_bDropDownTipMode || onArrow == m_bHotOnArrow);
        if (same != m_bTipActive) {
            m_bTipActive = same;
            ::SendMessageA(m_hToolTip, TTM_ACTIVATE, same, 0);
            if (same) {
                // The tip saw this move while it was off: it starts over from outside the tool.
                MSG leave{m_hWnd, WM_MOUSELEAVE, 0, 0, 0, {}};
                ::SendMessageA(m_hToolTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&leave));
                MSG move{m_hWnd, WM_MOUSEMOVE, aWParam, aLParam, 0, {}};
                ::SendMessageA(m_hToolTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
            }
        }
    }
    // During a press the hot item stays fixed, so sliding over other buttons does not light them
    // up.
    if (!m_bCaptured) {
        UpdateHot(hit, onArrow);
    }
    return 0;
}

LRESULT CZMToolBarEx::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
{
    UpdateHot(-1, FALSE);
    m_bTracking = FALSE;
    return 0;
}

// Starts a press on an enabled button; the click is reported only on release. A second press while
// one is running is ignored.
LRESULT CZMToolBarEx::OnLButtonDown(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    if (m_bCaptured) {
        return 0;
    }
    POINT at{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)};
    BOOL onArrow = FALSE;
    int hit = HitTest(at, &onArrow);
    UpdateHot(hit, onArrow);
    if (hit < 0) {
        return 0;
    }
    const ZMTBBUTTON& b = m_Items[static_cast<size_t>(hit)].m_Button;
    if (!(b.fsState & kStateEnabled) || (b.fsStyle & kStyleSeparator)) {
        return 0;
    }
    ::SetCapture(m_hWnd);
    m_bCaptured = TRUE;
    // Clears the bit everywhere first, so that at most one item is pressed at a time.
    for (CItem& item : m_Items) {
        item.m_Button.fsState = static_cast<BYTE>(item.m_Button.fsState & ~kStatePressed);
    }
    m_Items[static_cast<size_t>(hit)].m_Button.fsState |= kStatePressed;
    m_nPressed = hit;
    m_bPressOnArrow = onArrow;
    RepaintItem(hit);
    return 0;
}

// Ends a press, either as a click (aOnItem true) or dropped without a notification. Whether it was
// an arrow click depends on where the button went down: pressing the arrow and releasing on the
// body of the same item still sends kClickArrow.
void CZMToolBarEx::ReleasePress(bool aOnItem)
{
    int pressed = m_nPressed;
    // The press state is reset before the capture is released and the owner is told, so a message
    // arriving in between, such as one reaching OnCancelMode, finds no press to end a second time.
    m_nPressed = -1;
    m_bCaptured = FALSE;
    if (::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
    }
    if (pressed < 0 || pressed >= GetItemCount()) {
        return;
    }
    ZMTBBUTTON& b = m_Items[static_cast<size_t>(pressed)].m_Button;
    bool onArrow = m_bPressOnArrow != FALSE;
    // The check flips before the notification, so the owner already reads the new state. A click
    // on the arrow does not flip it.
    if (aOnItem && (b.fsStyle & kStyleCheck) && !onArrow) {
        b.fsState ^= kStateChecked;
    }
    b.fsState = static_cast<BYTE>(b.fsState & ~kStatePressed);
    m_bPressOnArrow = FALSE;
    RepaintItem(pressed);
    if (!aOnItem) {
        return;
    }
    // The cursor may have moved since the press, and moves during capture did not update the hot
    // item, so it is looked up afresh.
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ::ScreenToClient(m_hWnd, &cursor);
    BOOL arrowNow = FALSE;
    UpdateHot(HitTest(cursor, &arrowNow), arrowNow);
    // Sent as the last step: the owner's handler may add or move items, and the reference b must
    // not be used after that.
    NMHDR header{m_hWnd, static_cast<UINT_PTR>(b.idCommand), onArrow ? kClickArrow : kClickBody};
    ::SendMessageW(NotifyWindow(), WM_NOTIFY, static_cast<WPARAM>(b.idCommand), reinterpret_cast<LPARAM>(&header));
}

LRESULT CZMToolBarEx::OnLButtonUp(UINT, WPARAM, LPARAM aLParam, BOOL& aHandled)
{
    if (!m_bCaptured) {
        aHandled = FALSE;
        return 0;
    }
    POINT at{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)};
    // Compares items only, not parts. While captured m_nPressed is a valid index, so a release off
    // the items, where HitTest gives -1, does not count as a click.
    ReleasePress(HitTest(at) == m_nPressed);
    return 0;
}

LRESULT CZMToolBarEx::OnCancelMode(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (m_bCaptured) {
        ReleasePress(false);
    }
    aHandled = FALSE;
    return 0;
}

// --- notifications -------------------------------------------------------------------------------------------------

bool CZMToolBarEx::IsTipRequest(const NMHDR* aHeader) const
{
    return aHeader != nullptr && m_hToolTip != nullptr && aHeader->hwndFrom == m_hToolTip &&
           (aHeader->code == TTN_GETDISPINFOA || aHeader->code == TTN_GETDISPINFOW);
}

// Passes the tip's request on to the owner as if it came from the button under the cursor, then
// fills in a resource string if the owner gave no text.
LRESULT CZMToolBarEx::OnGetDisplayText(NMHDR* aHeader)
{
    KW_INFO_TRACE("CZMToolBarEx::OnGetDisplayText. pnmh = " << static_cast<const void*>(aHeader));
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ::ScreenToClient(m_hWnd, &cursor);
    BOOL onArrow = FALSE;
    int hit = HitTest(cursor, &onArrow);
    int command = hit >= 0 ? m_Items[static_cast<size_t>(hit)].m_Button.idCommand : 0;
    UINT_PTR id = aHeader->idFrom;
    HWND from = aHeader->hwndFrom;
    // The owner should see the command and the bar as the sender, not the tip window. The header
    // belongs to the tip, so both fields are put back after the call.
    aHeader->idFrom = static_cast<UINT_PTR>(command);
    aHeader->hwndFrom = m_hWnd;
    bool wide = aHeader->code == TTN_GETDISPINFOW;
    if (m_bDropDownTipMode) {
        if (wide) {
            // In this mode lParam tells the owner whether the cursor is on the arrow, so it can
            // give that part its own text.
            reinterpret_cast<NMTTDISPINFOW*>(aHeader)->lParam = onArrow;
        } else {
            reinterpret_cast<NMTTDISPINFOA*>(aHeader)->lParam = onArrow;
        }
    }
    ::SendMessageW(NotifyWindow(), WM_NOTIFY, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(aHeader));
    aHeader->idFrom = id;
    aHeader->hwndFrom = from;
    // Nothing from the owner: the resource string of the command's id.
    if (wide) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(aHeader);
        // The callback marker is a special pointer value, not a string, so it must be ruled out
        // before the first character is read.
        if (info->szText[0] == 0 &&
            (info->lpszText == nullptr || info->lpszText == LPSTR_TEXTCALLBACKW || info->lpszText[0] == 0)) {
            ::LoadStringW(m_hResources, static_cast<UINT>(command), info->szText, kMaxTipText + 1);
            info->lpszText = info->szText;
        }
    } else {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(aHeader);
        if (info->szText[0] == 0 &&
            (info->lpszText == nullptr || info->lpszText == LPSTR_TEXTCALLBACKA || info->lpszText[0] == 0)) {
            ::LoadStringA(m_hResources, static_cast<UINT>(command), info->szText, kMaxTipText + 1);
            info->lpszText = info->szText;
        }
    }
    return 0;
}

// Answers the bar's own tip requests; other notifications from children go to the parent, not to
// the notify window, and the parent's result is returned to the sender.
LRESULT CZMToolBarEx::OnNotify(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    auto* header = reinterpret_cast<NMHDR*>(aLParam);
    if (IsTipRequest(header)) {
        return OnGetDisplayText(header);
    }
    return ::SendMessageW(::GetParent(m_hWnd), aMessage, aWParam, aLParam);
}

// Commands from hosted windows go where clicks go, so one window can handle both.
LRESULT CZMToolBarEx::OnCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    return ::SendMessageW(NotifyWindow(), aMessage, aWParam, aLParam);
}

LRESULT CZMToolBarEx::OnToParent(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    return ::SendMessageW(::GetParent(m_hWnd), aMessage, aWParam, aLParam);
}
