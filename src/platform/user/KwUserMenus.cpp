/*
 * Keeps the menus of the process in one table keyed by handle, and shows popup menus from it. A
 * menu call locks the table's mutex, finds the menu by its handle and works on its vector of
 * items; a nested popup is linked by handle, not by pointer. Helpers ending in "Locked" expect the
 * mutex to be held, and because it is not recursive, the public menu functions must be called
 * without it. Showing a popup measures its rows, creates a window run by PopupProc, and waits for
 * a queued scripted answer or for a person's mouse and keys. What was shown and what was chosen is
 * then added to a list of records.
 */
#include "KwUserMenus.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserInput.h"
#include "KwUserOwnerDraw.h"
#include "internal/KwUserInternal.h"
#include "KwUserPaint.h"
#include "KwUserPresenter.h"
#include "KwUserResources.h"
#include "KwUserScript.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

namespace {

// Handles are numbers counted up from here and used as table keys; they are never dereferenced.
constexpr uintptr_t kFirstMenu = 0x00060000u;
// Bounds the recursion through nested popups. The starting menu is depth 0 and the tests are
// "greater than", so nine levels are visited. A menu appended into itself would otherwise recurse
// without end when a command is searched for.
constexpr int kMaxDepth = 8;

// One row of a menu. MakeItem fills either m_Id or m_Popup, never both, and leaves m_Text empty
// for separators, bitmaps and owner-drawn items.
struct CKwMenuItem
{
    UINT m_Flags = 0; // MF_ bits (states and kind)
    UINT_PTR m_Id = 0;
    std::u16string m_Text;
    // Its menu can be destroyed separately, so the handle has to be looked up again at each use.
    HMENU m_Popup = nullptr;
    ULONG_PTR m_Data = 0; // an owner-drawn item's data: what the caller passed in place of a text
};

struct CKwMenu
{
    bool m_Popup = false;
    std::vector<CKwMenuItem> m_Items;
};

// The state shared by all menu calls: m_Mutex guards every other field here, including the
// scripted answers and the records.
struct CKwMenus
{
    std::mutex m_Mutex;
    std::unordered_map<uintptr_t, CKwMenu> m_Menus;
    uintptr_t m_Next = kFirstMenu;
    std::deque<KwPlatformMenuAnswer> m_Answers;
    std::vector<KwPlatformMenuRecord> m_Records;
};

// Created on first use and never deleted, so a menu call made from a static destructor at exit
// still finds a live table and mutex.
CKwMenus& Menus()
{
    static CKwMenus* menus = new CKwMenus;
    return *menus;
}

// The caller holds the mutex. The pointer survives the adding of other menus, since an
// unordered_map does not move its elements, but it dies when this menu is erased and must not be
// used after unlocking.
CKwMenu* FindLocked(HMENU aMenu)
{
    auto it = Menus().m_Menus.find(reinterpret_cast<uintptr_t>(aMenu));
    return it == Menus().m_Menus.end() ? nullptr : &it->second;
}

// The counter only moves up, so the handle of a destroyed menu is not given to a new one: a stale
// handle fails the lookup instead of reaching someone else's menu.
HMENU NewMenu(bool aPopup)
{
    CKwMenus& menus = Menus();
    std::lock_guard<std::mutex> lock(menus.m_Mutex);
    uintptr_t id = menus.m_Next++;
    menus.m_Menus[id].m_Popup = aPopup;
    return reinterpret_cast<HMENU>(id);
}

// The item by command (searched through the popups too) or by position; lock held.
CKwMenuItem* ItemLocked(HMENU aMenu, UINT aItem, UINT aFlags, int aDepth = 0)
{
    CKwMenu* menu = FindLocked(aMenu);
    if (menu == nullptr || aDepth > kMaxDepth) {
        return nullptr;
    }
    // A position counts only this menu's own items; popups are entered only when searching by
    // command.
    if (aFlags & MF_BYPOSITION) {
        return aItem < menu->m_Items.size() ? &menu->m_Items[aItem] : nullptr;
    }
    // The menu's own items are tried before any popup, so a command present both here and in a
    // submenu resolves to the one here. Popup items are passed over because their m_Id stays 0 and
    // would match a search for command 0.
    for (CKwMenuItem& item : menu->m_Items) {
        if (!(item.m_Flags & MF_POPUP) && item.m_Id == aItem) {
            return &item;
        }
    }
    for (CKwMenuItem& item : menu->m_Items) {
        if (item.m_Flags & MF_POPUP) {
            if (CKwMenuItem* inner = ItemLocked(item.m_Popup, aItem, aFlags, aDepth + 1)) {
                return inner;
            }
        }
    }
    return nullptr;
}

CKwMenuItem MakeItem(UINT aFlags, UINT_PTR aId, std::u16string aText, const void* aData)
{
    CKwMenuItem item;
    // MF_BYPOSITION says how the caller named the place in the menu and is no property of the
    // item, so it is not stored.
    item.m_Flags = aFlags & ~MF_BYPOSITION;
    // For an owner-drawn item the text argument is an arbitrary value of the caller's. It is kept
    // as a number and later handed to the owner in WM_MEASUREITEM and WM_DRAWITEM.
    if (aFlags & MF_OWNERDRAW) {
        item.m_Data = reinterpret_cast<ULONG_PTR>(aData);
    }
    // With MF_POPUP the id argument carries the submenu's handle.
    if (aFlags & MF_POPUP) {
        item.m_Popup = reinterpret_cast<HMENU>(aId);
    } else {
        item.m_Id = aId;
    }
    if (!(aFlags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW))) {
        item.m_Text = std::move(aText);
    }
    return item;
}

// The flags are tested before the pointer is read: for separators, bitmaps and owner-drawn items
// it need not point to a string, and converting it could read invalid memory.
std::u16string TextA(UINT aFlags, LPCSTR aText)
{
    return (aFlags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) || aText == nullptr ? std::u16string()
                                                                                    : KwUserFromAnsi(aText);
}

std::u16string TextW(UINT aFlags, LPCWSTR aText)
{
    return (aFlags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) || aText == nullptr ? std::u16string()
                                                                                    : std::u16string(aText);
}

