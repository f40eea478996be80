#pragma once
// The co-browsing library's resources: the resource library kwcomptres beside this library, and the ids of its
// strings and bitmaps. GUI thread.
#include <string>

#include "KwPlatformTypes.h"

constexpr UINT IDS_CB_ADDRESS = 20504;
constexpr UINT IDS_CB_LIMIT_TEXT = 20532;
constexpr UINT IDS_CB_LIMIT_CAPTION = 20533;
constexpr UINT IDB_CB_TAB_CLOSE = 20510;
constexpr UINT IDB_CB_ADDNEW_DISABLED = 20511;
constexpr UINT IDB_CB_ADDNEW_NORMAL = 20512;
constexpr UINT IDB_CB_ADDNEW_HOVER = 20513;
constexpr UINT IDB_CB_ADDNEW_PRESSED = 20514;
constexpr UINT IDB_CB_TAB_ITEM = 20534;

// The resource library, or null before the library started.
HINSTANCE CoBrowseResources();
// A string of it as ANSI text; empty when it is missing.
std::string CoBrowseLoadString(UINT aId);
