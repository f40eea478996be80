/*
 * Builds full paths to the client's outside files from a module's folder.
 */
#include "MeetCoreFiles.h"

#include "ConfManage.h"
#include "KwPlatformModules.h"

HMODULE GetMeetCoreModule()
{
    // The function's own address lies inside this library, so the lookup finds this module
    // whichever program loaded it.
    return KwPlatformModuleFromAddress(reinterpret_cast<const void*>(&GetMeetCoreModule));
}

int GetResourceModulePath(CKwString& aPath)
{
    int result = GetModuleDirectory(GetMeetCoreModule(), aPath);
    aPath += "kwConfRes.dll";
    return result;
}

int GetRichEditModulePath(CKwString& aPath)
{
    int result = GetModuleDirectory(GetMeetCoreModule(), aPath);
    aPath += "riched32.dll";
    return result;
}

int GetMeetingFilePath(CKwString& aPath)
{
    int result = GetModuleDirectory(nullptr, aPath);
    // Appended without a separator, so the folder must already end in one.
    aPath += "Vantorel.ini";
    return result;
}