// Adds the item at the end or before an existing one. Both the menu and, for a popup item, the
// submenu must exist at this moment; otherwise nothing changes and the last error is set.
BOOL Insert(HMENU aMenu, UINT aPosition, UINT aFlags, CKwMenuItem aItem, bool aAppend)
{
    CKwMenus& menus = Menus();
    std::lock_guard<std::mutex> lock(menus.m_Mutex);
    CKwMenu* menu = FindLocked(aMenu);
    if (menu == nullptr || ((aItem.m_Flags & MF_POPUP) && FindLocked(aItem.m_Popup) == nullptr)) {
        SetLastError(1401L); // ERROR_INVALID_MENU_HANDLE
        return FALSE;
    }
    if (aAppend) {
        menu->m_Items.push_back(std::move(aItem));
        return TRUE;
    }
    // The end is the fallback, so a command that is not found appends the item. Unlike ItemLocked,
    // the search by command below stays within this menu.
    size_t at = menu->m_Items.size();
    if (aFlags & MF_BYPOSITION) {
        // A position past the end is pulled back to it: with 3 items, position 10 and position
        // 0xFFFFFFFF both insert at 3.
        at = std::min<size_t>(aPosition, menu->m_Items.size());
    } else {
        for (size_t i = 0; i < menu->m_Items.size(); ++i) {
            if (menu->m_Items[i].m_Id == aPosition && !(menu->m_Items[i].m_Flags & MF_POPUP)) {
                at = i;
                break;
            }
        }
    }
    menu->m_Items.insert(menu->m_Items.begin() + static_cast<long>(at), std::move(aItem));
    return TRUE;
}

// Replaces the whole item, so a check mark or grey state survives only if the new flags carry it.
// By command, the item replaced may lie in a nested popup.
BOOL Modify(HMENU aMenu, UINT aPosition, UINT aFlags, CKwMenuItem aItem)
{
    CKwMenus& menus = Menus();
    std::lock_guard<std::mutex> lock(menus.m_Mutex);
    CKwMenuItem* item = ItemLocked(aMenu, aPosition, aFlags);
    if (item == nullptr) {
        return FALSE;
    }
    *item = std::move(aItem);
    return TRUE;
}

void DestroyLocked(HMENU aMenu, int aDepth)
{
    CKwMenu* menu = FindLocked(aMenu);
    if (menu == nullptr || aDepth > kMaxDepth) {
        return;
    }
    // The popup handles are copied out first because the erase below frees the items. Erasing
    // before descending also ends a cycle: a popup that leads back to this menu no longer finds
    // it.
    std::vector<HMENU> popups;
    for (const CKwMenuItem& item : menu->m_Items) {
        if (item.m_Flags & MF_POPUP) {
            popups.push_back(item.m_Popup);
        }
    }
    Menus().m_Menus.erase(reinterpret_cast<uintptr_t>(aMenu));
    for (HMENU p : popups) {
        DestroyLocked(p, aDepth + 1);
    }
}

// Takes out one of the menu's own items; nested popups are not searched. A popup item can be hit
// only by position, since the match by command excludes it.
BOOL Remove(HMENU aMenu, UINT aPosition, UINT aFlags, bool aDestroy)
{
    CKwMenus& menus = Menus();
    std::lock_guard<std::mutex> lock(menus.m_Mutex);
    CKwMenu* menu = FindLocked(aMenu);
    if (menu == nullptr) {
        return FALSE;
    }
    for (size_t i = 0; i < menu->m_Items.size(); ++i) {
        const CKwMenuItem& item = menu->m_Items[i];
        bool hit = (aFlags & MF_BYPOSITION) ? i == aPosition : (!(item.m_Flags & MF_POPUP) && item.m_Id == aPosition);
        if (hit) {
            // Copied before the erase, after which the reference to the item is no longer valid.
            HMENU popup = (item.m_Flags & MF_POPUP) ? item.m_Popup : nullptr;
            menu->m_Items.erase(menu->m_Items.begin() + static_cast<long>(i));
            if (aDestroy && popup != nullptr) {
                DestroyLocked(popup, 0);
            }
            return TRUE;
        }
    }
    return FALSE;
}

// Limits what callers see to these state and kind bits, whatever other flags were passed when the
// item was made.
UINT StateOf(const CKwMenuItem& aItem)
{
    return aItem.m_Flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_DEFAULT |
                            MF_MENUBARBREAK | MF_MENUBREAK | MF_OWNERDRAW | MF_BITMAP);
}

// Reads a menu template (KwResourceFormat.h) into aMenu; false when it is cut short or nests too deep.
bool ReadTemplate(const unsigned char*& aPos, const unsigned char* aEnd, HMENU aMenu, int aDepth)
{
    // Reads a little-endian 16-bit value and moves aPos past it: the bytes 34 12 (hex) give
    // 0x1234. With fewer than two bytes left it fails without moving.
    auto u16 = [&](uint32_t* aValue) {
        if (aEnd - aPos < 2) {
            return false;
        }
        *aValue = static_cast<uint32_t>(aPos[0] | (aPos[1] << 8));
        aPos += 2;
        return true;
    };
    // A menu is a count followed by its items; each item is flags, id, text length in 16-bit
    // units, then the text. A popup's own menu follows its text directly, which is why aPos is a
    // reference shared by all levels.
    uint32_t count;
    if (aDepth > kMaxDepth || !u16(&count)) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t flags;
        uint32_t id;
        uint32_t length;
        // The length is checked before anything is allocated or read. It came from 16 bits, so
        // doubling it gives at most 131070 and cannot overflow.
        if (!u16(&flags) || !u16(&id) || !u16(&length) || static_cast<size_t>(aEnd - aPos) < length * 2u) {
            return false;
        }
        std::u16string text(length, u'\0');
        for (uint32_t k = 0; k < length; ++k) {
            // Put together byte by byte, so the text may start at an odd address and the result
            // does not depend on the machine's byte order.
            text[k] = static_cast<char16_t>(aPos[2 * k] | (aPos[2 * k + 1] << 8));
        }
        aPos += length * 2u;
        // The resource's flag bits are translated one by one into MF_ bits; bits not named here
        // are dropped.
        UINT mf = 0;
        mf |= (flags & KW_MENU_GRAYED) ? MF_GRAYED : 0;
        mf |= (flags & KW_MENU_DISABLED) ? MF_DISABLED : 0;
        mf |= (flags & KW_MENU_CHECKED) ? MF_CHECKED : 0;
        mf |= (flags & KW_MENU_SEPARATOR) ? MF_SEPARATOR : 0;
        mf |= (flags & KW_MENU_DEFAULT) ? MF_DEFAULT : 0;
        if (flags & KW_MENU_POPUP) {
            // The popup is filled before it is attached. If reading it fails, aMenu does not know
            // it yet, so it has to be destroyed here; the items already attached go when LoadMenuA
            // destroys the top menu. These calls lock the menu mutex themselves, so a template
            // must be read without holding it.
            HMENU popup = CreatePopupMenu();
            if (!ReadTemplate(aPos, aEnd, popup, aDepth + 1)) {
                DestroyMenu(popup);
                return false;
            }
            AppendMenuW(aMenu, mf | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), text.c_str());
        } else {
            AppendMenuW(aMenu, mf, id, text.c_str());
        }
    }
    return true;
}

