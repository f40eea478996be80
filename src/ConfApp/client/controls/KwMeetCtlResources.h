#pragma once
// The resource module the family loads its pictures from: the client's resource library, which the client core
// names when it has loaded it (until then, and after a null, nothing loads and the controls draw their fills). UI
// thread.
#include "KwPlatformTypes.h"

void KwMeetCtlSetResourceModule(HINSTANCE aModule);
HINSTANCE KwMeetCtlResourceModule();
