#pragma once
// The HTTP client's settings, in the registry key HKEY_CURRENT_USER\Software\Kw\WebClient; read when used.
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "WebcliExport.h"

class WEBCLI_EXPORT CWebcliSettings
{
public:
    // A DWORD value, or aDefault when it is not there.
    static DWORD Number(const char* aName, DWORD aDefault);
    // A text value, or "" when it is not there.
    static CKwString Text(const char* aName);
};
