#pragma once
// The site served by WinINet: the address cracked once, each request's own handles, WinINet's status notices
// carried to the client's thread, challenges answered, answers read into the request and the record.
#include "SiteClient.h"
#include "WininetItem.h"

class CSiteWininet : public CSiteClient
{
public:
    explicit CSiteWininet(const CKwString& aSite);
    ~CSiteWininet() override;

    using CSiteClient::Request;
    int Request(CRequestItem* aRequest) override;
    int OnRequestComplete(int aResult, CRequestItem* aRequest) override;

    int InternetRead_sync(CWininetItem* aRequest);
    int InternetRead_async(CWininetItem* aRequest);

    // WinINet's threads: builds the status event and hands it to the client.
    static void StatusCallback(HINTERNET aHandle, DWORD_PTR aContext, DWORD aStatus, LPVOID aInfo, DWORD aLength);

    // Settings of HKCU\Software\Kw\WebClient: "AllowHttpLogin" (login credentials also to http sites; default
    // no) and "MaxAnswerBytes" (an answer past it fails; default 64 MiB).
    static bool AllowHttpLogin();
    static unsigned long long MaxAnswerBytes();

protected:
    CRequestItem* CreateRequest(const CKwString& aObjectName, const CKwString& aMethod, const CKwString& aHeader,
                                const char* aBody, DWORD aBodyLength) override;

private:
    int Fail(CWininetItem* aRequest, const char* aText);
    // Appends read bytes to the content and the record; false past the answer limit.
    bool Take(CWininetItem* aRequest, const char* aData, DWORD aLength);
    int Finish(CWininetItem* aRequest, int aResult);

    BOOL m_bHttps = FALSE;
    CKwString m_strHost;
    WORD m_wPort = 80;
    CKwString m_strPath;
};
