#pragma once
// The window layer's screen source on an X display (KwUserScreenSource.h): the root window's pixels by MIT-SHM
// copies (plain image requests without it), drawing notices from DAMAGE on the root, cursor changes from XFIXES
// and size changes from RANDR (which become the layer's monitors). It refuses a display without DAMAGE or XFIXES
// and names the missing one. Installed when the presenter's library loads; it has its own connection and event
// thread, so it works whether or not the presenter could show windows on the display.
#include "KwUserScreenSource.h"
#include "KwX11Export.h"

// The table (for tests that reach it directly).
KW_X11_EXPORT const KwPlatformScreenSource* KwX11ScreenSource();
