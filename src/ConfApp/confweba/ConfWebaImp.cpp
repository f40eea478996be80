#include "ConfWebaImp.h"

#include <strings.h>

#include <cstdio>
#include <new>

#include "ConfWebaError.h"
#include "KwDebug.h"
#include "KwLog.h"
#include "KwPlatformFiles.h"
#include "KwPlatformLocale.h"
#include "KwPlatformMemory.h"
#include "KwPlatformModules.h"
#include "KwThreadManager.h"
#include "KwUtilClasses.h"
#include "XmlScan.h"

namespace {

const XML_NODE_LIST kWhole{nullptr, 0, 0};
constexpr unsigned int kAll = static_cast<unsigned int>(-1);

CKwString Trim(const CKwString& aText)
{
    return CWebAccessBase::TrimRight(CWebAccessBase::TrimLeft(aText));
}

CKwString Encode(const CKwString& aText)
{
    IHttpClient* client = IHttpClient::Instance();
    CKwString utf8 = CWebAccessBase::AnsiToUtf8(aText);
    return client != nullptr ? client->UrlEncode(utf8) : utf8;
}

// A value of an answer that becomes a line of a section: no control character may start another line there.
CKwString LineSafe(const char* aText)
{
    CKwString out;
    for (const char* p = aText; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != 0x7F)
            out += *p;
    }
    return out;
}

CKwString WithoutDollars(const CKwString& aText)
{
    CKwString out;
    for (char c : aText) {
        if (c != '$')
            out += c;
    }
    return out;
}

// A file name of one part: no folder, no way up, no control character.
bool IsBareName(const CKwString& aName)
{
    if (aName.empty() || aName == "." || aName == ".." || aName.find_first_of("/\\:") != CKwString::npos)
        return false;
    for (unsigned char c : aName) {
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return aName.find("..") == CKwString::npos;
}

struct CJoinError
{
    const char* m_pCode;
    int m_nResult;
};
const CJoinError kJoinErrors[] = {
    {"0x0604003", CONFWEBA_ERROR_JOIN_0604003}, {"0x0604008", CONFWEBA_ERROR_JOIN_0604008},
    {"0x0604009", CONFWEBA_ERROR_JOIN_0604009}, {"0x0604010", CONFWEBA_ERROR_JOIN_0604010},
    {"0x0604006", CONFWEBA_ERROR_JOIN_0604006}, {"0x0600010", CONFWEBA_ERROR_JOIN_0600010},
    {"0x0600011", CONFWEBA_ERROR_JOIN_0600011},
};

// The object lives in the framework's clean-up chain, destroyed at process shutdown.
class CConfWebaHolder : public CKwCleanUpBase
{
public:
    CConfWebaImp m_Object;
};

CConfWebaHolder* g_pHolder = nullptr;

} // namespace

IConfWeba* IConfWeba::Instance()
{
    static bool s_bClient = IHttpClient::Instance() != nullptr;
    (void)s_bClient;
    if (g_pHolder == nullptr) {
        CKwMutexThreadRecursive* lock = nullptr;
        CKwThreadManager::Instance()->GetSingletonMutex(lock);
        if (lock != nullptr)
            lock->Lock();
        if (g_pHolder == nullptr)
            g_pHolder = new (std::nothrow) CConfWebaHolder;
        if (lock != nullptr)
            lock->UnLock();
    }
    return g_pHolder != nullptr ? &g_pHolder->m_Object : nullptr;
}

CConfWebaImp::CConfWebaImp()
{
    KW_INFO_TRACE_THIS("CConfWebaImp::CConfWebaImp");
}

CConfWebaImp::~CConfWebaImp()
{
    KW_INFO_TRACE_THIS("CConfWebaImp::~CConfWebaImp");
}

