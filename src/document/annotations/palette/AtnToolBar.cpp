/*
 * Runs the bar window: it turns queued button, group and combo descriptors into child windows and
 * popup lists, sizes and docks them, and tracks which button is selected. Descriptors must be
 * added before the window is created, since OnCreate makes one button object per descriptor and
 * one list per group. The panel and the lists report user actions back by index, and the bar
 * updates the buttons' look and calls the virtual hooks. Once the panel exists it holds the
 * current dock position, which sizing, list placement and the size limits all read.
 */
#include "palette/AtnToolBar.h"

#include <algorithm>

#include "KwControlsStandard.h"
#include "KwGdiObjects.h"
#include "KwPlatformModules.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "palette/AtnBitmapButton.h"
#include "palette/AtnDropDownWnd.h"
#include "palette/AtnToolBarCaption.h"
#include "palette/AtnToolBarPanel.h"
#include "palette/CZMComboBox.h"

// Picks one of two fixed sets of sizes. A failed version query selects the smaller, older set.
CAtnToolBarLayout CAtnToolBarLayout::ForThisSystem()
{
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof(version);
    bool vista = GetVersionExA(&version) && version.dwMajorVersion >= 6;
    return vista ? CAtnToolBarLayout{40, 59, 34, 12} : CAtnToolBarLayout{31, 50, 27, 7};
}

CAtnToolBar::CAtnToolBar() : m_Layout(CAtnToolBarLayout::ForThisSystem()) {}

CAtnToolBar::~CAtnToolBar()
{
    DestroyBar();
}

// Resets the bar so that it can be filled and created again. Caption text, colours, host window,
// pending dock position and measured lengths survive. It can run repeatedly, because handles are
// tested and cleared.
void CAtnToolBar::DestroyBar()
{
    // The lists are popups created without a parent, so destroying the bar would not take them
    // along.
    for (auto& entry : m_Lists) {
        if (entry.second->m_hWnd != nullptr && ::IsWindow(entry.second->m_hWnd)) {
            entry.second->DestroyWindow();
        }
    }
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        DestroyWindow();
    }
    // The objects are released only after their windows are gone, because window messages still
    // reach them during destruction.
    m_hWnd = nullptr;
    m_Lists.clear();
    m_ButtonObjects.clear();
    m_OwnerCombos.clear();
    m_ComboWindows.clear();
    m_Combos.clear();
    m_pPanel.reset();
    m_pCaption.reset();
    m_Buttons.clear();
    m_Groups.clear();
    // Deleted last, when the caption label that used the font no longer exists.
    if (m_hCaptionFont != nullptr) {
        DeleteObject(m_hCaptionFont);
        m_hCaptionFont = nullptr;
    }
}

// Before creation, and after DestroyBar, there is no panel, and the position requested for the
// next creation is reported.
int CAtnToolBar::GetDockPosition() const
{
    return m_pPanel != nullptr ? m_pPanel->GetDockPosition() : m_nPendingDock;
}

// Also returns null for a valid descriptor index while the window has not been created, because
// the button objects are made in OnCreate.
CAtnBitmapButton* CAtnToolBar::GetButton(int aIndex) const
{
    return aIndex >= 0 && aIndex < static_cast<int>(m_ButtonObjects.size())
               ? m_ButtonObjects[static_cast<size_t>(aIndex)].get()
               : nullptr;
}

