#include "WebAccessBase.h"

#include <strings.h>

#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "KwDebug.h"
#include "KwLog.h"
#include "KwPlatformClock.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformCrtFiles.h"
#include "KwPlatformFiles.h"
#include "ResponseRecord.h"
#include "WaResponseRecord.h"
#include "WebcliSettings.h"
#include "XmlScan.h"

namespace {

// The part of an address from aFrom on: its first "//", and the first "/" behind it.
size_t SlashAfterHost(const CKwString& aUrl)
{
    size_t slashes = aUrl.find("//");
    size_t from = slashes == CKwString::npos ? 1 : slashes + 2;
    return aUrl.find('/', from);
}

CKwString Convert(const CKwString& aText, UINT aFrom, UINT aTo)
{
    if (aText.empty())
        return CKwString();
    int wide = MultiByteToWideChar(aFrom, 0, aText.data(), static_cast<int>(aText.size()), nullptr, 0);
    if (wide <= 0)
        return CKwString();
    std::vector<WCHAR> buffer(static_cast<size_t>(wide));
    MultiByteToWideChar(aFrom, 0, aText.data(), static_cast<int>(aText.size()), buffer.data(), wide);
    int bytes = WideCharToMultiByte(aTo, 0, buffer.data(), wide, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return CKwString();
    CKwString out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(aTo, 0, buffer.data(), wide, out.data(), bytes, nullptr, nullptr);
    return out;
}

bool IsFolder(const CKwString& aPath)
{
    _finddata_t data{};
    intptr_t handle = _findfirst(aPath.c_str(), &data);
    if (handle == -1)
        return false;
    _findclose(handle);
    return (data.attrib & _A_SUBDIR) != 0;
}

} // namespace

CWebAccessBase::~CWebAccessBase()
{
    KW_INFO_TRACE_THIS("CWebAccessBase::~CWebAccessBase");
    Destory();
}

int CWebAccessBase::Init()
{
    if (m_xmlparser == nullptr) {
        m_xmlparser = new (std::nothrow) CXmlScan;
        KW_ASSERTE_RETURN(m_xmlparser, 10007);
    }
    if (m_resprecord == nullptr) {
        m_resprecord = new (std::nothrow) CWaResponseRecord;
        KW_ASSERTE_RETURN(m_resprecord, 10007);
    }
    return 0;
}

int CWebAccessBase::InitSite(const CKwString& aUrl)
{
    IHttpClient* client = IHttpClient::Instance();
    if (m_siteClient != nullptr) {
        if (client != nullptr)
            client->CloseSite(m_siteClient);
        m_siteClient->ReleaseReference();
        m_siteClient = nullptr;
        m_strSiteUrl.clear();
        m_strSitePath.clear();
    }
    m_strSiteUrl = aUrl;
    size_t slash = SlashAfterHost(aUrl);
    if (slash == CKwString::npos) {
        m_strSiteUrl += "/";
    } else {
        m_strSiteUrl = aUrl.substr(0, slash + 1);
        m_strSitePath = aUrl.substr(slash + 1);
        if (!m_strSitePath.empty() && m_strSitePath.back() != '/')
            m_strSitePath += "/";
    }
    int rt = client != nullptr ? client->InitSite(m_strSiteUrl, m_siteClient) : 10007;
    if (rt != 0) {
        KW_ERROR_TRACE_THIS("CWebAccessBase::InitSite, rt=" << rt << ",siteURL=" << m_strSiteUrl);
        return rt;
    }
    return m_siteClient->OpenWith(this);
}

int CWebAccessBase::Request(ISiteClient* aSite, int aAction, const CKwString& aObjectName, char* aBuffer,
                            CKwString aMethod)
{
    auto* record = new (std::nothrow) CRequestRecord;
    if (record == nullptr) {
        delete[] aBuffer;
        KW_ASSERTE_RETURN(record, 10007);
    }
    record->m_nAction = aAction;
    record->m_strObjectName = m_strSitePath + aObjectName;
    record->m_pBuffer = aBuffer;
    int rt = aSite != nullptr
                 ? aSite->Request(record->m_dwRequest, record->m_strObjectName, aMethod, CKwString(), nullptr, 0)
                 : 10002;
    if (rt != 0) {
        KW_ERROR_TRACE_THIS("CWebAccessBase::Request, site request failed. rt="
                            << rt << ",action=" << aAction
                            << ",objName=" << CResponseRecord::MaskPasswords(record->m_strObjectName));
        delete record;
        return rt;
    }
    m_Requests.push_back(record);
    return 0;
}

int CWebAccessBase::OnRequest(unsigned long aRequest, int aResult, CKwString& aContent)
{
    auto it = m_Requests.begin();
    while (it != m_Requests.end() && (*it)->m_dwRequest != aRequest)
        ++it;
    if (it == m_Requests.end()) {
        KW_WARNING_TRACE_THIS("CWebAccessBase::OnRequest, cann't find request. hRequest="
                              << aRequest << ",aResult=" << aResult << ",aContent=" << aContent);
        return 10008;
    }
    CRequestRecord* record = *it;
    record->m_nResult = aResult;
    if (m_resprecord != nullptr)
        m_resprecord->Record(static_cast<DWORD>(aRequest), m_strSiteUrl + record->m_strObjectName, aContent);
    int rt = OnHttpResponse(record, aContent);
    // The derived class may have cancelled everything meanwhile.
    for (it = m_Requests.begin(); it != m_Requests.end(); ++it) {
        if (*it == record) {
            m_Requests.erase(it);
            delete record;
            break;
        }
    }
    return rt;
}

void CWebAccessBase::CancelAllRequests()
{
    for (CRequestRecord* record : m_Requests) {
        if (m_siteClient != nullptr)
            m_siteClient->Cancel(record->m_dwRequest);
        delete record;
    }
    m_Requests.clear();
}

void CWebAccessBase::Destory()
{
    KW_INFO_TRACE_THIS("CWebAccessBase::Destory begin");
    m_strSiteUrl.clear();
    m_strSitePath.clear();
    CancelAllRequests();
    if (m_xmlparser != nullptr) {
        m_xmlparser->Clear();
        m_xmlparser->Close();
        delete m_xmlparser;
        m_xmlparser = nullptr;
    }
    delete m_resprecord;
    m_resprecord = nullptr;
    if (m_siteClient != nullptr) {
        if (IHttpClient* client = IHttpClient::Instance())
            client->CloseSite(m_siteClient);
        m_siteClient->ReleaseReference();
        m_siteClient = nullptr;
    }
    KW_INFO_TRACE_THIS("CWebAccessBase::Destory end");
}

CKwString CWebAccessBase::GetUrlFile(const CKwString& aUrl)
{
    KW_INFO_TRACE_THIS("CWebAccessBase::GetUrlFile, urlFile=" << aUrl);
    size_t slashes = aUrl.find("//");
    if (slashes == CKwString::npos)
        return CKwString();
    size_t slash = aUrl.find('/', slashes + 2);
    if (slash == CKwString::npos)
        return CKwString();
    IHttpClient* client = IHttpClient::Instance();
    ISiteClient* site = nullptr;
    int rt = client != nullptr ? client->InitSite(aUrl.substr(0, slash), site) : 10007;
    if (rt != 0 || site == nullptr) {
        KW_WARNING_TRACE_THIS("CWebAccessBase::GetUrlFile, InitSite Failed. rt=" << rt);
        return CKwString();
    }
    site->OpenWith(nullptr);
    int synchronous = 1;
    site->SetOption(0, &synchronous);
    CKwString response;
    CKwString object = aUrl.substr(slash);
    // The HTTP client bounds what an answer may hold.
    rt = site->RequestSync(response, object, "GET", CKwString(), nullptr, 0);
    client->CloseSite(site);
    site->ReleaseReference();
    if (rt != 0)
        KW_WARNING_TRACE_THIS("CWebAccessBase::GetUrlFile, RequestSync Failed. rt=" << rt);
    return response;
}

CKwString CWebAccessBase::GetWorkDir()
{
    char path[1024] = "";
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
    CKwString folder(path, length < sizeof(path) ? length : 0);
    size_t last = folder.rfind('\\');
    if (last != CKwString::npos)
        folder.resize(last + 1);
    if (folder.empty() || folder.back() != '\\')
        folder += "\\";
    if (MakeDir(folder) != 0)
        KW_WARNING_TRACE("CWebAccessBase::GetWorkDir, MakeDir failed. dir=" << folder);
    return folder;
}

int CWebAccessBase::MakeDir(const CKwString& aPath)
{
    std::vector<CKwString> missing;
    CKwString rest = aPath;
    bool found = false;
    for (;;) {
        size_t cut = rest.rfind('\\');
        if (cut == CKwString::npos)
            break;
        rest.resize(cut);
        if (rest.empty())
            break;
        if (IsFolder(rest)) {
            found = true;
            break;
        }
        missing.insert(missing.begin(), rest);
    }
    if (!found && !rest.empty() && rest.back() == ':') {
        KW_ERROR_TRACE("MakeDir, Error Dir String:" << aPath);
        return 10008;
    }
    int rt = 0;
    for (const CKwString& folder : missing) {
        if (_mkdir(folder.c_str()) != 0 && errno != EEXIST) {
            KW_ERROR_TRACE("MakeDir, _mkdir Error." << folder);
            rt = 10006;
        } else {
            rt = 0;
        }
    }
    return rt;
}

CKwString CWebAccessBase::GetTimeStamp()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char stamp[64];
    snprintf(stamp, sizeof(stamp), "%04d-%02d-%02d %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay, now.wHour,
             now.wMinute, now.wSecond);
    return stamp;
}

