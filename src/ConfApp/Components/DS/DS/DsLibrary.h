#pragma once
// The library's start-up: the window module, the resource library kwcomptres from this library's own folder
// (never the current one), the bar controls and the shared reference DC.
#include "KwPlatformTypes.h"

// FALSE when kwcomptres is not beside aOwnPath; the library then refuses to load.
BOOL DsStartUp(HINSTANCE aSelf, const char* aOwnPath);
void DsShutDown();
// The resource library the component's resources come from (NULL before the start-up or after it failed).
HMODULE DsResourceInstance();
