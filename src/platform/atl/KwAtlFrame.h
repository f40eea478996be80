#pragma once
// The frame pieces of the window library: update-UI (commands' enabled / checked / text states kept by id and put
// on the menus as they open), a frame window that lays out its tool bar (a rebar) above its client view, and a
// minimal command bar that shows a menu's top items in a row and opens their popups.
//
// Layout: UpdateLayout gives the tool bar window the frame's client width and its own height (it sizes itself on
// WM_SIZE, as a rebar does), then the client view the rest below it. The command bar is as high as its font's line
// plus 8; each item is its text's width plus 14 wide, left to right; a click on an item opens its popup under it
// with the frame as owner, so the chosen command reaches the frame as WM_COMMAND.
#include <map>
#include <string>
#include <vector>

#include "KwAtlWindow.h"
#include "KwControlsReBar.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"

namespace KwAtl {

// --- update UI -----------------------------------------------------------------------------------------------------

#define UPDUI_MENUPOPUP 0x0001u
#define UPDUI_MENUBAR 0x0002u
#define UPDUI_CHILDWINDOW 0x0004u
#define UPDUI_TOOLBAR 0x0008u
#define UPDUI_STATUSBAR 0x0010u

#define UPDUI_ENABLED 0x0000u
#define UPDUI_DISABLED 0x0100u
#define UPDUI_CHECKED 0x0200u
#define UPDUI_CHECKED2 0x0400u
#define UPDUI_RADIO 0x0800u
#define UPDUI_DEFAULT 0x1000u
#define UPDUI_TEXT 0x2000u

struct CUpdateUIMapEntry
{
    WORD m_nID;
    WORD m_wType;
};

#define BEGIN_UPDATE_UI_MAP(thisClass)                        \
    static const ::KwAtl::CUpdateUIMapEntry* GetUpdateUIMap() \
    {                                                         \
        static const ::KwAtl::CUpdateUIMapEntry theMap[] = {
#define UPDATE_ELEMENT(nID, wType) {static_cast<WORD>(nID), static_cast<WORD>(wType)},
#define END_UPDATE_UI_MAP()      \
    {                            \
        static_cast<WORD>(-1), 0 \
    }                            \
    }                            \
    ;                            \
    return theMap;               \
    }

// T declares its elements with the map above and chains this map (CHAIN_MSG_MAP(CUpdateUI<T>)): each popup menu
// that opens gets the kept states of its items. Menu bars (UPDUI_MENUBAR) take them on UIUpdateMenuBar.
template <class T>
class CUpdateUI
{
public:
    struct CState
    {
        WORD m_Type = 0;
        WORD m_State = 0;
        std::u16string m_Text;
    };

    CUpdateUI()
    {
        for (const CUpdateUIMapEntry* e = T::GetUpdateUIMap(); e->m_nID != static_cast<WORD>(-1); ++e) {
            m_States[e->m_nID].m_Type = e->m_wType;
        }
    }

    BEGIN_MSG_MAP_CHAINED(CUpdateUI<T>)
    MESSAGE_HANDLER(WM_INITMENUPOPUP, OnInitMenuPopup)
    END_MSG_MAP()