// The popup's menu, kept on its window while it is shown.
constexpr char kPopupMenuProp[] = "KwPlatformPopupMenu";

// A person's answer to a shown popup, kept on its window while it waits: the command of the item chosen, 0 when it
// was dismissed (a release outside the menu, Esc, the capture taken away); the highlighted row (-1: none).
constexpr char kPopupChoiceProp[] = "KwPlatformPopupChoice";

// Lives on the stack of TrackPopupMenuEx, with the window holding a pointer to it. PopupProc
// writes it and the modal loop watches m_Done; once that is set, further input no longer changes
// the answer.
struct CKwPopupChoice
{
    bool m_Done = false;
    UINT m_Command = 0;
    int m_Hot = -1;
};

// The tops of the popup's rows below a 2-point margin, one more for the end: a menu row each, an owner-drawn item
// what its owner measured. Kept on the window while it is shown.
// The owner that draws owner-drawn items goes with them.
constexpr char kPopupRowsProp[] = "KwPlatformPopupRows";

// Allocated by TrackPopupMenuEx and handed to the popup window, whose WM_NCDESTROY deletes it. For
// n items m_Tops has n + 1 entries: rows 20 and 30 high give {2, 22, 52}.
struct CKwPopupRows
{
    std::vector<int> m_Tops;
    HWND m_Owner = nullptr;
};

const std::vector<int>* PopupRows(HWND aWindow)
{
    const auto* rows = static_cast<const CKwPopupRows*>(GetPropA(aWindow, kPopupRowsProp));
    return rows != nullptr ? &rows->m_Tops : nullptr;
}

// The rectangle of a row, in client coordinates. aRow must not be negative, as it indexes the tops
// unchecked from below.
RECT PopupRowRect(HWND aWindow, int aRow)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    const std::vector<int>* rows = PopupRows(aWindow);
    int row = GetSystemMetrics(SM_CYMENU);
    // The next top is this row's bottom, hence the + 1. Without measured rows, or for an item
    // added after measuring, rows of equal height are assumed: at 20 each, row 1 spans 22 to 42.
    if (rows != nullptr && aRow + 1 < static_cast<int>(rows->size())) {
        return RECT{client.left, client.top + (*rows)[aRow], client.right, client.top + (*rows)[aRow + 1]};
    }
    return RECT{client.left, client.top + 2 + aRow * row, client.right, client.top + 2 + (aRow + 1) * row};
}

