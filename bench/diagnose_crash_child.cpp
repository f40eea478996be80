// The bench's crashing client: with "report" it hands the diagnostics a conference and starts them, without it no
// filter is in place. It prints the monotonic time, then writes to address 16. No core file is made.
#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstring>

#include "DebugConfInfo.h"
#include "KwLog.h"

int main(int aCount, char** aArguments)
{
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    const bool report = aCount > 1 && std::strcmp(aArguments[1], "report") == 0;
    if (report) {
        _TConInfo conf = {"88120001", "127.0.0.1:1089", "alice", "alice@example.org", "host", 7, 21, 3, 1, 0};
        VTDebugOption(0, &conf);
        VTDebugOption(1, const_cast<char*>("http://127.0.0.1:9"));
        VTDebugStart();
    }
    KW_INFO_TRACE("bench: about to fault");
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%ld.%09ld\n", static_cast<long>(now.tv_sec), now.tv_nsec);
    std::fflush(stdout);
    asm volatile("movl $1, (%0)" : : "r"(static_cast<long>(16)) : "memory");
    return 3;
}
