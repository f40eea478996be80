#pragma once
// Bitmaps, icons and cursors from resource modules and picture files, and the icon objects of the window layer.
//
// A bitmap resource or file may be a BMP or a PNG. LoadBitmap and LoadImage without LR_CREATEDIBSECTION give a
// device bitmap (monochrome for a 1-bit picture, else 32 bits); with it, a DIB section of the file's depth (PNG: 32
// bits, top-down). A size other than 0 stretches a bitmap to it. Icons and cursors are ICO / CUR files: the image
// nearest to the asked size (LR_DEFAULTSIZE: SM_CXICON / SM_CXCURSOR; 0: the first image). LoadIcon and LoadCursor
// use the system size and, like LR_SHARED, give one handle per resource that DestroyIcon leaves alone.
// LR_LOADFROMFILE takes the name as a Windows path (KwPlatformToNativePath). A damaged picture gives NULL and one
// line on standard error, never a read outside its bytes.
//
// An icon holds copies of its colour and mask bitmaps; GetIconInfo hands out new copies for the caller to delete.
// DrawIconEx draws an icon whose 32-bit colour bitmap carries alpha (its fourth bytes are not all equal) by that
// alpha; any other through its mask: the mask ANDed, then the colour XORed (DI_MASK or DI_IMAGE alone copy that
// part). A monochrome icon (no colour bitmap) has the AND mask over the XOR mask in one bitmap twice as high.
// The handles are the layer's own small ids; any thread may use them.
//
// LoadBitmap(NULL, OBM_...) draws the system's bitmap in the classic look from the system colours, a new bitmap
// for the caller to delete each time: the scroll arrows (and OBM_COMBO) are SM_CXVSCROLL square buttons, the
// caption buttons (OBM_CLOSE, OBM_REDUCE, OBM_ZOOM, OBM_RESTORE) SM_CXSIZE x SM_CYSIZE, 32 bits; ...D is pushed
// (a flat shadow edge, the mark moved by one), ...I greyed. OBM_CHECK and OBM_MNARROW are monochrome squares of
// SM_CXMENUCHECK, the mark 0 (black) on 1 (white). Other ids: NULL with ERROR_RESOURCE_NAME_NOT_FOUND.
#include "KwGdiTypes.h"
#include "KwUserTypes.h"

#define IMAGE_BITMAP 0u
#define IMAGE_ICON 1u
#define IMAGE_CURSOR 2u

#define LR_DEFAULTCOLOR 0x00000000u
#define LR_MONOCHROME 0x00000001u
#define LR_LOADFROMFILE 0x00000010u
#define LR_LOADTRANSPARENT 0x00000020u
#define LR_DEFAULTSIZE 0x00000040u
#define LR_LOADMAP3DCOLORS 0x00001000u
#define LR_CREATEDIBSECTION 0x00002000u
#define LR_SHARED 0x00008000u

#define DI_MASK 0x0001u
#define DI_IMAGE 0x0002u
#define DI_NORMAL 0x0003u
#define DI_COMPAT 0x0004u
#define DI_DEFAULTSIZE 0x0008u

#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDI_HAND MAKEINTRESOURCEA(32513)
#define IDI_QUESTION MAKEINTRESOURCEA(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEA(32515)
#define IDI_ASTERISK MAKEINTRESOURCEA(32516)
#define IDI_WINLOGO MAKEINTRESOURCEA(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

// The system's bitmaps of LoadBitmap(NULL, MAKEINTRESOURCE(OBM_...)).
#define OBM_CLOSE 32754
#define OBM_UPARROW 32753
#define OBM_DNARROW 32752
#define OBM_RGARROW 32751
#define OBM_LFARROW 32750
#define OBM_REDUCE 32749
#define OBM_ZOOM 32748
#define OBM_RESTORE 32747
#define OBM_REDUCED 32746
#define OBM_ZOOMD 32745
#define OBM_RESTORED 32744
#define OBM_UPARROWD 32743
#define OBM_DNARROWD 32742
#define OBM_RGARROWD 32741
#define OBM_LFARROWD 32740
#define OBM_MNARROW 32739
#define OBM_COMBO 32738
#define OBM_UPARROWI 32737
#define OBM_DNARROWI 32736
#define OBM_RGARROWI 32735
#define OBM_LFARROWI 32734
#define OBM_BTNCORNERS 32758
#define OBM_CHECKBOXES 32759
#define OBM_CHECK 32760

struct ICONINFO
{
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
};
typedef ICONINFO* PICONINFO;

extern "C" {
KW_USER_EXPORT HBITMAP LoadBitmapA(HINSTANCE aModule, LPCSTR aName);
KW_USER_EXPORT HBITMAP LoadBitmapW(HINSTANCE aModule, LPCWSTR aName);
// IMAGE_BITMAP gives an HBITMAP, IMAGE_ICON an HICON, IMAGE_CURSOR an HCURSOR.
KW_USER_EXPORT HANDLE LoadImageA(HINSTANCE aModule, LPCSTR aName, UINT aType, int aWidth, int aHeight, UINT aFlags);
KW_USER_EXPORT HANDLE LoadImageW(HINSTANCE aModule, LPCWSTR aName, UINT aType, int aWidth, int aHeight, UINT aFlags);
// aModule NULL: the system icons IDI_APPLICATION ... IDI_WINLOGO (pictures of the layer's own).
KW_USER_EXPORT HICON LoadIconA(HINSTANCE aModule, LPCSTR aName);
KW_USER_EXPORT HICON LoadIconW(HINSTANCE aModule, LPCWSTR aName);

KW_USER_EXPORT HICON CreateIconIndirect(PICONINFO aInfo);
KW_USER_EXPORT BOOL GetIconInfo(HICON aIcon, PICONINFO aInfo);
KW_USER_EXPORT HICON CopyIcon(HICON aIcon);
KW_USER_EXPORT BOOL DestroyIcon(HICON aIcon);
KW_USER_EXPORT BOOL DestroyCursor(HCURSOR aCursor);
// aWidth / aHeight 0: the icon's own size, or the system size with DI_DEFAULTSIZE. A brush first fills the
// rectangle (the flicker-free form draws the same picture). aStep is ignored: icons have one frame.
KW_USER_EXPORT BOOL DrawIconEx(HDC aDc, int aX, int aY, HICON aIcon, int aWidth, int aHeight, UINT aStep, HBRUSH aBrush,
                               UINT aFlags);
KW_USER_EXPORT BOOL DrawIcon(HDC aDc, int aX, int aY, HICON aIcon);
}