// Asks the owner for the size of each owner-drawn item (WM_MEASUREITEM, ODT_MENU): the row tops and the widest.
std::vector<int> MeasurePopup(HMENU aMenu, HWND aOwner, int* aWidest)
{
    // The first row starts below the margin, and each pass appends the bottom of its row, which is
    // the top of the next.
    std::vector<int> tops{2};
    int count = GetMenuItemCount(aMenu);
    *aWidest = 0;
    for (int i = 0; i < count; ++i) {
        UINT state = GetMenuState(aMenu, static_cast<UINT>(i), MF_BYPOSITION);
        int height = GetSystemMetrics(SM_CYMENU);
        if (state & MF_OWNERDRAW) {
            // Filled in with the standard row height and width 0, so an owner that leaves the
            // message unanswered gets an ordinary row.
            MEASUREITEMSTRUCT measure{ODT_MENU, 0, GetMenuItemID(aMenu, i), 0, static_cast<UINT>(height), 0};
            {
                // Held only while the data is fetched. The owner may call menu functions while
                // handling WM_MEASUREITEM, and these would deadlock if the mutex were still
                // locked.
                std::lock_guard<std::mutex> lock(Menus().m_Mutex);
                CKwMenuItem* item = ItemLocked(aMenu, static_cast<UINT>(i), MF_BYPOSITION);
                measure.itemData = item != nullptr ? item->m_Data : 0;
            }
            SendMessageA(aOwner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
            // The owner's figures are bounded so that every row is at least 1 high and the tops
            // keep rising. A height of 0 becomes 1, 5000 becomes 4096, and 0xFFFFFFFF turns into
            // -1 in the cast and then 1.
            height = std::clamp(static_cast<int>(measure.itemHeight), 1, 4096);
            *aWidest = std::max(*aWidest, std::clamp(static_cast<int>(measure.itemWidth), 0, 4096));
        }
        tops.push_back(tops.back() + height);
    }
    return tops;
}

// An owner-drawn item is drawn by its owner (WM_DRAWITEM, ODT_MENU, the menu as hwndItem) over its whole row.
void DrawOwnerItem(HWND aWindow, HDC aDc, HMENU aMenu, int aRow, UINT aState, bool aHot)
{
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_MENU;
    draw.itemID = GetMenuItemID(aMenu, aRow);
    draw.itemAction = ODA_DRAWENTIRE;
    draw.itemState = (aHot ? ODS_SELECTED : 0) | ((aState & MF_GRAYED) ? ODS_GRAYED : 0) |
                     ((aState & MF_DISABLED) ? ODS_DISABLED : 0) | ((aState & MF_CHECKED) ? ODS_CHECKED : 0);
    draw.hwndItem = reinterpret_cast<HWND>(aMenu);
    draw.hDC = aDc;
    draw.rcItem = PopupRowRect(aWindow, aRow);
    {
        // As in MeasurePopup, the lock ends before the owner is called.
        std::lock_guard<std::mutex> lock(Menus().m_Mutex);
        CKwMenuItem* item = ItemLocked(aMenu, static_cast<UINT>(aRow), MF_BYPOSITION);
        draw.itemData = item != nullptr ? item->m_Data : 0;
    }
    const auto* rows = static_cast<const CKwPopupRows*>(GetPropA(aWindow, kPopupRowsProp));
    HWND owner = rows != nullptr ? rows->m_Owner : nullptr;
    // The owner may change the font, the colours or the clipping of the DC. Restoring it lets the
    // rows after this one be painted with what PaintPopup selected.
    int saved = SaveDC(aDc);
    SendMessageA(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
    RestoreDC(aDc, saved);
}

// The items top down below a 2-point margin: texts (grey when disabled), separators and owner-drawn items.
void PaintPopup(HWND aWindow, HDC aDc)
{
    auto menu = reinterpret_cast<HMENU>(GetPropA(aWindow, kPopupMenuProp));
    HGDIOBJ oldFont = SelectObject(aDc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(aDc, TRANSPARENT);
    int count = GetMenuItemCount(menu);
    auto* choice = static_cast<CKwPopupChoice*>(GetPropA(aWindow, kPopupChoiceProp));
    int hot = choice != nullptr ? choice->m_Hot : -1;
    for (int i = 0; i < count; ++i) {
        RECT r = PopupRowRect(aWindow, i);
        UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        // Handled before the highlight is filled in: the owner learns from ODS_SELECTED that its
        // row is the highlighted one and paints that itself.
        if (state & MF_OWNERDRAW) {
            DrawOwnerItem(aWindow, aDc, menu, i, state, i == hot);
            continue;
        }
        if (i == hot) {
            FillRect(aDc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        if (state & MF_SEPARATOR) {
            // Two lines, each one pixel high, make the etched look: in a row from 22 to 42 the
            // shadow fills 31 to 32 and the highlight 32 to 33.
            RECT line{r.left + 2, (r.top + r.bottom) / 2 - 1, r.right - 2, (r.top + r.bottom) / 2};
            FillRect(aDc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
            OffsetRect(&line, 0, 1);
            FillRect(aDc, &line, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
            continue;
        }
        WCHAR text[256] = {};
        int n = GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
        // Grey is tested first, so a disabled item keeps its grey text even if it is highlighted.
        SetTextColor(aDc, GetSysColor((state & (MF_GRAYED | MF_DISABLED)) ? COLOR_GRAYTEXT
                                      : i == hot                          ? COLOR_HIGHLIGHTTEXT
                                                                          : COLOR_MENUTEXT));
        // Indented only now, after the highlight was filled, so that the fill spans the full width
        // of the row.
        r.left += 18;
        DrawTextW(aDc, text, n, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    }
    // The DC gets its own font back before EndPaint releases it.
    SelectObject(aDc, oldFont);
}

// Declared ahead for PopupChoosableAt; the caller holds the menu mutex.
bool ChoosableLocked(HMENU aMenu, UINT aCommand);

// A release at a client point of the popup: done with a command, done with none outside it; a release on a
// separator or a greyed item leaves the menu up, as the system's does.

// The row of a client point of the popup, or -1.
int PopupRowAt(HWND aWindow, POINT aAt)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    // The margin above the first row belongs to no row, and the same goes for the space below the
    // last one.
    if (!PtInRect(&client, aAt) || aAt.y - client.top < 2) {
        return -1;
    }
    auto menu = reinterpret_cast<HMENU>(GetPropA(aWindow, kPopupMenuProp));
    int count = GetMenuItemCount(menu);
    for (int row = 0; row < count; ++row) {
        if (RECT r = PopupRowRect(aWindow, row); PtInRect(&r, aAt)) {
            return row;
        }
    }
    return -1;
}

// The command of the item at a row when a person may choose it, else 0.
UINT PopupChoosableAt(HWND aWindow, int aRow)
{
    auto menu = reinterpret_cast<HMENU>(GetPropA(aWindow, kPopupMenuProp));
    if (aRow < 0) {
        return 0;
    }
    // This call takes the mutex itself, so it has to come before the lock on the next line.
    UINT command = GetMenuItemID(menu, aRow);
    std::lock_guard<std::mutex> lock(Menus().m_Mutex);
    // GetMenuItemID gives -1 for a popup item or a row that is gone. A command of 0 is refused
    // because 0 stands for "nothing chosen" throughout.
    return command != static_cast<UINT>(-1) && command != 0 && ChoosableLocked(menu, command) ? command : 0;
}

// A release at a client point of the popup: done with a command, done with none outside it; a release on a
// separator or a greyed item leaves the menu up, as the system's does.
void PopupReleased(HWND aWindow, CKwPopupChoice& aChoice, POINT aAt)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    // The window holds the capture, so releases elsewhere arrive here too, with coordinates beyond
    // the client area. m_Command is still 0 then, which means dismissed.
    if (!PtInRect(&client, aAt)) {
        aChoice.m_Done = true;
    } else if (UINT command = PopupChoosableAt(aWindow, PopupRowAt(aWindow, aAt)); command != 0) {
        aChoice.m_Command = command;
        aChoice.m_Done = true;
    }
}

void PopupHighlight(HWND aWindow, CKwPopupChoice& aChoice, int aRow)
{
    // Mouse moves within the same row arrive in numbers; repainting only on a change avoids
    // needless redraws.
    if (aChoice.m_Hot != aRow) {
        aChoice.m_Hot = aRow;
        InvalidateRect(aWindow, nullptr, TRUE);
    }
}

// The next row a person may choose from aFrom in aStep's direction, round the ends; -1 when there is none.
int PopupNextChoosable(HWND aWindow, int aFrom, int aStep)
{
    int count = GetMenuItemCount(reinterpret_cast<HMENU>(GetPropA(aWindow, kPopupMenuProp)));
    // Without a highlight the walk starts just outside the menu, so its first step lands on row 0
    // going down and on the last row going up.
    int row = aFrom < 0 ? (aStep > 0 ? -1 : count) : aFrom;
    // At most count steps, so a menu with nothing to choose ends the search. When there is a
    // highlight, the last row tried is that one again. For an empty or destroyed menu the loop
    // does not run, which also keeps the modulo below from dividing by zero.
    for (int i = 0; i < count; ++i) {
        // Adding count before the second modulo brings a negative remainder back into range: with
        // 5 rows, one step up from row 0 gives -1, then 4.
        row = ((row + aStep) % count + count) % count;
        if (PopupChoosableAt(aWindow, row) != 0) {
            return row;
        }
    }
    return -1;
}

// The letter after the single "&" of an item's text, 0 for none.
char16_t Mnemonic(const std::u16string& aText)
{
    // Stopping one short of the end means a trailing "&" marks nothing, and an empty text gives 0.
    for (size_t i = 0; i + 1 < aText.size(); ++i) {
        if (aText[i] == u'&') {
            if (aText[i + 1] != u'&') {
                return aText[i + 1];
            }
            // "&&" is an escaped ampersand, so both units are passed over. Otherwise its second
            // half would count as a marker and "&&X" would give X; "Save && &Quit" gives Q.
            ++i;
        }
    }
    return 0;
}

// Works on one UTF-16 unit at a time and follows the C locale in force, so letters outside ASCII
// may fold differently from one locale to another.
char16_t FoldCase(char16_t aUnit)
{
    return static_cast<char16_t>(std::towlower(static_cast<wint_t>(aUnit)));
}

// A typed letter: the one item it marks is chosen; with several, the highlight goes to the next of them.
void PopupLetter(HWND aWindow, CKwPopupChoice& aChoice, char16_t aLetter)
{
    auto menu = reinterpret_cast<HMENU>(GetPropA(aWindow, kPopupMenuProp));
    // Filled from the top down and therefore sorted, which upper_bound below relies on. Items that
    // cannot be chosen are left out, so they neither block nor share a letter.
    std::vector<int> rows;
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        WCHAR text[256] = {};
        int n = GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
        char16_t mark = Mnemonic(std::u16string(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(n)));
        if (mark != 0 && FoldCase(mark) == FoldCase(aLetter) && PopupChoosableAt(aWindow, i) != 0) {
            rows.push_back(i);
        }
    }
    if (rows.size() == 1) {
        aChoice.m_Command = PopupChoosableAt(aWindow, rows[0]);
        aChoice.m_Done = true;
    } else if (!rows.empty()) {
        // The first match after the highlight, or the first of all past the end: with rows 1, 4
        // and 6, a highlight at 4 moves to 6, and one at 6 or none (-1) moves to 1.
        auto next = std::upper_bound(rows.begin(), rows.end(), aChoice.m_Hot);
        PopupHighlight(aWindow, aChoice, next == rows.end() ? rows.front() : *next);
    }
}

// Esc dismisses; Up and Down move the highlight over the items a person may choose (Home and End to the first and
// last); Enter and Space choose the highlighted one, or dismiss when none is.
void PopupKey(HWND aWindow, CKwPopupChoice& aChoice, WPARAM aKey)
{
    switch (aKey) {
    case VK_ESCAPE:
        aChoice.m_Done = true;
        break;
    case VK_UP:
    case VK_DOWN:
        if (int row = PopupNextChoosable(aWindow, aChoice.m_Hot, aKey == VK_DOWN ? 1 : -1); row >= 0) {
            PopupHighlight(aWindow, aChoice, row);
        }
        break;
    case VK_HOME:
    case VK_END:
        // Passing -1 ignores the current highlight, so the search starts from the top for Home and
        // from the bottom for End.
        if (int row = PopupNextChoosable(aWindow, -1, aKey == VK_HOME ? 1 : -1); row >= 0) {
            PopupHighlight(aWindow, aChoice, row);
        }
        break;
    case VK_RETURN:
    case VK_SPACE:
        // Checked again at this moment, since the item may have been disabled after it was
        // highlighted. Without a highlight the row is -1, which gives command 0.
        aChoice.m_Command = PopupChoosableAt(aWindow, aChoice.m_Hot);
        aChoice.m_Done = true;
        break;
    default:
        break;
    }
}

// Window procedure of the popup. Keys, characters and mouse moves are used only while an
// unfinished choice hangs on the window; during a scripted popup there is none, and they go on to
// the default handling.
LRESULT CALLBACK PopupProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == WM_MOUSEACTIVATE) {
        return MA_NOACTIVATE; // a menu never takes the activation
    }
    auto* person = static_cast<CKwPopupChoice*>(GetPropA(aWindow, kPopupChoiceProp));
    if (person != nullptr && !person->m_Done) {
        switch (aMessage) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            PopupKey(aWindow, *person, aWParam);
            return 0;
        case WM_CHAR:
        case WM_SYSCHAR: {
            // An ANSI window: the character in the ANSI code page.
            char byte = static_cast<char>(aWParam & 0xFF);
            std::u16string typed = KwUserFromAnsi(&byte, 1);
            // Enter, Space and Esc also produce characters after their key messages; those were
            // dealt with in PopupKey and must not be looked up as letters.
            if (!typed.empty() && typed[0] > u' ') {
                PopupLetter(aWindow, *person, typed[0]);
            }
            return 0;
        }
        case WM_MOUSEMOVE:
            // Over a separator, a disabled item or the margin, the last highlight stays. The
            // coordinates are read as signed because a captured mouse can be left of or above the
            // window.
            if (int row = PopupRowAt(aWindow, POINT{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)});
                PopupChoosableAt(aWindow, row) != 0) {
                PopupHighlight(aWindow, *person, row);
            }
            return 0;
        default:
            break;
        }
    }
    if (aMessage == WM_LBUTTONUP || aMessage == WM_CAPTURECHANGED) {
        auto* choice = static_cast<CKwPopupChoice*>(GetPropA(aWindow, kPopupChoiceProp));
        if (choice != nullptr && !choice->m_Done) {
            if (aMessage == WM_LBUTTONUP) {
                PopupReleased(aWindow, *choice, POINT{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)});
            } else {
                // Losing the capture means clicks outside no longer arrive, so the menu is
                // dismissed rather than left without a way to notice them.
                choice->m_Done = true;
            }
        }
        return 0;
    }
    if (aMessage == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(aWindow, &ps);
        if (dc != nullptr) {
            PaintPopup(aWindow, dc);
        }
        EndPaint(aWindow, &ps);
        return 0;
    }
    // The popup owns its row data from the moment the property was set, and this is where it is
    // freed. The menu itself belongs to the caller and is not destroyed.
    if (aMessage == WM_NCDESTROY) {
        RemovePropA(aWindow, kPopupMenuProp);
        delete static_cast<CKwPopupRows*>(RemovePropA(aWindow, kPopupRowsProp));
    }
    return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
}

