#pragma once
// The settings of the WinINet stand-in, read from the registry key HKEY_CURRENT_USER\Software\Kw\Platform\Inet when
// a session is opened: "CAFile" (text; certificates to trust in place of the system's), "ReceiveTimeout" (ms,
// default 60,000: no read waits longer for a byte). And the credentials prompt that InternetErrorDlg asks.
#include <string>

#include "KwInetExport.h"
#include "KwPlatformTypes.h"

struct KwInetSettings
{
    std::string strCaFile; // empty: the system's certificates
    DWORD dwReceiveTimeoutMs = 60000;
};

KW_INET_EXPORT KwInetSettings KwInetReadSettings();

// What the prompt answers for a request's challenge (aProxy: a 407 from a proxy; aHost and aPort: the server or the
// proxy that asked). True is Retry with the user name and password filled in, false Cancel.
typedef bool (*KwInetCredentialsPrompt)(void* aContext, bool aProxy, const char* aHost, WORD aPort, std::string& aUser,
                                        std::string& aPassword);
// Null: no prompt (every challenge is cancelled). The prompt is called on the thread calling InternetErrorDlg.
KW_INET_EXPORT void KwInetSetCredentialsPrompt(KwInetCredentialsPrompt aPrompt, void* aContext);
