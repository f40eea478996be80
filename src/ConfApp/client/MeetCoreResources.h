#pragma once
// The resource library the client core's windows read their menus, strings and pictures from: the module object's
// resource instance, which the entry points set once "kwConfRes.dll" is loaded (tests set it the same way). Setting
// it also names it to the control family. UI thread.
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"

KW_MEETCORE_EXPORT void KwMeetCoreSetResourceInstance(HINSTANCE aResources);
KW_MEETCORE_EXPORT HINSTANCE KwMeetCoreResourceInstance();
