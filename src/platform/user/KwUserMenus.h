#pragma once
// Menus: built in code or loaded from a resource module, item states readable for tests, and popup menus that
// wait for a person only while a presenter shows them to one.
//
// TrackPopupMenu(Ex) sends WM_ENTERMENULOOP and WM_INITMENUPOPUP to the owner, creates a "#32768" window at the
// point (WH_CBT hooks see its creation; it is shown without activation, so WM_NCPAINT / WM_PAINT come while the
// queue is pumped; it draws its items one SM_CYMENU row each, on the menu colour), runs the owner's queue until the scripted answer is ready, then destroys the window and sends
// WM_UNINITMENUPOPUP and WM_EXITMENULOOP. The answer is the next one of the script (KwPlatformMenuPushAnswer):
// a command id, or 0 for a menu dismissed. A command that is not an enabled item of the menu (or of its popups)
// counts as dismissed. With TPM_RETURNCMD the command is returned; otherwise WM_COMMAND is posted to the owner and
// the result is non-zero when an item was chosen. A popup with no scripted answer is dismissed and reported as
// unscripted (KwPlatformUnscripted: in a test, that fails the test), unless a presenter shows the windows to a
// person: then the popup takes the capture and waits for a left-button release, on an enabled item (its command)
// or outside the menu (dismissed). Every popup is recorded.
// An MF_OWNERDRAW item keeps the value passed in place of its text as its data; the popup asks its owner for the
// item's size with WM_MEASUREITEM (ODT_MENU) before it is made and has the owner draw the item's row with
// WM_DRAWITEM (the menu as hwndItem, ODS_SELECTED / GRAYED / DISABLED / CHECKED, the row as wide as the popup).
// Threads: menus may be built and read from any thread; TrackPopupMenu runs on the owner's thread.
#include <functional>
#include <string>
#include <vector>

#include "KwUserTypes.h"

#define MF_STRING 0x0000u
#define MF_ENABLED 0x0000u
#define MF_UNCHECKED 0x0000u
#define MF_BYCOMMAND 0x0000u
#define MF_GRAYED 0x0001u
#define MF_DISABLED 0x0002u
#define MF_BITMAP 0x0004u
#define MF_CHECKED 0x0008u
#define MF_POPUP 0x0010u
#define MF_MENUBARBREAK 0x0020u
#define MF_MENUBREAK 0x0040u
#define MF_OWNERDRAW 0x0100u
#define MF_BYPOSITION 0x0400u
#define MF_SEPARATOR 0x0800u
#define MF_DEFAULT 0x1000u

#define TPM_LEFTBUTTON 0x0000u
#define TPM_RIGHTBUTTON 0x0002u
#define TPM_LEFTALIGN 0x0000u
#define TPM_CENTERALIGN 0x0004u
#define TPM_RIGHTALIGN 0x0008u
#define TPM_TOPALIGN 0x0000u
#define TPM_VCENTERALIGN 0x0010u
#define TPM_BOTTOMALIGN 0x0020u
#define TPM_NONOTIFY 0x0080u
#define TPM_RETURNCMD 0x0100u

struct TPMPARAMS
{
    UINT cbSize;
    RECT rcExclude;
};
typedef TPMPARAMS* LPTPMPARAMS;

