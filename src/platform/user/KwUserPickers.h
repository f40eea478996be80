#pragma once
// The common pickers: open and save file, colour and font. None of them waits for a person: like the
// message boxes and popup menus, each takes its answer from the process's script, in order, and is recorded (owner,
// kind, title, filter, initial folder and file, flags, answer). A picker without a scripted answer is dismissed as
// cancelled after KwUserScript.h's unscripted path (which fails a test); an answer scripted for another kind of
// picker counts as none.
//
// File pickers: the chosen path (Windows form) goes into lpstrFile, with nFileOffset / nFileExtension, the file
// title and the filter index; a name without an extension gets lpstrDefExt. With OFN_ALLOWMULTISELECT and several
// names, lpstrFile holds the folder, then each name, each NUL-ended, then one more NUL. A buffer too small for the
// answer gives FALSE with FNERR_BUFFERTOOSMALL from CommDlgExtendedError and the size needed in its first two
// bytes. Cancel gives FALSE with CommDlgExtendedError 0.
// Colour picker: rgbResult. Font picker: the face, height, weight, italic state into lpLogFont, iPointSize (tenths
// of a point) and, with CF_EFFECTS, rgbColors.
// With CC_ENABLEHOOK / CF_ENABLEHOOK the colour and font pickers make a real dialog first, with the children of the
// system's (below), hand every message of it to the hook (WM_INITDIALOG with the picker's structure in lParam),
// show it, and record where it stands and which children show before taking the answer. The colour picker then
// asks the hook with the registered message "commdlg_ColorOK" (lParam: the structure, rgbResult already the
// answer): nonzero refuses the colour, and the next scripted answer is taken with the dialog still up.
// With OFN_ENABLEHOOK the file pickers make such a dialog too (a name box edt1, OK and Cancel) and, for each
// scripted answer, put the name into the structure and send the hook WM_NOTIFY with an OFNOTIFY of code CDN_FILEOK:
// a hook that answers non-zero with a non-zero DWLP_MSGRESULT refuses the name, and the next scripted answer is
// taken with the dialog still up (none left: cancelled).
// Any thread; the script and the records are process-wide.
#include <string>
#include <vector>

#include "KwGdiFonts.h"
#include "KwUserTypes.h"

#define OFN_READONLY 0x00000001u
#define OFN_OVERWRITEPROMPT 0x00000002u
#define OFN_HIDEREADONLY 0x00000004u
#define OFN_NOCHANGEDIR 0x00000008u
#define OFN_ENABLEHOOK 0x00000020u
#define OFN_PATHMUSTEXIST 0x00000800u
#define OFN_FILEMUSTEXIST 0x00001000u
#define OFN_CREATEPROMPT 0x00002000u
#define OFN_ALLOWMULTISELECT 0x00000200u
#define OFN_EXPLORER 0x00080000u
#define OFN_NOREADONLYRETURN 0x00008000u
#define OFN_ENABLESIZING 0x00800000u

#define CC_RGBINIT 0x00000001u
#define CC_FULLOPEN 0x00000002u
#define CC_PREVENTFULLOPEN 0x00000004u
#define CC_ENABLEHOOK 0x00000010u
#define CC_ANYCOLOR 0x00000100u

#define CF_SCREENFONTS 0x00000001u
#define CF_ENABLEHOOK 0x00000008u
#define CF_INITTOLOGFONTSTRUCT 0x00000040u
#define CF_EFFECTS 0x00000100u
#define CF_LIMITSIZE 0x00002000u
#define CF_NOSCRIPTSEL 0x00800000u

#define BIF_RETURNONLYFSDIRS 0x00000001u
#define BIF_DONTGOBELOWDOMAIN 0x00000002u
#define BIF_STATUSTEXT 0x00000004u
#define BIF_EDITBOX 0x00000010u
#define BIF_VALIDATE 0x00000020u
#define BIF_NEWDIALOGSTYLE 0x00000040u
#define BIF_USENEWUI (BIF_NEWDIALOGSTYLE | BIF_EDITBOX)
#define BIF_NONEWFOLDERBUTTON 0x00000200u
#define BIF_BROWSEINCLUDEFILES 0x00004000u

