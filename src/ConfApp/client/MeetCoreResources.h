#pragma once
// The resource library the client core's windows read their menus, strings and pictures from: the module object's
// resource instance, which the entry points set once "kwConfRes.dll" is loaded (tests set it the same way). Setting
// it also names it to the control family. UI thread.
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"

KW_MEETCORE_EXPORT void KwMeetCoreSetResourceInstance(HINSTANCE aResources);
KW_MEETCORE_EXPORT HINSTANCE KwMeetCoreResourceInstance();
// A string of the resource library (up to 511 bytes), empty when it has none.
KW_MEETCORE_EXPORT CKwString KwMeetCoreString(UINT aId);