    LRESULT OnInitMenuPopup(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
    {
        aHandled = FALSE; // the frame's own handlers may want it too
        HMENU menu = reinterpret_cast<HMENU>(aWParam);
        if (menu != nullptr) {
            Apply(menu, UPDUI_MENUPOPUP);
        }
        return 0;
    }

    BOOL UIEnable(int aId, BOOL aEnable, BOOL /*aForceUpdate*/ = FALSE)
    {
        return Change(aId, UPDUI_DISABLED, aEnable ? 0 : UPDUI_DISABLED);
    }
    BOOL UISetCheck(int aId, int aCheck, BOOL /*aForceUpdate*/ = FALSE)
    {
        return Change(aId, UPDUI_CHECKED | UPDUI_CHECKED2,
                      aCheck == 1   ? UPDUI_CHECKED
                      : aCheck == 2 ? UPDUI_CHECKED2
                                    : 0);
    }
    BOOL UISetRadio(int aId, BOOL aRadio, BOOL aForceUpdate = FALSE)
    {
        return Change(aId, UPDUI_RADIO, aRadio ? UPDUI_RADIO : 0) || aForceUpdate;
    }
    BOOL UISetText(int aId, LPCWSTR aText, BOOL /*aForceUpdate*/ = FALSE)
    {
        auto it = m_States.find(static_cast<WORD>(aId));
        if (it == m_States.end()) {
            return FALSE;
        }
        it->second.m_Text = aText != nullptr ? reinterpret_cast<const char16_t*>(aText) : u"";
        it->second.m_State |= UPDUI_TEXT;
        return TRUE;
    }
    BOOL UISetDefault(int aId, BOOL aDefault, BOOL /*aForceUpdate*/ = FALSE)
    {
        return Change(aId, UPDUI_DEFAULT, aDefault ? UPDUI_DEFAULT : 0);
    }
    DWORD UIGetState(int aId) const
    {
        auto it = m_States.find(static_cast<WORD>(aId));
        return it != m_States.end() ? it->second.m_State : 0;
    }
    // Puts the states on the menu bar of T's window.
    BOOL UIUpdateMenuBar(BOOL /*aForceUpdate*/ = FALSE, BOOL /*aMainMenu*/ = FALSE)
    {
        HMENU bar = ::GetMenu(static_cast<T*>(this)->m_hWnd);
        if (bar == nullptr) {
            return FALSE;
        }
        Apply(bar, UPDUI_MENUBAR);
        return TRUE;
    }

    // Gives aMenu's items (and those of its popups) the kept states of the elements of aKind.
    void Apply(HMENU aMenu, WORD aKind)
    {
        int count = ::GetMenuItemCount(aMenu);
        for (int i = 0; i < count; ++i) {
            HMENU sub = ::GetSubMenu(aMenu, i);
            if (sub != nullptr) {
                if (aKind == UPDUI_MENUBAR) {
                    Apply(sub, aKind);
                }
                continue;
            }
            UINT id = ::GetMenuItemID(aMenu, i);
            auto it = m_States.find(static_cast<WORD>(id));
            if (it == m_States.end() || !(it->second.m_Type & (UPDUI_MENUPOPUP | UPDUI_MENUBAR))) {
                continue;
            }
            const CState& state = it->second;
            ::EnableMenuItem(aMenu, id, MF_BYCOMMAND | ((state.m_State & UPDUI_DISABLED) ? MF_GRAYED : MF_ENABLED));
            ::CheckMenuItem(
                aMenu, id,
                MF_BYCOMMAND |
                    ((state.m_State & (UPDUI_CHECKED | UPDUI_CHECKED2 | UPDUI_RADIO)) ? MF_CHECKED : MF_UNCHECKED));
            if (state.m_State & UPDUI_TEXT) {
                UINT flags = ::GetMenuState(aMenu, id, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED);
                ::ModifyMenuW(aMenu, id, MF_BYCOMMAND | MF_STRING | flags, id,
                              reinterpret_cast<LPCWSTR>(state.m_Text.c_str()));
            }
        }
    }

private:
    BOOL Change(int aId, WORD aMask, WORD aValue)
    {
        auto it = m_States.find(static_cast<WORD>(aId));
        if (it == m_States.end()) {
            return FALSE;
        }
        it->second.m_State = static_cast<WORD>((it->second.m_State & ~aMask) | aValue);
        return TRUE;
    }

    std::map<WORD, CState> m_States;
};

// --- the frame window ----------------------------------------------------------------------------------------------

#define DECLARE_FRAME_WND_CLASS(WndClassName, uCommonResourceID) \
    DECLARE_WND_CLASS_EX(WndClassName, CS_DBLCLKS, COLOR_WINDOW) \
    static UINT GetWndResourceID()                               \
    {                                                            \
        return uCommonResourceID;                                \
    }

template <class T, class TBase = CWindow, class TWinTraits = CFrameWinTraits>
class CFrameWindowImpl : public CWindowImpl<T, TBase, TWinTraits>
{
public:
    HWND m_hWndToolBar = nullptr;
    HWND m_hWndClient = nullptr;
    HMENU m_hMenu = nullptr;