// The children of the hooked pickers' dialogs.
#define COLOR_MIX 719 // "Define Custom Colors >>"
#define COLOR_BOX1 720 // the basic colours' grid
#define COLOR_CUSTOM1 721 // the custom colours' grid
#define pshHelp 0x040e
#define stc2 0x0441 // the file picker's type label
#define stc3 0x0442 // its name label
#define edt1 0x0480 // its name box
#define chx1 0x0410 // strikeout
#define chx2 0x0411 // underline
#define grp1 0x0430 // effects
#define grp2 0x0431 // sample
#define stc5 0x0444 // the sample's text
#define cmb1 0x0470 // face
#define cmb2 0x0471 // style
#define cmb3 0x0472 // size
#define cmb4 0x0473 // colour
#define COLOROKSTRINGA "commdlg_ColorOK"

#define FNERR_BUFFERTOOSMALL 0x3003u
#define CDERR_STRUCTSIZE 0x0001u

typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

// The file pickers' notices to their hook (WM_NOTIFY).
#define CDN_FIRST (0U - 601U)
#define CDN_FILEOK (CDN_FIRST - 5U)
typedef UINT_PTR(CALLBACK* LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR(CALLBACK* LPCFHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEA
{
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile;
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
};
typedef OPENFILENAMEA* LPOPENFILENAMEA;

// What CDN_FILEOK carries; its head has the layout of the controls' NMHDR.
struct OFNOTIFYA
{
    struct
    {
        HWND hwndFrom;
        UINT_PTR idFrom;
        UINT code;
    } hdr;
    LPOPENFILENAMEA lpOFN;
    LPSTR pszFile;
};

struct OPENFILENAMEW
{
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCWSTR lpstrFilter;
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPWSTR lpstrFile;
    DWORD nMaxFile;
    LPWSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCWSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
};
typedef OPENFILENAMEW* LPOPENFILENAMEW;

struct CHOOSECOLORA
{
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;
    COLORREF* lpCustColors;
    DWORD Flags;
    LPARAM lCustData;
    LPCCHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
};
typedef CHOOSECOLORA* LPCHOOSECOLORA;

struct CHOOSECOLORW
{
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;
    COLORREF* lpCustColors;
    DWORD Flags;
    LPARAM lCustData;
    LPCCHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
};
typedef CHOOSECOLORW* LPCHOOSECOLORW;

struct CHOOSEFONTA
{
    DWORD lStructSize;
    HWND hwndOwner;
    HDC hDC;
    LOGFONTA* lpLogFont;
    INT iPointSize;
    DWORD Flags;
    COLORREF rgbColors;
    LPARAM lCustData;
    LPCFHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
    HINSTANCE hInstance;
    LPSTR lpszStyle;
    WORD nFontType;
    INT nSizeMin;
    INT nSizeMax;
};
typedef CHOOSEFONTA* LPCHOOSEFONTA;

struct CHOOSEFONTW
{
    DWORD lStructSize;
    HWND hwndOwner;
    HDC hDC;
    LOGFONTW* lpLogFont;
    INT iPointSize;
    DWORD Flags;
    COLORREF rgbColors;
    LPARAM lCustData;
    LPCFHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
    HINSTANCE hInstance;
    LPWSTR lpszStyle;
    WORD nFontType;
    INT nSizeMin;
    INT nSizeMax;
};
typedef CHOOSEFONTW* LPCHOOSEFONTW;

// Item lists of the folder picker: ours hold one item with the folder's path; end with an item of size 0.
struct SHITEMID
{
    USHORT cb; // the item's bytes, cb included
    BYTE abID[1];
};
struct ITEMIDLIST
{
    SHITEMID mkid;
};
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;

typedef int(CALLBACK* BFFCALLBACK)(HWND, UINT, LPARAM, LPARAM);

struct BROWSEINFOA
{
    HWND hwndOwner;
    PCIDLIST_ABSOLUTE pidlRoot;
    LPSTR pszDisplayName; // MAX_PATH characters: the chosen folder's name
    LPCSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};
typedef BROWSEINFOA* LPBROWSEINFOA;

struct BROWSEINFOW
{
    HWND hwndOwner;
    PCIDLIST_ABSOLUTE pidlRoot;
    LPWSTR pszDisplayName;
    LPCWSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};
typedef BROWSEINFOW* LPBROWSEINFOW;

extern "C" {
KW_USER_EXPORT BOOL GetOpenFileNameA(LPOPENFILENAMEA aDialog);
KW_USER_EXPORT BOOL GetOpenFileNameW(LPOPENFILENAMEW aDialog);
KW_USER_EXPORT BOOL GetSaveFileNameA(LPOPENFILENAMEA aDialog);
KW_USER_EXPORT BOOL GetSaveFileNameW(LPOPENFILENAMEW aDialog);
KW_USER_EXPORT BOOL ChooseColorA(LPCHOOSECOLORA aDialog);
KW_USER_EXPORT BOOL ChooseColorW(LPCHOOSECOLORW aDialog);
KW_USER_EXPORT BOOL ChooseFontA(LPCHOOSEFONTA aDialog);
KW_USER_EXPORT BOOL ChooseFontW(LPCHOOSEFONTW aDialog);
// The folder picker: the scripted folder (m_Paths[0]) as an item list the caller frees with CoTaskMemFree, and its
// last part in pszDisplayName; NULL when cancelled. The record holds the title, the flags and the root's path.
// No callback runs: there is no dialog window for BFFM_ messages.
KW_USER_EXPORT PIDLIST_ABSOLUTE SHBrowseForFolderA(LPBROWSEINFOA aInfo);
KW_USER_EXPORT PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW aInfo);
// The folder of one of our item lists into a buffer of MAX_PATH characters; FALSE (and an empty text) for another
// list or a path that does not fit.
KW_USER_EXPORT BOOL SHGetPathFromIDListA(PCIDLIST_ABSOLUTE aList, LPSTR aPath);
KW_USER_EXPORT BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE aList, LPWSTR aPath);
// The calling thread's reason for the last picker's FALSE (0: cancelled).
KW_USER_EXPORT DWORD CommDlgExtendedError();
}

