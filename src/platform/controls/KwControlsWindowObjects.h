#pragma once
// The one table of window objects that the header-only window library's procedures use to find the object of a
// handle, with the object a thread is creating now. It lives here, in a library every window user loads, so a
// component unloaded with its windows neither takes the table with it nor leaves it ownerless.
#include "KwControlsExport.h"
#include "KwPlatformTypes.h"

KW_CONTROLS_EXPORT void KwWindowObjectBind(HWND aWindow, void* aObject);
KW_CONTROLS_EXPORT void* KwWindowObjectFind(HWND aWindow);
KW_CONTROLS_EXPORT void KwWindowObjectUnbind(HWND aWindow);
// The calling thread's object under creation (null when none).
KW_CONTROLS_EXPORT void*& KwWindowObjectCreating();