// The "#32768" class, registered once for the process.
void RegisterPopupClass()
{
    // Popups may be shown from several threads; call_once lets one of them register the class
    // while the others wait.
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSA cls{};
        cls.style = CS_SAVEBITS | CS_DBLCLKS;
        cls.lpfnWndProc = &PopupProc;
        cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        // A class background can be given as a system colour index plus 1; the 1 keeps colour 0
        // distinct from a null brush.
        cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_MENU + 1));
        cls.lpszClassName = "#32768";
        RegisterClassA(&cls);
    });
    // The class follows the drop-shadow setting, as the system's menus do.
    std::shared_ptr<CKwWndClass> cls = KwPlatformClassFind("#32768");
    // Done on each call and not just at registration, because the setting may change between two
    // popups. The class is shared, so its style is changed under the window mutex.
    if (cls) {
        std::lock_guard<std::mutex> lock(KwPlatformWindowMutex());
        cls->m_Class.style =
            KwUserDropShadow() ? (cls->m_Class.style | CS_DROPSHADOW) : (cls->m_Class.style & ~CS_DROPSHADOW);
    }
}

// Searches nested popups as well, so a scripted answer may name a command inside a submenu. A
// command that does not exist counts as not choosable.
bool ChoosableLocked(HMENU aMenu, UINT aCommand)
{
    CKwMenuItem* item = ItemLocked(aMenu, aCommand, MF_BYCOMMAND);
    return item != nullptr && !(item->m_Flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR | MF_POPUP));
}

} // namespace

HMENU CreateMenu()
{
    return NewMenu(false);
}

HMENU CreatePopupMenu()
{
    return NewMenu(true);
}

// Destroys the popups nested in the menu along with it, so their handles become invalid too.
BOOL DestroyMenu(HMENU aMenu)
{
    CKwMenus& menus = Menus();
    std::lock_guard<std::mutex> lock(menus.m_Mutex);
    if (FindLocked(aMenu) == nullptr) {
        SetLastError(1401L);
        return FALSE;
    }
    DestroyLocked(aMenu, 0);
    return TRUE;
}

