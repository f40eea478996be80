#pragma once
// The clipboard of the process (not the X11 one), with its text formats, and the movable global memory its data
// lives in.
//
// Open / Empty / Set / Close as in Win32: only the window (or thread, for NULL) that opened it may change it, and
// SetClipboardData takes the memory over. CF_TEXT (ANSI code page 1252) and CF_UNICODETEXT stand in for each other:
// asking for the one that was not set gives it converted (made once, owned by the clipboard). GetClipboardData
// needs the clipboard open; IsClipboardFormatAvailable does not. Any thread.
#include "KwUserTypes.h"

#define CF_TEXT 1u
#define CF_BITMAP 2u
#define CF_METAFILEPICT 3u // a METAFILEPICT (KwGdiMetafile.h); the clipboard deletes its metafile with it
#define CF_OEMTEXT 7u
#define CF_DIB 8u
#define CF_UNICODETEXT 13u
#define CF_LOCALE 16u

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#define WM_DRAWCLIPBOARD 0x0308u
#define WM_CHANGECBCHAIN 0x030Du

extern "C" {
// Movable memory: a handle that GlobalLock turns into its pointer (GMEM_FIXED: the handle is the pointer). At most
// 256 MiB per block (ERROR_NOT_ENOUGH_MEMORY beyond).
KW_USER_EXPORT HGLOBAL GlobalAlloc(UINT aFlags, SIZE_T aBytes);
KW_USER_EXPORT LPVOID GlobalLock(HGLOBAL aMemory);
KW_USER_EXPORT BOOL GlobalUnlock(HGLOBAL aMemory);
KW_USER_EXPORT SIZE_T GlobalSize(HGLOBAL aMemory);
KW_USER_EXPORT HGLOBAL GlobalFree(HGLOBAL aMemory); // NULL on success, the handle when it is not one

KW_USER_EXPORT BOOL OpenClipboard(HWND aOwner);
KW_USER_EXPORT BOOL CloseClipboard();
KW_USER_EXPORT BOOL EmptyClipboard();
KW_USER_EXPORT HANDLE SetClipboardData(UINT aFormat, HANDLE aData);
KW_USER_EXPORT HANDLE GetClipboardData(UINT aFormat);
KW_USER_EXPORT BOOL IsClipboardFormatAvailable(UINT aFormat);
KW_USER_EXPORT int CountClipboardFormats();
KW_USER_EXPORT UINT EnumClipboardFormats(UINT aFormat);
KW_USER_EXPORT HWND GetClipboardOwner();

// The clipboard viewer chain. SetClipboardViewer puts a window first and answers the one that was first (each
// viewer hands WM_DRAWCLIPBOARD and WM_CHANGECBCHAIN on to the next itself); the new viewer gets WM_DRAWCLIPBOARD
// at once. WM_DRAWCLIPBOARD is sent to the first viewer after each close of the clipboard that changed it, and
// posted when another program of the display took the display's clipboard. ChangeClipboardChain(remove, next)
// sends WM_CHANGECBCHAIN(remove, next) to the first viewer and makes next first when remove was.
KW_USER_EXPORT HWND SetClipboardViewer(HWND aViewer);
KW_USER_EXPORT BOOL ChangeClipboardChain(HWND aRemove, HWND aNext);
KW_USER_EXPORT HWND GetClipboardViewer();
// The presenter's notice that another program of the display owns the display's clipboard now (any thread).
KW_USER_EXPORT void KwPlatformClipboardChangedOutside();
KW_USER_EXPORT UINT RegisterClipboardFormatA(LPCSTR aName);
KW_USER_EXPORT UINT RegisterClipboardFormatW(LPCWSTR aName);
}
