#pragma once
// The process-wide HTTP client: sites opened for a base address, asynchronous requests answered through a sink on
// the client's thread (the thread that opened the first site), synchronous ones on the calling thread.
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "WebcliExport.h"

class WEBCLI_EXPORT ISiteClientSink
{
public:
    // Once per asynchronous request, on the client's thread: 0 and the whole body, or 10006 (timed out or failed
    // while read) with what came so far. The result is not used.
    virtual int OnRequest(unsigned long aRequest, int aResult, CKwString& aContent) = 0;
    virtual ~ISiteClientSink() {}
};

class WEBCLI_EXPORT ISiteClient
{
public:
    virtual DWORD AddReference() = 0;
    virtual DWORD ReleaseReference() = 0;
    virtual ~ISiteClient() {}
    // Null is allowed (a synchronous user needs no sink).
    virtual int OpenWith(ISiteClientSink* aSink) = 0;
    // Asynchronous request; an empty object name is the site's own path. aRequest gets the handle (0 on failure).
    virtual int Request(DWORD& aRequest, CKwString& aObjectName, CKwString aMethod, CKwString aHeader,
                        const char* aBody, DWORD aBodyLength) = 0;
    // Drops a pending request; its sink is not called.
    virtual int Cancel(DWORD aRequest) = 0;
    // Synchronous request: blocks; aResponse gets the body (what came so far on failure).
    virtual int RequestSync(CKwString& aResponse, CKwString& aObjectName, CKwString aMethod, CKwString aHeader,
                            const char* aBody, DWORD aBodyLength) = 0;
    // Types: 1 HTTP, 2 HTTPS (CONNECT), 3 and 4 SOCKS. Used only while option 1 is on.
    virtual int SetProxy(CKwString aName, CKwString aPassword, CKwString aUrl, WORD aPort, int aType) = 0;
    virtual int TestProxy() = 0;
    // Option 0: synchronous mode (value non-zero); option 1: use the proxy; any other: 10004.
    virtual int SetOption(int aOption, int* aValue) = 0;
    // The HTTP status of the answer the last synchronous request of this site read (0 when it read none): a
    // caller that must know whether its data was taken accepts only 2xx.
    virtual DWORD GetLastStatus() = 0;
};

class WEBCLI_EXPORT IHttpClient
{
public:
    // Made on the first call (no lock: the users make it on one thread at start); null when out of memory.
    static IHttpClient* Instance();
    static void Destroy();

    virtual int InitSite(const CKwString& aSite, const CKwString& aUserName, const CKwString& aPassword,
                         ISiteClient*& aSiteClient) = 0;
    virtual int InitSite(const CKwString& aSite, ISiteClient*& aSiteClient) = 0;
    virtual int CloseSite(ISiteClient* aSiteClient) = 0;
    virtual CKwString UrlEncode(CKwString aText) = 0;
    virtual CKwString GetErrorText(int aCode) = 0;
    virtual ~IHttpClient() {}
};