BOOL IsMenu(HMENU aMenu)
{
    CKwMenus& menus = Menus();
    std::lock_guard<std::mutex> lock(menus.m_Mutex);
    return FindLocked(aMenu) != nullptr ? TRUE : FALSE;
}

// The text goes in twice, converted and as the raw pointer; MakeItem keeps one or the other,
// depending on the flags. The position 0 has no effect when appending.
BOOL AppendMenuA(HMENU aMenu, UINT aFlags, UINT_PTR aId, LPCSTR aText)
{
    return Insert(aMenu, 0, aFlags, MakeItem(aFlags, aId, TextA(aFlags, aText), aText), true);
}

BOOL AppendMenuW(HMENU aMenu, UINT aFlags, UINT_PTR aId, LPCWSTR aText)
{
    return Insert(aMenu, 0, aFlags, MakeItem(aFlags, aId, TextW(aFlags, aText), aText), true);
}

// aFlags does two jobs: MF_BYPOSITION decides how aPosition is read, and the other bits become the
// new item's flags.
BOOL InsertMenuA(HMENU aMenu, UINT aPosition, UINT aFlags, UINT_PTR aId, LPCSTR aText)
{
    return Insert(aMenu, aPosition, aFlags, MakeItem(aFlags, aId, TextA(aFlags, aText), aText), false);
}

BOOL InsertMenuW(HMENU aMenu, UINT aPosition, UINT aFlags, UINT_PTR aId, LPCWSTR aText)
{
    return Insert(aMenu, aPosition, aFlags, MakeItem(aFlags, aId, TextW(aFlags, aText), aText), false);
}

BOOL ModifyMenuA(HMENU aMenu, UINT aPosition, UINT aFlags, UINT_PTR aId, LPCSTR aText)
{
    return Modify(aMenu, aPosition, aFlags, MakeItem(aFlags, aId, TextA(aFlags, aText), aText));
}

BOOL ModifyMenuW(HMENU aMenu, UINT aPosition, UINT aFlags, UINT_PTR aId, LPCWSTR aText)
{
    return Modify(aMenu, aPosition, aFlags, MakeItem(aFlags, aId, TextW(aFlags, aText), aText));
}

// A submenu of the removed item stays in the table, so the caller can attach it elsewhere and has
// to destroy it in the end.
BOOL RemoveMenu(HMENU aMenu, UINT aPosition, UINT aFlags)
{
    return Remove(aMenu, aPosition, aFlags, false);
}

// Unlike RemoveMenu, it also destroys the item's submenu and everything nested in it.
BOOL DeleteMenu(HMENU aMenu, UINT aPosition, UINT aFlags)
{
    return Remove(aMenu, aPosition, aFlags, true);
}