int CConfWebaImp::Initialize(IConfWebaSink* aSink)
{
    m_pSink = aSink;
    int rt = Init();
    if (rt != 0)
        KW_ERROR_TRACE_THIS("CConfWebaImp::Initialize, Init failed. rt=" << rt);
    return rt;
}

int CConfWebaImp::InviteByEmails(CKwString& aSiteUrl, CKwString& aSiteName, CKwString& aUserName, CKwString& aPassword,
                                 CKwString& aConfId, std::vector<CKwString>& aInviteUsers)
{
    KW_INFO_TRACE_THIS("CConfWebaImp::InviteByEmails, siteURL=" << aSiteUrl << ",siteName=" << aSiteName
                                                                << ",userName=" << aUserName << "confID=" << aConfId);
    CKwString siteUrl = Trim(aSiteUrl);
    CKwString siteName = Trim(aSiteName);
    CKwString userName = Trim(aUserName);
    CKwString password = Trim(aPassword);
    CKwString confId = Trim(aConfId);
    KW_ASSERTE_RETURN(!siteName.empty() && !confId.empty() && aInviteUsers.size(), 10008);
    if (!MayCarryCredentials(siteUrl)) {
        KW_ERROR_TRACE_THIS(
            "CConfWebaImp::InviteByEmails, credentials go to https addresses only. siteURL=" << siteUrl);
        return CONFWEBA_ERROR_NOT_HTTPS;
    }
    int rt = InitSite(siteUrl);
    if (rt != 0) {
        KW_ERROR_TRACE_THIS("CConfWebaImp::InviteByEmails, InitSite failed. rt=" << rt);
        return rt;
    }
    CKwString emails;
    long budget = 2048;
    for (const CKwString& address : aInviteUsers) {
        if (budget < 0)
            break;
        emails += address + ";";
        budget -= static_cast<long>(address.size()) + 1;
    }
    char object[4096];
    int length = snprintf(object, sizeof(object),
                          "external/xml/XmlApiInvoker?method=inviteAttendeeByMail&site=%s&user=%s&pass=%s&confId=%s"
                          "&emails=%s",
                          siteName.c_str(), Encode(userName).c_str(), Encode(password).c_str(), confId.c_str(),
                          Encode(emails).c_str());
    if (length < 0 || length >= static_cast<int>(sizeof(object)))
        KW_WARNING_TRACE_THIS("CConfWebaImp::InviteByEmails, snprintf error.");
    return Request(m_siteClient, kConfWebaActionInvite, object, nullptr, "POST");
}

