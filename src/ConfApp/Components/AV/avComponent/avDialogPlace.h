#pragma once
// Where the component's pop-up dialogs appear: over the video panel when the panel lies on a monitor to the right
// of the primary screen, else centred the usual way. UI thread only.
#include "KwPlatformTypes.h"

// aPanel: the video panel's client rectangle in screen coordinates. Over the panel the window takes the dialog's
// client size plus 4 x 22 and is moved without repainting; otherwise it is centred over its owner (or parent)
// when that is visible and not minimised, else over the work area, and kept inside the work area.
void KwAVPlaceDialog(HWND aDialog, const RECT& aPanel);
