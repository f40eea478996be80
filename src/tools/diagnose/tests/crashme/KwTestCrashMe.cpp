// A client stand-in: hands the diagnostics its conference information and the service's address, starts them,
// writes a few log lines and crashes as its argument says. Its first output line is its log file's path.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "Debug.h"
#include "KwLog.h"
#include "KwPlatformCrash.h"
#include "KwPlatformFiles.h"

namespace {

__attribute__((noinline)) void WriteNull()
{
    if (KwPlatformCrashInFilter())
        return;
    asm volatile("movl $1, (%0)" : : "r"(static_cast<long>(16)) : "memory");
}

__attribute__((noinline)) int Recurse(int aDepth)
{
    volatile char pad[512];
    pad[0] = static_cast<char>(aDepth);
    return aDepth < (1 << 30) ? Recurse(aDepth + 1) + pad[0] : pad[0];
}

__attribute__((noinline)) int DivideByZero()
{
    int result = 0;
    asm volatile("xorl %%ecx, %%ecx\n\tmovl $7, %%eax\n\tcltd\n\tidivl %%ecx" : "=a"(result) : : "ecx", "edx");
    return result;
}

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
    if (std::strcmp(mode, "stack") == 0)
        return Recurse(0);
    if (std::strcmp(mode, "div") == 0)
        return DivideByZero();
    if (std::strcmp(mode, "throw") == 0)
        throw std::runtime_error("nobody catches this");
    if (std::strcmp(mode, "nested") == 0)
        KwPlatformSetTestModules(kBadModules, 1);
    if (std::strcmp(mode, "destroyed") == 0)
        VTDebugDestory();
    WriteNull();
    return 3;
}
