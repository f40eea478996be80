#pragma once
// Resources read from resource modules: shared libraries made by kwrc from a .kwres source (KwResourceFormat.h),
// found through their module handle. LoadLibraryA("kwConfRes.dll") loads libkwConfRes.so; every call here then
// reads that module's table. A module without a table, or one whose table is damaged (an entry outside its data),
// has no resources: the calls fail with ERROR_RESOURCE_DATA_NOT_FOUND and one log line on standard error.
//
// Names are numbers (MAKEINTRESOURCE); named resources are not supported (ERROR_RESOURCE_NAME_NOT_FOUND).
// All calls may come from any thread; what they give lives as long as the module stays loaded.
//
// Source format (UTF-8 text, '#' starts a comment):
//   string <id> "text"                       \n \t \" \\ \uXXXX escapes
//   bitmap|icon|cursor|data <id> "file"      the file's bytes, from beside the source
//   menu <id> ... end                        item <id> "text" [grayed|disabled|checked|default], separator,
//                                            popup "text" ... end
//   accelerators <id> ... end                key <'X'|number|VK_name> <command> [ctrl] [shift] [alt] [char]
//   dialog <id> <x> <y> <cx> <cy> "caption" [style <n>] [exstyle <n>] [font <size> "face"]
//     control <id> "class" "text" <style> <x> <y> <cx> <cy> [exstyle <n>] ... end
// In CMake: kw_resource_module(<name> <source.kwres>) builds lib<name>.so beside the programs.
#include "KwPlatformModules.h" // MAKEINTRESOURCEA
#include "KwResourceFormat.h"
#include "KwUserTypes.h"

#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_MENU MAKEINTRESOURCEA(4)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_ACCELERATOR MAKEINTRESOURCEA(9)
#define RT_RCDATA MAKEINTRESOURCEA(10)

#define FVIRTKEY 0x01u
#define FNOINVERT 0x02u
#define FSHIFT 0x04u
#define FCONTROL 0x08u
#define FALT 0x10u

struct ACCEL
{
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
typedef ACCEL* LPACCEL;

extern "C" {
KW_USER_EXPORT HRSRC FindResourceA(HMODULE aModule, LPCSTR aName, LPCSTR aType);
KW_USER_EXPORT HRSRC FindResourceW(HMODULE aModule, LPCWSTR aName, LPCWSTR aType);
KW_USER_EXPORT HGLOBAL LoadResource(HMODULE aModule, HRSRC aResource);
KW_USER_EXPORT LPVOID LockResource(HGLOBAL aData);
KW_USER_EXPORT DWORD SizeofResource(HMODULE aModule, HRSRC aResource);
KW_USER_EXPORT BOOL FreeResource(HGLOBAL aData);

// Copies at most aMax - 1 characters and a NUL and gives the count; 0 for a missing string. LoadStringW with aMax 0
// puts a read-only pointer to the (not NUL-ended) text into aBuffer and gives its length.
KW_USER_EXPORT int LoadStringA(HINSTANCE aModule, UINT aId, LPSTR aBuffer, int aMax);
KW_USER_EXPORT int LoadStringW(HINSTANCE aModule, UINT aId, LPWSTR aBuffer, int aMax);

KW_USER_EXPORT HACCEL LoadAcceleratorsA(HINSTANCE aModule, LPCSTR aName);
KW_USER_EXPORT HACCEL LoadAcceleratorsW(HINSTANCE aModule, LPCWSTR aName);
KW_USER_EXPORT HACCEL CreateAcceleratorTableA(LPACCEL aEntries, int aCount);
KW_USER_EXPORT HACCEL CreateAcceleratorTableW(LPACCEL aEntries, int aCount);
KW_USER_EXPORT int CopyAcceleratorTableA(HACCEL aTable, LPACCEL aEntries, int aCount);
KW_USER_EXPORT BOOL DestroyAcceleratorTable(HACCEL aTable);
// A WM_KEYDOWN / WM_SYSKEYDOWN (virtual-key entries) or WM_CHAR (character entries) that matches an entry with the
// present Shift, Ctrl and Alt state sends WM_COMMAND MAKEWPARAM(cmd, 1) to aWindow and gives 1; else 0.
KW_USER_EXPORT int TranslateAcceleratorA(HWND aWindow, HACCEL aTable, LPMSG aMsg);
KW_USER_EXPORT int TranslateAcceleratorW(HWND aWindow, HACCEL aTable, LPMSG aMsg);
}

// The bytes of a resource (NULL and 0 when missing), for the other parts of the layer and for tests.
KW_USER_EXPORT const unsigned char* KwPlatformResourceBytes(HMODULE aModule, UINT aType, UINT aId, DWORD* aSize);
