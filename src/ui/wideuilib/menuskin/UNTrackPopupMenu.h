#pragma once
// Skinned popup menus. While UNTrackPopupMenu runs, a CBT hook of the calling thread catches every menu window
// ("#32768") made for the menu and its submenus: each gets a CUMenuFrame (a flat one-pixel frame inside a white band)
// and, unless the menu class already casts the system's drop shadow, two shadow windows darkened from the screen
// behind them. Only on the Windows versions whose GetOSVersionCode is 3 to 8; on others the menu is shown plainly.
//
// These sources are compiled into every library that shows such menus (the control library, the client core, the
// Q&A component); each copy keeps its own hook, frame colour and lock (hidden symbols), so the copies never meet.
// User-interface thread only.
#include "KwUserMenus.h"

// Installs the hook, shows the menu with TrackPopupMenuEx and these arguments, removes the hook; gives
// TrackPopupMenuEx's result (the chosen command with TPM_RETURNCMD). The menu animation setting the user had is put
// back afterwards (the hook keeps it off while the menu is up).
int UNTrackPopupMenu(HMENU aMenu, UINT aFlags, int aX, int aY, HWND aOwner, TPMPARAMS* aParams);