    static UINT GetWndResourceID() { return 0; }

    // Makes the frame with the menu of T's resource id (when the resources have one).
    HWND CreateEx(HWND aParent = nullptr, RECT aRect = RECT{0, 0, 0, 0}, DWORD aStyle = 0, DWORD aExStyle = 0,
                  LPVOID aParam = nullptr)
    {
        UINT id = T::GetWndResourceID();
        if (id != 0 && m_hMenu == nullptr) {
            m_hMenu = ::LoadMenuW(ResourceInstance(), MAKEINTRESOURCEW(id));
        }
        HWND window = this->Create(aParent, aRect, nullptr, aStyle, aExStyle, 0, aParam);
        if (window != nullptr && m_hMenu != nullptr) {
            ::SetMenu(window, m_hMenu);
        }
        return window;
    }

    // A rebar on top to hold the bands (the command bar, tool bars).
    HWND CreateSimpleReBar(DWORD aStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | RBS_VARHEIGHT |
                                          RBS_BANDBORDERS | RBS_AUTOSIZE | CCS_NODIVIDER,
                           UINT aId = 0xE81Bu)
    {
        RECT client{};
        ::GetClientRect(this->m_hWnd, &client);
        m_hWndToolBar = ::CreateWindowExW(
            0, reinterpret_cast<LPCWSTR>(u"ReBarWindow32"), nullptr, aStyle, 0, 0, client.right, 0, this->m_hWnd,
            reinterpret_cast<HMENU>(static_cast<uintptr_t>(aId)), ResourceInstance(), nullptr);
        return m_hWndToolBar;
    }
    // Adds aBand as a band of the rebar: as high as the band window is now, at least its current width.
    BOOL AddSimpleReBarBand(HWND aBand, LPCWSTR aTitle = nullptr, BOOL aNewRow = FALSE, int aWidth = 0)
    {
        if (m_hWndToolBar == nullptr || aBand == nullptr) {
            return FALSE;
        }
        RECT r{};
        ::GetWindowRect(aBand, &r);
        REBARBANDINFOW band{};
        band.cbSize = sizeof(band);
        band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_STYLE | RBBIM_SIZE | (aTitle != nullptr ? RBBIM_TEXT : 0);
        band.fStyle = RBBS_CHILDEDGE | (aNewRow ? RBBS_BREAK : 0);
        band.lpText = const_cast<LPWSTR>(aTitle);
        band.hwndChild = aBand;
        band.cxMinChild = 0;
        band.cyMinChild = static_cast<UINT>(r.bottom - r.top);
        band.cx = static_cast<UINT>(aWidth > 0 ? aWidth : r.right - r.left);
        return ::SendMessageW(m_hWndToolBar, RB_INSERTBANDW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band))
                   ? TRUE
                   : FALSE;
    }