extern "C" {
KW_USER_EXPORT HMENU CreateMenu();
KW_USER_EXPORT HMENU CreatePopupMenu();
KW_USER_EXPORT BOOL DestroyMenu(HMENU aMenu); // with its popups
KW_USER_EXPORT BOOL IsMenu(HMENU aMenu);
KW_USER_EXPORT BOOL AppendMenuA(HMENU aMenu, UINT aFlags, UINT_PTR aId, LPCSTR aText);
KW_USER_EXPORT BOOL AppendMenuW(HMENU aMenu, UINT aFlags, UINT_PTR aId, LPCWSTR aText);
KW_USER_EXPORT BOOL InsertMenuA(HMENU aMenu, UINT aPosition, UINT aFlags, UINT_PTR aId, LPCSTR aText);
KW_USER_EXPORT BOOL InsertMenuW(HMENU aMenu, UINT aPosition, UINT aFlags, UINT_PTR aId, LPCWSTR aText);
KW_USER_EXPORT BOOL ModifyMenuA(HMENU aMenu, UINT aPosition, UINT aFlags, UINT_PTR aId, LPCSTR aText);
KW_USER_EXPORT BOOL ModifyMenuW(HMENU aMenu, UINT aPosition, UINT aFlags, UINT_PTR aId, LPCWSTR aText);
// RemoveMenu keeps a popup alive; DeleteMenu destroys it.
KW_USER_EXPORT BOOL RemoveMenu(HMENU aMenu, UINT aPosition, UINT aFlags);
KW_USER_EXPORT BOOL DeleteMenu(HMENU aMenu, UINT aPosition, UINT aFlags);
// Give the previous state (MF_GRAYED | MF_DISABLED, MF_CHECKED), or -1 for a missing item.
KW_USER_EXPORT BOOL EnableMenuItem(HMENU aMenu, UINT aItem, UINT aFlags);
KW_USER_EXPORT DWORD CheckMenuItem(HMENU aMenu, UINT aItem, UINT aFlags);
KW_USER_EXPORT BOOL SetMenuDefaultItem(HMENU aMenu, UINT aItem, UINT aByPosition);
KW_USER_EXPORT int GetMenuItemCount(HMENU aMenu); // -1 for an invalid menu
KW_USER_EXPORT UINT GetMenuItemID(HMENU aMenu, int aPosition); // -1 for popups and missing items
KW_USER_EXPORT HMENU GetSubMenu(HMENU aMenu, int aPosition);
KW_USER_EXPORT UINT GetMenuState(HMENU aMenu, UINT aItem, UINT aFlags);
KW_USER_EXPORT int GetMenuStringA(HMENU aMenu, UINT aItem, LPSTR aText, int aMax, UINT aFlags);
KW_USER_EXPORT int GetMenuStringW(HMENU aMenu, UINT aItem, LPWSTR aText, int aMax, UINT aFlags);
KW_USER_EXPORT HMENU LoadMenuA(HINSTANCE aModule, LPCSTR aName);
KW_USER_EXPORT HMENU LoadMenuW(HINSTANCE aModule, LPCWSTR aName);
// The window's menu bar (top-level windows; the client area shrinks by SM_CYMENU). SetMenu(NULL) removes it.
KW_USER_EXPORT BOOL SetMenu(HWND aWindow, HMENU aMenu);
KW_USER_EXPORT HMENU GetMenu(HWND aWindow);
KW_USER_EXPORT BOOL DrawMenuBar(HWND aWindow);
KW_USER_EXPORT BOOL TrackPopupMenu(HMENU aMenu, UINT aFlags, int aX, int aY, int aReserved, HWND aOwner,
                                   const RECT* aRect);
KW_USER_EXPORT BOOL TrackPopupMenuEx(HMENU aMenu, UINT aFlags, int aX, int aY, HWND aOwner, LPTPMPARAMS aParams);
}

struct KwPlatformMenuItemRecord
{
    UINT m_Id; // 0 for separators and popups
    UINT m_State; // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_SEPARATOR, MF_DEFAULT bits
    std::string m_Text; // UTF-8
};

struct KwPlatformMenuRecord
{
    HWND m_Owner;
    UINT m_Flags;
    POINT m_Point;
    std::vector<KwPlatformMenuItemRecord> m_Items; // the popup's own items, as they were when shown
    UINT m_Command; // what the popup gave (0: dismissed)
    bool m_bScripted;
};

// One scripted answer: the command, taken once m_Ready gives true (asked inside the menu's loop).
struct KwPlatformMenuAnswer
{
    UINT m_Command = 0;
    std::function<bool()> m_Ready;
};

KW_USER_EXPORT void KwPlatformMenuPushAnswer(const KwPlatformMenuAnswer& aAnswer);
KW_USER_EXPORT void KwPlatformMenuPushCommand(UINT aCommand);
KW_USER_EXPORT void KwPlatformMenuClearScript();
KW_USER_EXPORT size_t KwPlatformMenuPendingAnswers();
KW_USER_EXPORT std::vector<KwPlatformMenuRecord> KwPlatformMenuRecords();
KW_USER_EXPORT void KwPlatformMenuClearRecords();
// The items of a menu as a record (for tests that read states without showing it).
KW_USER_EXPORT std::vector<KwPlatformMenuItemRecord> KwPlatformMenuItems(HMENU aMenu);