int CConfWebaImp::JoinConference(CKwString& aEmailUrl, CKwString& aConfPass, CKwString& aEmail,
                                 CKwString& aAttendeeName, CKwString& aUserName, CKwString& aPassword)
{
    KW_INFO_TRACE_THIS("CConfWebaImp::JoinConference, emailURL=" << aEmailUrl << ",confPass=***,eMail=" << aEmail
                                                                 << ",attendeeName=" << aAttendeeName);
    CKwString emailUrl = Trim(aEmailUrl);
    CKwString confPass = Trim(aConfPass);
    CKwString email = Trim(aEmail);
    CKwString attendeeName = Trim(aAttendeeName);
    CKwString userName = Trim(aUserName);
    CKwString password = Trim(aPassword);
    KW_ASSERTE_RETURN(!emailUrl.empty(), 10008);
    size_t slashes = emailUrl.find("//");
    size_t first = slashes == CKwString::npos ? CKwString::npos : emailUrl.find('/', slashes + 2);
    size_t second = first == CKwString::npos ? CKwString::npos : emailUrl.find('/', first + 1);
    if (second == CKwString::npos) {
        KW_WARNING_TRACE_THIS("CConfWebaImp::JoinConference, parse 'siteURL' failed.");
        return 10008;
    }
    CKwString siteUrl = emailUrl.substr(0, second + 1);
    size_t key = emailUrl.find("confKey=");
    if (key == CKwString::npos) {
        KW_WARNING_TRACE_THIS("CConfWebaImp::JoinConference, parse 'confId' failed.");
        return 10008;
    }
    key += 8;
    size_t amp = emailUrl.find('&', key);
    CKwString confId = emailUrl.substr(key, amp == CKwString::npos ? CKwString::npos : amp - key);
    KW_INFO_TRACE_THIS("CConfWebaImp::JoinConference, siteURL=" << siteUrl << ",siteName=,confID=" << confId);
    if (!MayCarryCredentials(siteUrl)) {
        KW_ERROR_TRACE_THIS(
            "CConfWebaImp::JoinConference, credentials go to https addresses only. siteURL=" << siteUrl);
        return CONFWEBA_ERROR_NOT_HTTPS;
    }
    int rt = InitSite(siteUrl);
    if (rt != 0) {
        KW_ERROR_TRACE_THIS("CConfWebaImp::JoinConference, InitSite failed. rt=" << rt);
        return rt;
    }
    CKwString osName = GetOsName();
    if (m_siteClient == nullptr) {
        KW_ERROR_TRACE_THIS("JoinConference, siteClient not initialized.");
        return 10002;
    }
    char object[1024];
    int length =
        snprintf(object, sizeof(object),
                 "external/xml/XmlApiInvoker?method=JoinMeeting&site=%s&confId=%s&confPass=%s&email=%s"
                 "&attendeeName=%s&user=%s&pass=%s&osName=%s",
                 "", confId.c_str(), Encode(confPass).c_str(), Encode(email).c_str(), Encode(attendeeName).c_str(),
                 Encode(userName).c_str(), Encode(password).c_str(), osName.c_str());
    if (length < 0 || length >= static_cast<int>(sizeof(object)))
        KW_WARNING_TRACE_THIS("JoinConference, snprintf error.");
    return Request(m_siteClient, kConfWebaActionJoin, object, nullptr, "GET");
}