    // The tool bar across the top at its own height, the client view in the rest.
    void UpdateLayout(BOOL /*aResizeBars*/ = TRUE)
    {
        RECT client{};
        ::GetClientRect(this->m_hWnd, &client);
        int top = 0;
        if (m_hWndToolBar != nullptr && (::GetWindowLongW(m_hWndToolBar, GWL_STYLE) & WS_VISIBLE)) {
            ::SendMessageW(m_hWndToolBar, WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
            RECT bar{};
            ::GetWindowRect(m_hWndToolBar, &bar);
            top = bar.bottom - bar.top;
        }
        if (m_hWndClient != nullptr) {
            ::SetWindowPos(m_hWndClient, nullptr, 0, top, client.right, std::max<LONG>(0, client.bottom - top),
                           SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }

    BEGIN_MSG_MAP(CFrameWindowImpl)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocus)
    END_MSG_MAP()

    LRESULT OnSize(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
    {
        if (aWParam != SIZE_MINIMIZED) {
            static_cast<T*>(this)->UpdateLayout();
        }
        aHandled = FALSE;
        return 1;
    }
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL& aHandled)
    {
        if (m_hWndClient != nullptr) {
            return 1; // the view covers it
        }
        aHandled = FALSE;
        return 0;
    }
    LRESULT OnSetFocus(UINT, WPARAM, LPARAM, BOOL& aHandled)
    {
        if (m_hWndClient != nullptr && ::IsWindow(m_hWndClient)) {
            ::SetFocus(m_hWndClient);
        }
        aHandled = FALSE;
        return 1;
    }
};

// --- the command bar -----------------------------------------------------------------------------------------------

// A row of the attached menu's top items. It draws them itself and opens their popups; the commands go to the
// window the bar reports to (its parent's parent when it sits in a rebar, else its parent).
//
// Keyboard: Alt with an item's mnemonic opens its popup (an item without one sends its command); F10, or Alt pressed
// and let go alone, makes the first item hot: Left and Right move it, Down, Enter or a mnemonic open it, Esc leaves.
// The bar sees the keys of the windows under its top-level window as a message filter of the thread's loop: it adds
// itself when it is made, if the module object has a loop for the thread (or a loop of the caller's asks it).
class CCommandBarCtrl : public CWindowImpl<CCommandBarCtrl, CWindow, CControlWinTraits>, public CMessageFilter
{
public:
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"KwCommandBar"), CS_DBLCLKS, COLOR_BTNFACE)

    HMENU m_hMenu = nullptr;
    HWND m_hWndOwner = nullptr;

    HWND Create(HWND aParent, RECT aRect = RECT{0, 0, 0, 0}, LPCWSTR aName = nullptr,
                DWORD aStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, DWORD aExStyle = 0,
                UINT aId = 0xE801u)
    {
        HWND window = CWindowImpl<CCommandBarCtrl, CWindow, CControlWinTraits>::Create(aParent, aRect, aName, aStyle,
                                                                                       aExStyle, aId);
        if (window != nullptr) {
            Resize();
            CAppModule* module = CAppModule::Current();
            m_Loop = module != nullptr ? module->GetMessageLoop() : nullptr;
            if (m_Loop != nullptr) {
                m_Loop->AddMessageFilter(this);
            }
        }
        return window;
    }
    HWND CreateSimpleReBarBand(HWND aParent) { return Create(aParent); }

    // Shows aMenu's items (the menu stays the caller's).
    BOOL AttachMenu(HMENU aMenu)
    {
        m_hMenu = aMenu;
        Resize();
        Invalidate();
        return TRUE;
    }
    HMENU GetMenu() const { return m_hMenu; }
    BOOL LoadImages(UINT /*aResource*/) { return TRUE; }
    // A background of the bar's own in place of the face colour.
    void SetBackColor(COLORREF aColor)
    {
        m_BackColor = aColor;
        m_bOwnColor = true;
        Invalidate();
    }
    void SetOwner(HWND aOwner) { m_hWndOwner = aOwner; }
    HWND Owner() const
    {
        if (m_hWndOwner != nullptr) {
            return m_hWndOwner;
        }
        HWND parent = ::GetParent(m_hWnd);
        WCHAR name[32] = {};
        if (parent != nullptr && ::GetClassNameW(parent, name, 32) > 0 &&
            std::u16string(reinterpret_cast<const char16_t*>(name)) == u"ReBarWindow32") {
            return ::GetParent(parent);
        }
        return parent;
    }

