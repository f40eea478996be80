#pragma once
// Test seams of one copy of the skinned popup menus (UNTrackPopupMenu.h).
#include "KwUserTypes.h"

// This copy's hook while one of its menus is up, NULL otherwise.
HHOOK UNMenuSkinHook();
// This copy's frame colour (RGB(120,180,100) once a menu was shown on a skinned version, 0 before).
COLORREF UNMenuSkinFrameColor();