CKwString CWebAccessBase::AnsiToUtf8(const CKwString& aText)
{
    return Convert(aText, CP_ACP, CP_UTF8);
}

CKwString CWebAccessBase::Utf8ToAnsi(const CKwString& aText)
{
    return Convert(aText, CP_UTF8, CP_ACP);
}

CKwString CWebAccessBase::GetXmlText(CXmlScan* aParser, const XML_NODE_LIST& aList, unsigned int aIndex,
                                     const char* aName)
{
    return Utf8ToAnsi(aParser->GetValue(aList, aIndex, aName));
}

int CWebAccessBase::IsXmlTrue(CXmlScan* aParser, const XML_NODE_LIST& aList, unsigned int aIndex, const char* aName)
{
    return strcasecmp(aParser->GetValue(aList, aIndex, aName), "true") == 0 ? 1 : 0;
}

CKwString CWebAccessBase::TrimLeft(const CKwString& aText)
{
    size_t first = aText.find_first_not_of(' ');
    return first == CKwString::npos ? CKwString() : aText.substr(first);
}

CKwString CWebAccessBase::TrimRight(const CKwString& aText)
{
    size_t last = aText.find_last_not_of(' ');
    return last == CKwString::npos ? CKwString() : aText.substr(0, last + 1);
}

bool CWebAccessBase::MayCarryCredentials(const CKwString& aUrl)
{
    // The HTTP client's own setting for its logins.
    return strncasecmp(aUrl.c_str(), "https://", 8) == 0 || CWebcliSettings::Number("AllowHttpLogin", 0) != 0;
}