    int ItemCount() const { return m_hMenu != nullptr ? std::max(0, ::GetMenuItemCount(m_hMenu)) : 0; }
    // The item's rectangle in the bar.
    RECT ItemRect(int aIndex) const
    {
        int x = 0;
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        for (int i = 0; i < ItemCount(); ++i) {
            int width = TextWidth(ItemText(i)) + 14;
            if (i == aIndex) {
                return RECT{x, 0, x + width, client.bottom};
            }
            x += width;
        }
        return RECT{0, 0, 0, 0};
    }
    std::u16string ItemText(int aIndex) const
    {
        WCHAR buffer[128] = {};
        int n = ::GetMenuStringW(m_hMenu, static_cast<UINT>(aIndex), buffer, 128, MF_BYPOSITION);
        std::u16string text;
        for (int i = 0; i < n; ++i) {
            if (buffer[i] != u'&') {
                text.push_back(static_cast<char16_t>(buffer[i]));
            }
        }
        return text;
    }
    // The item the keyboard made hot, or -1.
    int HotItem() const { return m_Hot; }
    // The item whose text marks aChar with '&', or -1.
    int MnemonicItem(WPARAM aChar) const
    {
        for (int i = 0; i < ItemCount(); ++i) {
            WCHAR buffer[128] = {};
            int n = ::GetMenuStringW(m_hMenu, static_cast<UINT>(i), buffer, 128, MF_BYPOSITION);
            for (int k = 0; k + 1 < n; ++k) {
                if (buffer[k] == u'&' && buffer[k + 1] != u'&') {
                    if (Fold(buffer[k + 1]) == Fold(static_cast<WCHAR>(aChar))) {
                        return i;
                    }
                    break;
                }
                if (buffer[k] == u'&') {
                    ++k; // "&&" is a plain '&'
                }
            }
        }
        return -1;
    }
    // Opens the item's popup under it, or sends its command.
    void OpenItem(int aIndex)
    {
        SetHot(-1);
        if (aIndex < 0 || aIndex >= ItemCount()) {
            return;
        }
        RECT r = ItemRect(aIndex);
        HMENU popup = ::GetSubMenu(m_hMenu, aIndex);
        HWND owner = Owner();
        if (popup != nullptr && owner != nullptr) {
            POINT at{r.left, r.bottom};
            ::ClientToScreen(m_hWnd, &at);
            ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, 0, owner, nullptr);
        } else if (owner != nullptr) {
            ::PostMessageW(owner, WM_COMMAND, MAKEWPARAM(::GetMenuItemID(m_hMenu, aIndex), 0), 0);
        }
    }

    BOOL PreTranslateMessage(MSG* aMsg) override
    {
        if (m_hWnd == nullptr || aMsg->hwnd == nullptr || ItemCount() == 0 ||
            ::GetAncestor(aMsg->hwnd, GA_ROOT) != ::GetAncestor(m_hWnd, GA_ROOT)) {
            return FALSE;
        }
        switch (aMsg->message) {
        case WM_SYSKEYDOWN:
            if (aMsg->wParam == VK_MENU) {
                m_AltAlone = (aMsg->lParam & 0x40000000) == 0; // not a repeat
                return FALSE;
            }
            m_AltAlone = false;
            if (aMsg->wParam == VK_F10) {
                SetHot(m_Hot >= 0 ? -1 : 0);
                return TRUE;
            }
            if (int item = MnemonicItem(aMsg->wParam); item >= 0) {
                m_SwallowChar = true;
                OpenItem(item);
                return TRUE;
            }
            return FALSE;
        case WM_SYSKEYUP:
            if (aMsg->wParam == VK_MENU && m_AltAlone) {
                m_AltAlone = false;
                SetHot(m_Hot >= 0 ? -1 : 0);
                return TRUE;
            }
            return FALSE;
        case WM_SYSCHAR:
        case WM_CHAR:
            if (m_SwallowChar || m_Hot >= 0) {
                m_SwallowChar = false;
                return TRUE; // the key was the bar's
            }
            return FALSE;
        case WM_KEYDOWN: {
            if (m_Hot < 0) {
                return FALSE;
            }
            int count = ItemCount();
            switch (aMsg->wParam) {
            case VK_LEFT:
                SetHot((m_Hot + count - 1) % count);
                return TRUE;
            case VK_RIGHT:
                SetHot((m_Hot + 1) % count);
                return TRUE;
            case VK_DOWN:
            case VK_RETURN:
                OpenItem(m_Hot);
                return TRUE;
            case VK_ESCAPE:
                SetHot(-1);
                return TRUE;
            default:
                if (int item = MnemonicItem(aMsg->wParam); item >= 0) {
                    OpenItem(item);
                    return TRUE;
                }
                SetHot(-1); // any other key leaves the bar and goes on
                return FALSE;
            }
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
            SetHot(-1);
            return FALSE;
        default:
            return FALSE;
        }
    }

    int BarHeight() const
    {
        HDC dc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, Font());
        TEXTMETRICW tm{};
        ::GetTextMetricsW(dc, &tm);
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
        return tm.tmHeight + 8;
    }