// Returns the previous grey and disabled bits, or -1 when there is no such item, so 0 means "was
// enabled" and not failure.
BOOL EnableMenuItem(HMENU aMenu, UINT aItem, UINT aFlags)
{
    CKwMenus& menus = Menus();
    std::lock_guard<std::mutex> lock(menus.m_Mutex);
    CKwMenuItem* item = ItemLocked(aMenu, aItem, aFlags);
    if (item == nullptr) {
        return -1;
    }
    UINT old = item->m_Flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are replaced together, so flags without either of them enable the item: a greyed
    // item then returns MF_GRAYED and ends up with neither bit.
    item->m_Flags = (item->m_Flags & ~(MF_GRAYED | MF_DISABLED)) | (aFlags & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(old);
}

// Sets or clears the check mark according to MF_CHECKED in aFlags and returns the old mark, or -1
// as a DWORD when the item is not found.
DWORD CheckMenuItem(HMENU aMenu, UINT aItem, UINT aFlags)
{
    CKwMenus& menus = Menus();
    std::lock_guard<std::mutex> lock(menus.m_Mutex);
    CKwMenuItem* item = ItemLocked(aMenu, aItem, aFlags);
    if (item == nullptr) {
        return static_cast<DWORD>(-1);
    }
    DWORD old = item->m_Flags & MF_CHECKED;
    item->m_Flags = (item->m_Flags & ~MF_CHECKED) | (aFlags & MF_CHECKED);
    return old;
}

BOOL SetMenuDefaultItem(HMENU aMenu, UINT aItem, UINT aByPosition)
{
    CKwMenus& menus = Menus();
    std::lock_guard<std::mutex> lock(menus.m_Mutex);
    CKwMenu* menu = FindLocked(aMenu);
    if (menu == nullptr) {
        return FALSE;
    }
    // An item of -1 asks for no default at all and counts as success.
    CKwMenuItem* chosen =
        aItem == static_cast<UINT>(-1) ? nullptr : ItemLocked(aMenu, aItem, aByPosition ? MF_BYPOSITION : 0);
    // Must come before the new mark is set, since the chosen item can be one of these. The pointer
    // to it stays valid because the vector is not resized.
    for (CKwMenuItem& item : menu->m_Items) {
        item.m_Flags &= ~MF_DEFAULT;
    }
    if (chosen != nullptr) {
        chosen->m_Flags |= MF_DEFAULT;
    }
    return chosen != nullptr || aItem == static_cast<UINT>(-1);
}

// Gives -1 for an unknown menu, so loops of the form "i < count" simply do not run.
int GetMenuItemCount(HMENU aMenu)
{
    CKwMenus& menus = Menus();
    std::lock_guard<std::mutex> lock(menus.m_Mutex);
    CKwMenu* menu = FindLocked(aMenu);
    return menu == nullptr ? -1 : static_cast<int>(menu->m_Items.size());
}

// Gives -1 both for a missing item and for one that opens a submenu, since the latter has no
// command.
UINT GetMenuItemID(HMENU aMenu, int aPosition)
{
    CKwMenus& menus = Menus();
    std::lock_guard<std::mutex> lock(menus.m_Mutex);
    CKwMenuItem* item = aPosition < 0 ? nullptr : ItemLocked(aMenu, static_cast<UINT>(aPosition), MF_BYPOSITION);
    if (item == nullptr || (item->m_Flags & MF_POPUP)) {
        return static_cast<UINT>(-1);
    }
    return static_cast<UINT>(item->m_Id);
}

HMENU GetSubMenu(HMENU aMenu, int aPosition)
{
    CKwMenus& menus = Menus();
    std::lock_guard<std::mutex> lock(menus.m_Mutex);
    CKwMenuItem* item = aPosition < 0 ? nullptr : ItemLocked(aMenu, static_cast<UINT>(aPosition), MF_BYPOSITION);
    return item != nullptr && (item->m_Flags & MF_POPUP) ? item->m_Popup : nullptr;
}

UINT GetMenuState(HMENU aMenu, UINT aItem, UINT aFlags)
{
    CKwMenus& menus = Menus();
    std::lock_guard<std::mutex> lock(menus.m_Mutex);
    CKwMenuItem* item = ItemLocked(aMenu, aItem, aFlags);
    if (item == nullptr) {
        return static_cast<UINT>(-1);
    }
    UINT state = StateOf(*item);
    // A popup item also reports how many items its submenu has, shifted up by 8 bits: 3 items add
    // 0x300. A submenu destroyed in the meantime counts as 0.
    if (item->m_Flags & MF_POPUP) {
        CKwMenu* popup = FindLocked(item->m_Popup);
        state |= static_cast<UINT>(popup != nullptr ? popup->m_Items.size() : 0) << 8;
    }
    return state;
}

int GetMenuStringW(HMENU aMenu, UINT aItem, LPWSTR aText, int aMax, UINT aFlags)
{
    CKwMenus& menus = Menus();
    std::lock_guard<std::mutex> lock(menus.m_Mutex);
    CKwMenuItem* item = ItemLocked(aMenu, aItem, aFlags);
    if (item == nullptr) {
        return 0;
    }
    // Without a buffer the call asks for the full length, not counting the terminator.
    if (aText == nullptr || aMax <= 0) {
        return static_cast<int>(item->m_Text.size());
    }
    // aMax includes the terminator, so one unit is reserved for it: "Save" with aMax 3 is stored
    // as "Sa" and returns 2.
    size_t n = std::min<size_t>(item->m_Text.size(), static_cast<size_t>(aMax) - 1);
    std::memcpy(aText, item->m_Text.data(), n * sizeof(WCHAR));
    aText[n] = 0;
    return static_cast<int>(n);
}

// The text is copied under the lock and converted after it is released. Lengths are counted in
// bytes of the converted text, so they can differ from those of GetMenuStringW.
int GetMenuStringA(HMENU aMenu, UINT aItem, LPSTR aText, int aMax, UINT aFlags)
{
    std::u16string text;
    {
        CKwMenus& menus = Menus();
        std::lock_guard<std::mutex> lock(menus.m_Mutex);
        CKwMenuItem* item = ItemLocked(aMenu, aItem, aFlags);
        if (item == nullptr) {
            return 0;
        }
        text = item->m_Text;
    }
    std::string ansi = KwUserToAnsi(text);
    if (aText == nullptr || aMax <= 0) {
        return static_cast<int>(ansi.size());
    }
    size_t n = std::min<size_t>(ansi.size(), static_cast<size_t>(aMax) - 1);
    std::memcpy(aText, ansi.data(), n);
    aText[n] = 0;
    return static_cast<int>(n);
}

HMENU LoadMenuA(HINSTANCE aModule, LPCSTR aName)
{
    DWORD size = 0;
    // Menus are found by number only: the pointer must carry an integer id and is never read as a
    // string.
    if (!IS_INTRESOURCE(aName)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const unsigned char* data =
        KwPlatformResourceBytes(aModule, KW_RES_MENU, static_cast<UINT>(reinterpret_cast<uintptr_t>(aName)), &size);
    if (data == nullptr) {
        return nullptr;
    }
    HMENU menu = CreateMenu();
    const unsigned char* pos = data;
    // On failure the menu may be partly filled; destroying it also frees the submenus already
    // attached.
    if (!ReadTemplate(pos, data + size, menu, 0)) {
        KwUserNote("menu " + std::to_string(reinterpret_cast<uintptr_t>(aName)) + " is damaged");
        DestroyMenu(menu);
        // Set after the cleanup, so that none of the calls above can overwrite it.
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return menu;
}

HMENU LoadMenuW(HINSTANCE aModule, LPCWSTR aName)
{
    // The cast is possible because LoadMenuA uses only the numeric value and rejects real names
    // without reading them.
    return LoadMenuA(aModule, reinterpret_cast<LPCSTR>(aName));
}

// Attaches a menu to a window that is not a child. The window's style and menu are guarded by the
// window mutex, not by the one of the menu table.
BOOL SetMenu(HWND aWindow, HMENU aMenu)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(KwPlatformWindowMutex());
        if (wnd->m_Style & WS_CHILD) {
            SetLastError(ERROR_CHILD_WINDOW_MENU);
            return FALSE;
        }
        // The former menu is not destroyed; it remains the caller's. The lock ends with this
        // block, before SetWindowPos sends messages to the window.
        wnd->m_Menu = aMenu;
    }
    // The bar takes its height from the client area.
    SetWindowPos(aWindow, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

HMENU GetMenu(HWND aWindow)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(KwPlatformWindowMutex());
    return (wnd->m_Style & WS_CHILD) ? nullptr : wnd->m_Menu;
}

// Only reports whether the window exists; nothing is painted here.
BOOL DrawMenuBar(HWND aWindow)
{
    return KwUserFind(aWindow) ? TRUE : FALSE;
}

// A snapshot of the menu's own items, without those of its submenus. Popup items are listed with
// id 0, and an unknown menu gives an empty list.
std::vector<KwPlatformMenuItemRecord> KwPlatformMenuItems(HMENU aMenu)
{
    std::vector<KwPlatformMenuItemRecord> out;
    CKwMenus& menus = Menus();
    std::lock_guard<std::mutex> lock(menus.m_Mutex);
    CKwMenu* menu = FindLocked(aMenu);
    if (menu == nullptr) {
        return out;
    }
    for (const CKwMenuItem& item : menu->m_Items) {
        out.push_back(KwPlatformMenuItemRecord{(item.m_Flags & MF_POPUP) ? 0u : static_cast<UINT>(item.m_Id),
                                               StateOf(item), KwUserToUtf8(item.m_Text)});
    }
    return out;
}

// Shows the menu and returns only once it is answered or dismissed. Messages are dispatched in
// between, so the owner's handlers may change the menu or destroy windows, which is why windows
// and items are checked again afterwards.
BOOL TrackPopupMenuEx(HMENU aMenu, UINT aFlags, int aX, int aY, HWND aOwner, LPTPMPARAMS)
{
    if (!IsMenu(aMenu)) {
        SetLastError(1401L);
        return FALSE;
    }
    if (!KwUserFind(aOwner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool notify = !(aFlags & TPM_NONOTIFY);
    // The owner may fill in or enable items while handling WM_INITMENUPOPUP, so this has to come
    // before the snapshot for the record and before the measuring.
    if (notify) {
        SendMessageA(aOwner, WM_ENTERMENULOOP, TRUE, 0);
        SendMessageA(aOwner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(aMenu), 0);
    }
    KwPlatformMenuRecord record{aOwner, aFlags, POINT{aX, aY}, KwPlatformMenuItems(aMenu), 0, false};
    RegisterPopupClass();
    int widest = 0;
    auto* rows = new CKwPopupRows{MeasurePopup(aMenu, aOwner, &widest), aOwner};
    // The last top less the margin is the height of all rows: {2, 22, 42} gives 40 and a window 46
    // high. An empty menu has the single top 2 and gets the height of one row.
    int height = (rows->m_Tops.size() > 1 ? rows->m_Tops.back() - 2 : GetSystemMetrics(SM_CYMENU)) + 6;
    HWND popup =
        CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, "#32768", "", WS_POPUP | WS_BORDER, aX, aY,
                        std::max(160, widest + 2), height, aOwner, nullptr, nullptr, nullptr);
    if (popup == nullptr) {
        // No window took over the row data, so it is freed here. The call goes on without a
        // window, and a scripted answer still works.
        delete rows;
    } else {
        // Both properties are set before the window is shown, so its painting finds the menu and
        // the measured rows.
        SetPropA(popup, kPopupMenuProp, reinterpret_cast<HANDLE>(aMenu));
        SetPropA(popup, kPopupRowsProp, rows);
        ShowWindow(popup, SW_SHOWNA);
    }
    // The owner's queue runs while the menu is up (paint, timers, sockets), until the answer is ready.
    KwPlatformMenuAnswer answer;
    bool scripted = false;
    {
        CKwMenus& menus = Menus();
        std::lock_guard<std::mutex> lock(menus.m_Mutex);
        // Each popup uses up one answer, the oldest first. It is copied out because its m_Ready is
        // called later, without the lock.
        if (!menus.m_Answers.empty()) {
            answer = menus.m_Answers.front();
            menus.m_Answers.pop_front();
            scripted = true;
        }
    }
    // Without a script a person answers, while a presenter shows the menu to one: the popup holds the capture, so
    // a click anywhere ends it, and takes the keys.
    CKwPopupChoice choice;
    bool person = !scripted && popup != nullptr && KwPlatformPresenterOn() != nullptr;
    HWND keysBefore = nullptr;
    if (person) {
        // Points into this stack frame, so it has to be taken off the window before the function
        // returns.
        SetPropA(popup, kPopupChoiceProp, &choice);
        SetCapture(popup);
        keysBefore = KwUserSetMenuKeys(popup);
    }
    MSG msg;
    // Handles what is already queued, so the popup gets a chance to paint even when the answer
    // needs no waiting.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Posted again so that the outer message loop sees the quit too; without the break,
            // this loop would keep fetching the same message.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // An answer without a readiness test applies at once.
    if (scripted && answer.m_Ready) {
        KwPlatformRunModalLoop([&] { return answer.m_Ready(); });
    }
    if (person) {
        // The window test ends the wait if the popup is destroyed from outside, for instance
        // together with its owner.
        KwPlatformRunModalLoop([&] { return choice.m_Done || !IsWindow(popup); });
        // From here on PopupProc ignores input for this choice. The keys then go back to whoever
        // had them before, and the capture is released only if the popup still holds it.
        choice.m_Done = true;
        KwUserSetMenuKeys(keysBefore);
        if (IsWindow(popup)) {
            RemovePropA(popup, kPopupChoiceProp);
        }
        if (GetCapture() == popup) {
            ReleaseCapture();
        }
    }
    UINT command = 0;
    if (person) {
        command = choice.m_Command;
    } else if (!scripted) {
        KwUserUnscripted("popup menu of window " + std::to_string(reinterpret_cast<uintptr_t>(aOwner)));
    } else {
        std::lock_guard<std::mutex> lock(Menus().m_Mutex);
        // Checked after the waiting, so the item's present state counts: a command that is
        // disabled, or missing from the menu, becomes 0 and the menu is dismissed.
        command = answer.m_Command != 0 && ChoosableLocked(aMenu, answer.m_Command) ? answer.m_Command : 0;
        if (answer.m_Command != 0 && command == 0) {
            KwUserNote("a scripted menu command " + std::to_string(answer.m_Command) +
                       " is not an enabled item: the menu is dismissed");
        }
    }
    if (popup != nullptr) {
        DestroyWindow(popup);
    }
    // The owner may have been destroyed while the menu was up.
    if (notify && IsWindow(aOwner)) {
        SendMessageA(aOwner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(aMenu), 0);
        SendMessageA(aOwner, WM_EXITMENULOOP, TRUE, 0);
    }
    // Dismissed popups are recorded as well, with command 0.
    record.m_Command = command;
    record.m_bScripted = scripted;
    {
        std::lock_guard<std::mutex> lock(Menus().m_Mutex);
        Menus().m_Records.push_back(record);
    }
    // The caller gets the command as the return value, and no WM_COMMAND is posted.
    if (aFlags & TPM_RETURNCMD) {
        return static_cast<BOOL>(command);
    }
    if (command != 0 && IsWindow(aOwner)) {
        // Posted and not sent, so the owner handles the command after this call has returned.
        PostMessageA(aOwner, WM_COMMAND, command, 0);
    }
    return command != 0 ? TRUE : FALSE;
}

BOOL TrackPopupMenu(HMENU aMenu, UINT aFlags, int aX, int aY, int, HWND aOwner, const RECT*)
{
    return TrackPopupMenuEx(aMenu, aFlags, aX, aY, aOwner, nullptr);
}

// Queues an answer for a later popup; answers are used in the order they were pushed.
void KwPlatformMenuPushAnswer(const KwPlatformMenuAnswer& aAnswer)
{
    std::lock_guard<std::mutex> lock(Menus().m_Mutex);
    Menus().m_Answers.push_back(aAnswer);
}

// Command 0 can be queued too and dismisses the popup that takes it.
void KwPlatformMenuPushCommand(UINT aCommand)
{
    KwPlatformMenuAnswer answer;
    answer.m_Command = aCommand;
    KwPlatformMenuPushAnswer(answer);
}

void KwPlatformMenuClearScript()
{
    std::lock_guard<std::mutex> lock(Menus().m_Mutex);
    Menus().m_Answers.clear();
}

// Counts the answers no popup has taken yet, so anything above 0 after a script means fewer popups
// were shown than expected.
size_t KwPlatformMenuPendingAnswers()
{
    std::lock_guard<std::mutex> lock(Menus().m_Mutex);
    return Menus().m_Answers.size();
}

// Returns a copy, so the caller can go through it while further popups add records.
std::vector<KwPlatformMenuRecord> KwPlatformMenuRecords()
{
    std::lock_guard<std::mutex> lock(Menus().m_Mutex);
    return Menus().m_Records;
}

void KwPlatformMenuClearRecords()
{
    std::lock_guard<std::mutex> lock(Menus().m_Mutex);
    Menus().m_Records.clear();
}
