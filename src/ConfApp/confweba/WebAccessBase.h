#pragma once
// The base of the web access: one site of the HTTP client at a time, asynchronous requests tagged with an action,
// the requests waiting for their answers, the answers written to the record file and handed to the derived class;
// beside that a whole file fetched synchronously, the work folder, folders made, text converted between the system
// code page and UTF-8. Used on the HTTP client's thread.
#include <list>

#include "IHttpClient.h"
#include "KwString.h"

class CXmlScan;
class CWaResponseRecord;
struct XML_NODE_LIST;

class CWebAccessBase : public ISiteClientSink
{
public:
    // One request waiting for its answer.
    struct CRequestRecord
    {
        int m_nAction = 0;
        CKwString m_strObjectName; // the site path and the object name given to Request
        DWORD m_dwRequest = 0;
        int m_nResult = 0;
        char* m_pBuffer = nullptr; // owned, freed with the record
        ~CRequestRecord() { delete[] m_pBuffer; }
    };

    int OnRequest(unsigned long aRequest, int aResult, CKwString& aContent) override;
    ~CWebAccessBase() override;
    virtual void CancelAllRequests();
    virtual int OnHttpResponse(CRequestRecord* aRecord, CKwString& aContent) = 0;
    virtual CKwString GetActionFile(int aAction) = 0;

    int Init();
    int InitSite(const CKwString& aUrl);
    int Request(ISiteClient* aSite, int aAction, const CKwString& aObjectName, char* aBuffer, CKwString aMethod);
    void Destory();
    CKwString GetUrlFile(const CKwString& aUrl);

    static CKwString GetWorkDir();
    static int MakeDir(const CKwString& aPath);
    static CKwString GetTimeStamp();
    static CKwString AnsiToUtf8(const CKwString& aText);
    static CKwString Utf8ToAnsi(const CKwString& aText);
    static CKwString GetXmlText(CXmlScan* aParser, const XML_NODE_LIST& aList, unsigned int aIndex, const char* aName);
    static int IsXmlTrue(CXmlScan* aParser, const XML_NODE_LIST& aList, unsigned int aIndex, const char* aName);
    static CKwString TrimLeft(const CKwString& aText);
    static CKwString TrimRight(const CKwString& aText);
    // Whether credentials may go to aUrl: https always, http only where the setting "AllowHttpLogin" of
    // HKCU\Software\Kw\WebClient allows it.
    static bool MayCarryCredentials(const CKwString& aUrl);

protected:
    CWebAccessBase() = default;

    std::list<CRequestRecord*> m_Requests;
    ISiteClient* m_siteClient = nullptr;
    CXmlScan* m_xmlparser = nullptr;
    CWaResponseRecord* m_resprecord = nullptr;
    CKwString m_strSiteUrl;
    CKwString m_strSitePath;
};
