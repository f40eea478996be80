#pragma once
// The notification area: Shell_NotifyIcon keeps each icon (its owner window, id, callback message, a copy of the
// icon and the tip) in a small window of the layer's own, "Shell_TrayWnd", a strip at the bottom right of the
// screen shown while it holds icons. A click on an icon there posts the icon's callback message to its owner
// (wParam the id, lParam the mouse message: WM_LBUTTONDOWN ... WM_RBUTTONUP, the double clicks, WM_MOUSEMOVE),
// as the shell does, so tests click it through the layer's mouse injection. The strip is made on the thread of
// the first NIM_ADD and lives until that thread ends; an owner's icons go with the owner. Any thread.
#include <string>
#include <vector>

#include "KwUserTypes.h"

#define NIM_ADD 0x00000000u
#define NIM_MODIFY 0x00000001u
#define NIM_DELETE 0x00000002u
#define NIF_MESSAGE 0x00000001u
#define NIF_ICON 0x00000002u
#define NIF_TIP 0x00000004u

struct NOTIFYICONDATAW
{
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    WCHAR szTip[128];
};
struct NOTIFYICONDATAA
{
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    CHAR szTip[128];
};
typedef NOTIFYICONDATAW* PNOTIFYICONDATAW;
typedef NOTIFYICONDATAA* PNOTIFYICONDATAA;

extern "C" {
// NIM_ADD: FALSE when the owner is not a window or has an icon of that id already; NIM_MODIFY / NIM_DELETE: FALSE
// when there is no such icon. Only the fields uFlags names are taken.
KW_USER_EXPORT BOOL Shell_NotifyIconW(DWORD aMessage, PNOTIFYICONDATAW aData);
KW_USER_EXPORT BOOL Shell_NotifyIconA(DWORD aMessage, PNOTIFYICONDATAA aData);
}

// What the notification area holds, in the order the icons were added.
struct KwPlatformTrayIcon
{
    HWND m_Owner;
    UINT m_Id;
    UINT m_Callback;
    HICON m_Icon; // the area's own copy
    std::u16string m_Tip;
};
KW_USER_EXPORT std::vector<KwPlatformTrayIcon> KwPlatformTrayIcons();
// The strip's window (NULL before the first icon), and where an icon lies on the screen: false for no such icon.
KW_USER_EXPORT HWND KwPlatformTrayWindow();
KW_USER_EXPORT bool KwPlatformTrayIconRect(HWND aOwner, UINT aId, RECT& aScreen);