int CAtnToolBar::FindButton(HWND aWindow) const
{
    for (size_t i = 0; i < m_ButtonObjects.size(); ++i) {
        if (m_ButtonObjects[i]->m_hWnd == aWindow) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The pointer refers into the map and stays valid until DestroyBar clears it.
const AtnButtonGroup* CAtnToolBar::GetGroup(int aIndex) const
{
    auto found = m_Groups.find(aIndex);
    return found != m_Groups.end() ? &found->second : nullptr;
}

CAtnDropDownWnd* CAtnToolBar::GetList(int aIndex) const
{
    auto found = m_Lists.find(aIndex);
    return found != m_Lists.end() ? found->second.get() : nullptr;
}

// May be called before or after creation. Early on it only stores the handle; OnCreate calls it
// again to pass the handle to the new panel and caption.
void CAtnToolBar::SetHostWindow(HWND aHost)
{
    m_hHost = aHost;
    if (m_pPanel != nullptr) {
        m_pPanel->Drag().SetHost(aHost);
    }
    if (m_pCaption != nullptr) {
        m_pCaption->Drag().SetHost(aHost);
    }
}

LRESULT CAtnToolBar::OnCreate(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // Lets the default handling of WM_CREATE run as well.
    aHandled = FALSE;
    // The objects exist before the panel does because CreateButtons only attaches windows to them
    // and stops at the end of this vector.
    for (size_t i = 0; i < m_Buttons.size(); ++i) {
        m_ButtonObjects.push_back(std::make_unique<CAtnBitmapButton>());
    }
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // The lengths are measured once per bar object and reused by later creations. A client width
    // of 282 with ten buttons gives a vertical length of 282 - 4 * 10 = 242.
    if (!m_bCreatedOnce) {
        m_bCreatedOnce = true;
        m_nHorizontalLength = client.right;
        m_nVerticalLength = m_nHorizontalLength - 4 * static_cast<int>(m_Buttons.size());
    }
    m_pCaption = std::make_unique<CAtnToolBarCaption>(*this);
    m_pCaption->Create(m_hWnd, RECT{0, 0, client.right, kAtnCaptionHeight}, nullptr,
                       WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    m_pCaption->Label().SetText(m_CaptionText.c_str());
    m_pCaption->Label().SetFont(m_hCaptionFont, -16);
    m_pPanel = std::make_unique<CAtnToolBarPanel>(*this);
    m_pPanel->SetDockPosition(m_nPendingDock);
    m_pPanel->SetBkColor(m_PanelColor);
    m_pPanel->Create(m_hWnd, client, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    for (auto& entry : m_Groups) {
        auto list = std::make_unique<CAtnDropDownWnd>(*this, entry.first);
        list->SetBkColor(m_ListColor);
        // The 10 by 10 rectangle is only a placeholder; OpenList computes the real one each time
        // the list is shown.
        list->Create(nullptr, RECT{0, 0, 10, 10}, nullptr, WS_POPUP | WS_THICKFRAME);
        m_Lists[entry.first] = std::move(list);
    }
    // Repeated here because the caption and panel did not exist when the host was first set.
    SetHostWindow(m_hHost);
    // The caption strip is shown only while the bar floats.
    if (m_nPendingDock != kAtnFloating) {
        ::ShowWindow(m_pCaption->m_hWnd, SW_HIDE);
    }
    return 0;
}

// Gives each button object its window inside the panel, with its index as control id, then makes
// the combo boxes. Descriptor, object and window share one index.
void CAtnToolBar::CreateButtons(HWND aPanel)
{
    for (size_t i = 0; i < m_Buttons.size() && i < m_ButtonObjects.size(); ++i) {
        const AtnButtonDesc& desc = m_Buttons[i];
        CAtnBitmapButton& button = *m_ButtonObjects[i];
        button.Create(aPanel, RECT{0, 0, kAtnCellWidth, kAtnCellHeight}, nullptr, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW,
                      0, static_cast<UINT_PTR>(i));
        // The first three bitmaps are the set ShowNormal restores later; the fourth is for the
        // disabled state.
        button.SetBitmaps(desc.m_Bitmaps[0], desc.m_Bitmaps[1], desc.m_Bitmaps[2]);
        button.SetDisabledBitmap(desc.m_Bitmaps[3]);
        button.SetToolTipText(desc.m_ToolTip.c_str());
        // Only kGroup buttons are marked as drop-downs. A kListOnClick button opens its list
        // through an ordinary click.
        if (desc.m_nKind == AtnButtonDesc::kGroup) {
            button.SetDropDown();
            button.SetIndex(desc.m_nIndex);
        }
    }
    // Emptied first, so that the window list lines up with m_Combos again when the buttons are
    // made anew.
    m_ComboWindows.clear();
    m_OwnerCombos.clear();
    for (const AtnComboDesc& desc : m_Combos) {
        HWND window = nullptr;
        if (desc.m_bOwnerDrawn) {
            auto combo = std::make_unique<CZMComboBox>();
            window = combo->CreateList(aPanel, RECT{0, 0, desc.m_nWidth, kAtnCellHeight});
            if (window != nullptr) {
                combo->SetColors(desc.m_TextColor, m_PanelColor);
                combo->SetStrings(desc.m_Strings);
            }
            m_OwnerCombos.push_back(std::move(combo));
        } else {
            // Its list scrolls by itself: WS_VSCROLL here would put a bar beside the field.
            window = ::CreateWindowExW(0, u"COMBOBOX", nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER | CBS_DROPDOWNLIST, 0,
                                       0, desc.m_nWidth, kAtnComboListHeight, aPanel, nullptr, nullptr, nullptr);
            ::SendMessageW(window, CB_RESETCONTENT, 0, 0);
            // The strings are narrow, so they go through the ANSI message call even though the
            // window is a Unicode one.
            for (const std::string& text : desc.m_Strings) {
                ::SendMessageA(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            }
            ::SendMessageW(window, CB_SETCURSEL, 0, 0);
        }
        // A failed creation still adds its null handle, which keeps later combo boxes at their
        // proper index.
        m_ComboWindows.push_back(window);
    }
}

HWND CAtnToolBar::GetComboWindow(int aIndex) const
{
    return aIndex >= 0 && aIndex < static_cast<int>(m_ComboWindows.size()) ? m_ComboWindows[static_cast<size_t>(aIndex)]
                                                                           : nullptr;
}

// Counts only combo boxes of the requested kind. With plain, owner-drawn, plain, the third window
// is number 1 among the plain ones. A null window is never matched, even if a stored handle is
// null.
int CAtnToolBar::FindCombo(HWND aWindow, bool aOwnerDrawn) const
{
    int index = 0;
    for (size_t i = 0; i < m_ComboWindows.size() && i < m_Combos.size(); ++i) {
        if (m_Combos[i].m_bOwnerDrawn != aOwnerDrawn) {
            continue;
        }
        if (aWindow != nullptr && m_ComboWindows[i] == aWindow) {
            return index;
        }
        ++index;
    }
    return -1;
}

// A combo box counts as standing before the button whose index equals its position. With widths
// 100 at position 2 and 60 at position 5, button 4 gets 100 and button 5 gets 160.
int CAtnToolBar::ComboWidthBefore(int aPosition) const
{
    int width = 0;
    for (const AtnComboDesc& desc : m_Combos) {
        width += desc.m_nPosition <= aPosition ? desc.m_nWidth : 0;
    }
    return width;
}

LRESULT CAtnToolBar::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    LayOut();
    return 0;
}

// Gives the panel the whole client area, less the caption strip when that is visible. The panel is
// sent WM_SIZE explicitly because MoveWindow sends none when the size is unchanged, and a new dock
// position still needs a new arrangement.
void CAtnToolBar::LayOut()
{
    // Size messages can arrive while the children do not exist, and are then ignored.
    if (m_pPanel == nullptr || m_pCaption == nullptr) {
        return;
    }
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    if (::IsWindowVisible(m_pCaption->m_hWnd)) {
        ::MoveWindow(m_pCaption->m_hWnd, 0, 0, client.right, kAtnCaptionHeight, TRUE);
        ::MoveWindow(m_pPanel->m_hWnd, 0, kAtnCaptionHeight, client.right, client.bottom - kAtnCaptionHeight, TRUE);
    } else {
        ::MoveWindow(m_pPanel->m_hWnd, 0, 0, client.right, client.bottom, TRUE);
    }
    ::SendMessageW(m_pPanel->m_hWnd, WM_SIZE, 0, 0);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    // A caption shown again has nothing of its own painted yet.
    ::InvalidateRect(m_pCaption->m_hWnd, nullptr, TRUE);
    ::InvalidateRect(m_pCaption->Label().m_hWnd, nullptr, TRUE);
    ::InvalidateRect(m_pPanel->m_hWnd, nullptr, TRUE);
}

// Equal minimum and maximum sizes stop the user from resizing the bar by its thick frame.
LRESULT CAtnToolBar::OnGetMinMaxInfo(UINT, WPARAM, LPARAM aLParam, BOOL& aHandled)
{
    aHandled = FALSE;
    // Windows sends this message before WM_CREATE, when the lengths are still zero; the default
    // limits then apply.
    if (m_nHorizontalLength == 0 || m_nVerticalLength == 0) {
        return 0;
    }
    int dock = GetDockPosition();
    POINT size{m_nHorizontalLength, m_Layout.m_nThickness};
    if (dock == kAtnDockLeft || dock == kAtnDockRight) {
        size = POINT{m_Layout.m_nThickness, m_nVerticalLength};
    } else if (dock == kAtnFloating) {
        size = POINT{m_nHorizontalLength, m_Layout.m_nFloatingHeight};
    }
    auto* info = reinterpret_cast<MINMAXINFO*>(aLParam);
    info->ptMinTrackSize = size;
    info->ptMaxTrackSize = size;
    return 0;
}

// BeginPaint and EndPaint mark the area as painted; without them Windows would keep sending
// WM_PAINT.
LRESULT CAtnToolBar::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    ::BeginPaint(m_hWnd, &paint);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

// Child windows offer this message to their parent first, so returning TRUE keeps the arrow over
// the buttons too.
LRESULT CAtnToolBar::OnSetCursor(UINT, WPARAM, LPARAM, BOOL&)
{
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
    return TRUE;
}

// Before creation this only records the position for OnCreate. Afterwards it also rearranges the
// bar, using the host's client coordinates, since the bar is a child of the host.
void CAtnToolBar::SetDockPosition(int aPosition)
{
    m_nPendingDock = aPosition;
    if (m_pPanel == nullptr || m_hWnd == nullptr) {
        return;
    }
    // Has to precede the moves below: resizing asks OnGetMinMaxInfo for its limits, and those
    // depend on the panel's dock position.
    m_pPanel->SetDockPosition(aPosition);
    ::ShowWindow(m_pCaption->m_hWnd, SW_HIDE);
    RECT host{0, 0, 0, 0};
    ::GetClientRect(m_hHost, &host);
    int t = m_Layout.m_nThickness;
    int l = m_nVerticalLength;
    switch (aPosition) {
    case kAtnDockTop:
        break;
    case kAtnDockBottom:
        ::MoveWindow(m_hWnd, 0, host.bottom - t, m_nHorizontalLength, t, TRUE);
        break;
    // Centred along the edge: a host 600 high and a length of 242 give y = 300 - 121 = 179.
    case kAtnDockLeft:
        ::MoveWindow(m_hWnd, 0, host.bottom / 2 - l / 2, t, (l / 2) * 2, TRUE);
        break;
    // As on the left, but against the far edge: a host 800 wide and a thickness of 40 give x =
    // 760.
    case kAtnDockRight:
        ::MoveWindow(m_hWnd, host.right - t, host.bottom / 2 - l / 2, t, (l / 2) * 2, TRUE);
        break;
    default: {
        ::ShowWindow(m_pCaption->m_hWnd, SW_SHOW);
        int width = m_nHorizontalLength;
        int height = m_Layout.m_nFloatingHeight;
        ::MoveWindow(m_hWnd, (host.right - width) / 2, (host.bottom - height) / 2, width, height, TRUE);
        break;
    }
    }
    LayOut();
}

// Puts the pressed bitmap in all three states, so the button looks pressed wherever the mouse is.
void CAtnToolBar::ShowPressed(int aIndex)
{
    CAtnBitmapButton* button = GetButton(aIndex);
    if (button != nullptr) {
        UINT pressed = button->GetPressedId();
        button->SetBitmaps(pressed, pressed, pressed);
    }
}

// Undoes ShowPressed from the stored descriptor. The index must be valid, because the descriptor
// is fetched before the button is tested.
void CAtnToolBar::ShowNormal(int aIndex)
{
    CAtnBitmapButton* button = GetButton(aIndex);
    const AtnButtonDesc& desc = m_Buttons[static_cast<size_t>(aIndex)];
    if (button != nullptr) {
        // A group button keeps the look of the item it took.
        UINT normal = desc.m_Bitmaps[0];
        button->SetBitmaps(normal, desc.m_Bitmaps[1], desc.m_Bitmaps[2]);
    }
}

// Tool and group buttons behave as one exclusive set that can also be empty: clicking the selected
// button deselects it. List and command buttons leave the selection alone.
void CAtnToolBar::OnPanelButton(int aIndex)
{
    if (aIndex < 0 || aIndex >= GetButtonCount()) {
        return;
    }
    CAtnBitmapButton* button = GetButton(aIndex);
    if (button != nullptr) {
        button->HideToolTip();
    }
    AtnButtonDesc& desc = m_Buttons[static_cast<size_t>(aIndex)];
    switch (desc.m_nKind) {
    case AtnButtonDesc::kTool:
    case AtnButtonDesc::kGroup:
        if (desc.m_bSelected) {
            ShowNormal(aIndex);
            desc.m_bSelected = FALSE;
            OnButtonClick(aIndex, TRUE);
        } else {
            // Every enabled button is reset, including the clicked one, so ShowPressed has to
            // follow the loop. Disabled buttons keep their look and flag.
            for (int i = 0; i < GetButtonCount(); ++i) {
                CAtnBitmapButton* other = GetButton(i);
                if (other != nullptr && ::IsWindowEnabled(other->m_hWnd)) {
                    ShowNormal(i);
                    m_Buttons[static_cast<size_t>(i)].m_bSelected = FALSE;
                }
            }
            ShowPressed(aIndex);
            desc.m_bSelected = TRUE;
            OnButtonClick(aIndex, FALSE);
        }
        break;
    case AtnButtonDesc::kListOnClick:
        OpenList(aIndex, false);
        break;
    case AtnButtonDesc::kCommand:
        OnCommand(aIndex);
        break;
    default:
        break;
    }
}

// Does nothing unless the index has a list, a button and a group. The list is placed in screen
// coordinates beside its button.
void CAtnToolBar::OpenList(int aIndex, bool aSelect)
{
    CAtnDropDownWnd* list = GetList(aIndex);
    CAtnBitmapButton* button = GetButton(aIndex);
    const AtnButtonGroup* group = GetGroup(aIndex);
    if (list == nullptr || button == nullptr || group == nullptr) {
        return;
    }
    // Unlike a click, this never deselects: a button that is already selected is selected again
    // and OnButtonClick is called.
    if (aSelect) {
        for (int i = 0; i < GetButtonCount(); ++i) {
            CAtnBitmapButton* other = GetButton(i);
            if (other != nullptr && ::IsWindowEnabled(other->m_hWnd)) {
                ShowNormal(i);
                m_Buttons[static_cast<size_t>(i)].m_bSelected = FALSE;
            }
        }
        ShowPressed(aIndex);
        m_Buttons[static_cast<size_t>(aIndex)].m_bSelected = TRUE;
        OnButtonClick(aIndex, FALSE);
    }
    RECT anchor;
    ::GetWindowRect(button->m_hWnd, &anchor);
    int n = group->m_nItemCount;
    int t = m_Layout.m_nThickness;
    int m = m_Layout.m_nListMargin;
    int s = m_Layout.m_nSideListHeight;
    RECT rect{};
    switch (GetDockPosition()) {
    case kAtnDockTop:
        // Under a top bar the items form a column, as wide as the bar is thick and one cell high
        // per item.
        rect = RECT{anchor.left, anchor.bottom, anchor.left + t, anchor.bottom + n * kAtnCellHeight + m};
        break;
    case kAtnDockLeft:
        rect = RECT{anchor.right, anchor.top, anchor.right + n * kAtnCellWidth + m, anchor.top + s};
        break;
    case kAtnDockRight:
        // Beside a vertical bar the items form a row. On the right it grows leftwards: three items
        // start 3 * kAtnCellWidth + m left of the button and end at its left edge.
        rect = RECT{anchor.left - (n * kAtnCellWidth + m), anchor.top, anchor.left, anchor.top + s};
        break;
    default: {
        int height = n * kAtnCellHeight + m;
        RECT bar;
        ::GetWindowRect(m_hWnd, &bar);
        // For a bottom or floating bar the list opens downwards only if it fits on the screen.
        // With a screen height of 1080, a bar ending at 1000 and a list height of 90, 1090 does
        // not fit, so the list goes above the button.
        if (bar.bottom + height < ::GetSystemMetrics(SM_CYSCREEN)) {
            rect = RECT{anchor.left, anchor.bottom, anchor.left + t, anchor.bottom + height};
        } else {
            rect = RECT{anchor.left, anchor.top - height, anchor.left + t, anchor.top};
        }
        break;
    }
    }
    list->SetFixedRect(rect);
    ::MoveWindow(list->m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    ::SendMessageW(list->m_hWnd, WM_SIZE, 0, 0);
    ::ShowWindow(list->m_hWnd, SW_SHOW);
    ::SetWindowPos(list->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// The hook runs first, because its result decides whether the button changes its look; zero leaves
// it as it was.
void CAtnToolBar::OnListItem(int aGroup, int aItem)
{
    int takes = OnDropDownItem(aGroup, aItem);
    if (aGroup < 0 || aGroup >= GetButtonCount()) {
        return;
    }
    AtnButtonDesc& desc = m_Buttons[static_cast<size_t>(aGroup)];
    const AtnButtonGroup* group = GetGroup(aGroup);
    if (desc.m_nKind == AtnButtonDesc::kGroup && takes != 0 && group != nullptr && aItem >= 0 &&
        aItem < group->m_nItemCount) {
        // Overwriting the descriptor makes the change last: ShowNormal later restores the new
        // item's bitmaps instead of the original ones.
        desc.m_Bitmaps = group->m_ItemBitmaps[static_cast<size_t>(aItem)];
        desc.m_ToolTip = group->m_ItemToolTips[static_cast<size_t>(aItem)];
        CAtnBitmapButton* button = GetButton(aGroup);
        if (button != nullptr) {
            button->SetDisabledBitmap(desc.m_Bitmaps[3]);
            button->SetToolTipText(desc.m_ToolTip.c_str());
            // The button shows the new item's pressed bitmap at once. An item whose bitmaps are
            // 20214 to 20217 shows 20215 here.
            UINT pressed = desc.m_Bitmaps[1];
            button->SetBitmaps(pressed, pressed, pressed);
        }
    }
}

// Unlike SetDockPosition, this keeps the place along the edge where the bar was dropped instead of
// centring it. It needs a created bar, since it uses the panel unconditionally.
void CAtnToolBar::DockAfterDrag(int aPosition, const RECT& aFrame)
{
    RECT host{0, 0, 0, 0};
    ::GetClientRect(m_hHost, &host);
    int t = m_Layout.m_nThickness;
    int w = m_nHorizontalLength;
    int l = m_nVerticalLength;
    // Set before the move, because the size limits follow the panel's position.
    m_pPanel->SetDockPosition(aPosition);
    ::ShowWindow(m_pCaption->m_hWnd, SW_HIDE);
    RECT rect{};
    switch (aPosition) {
    case kAtnDockTop:
        rect = RECT{aFrame.left, 0, aFrame.left + w, t};
        break;
    case kAtnDockBottom:
        rect = RECT{aFrame.left, host.bottom - t, aFrame.left + w, host.bottom};
        break;
    case kAtnDockLeft:
        rect = RECT{0, aFrame.top, t, aFrame.top + l};
        break;
    case kAtnDockRight:
        rect = RECT{host.right - t, aFrame.top, host.right, aFrame.top + l};
        break;
    default:
        ::ShowWindow(m_pCaption->m_hWnd, SW_SHOW);
        // A floating bar takes the dragged frame as it is, apart from the horizontal correction
        // below.
        rect = aFrame;
        break;
    }
    // Kept inside the host window along the bar's length.
    if (aPosition == kAtnDockLeft || aPosition == kAtnDockRight) {
        int shift = rect.bottom > host.bottom ? host.bottom - rect.bottom : 0;
        // With a host 600 high, a bar from 450 to 692 is shifted by -92 to 358 to 600. If the bar
        // is longer than the host, the top edge wins: it is put at 0 and the bottom sticks out.
        shift = rect.top + shift < 0 ? -rect.top : shift;
        rect.top += shift;
        rect.bottom += shift;
    } else {
        int shift = rect.right > host.right ? host.right - rect.right : 0;
        // The same rule sideways: the left edge wins when the bar is wider than the host.
        shift = rect.left + shift < 0 ? -rect.left : shift;
        rect.left += shift;
        rect.right += shift;
    }
    ::MoveWindow(m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    LayOut();
}
