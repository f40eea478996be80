// A client stand-in: hands the diagnostics its conference information and the service's address, starts them,
// writes a few log lines and crashes as its argument says (or, with "feedback <rating>", sends feedback). Its first output line is its log file's path.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "DebugConfInfo.h"
#include "IHttpClient.h"
#include "KwLog.h"
#include "KwPlatformCrash.h"
#include "KwTestCrashKinds.h"
#include "KwPlatformFiles.h"
#include "KwThreadManager.h"

namespace {

// A module whose name cannot be read: listing it faults inside the report.
const KwPlatformModuleInfo kBadModules[] = {{reinterpret_cast<const char*>(16), 0x1000, 0x1000}};

// The passwords a client holds while in a meeting go through the HTTP client: a site login, a proxy and a join
// request carrying the meeting's password, through the proxy at aUrl.
void UsePasswords(const char* aUrl, const char* aSecret)
{
    CKwThreadManager::Instance();
    const CKwString secret = aSecret != nullptr ? aSecret : "";
    IHttpClient* http = IHttpClient::Instance();
    ISiteClient* site = nullptr;
    if (http == nullptr || http->InitSite(aUrl, "alice", "site-" + secret, site) != 0 || site == nullptr)
        return;
    int on = 1;
    site->SetOption(0, &on);
    const CKwString url = aUrl;
    const size_t colon = url.rfind(':');
    site->SetProxy("proxyuser", "proxy-" + secret, "127.0.0.1", static_cast<WORD>(std::atoi(url.c_str() + colon + 1)),
                   1);
    site->SetOption(1, &on);
    CKwString response;
    CKwString object = "/join?confId=88120001&confPass=meeting-" + secret + "&user=alice&pass=site-" + secret;
    site->RequestSync(response, object, "GET", "", nullptr, 0);
    KW_INFO_TRACE("crashme: joined, answer " << response.c_str());
}

} // namespace

int main(int aCount, char** aArguments)
{
    const char* mode = aCount > 1 ? aArguments[1] : "";
    const char* url = getenv("KW_CRASHME_URL");
    // Secrets the client holds: none of them may reach a report.
    const char* secret = getenv("KW_CRASHME_SECRET");
    volatile const char* kept = secret;
    (void)kept;
    _TConInfo conf = {"88120001", "127.0.0.1:1089", "alice", "alice@example.org", "host", 7, 21, 3, 1, 0};
    VTDebugOption(0, &conf);
    VTDebugOption(1, const_cast<char*>(url != nullptr ? url : ""));
    VTDebugStart();
    KW_INFO_TRACE("crashme: ready, mode=" << mode);
    std::printf("%s\n", KwPlatformToNativePath(CKwLog::Instance()->GetFileName()).c_str());
    std::fflush(stdout);
    if (std::strcmp(mode, "feedback") == 0) {
        const char* comment = getenv("KW_CRASHME_COMMENT");
        CDebug::_SendFeedBack("Rating", comment != nullptr ? comment : "", static_cast<WORD>(std::atoi(aArguments[2])));
        return 0;
    }
    if (std::strcmp(mode, "report") == 0) {
        CDebug::SendReport("Audio", getenv("KW_CRASHME_COMMENT"));
        return 0;
    }
    if (std::strcmp(mode, "passwords") == 0)
        UsePasswords(url, secret);
    if (std::strcmp(mode, "stack") == 0)
        return KwTestRecurse(0);
    if (std::strcmp(mode, "div") == 0)
        return KwTestDivideByZero();
    if (std::strcmp(mode, "throw") == 0)
        throw std::runtime_error("nobody catches this");
    if (std::strcmp(mode, "nested") == 0)
        KwPlatformSetTestModules(kBadModules, 1);
    if (std::strcmp(mode, "destroyed") == 0)
        VTDebugDestory();
    KwTestWriteNull();
    return 3;
}