    BEGIN_MSG_MAP(CCommandBarCtrl)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_PRINTCLIENT, OnPrintClient)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    END_MSG_MAP()

    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
    {
        if (m_Loop != nullptr) {
            m_Loop->RemoveMessageFilter(this);
            m_Loop = nullptr;
        }
        aHandled = FALSE;
        return 0;
    }

    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&)
    {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        Draw(dc);
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    LRESULT OnPrintClient(UINT, WPARAM aWParam, LPARAM, BOOL&)
    {
        Draw(reinterpret_cast<HDC>(aWParam));
        return 0;
    }
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM aLParam, BOOL&)
    {
        POINT p{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)};
        for (int i = 0; i < ItemCount(); ++i) {
            RECT r = ItemRect(i);
            if (p.x >= r.left && p.x < r.right) {
                OpenItem(i);
                break;
            }
        }
        return 0;
    }

private:
    CMessageLoop* m_Loop = nullptr;
    int m_Hot = -1;
    COLORREF m_BackColor = 0;
    bool m_bOwnColor = false;
    bool m_AltAlone = false;
    bool m_SwallowChar = false;

    static WCHAR Fold(WCHAR aChar) { return aChar >= u'a' && aChar <= u'z' ? static_cast<WCHAR>(aChar - 32) : aChar; }
    void SetHot(int aIndex)
    {
        if (aIndex != m_Hot) {
            m_Hot = aIndex;
            Invalidate();
        }
    }
    HFONT Font() const
    {
        HFONT font = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
        return font != nullptr ? font : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    }
    int TextWidth(const std::u16string& aText) const
    {
        HDC dc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, Font());
        SIZE size{};
        ::GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(aText.c_str()), static_cast<int>(aText.size()), &size);
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
        return size.cx;
    }
    // As wide as its items, as high as a line plus 8.
    void Resize()
    {
        if (m_hWnd == nullptr) {
            return;
        }
        int width = 0;
        for (int i = 0; i < ItemCount(); ++i) {
            width += TextWidth(ItemText(i)) + 14;
        }
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, std::max(width, 1), BarHeight(),
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void Draw(HDC aDc)
    {
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        if (m_bOwnColor) {
            HBRUSH back = ::CreateSolidBrush(m_BackColor);
            ::FillRect(aDc, &client, back);
            ::DeleteObject(back);
        } else {
            ::FillRect(aDc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
        }
        HGDIOBJ old = ::SelectObject(aDc, Font());
        ::SetBkMode(aDc, TRANSPARENT);
        ::SetTextColor(aDc, ::GetSysColor(COLOR_BTNTEXT));
        for (int i = 0; i < ItemCount(); ++i) {
            RECT r = ItemRect(i);
            std::u16string text = ItemText(i);
            bool hot = i == m_Hot;
            if (hot) {
                ::FillRect(aDc, &r, ::GetSysColorBrush(COLOR_HIGHLIGHT));
            }
            ::SetTextColor(aDc, ::GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
            ::DrawTextW(aDc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &r,
                        DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
        }
        ::SelectObject(aDc, old);
    }
};

} // namespace KwAtl