enum KwPlatformPickerKind : UINT
{
    KW_PICKER_OPEN = 1,
    KW_PICKER_SAVE,
    KW_PICKER_COLOR,
    KW_PICKER_FONT,
    KW_PICKER_FOLDER,
};

// One scripted answer. m_Ok false: the person cancelled.
struct KwPlatformPickerAnswer
{
    UINT m_Kind = KW_PICKER_OPEN;
    bool m_Ok = true;
    // Open / save: one path, or with OFN_ALLOWMULTISELECT several of one folder; folder: one. Windows form, UTF-8.
    std::vector<std::string> m_Paths;
    DWORD m_FilterIndex = 0; // 0 keeps the caller's
    COLORREF m_Color = 0; // colour, and the font's colour
    std::string m_Face; // font
    LONG m_Height = 0; // font: LOGFONT height
    LONG m_Weight = 400;
    bool m_Italic = false;
    INT m_PointSize = 0; // tenths of a point
};

// A child of a hooked picker's dialog after the hook's WM_INITDIALOG; its place in the dialog's client.
struct KwPlatformPickerItem
{
    int m_Id;
    bool m_bVisible;
    RECT m_Rect;
};

// One shown picker. Texts as UTF-8; a filter's pairs joined by '|'.
struct KwPlatformPickerRecord
{
    UINT m_Kind;
    HWND m_Owner;
    std::string m_Title;
    std::string m_Filter;
    std::string m_InitialDir;
    std::string m_InitialFile;
    DWORD m_Flags;
    bool m_Ok;
    KwPlatformPickerAnswer m_Answer;
    bool m_bScripted;
    // Hooked pickers: the dialog's window rectangle (screen) and client size, its topmost state and children after
    // WM_INITDIALOG, and the colours the hook refused.
    bool m_bHooked = false;
    RECT m_DialogRect{};
    SIZE m_ClientSize{};
    bool m_bTopmost = false;
    std::vector<KwPlatformPickerItem> m_Items{};
    int m_nRefused = 0;
};

KW_USER_EXPORT void KwPlatformPickerPushAnswer(const KwPlatformPickerAnswer& aAnswer);
KW_USER_EXPORT void KwPlatformPickerClearScript();
KW_USER_EXPORT size_t KwPlatformPickerPendingAnswers();
KW_USER_EXPORT std::vector<KwPlatformPickerRecord> KwPlatformPickerRecords();
KW_USER_EXPORT void KwPlatformPickerClearRecords();
