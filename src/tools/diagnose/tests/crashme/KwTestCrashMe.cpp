// A client stand-in: hands the diagnostics its conference information and the service's address, starts them,
// writes a few log lines and crashes as its argument says (or, with "feedback <rating>", sends feedback). Its first output line is its log file's path.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "Debug.h"
#include "KwLog.h"
#include "KwPlatformCrash.h"
#include "KwTestCrashKinds.h"
#include "KwPlatformFiles.h"

namespace {

// A module whose name cannot be read: listing it faults inside the report.
const KwPlatformModuleInfo kBadModules[] = {{reinterpret_cast<const char*>(16), 0x1000, 0x1000}};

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
