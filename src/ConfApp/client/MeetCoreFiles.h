#pragma once
// Where the client core finds its outside files: always by full path, never through the current folder or a search
// order, so a file of the same name elsewhere is never taken.
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"

// The client core's own module (this library).
KW_MEETCORE_EXPORT HMODULE GetMeetCoreModule();
// The resource module "kwConfRes.dll" in the client core's own folder: 0, or -1 when that folder has no drive letter
// (the path is then still formed from it).
KW_MEETCORE_EXPORT int GetResourceModulePath(CKwString& aPath);
// The rich-edit library "riched32.dll" (the name in its file's case, so no folder is searched for it) in the
// client core's own folder: 0, or -1 as above.
KW_MEETCORE_EXPORT int GetRichEditModulePath(CKwString& aPath);
// The meeting parameter file "Vantorel.ini" in the host program's folder: 0, or -1 as above.
KW_MEETCORE_EXPORT int GetMeetingFilePath(CKwString& aPath);