int CConfWebaImp::GetFileFromURL(CKwString& aUrl, CKwString& aPath, CKwString& aName)
{
    KW_INFO_TRACE_THIS("CConfWebaImp::GetFileFromURL, url:" << aUrl << ",path=" << aPath << ",name=" << aName);
    KW_ASSERTE_RETURN(!aUrl.empty() && !aPath.empty(), 10008);
    CKwString name = aName;
    if (name.empty()) {
        size_t last = aUrl.rfind('/');
        if (last == CKwString::npos) {
            KW_WARNING_TRACE_THIS("CWebBaseImp::GetFileFromUrl, no file name! temp.tmp" << name);
            name = "temp.tmp";
        } else {
            name = aUrl.substr(last + 1);
        }
    }
    // The name comes from the caller or the address: it may name a file of the folder and nothing else.
    if (!IsBareName(name)) {
        KW_ERROR_TRACE_THIS("CConfWebaImp::GetFileFromURL, not a plain file name, refused: " << LineSafe(name.c_str()));
        return 10008;
    }
    CKwString content = GetUrlFile(aUrl);
    if (content.empty()) {
        KW_WARNING_TRACE_THIS("CWebBaseImp::GetFileFromUrl, no file content!");
        return CONFWEBA_ERROR_REFUSED;
    }
    CKwString folder = aPath;
    if (folder.back() != '\\' && folder.back() != '/')
        folder += "\\";
    MakeDir(folder);
    HANDLE file =
        CreateFileA((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
        CloseHandle(file);
    }
    return 0;
}

int CConfWebaImp::OnHttpResponse(CRequestRecord* aRecord, CKwString& aContent)
{
    if (aRecord->m_nAction == kConfWebaActionInvite) {
        aRecord->m_nResult = ParseInviteByEmails(aContent);
        if (m_pSink != nullptr) {
            KW_INFO_TRACE_THIS("CConfWebaImp::OnInviteByEmails, call sink. rt=" << aRecord->m_nResult);
            m_pSink->OnInviteByEmails(aRecord->m_nResult);
        }
        return aRecord->m_nResult;
    }
    if (aRecord->m_nAction == kConfWebaActionJoin) {
        CKwString loaderUrl;
        CKwString loaderSection;
        CKwString confSection;
        aRecord->m_nResult = ParseJoinConference(aContent, loaderUrl, loaderSection, confSection);
        if (m_pSink != nullptr) {
            KW_INFO_TRACE_THIS("CWebYPImp::OnJoinConference, call sink. rt=" << aRecord->m_nResult);
            m_pSink->OnJoinConference(aRecord->m_nResult, loaderUrl, loaderSection, confSection);
        }
        return aRecord->m_nResult;
    }
    KW_WARNING_TRACE_THIS("CConfWebaImp::OnHttpResponse, unexpected HttpRequest action. action=" << aRecord->m_nAction);
    return 0;
}

CKwString CConfWebaImp::GetActionFile(int aAction)
{
    if (aAction == kConfWebaActionInvite)
        return "invitebyemails.xml";
    if (aAction == kConfWebaActionJoin)
        return "joinconference.xml";
    KW_WARNING_TRACE_THIS("CConfWebaImp::GetActionFile, unexpected HttpRequest action. action=" << aAction);
    return CKwString();
}

int CConfWebaImp::ParseInviteByEmails(const CKwString& aAnswer)
{
    KW_ASSERTE_RETURN(m_xmlparser, 10015);
    int rt = 0;
    try {
        m_xmlparser->Clear();
        if (!m_xmlparser->LoadXML(aAnswer.data(), static_cast<unsigned long>(aAnswer.size())) ||
            m_xmlparser->GetNode(kWhole, kAll, "header").nCount == 0) {
            KW_WARNING_TRACE_THIS("CConfWebaImp::ParseInviteByEmails, LoadXML failed.");
            rt = CONFWEBA_ERROR_NOT_XML;
        } else if (m_xmlparser->GetNode(kWhole, kAll, "root").nCount == 0) {
            KW_WARNING_TRACE_THIS("CConfWebaImp::ParseInviteByEmails, xml format error in root.");
            rt = CONFWEBA_ERROR_NOT_XML;
        } else if (!IsXmlTrue(m_xmlparser, m_xmlparser->GetNode(kWhole, kAll, "header"), 0, "success")) {
            // A refused invitation is not reported as sent.
            KW_WARNING_TRACE_THIS("CConfWebaImp::ParseInviteByEmails, refused: errorCode="
                                  << LineSafe(m_xmlparser->GetValue(kWhole, kAll, "errorCode")));
            rt = CONFWEBA_ERROR_REFUSED;
        }
    } catch (...) {
        KW_ERROR_TRACE_THIS("CConfWebaImp::ParseInviteByEmails, catch exception.");
        rt = CONFWEBA_ERROR_NOT_XML;
    }
    m_xmlparser->Close();
    return rt;
}

int CConfWebaImp::ParseJoinConference(const CKwString& aAnswer, CKwString& aLoaderUrl, CKwString& aLoaderSection,
                                      CKwString& aConfSection)
{
    aLoaderUrl.clear();
    aLoaderSection.clear();
    aConfSection.clear();
    if (aAnswer.empty())
        return CONFWEBA_ERROR_EMPTY_ANSWER;
    KW_ASSERTE_RETURN(m_xmlparser, 10015);
    int rt = 0;
    try {
        m_xmlparser->Clear();
        XML_NODE_LIST header{};
        XML_NODE_LIST body{};
        if (m_xmlparser->LoadXML(aAnswer.data(), static_cast<unsigned long>(aAnswer.size()))) {
            header = m_xmlparser->GetNode(kWhole, kAll, "header");
            body = m_xmlparser->GetNode(kWhole, kAll, "body");
        }
        if (header.nCount == 0 || body.nCount == 0) {
            KW_WARNING_TRACE_THIS("CConfWebaImp::ParseJoinConference, LoadXML failed.");
            rt = CONFWEBA_ERROR_NOT_XML;
        } else if (m_xmlparser->GetNode(kWhole, kAll, "root").nCount == 0) {
            KW_WARNING_TRACE_THIS("CConfWebaImp::ParseJoinConference, xml format error in root.");
            rt = CONFWEBA_ERROR_NOT_XML;
        } else if (!IsXmlTrue(m_xmlparser, header, 0, "success")) {
            CKwString code = Trim(m_xmlparser->GetValue(header, 0, "errorCode"));
            (void)m_xmlparser->GetValue(header, 0, "errorMessage");
            rt = CONFWEBA_ERROR_REFUSED;
            for (const CJoinError& error : kJoinErrors) {
                if (code == error.m_pCode)
                    rt = error.m_nResult;
            }
        } else {
            CKwString conf = "[ConfNook]\n";
            XML_NODE_LIST token = m_xmlparser->GetNode(body, 0, "confToken");
            if (token.nCount > 0) {
                XML_NODE_LIST entries = m_xmlparser->GetNode(token, 0, "entry");
                for (unsigned int i = 0; i < entries.nCount; ++i) {
                    CKwString key = LineSafe(m_xmlparser->GetValue(entries, i, "key"));
                    if (key.empty())
                        continue;
                    conf += key + "=" + LineSafe(m_xmlparser->GetValue(entries, i, "value")) + "\n";
                }
            }
            aConfSection = Utf8ToAnsi(WithoutDollars(conf));
            CKwString loader = "[vtloader]\n";
            XML_NODE_LIST download = m_xmlparser->GetNode(body, 0, "downLoad");
            if (download.nCount > 0) {
                XML_NODE_LIST entries = m_xmlparser->GetNode(download, 0, "entry");
                for (unsigned int i = 0; i < entries.nCount; ++i) {
                    CKwString key = LineSafe(m_xmlparser->GetValue(entries, i, "key"));
                    CKwString value = LineSafe(m_xmlparser->GetValue(entries, i, "value"));
                    if (key == "LoaderURL")
                        aLoaderUrl = value;
                    else if (key == "ContentLanguage" || key == "$ContentLanguage")
                        loader += key + "=" + GetLanguageCode() + "\n";
                    else if (!key.empty())
                        loader += key + "=" + value + "\n";
                }
            }
            aLoaderSection = Utf8ToAnsi(WithoutDollars(loader));
            if (aLoaderUrl.empty())
                KW_WARNING_TRACE_THIS("CConfWebaImp::ParseJoinConference, confDownloadUrl is null. ");
        }
    } catch (...) {
        KW_ERROR_TRACE_THIS("CConfWebaImp::ParseJoinConference, catch exception.");
        rt = CONFWEBA_ERROR_NOT_XML;
    }
    m_xmlparser->Close();
    return rt;
}

CKwString CConfWebaImp::GetOsName()
{
    OSVERSIONINFOEXA version{};
    version.dwOSVersionInfoSize = sizeof(version);
    if (!GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&version))) {
        version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        if (!GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&version)))
            return "win32";
    }
    if (version.dwPlatformId != VER_PLATFORM_WIN32_NT || version.dwMajorVersion != 6)
        return "win32";
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    WORD arch = info.wProcessorArchitecture;
    return arch == 6 || arch == 7 || arch == 9 ? "vista64" : "vista32";
}

CKwString CConfWebaImp::GetLanguageCode()
{
    LANGID language = GetUserDefaultLangID();
    if (language == 0)
        language = GetSystemDefaultLangID();
    WORD primary = language & 0x3FF;
    if (primary == 0x04)
        return (language >> 10) == 2 ? "zh_CN" : "zh_TW";
    if (primary == 0x11)
        return "ja_JP";
    return "en_US";
}
