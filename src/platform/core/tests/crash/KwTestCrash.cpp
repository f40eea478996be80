// Crashes as its argument says, with a filter that writes what it was handed to standard output and ends the
// process the way a crash report does.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "KwPlatformCrash.h"
#include "KwTestCrashKinds.h"
#include "KwPlatformThreads.h"

namespace {

// The mode named on the command line picks how main faults; a name it does not know, or none, ends
// in the null write at the bottom. Filter is installed before that and reads the same g_mode to
// decide what to do after its report: fault again, hang, pass the exception on or exit. An exit
// code of 3 therefore means that the fault did not end the process.
const char* g_mode = "";

// Goes straight to the descriptor, so no text is left in a stdio buffer when the process ends
// abruptly.
void Say(const char* aText)
{
    ssize_t ignored = ::write(1, aText, std::strlen(aText));
    (void)ignored;
}

// Frames of the chain that starts at aFrame, each readable and above the one before.
int CountFrames(ULONG_PTR aFrame)
{
    // aFrame itself counts unchecked, so an unreadable start still gives 1; a longer chain stops
    // at 64.
    int frames = 1;
    for (; frames < 64; ++frames) {
        ULONG_PTR pair[2] = {};
        if (KwPlatformReadGuarded(pair, reinterpret_cast<const void*>(aFrame), sizeof(pair), nullptr) != sizeof(pair))
            break;
        // Saved frame pointers must rise, which also keeps a looped chain from being walked round
        // and round.
        if (pair[0] <= aFrame || pair[0] % 8 != 0)
            break;
        aFrame = pair[0];
    }
    return frames;
}

LONG WINAPI Filter(EXCEPTION_POINTERS* aPointers)
{
    char line[512];
    const EXCEPTION_RECORD* record = aPointers->ExceptionRecord;
    const CONTEXT* context = aPointers->ContextRecord;
    char module[256];
    DWORD section = 0;
    ULONG_PTR base = 0, offset = 0;
    BOOL found = KwPlatformModuleOfAddress(reinterpret_cast<ULONG_PTR>(record->ExceptionAddress), module,
                                           sizeof(module), &base, &section, &offset);
    std::snprintf(line, sizeof(line), "code=%08X\nin filter=%d\nrip=%d\nframes=%d\nmodule=%s\nsection=%u\n",
                  record->ExceptionCode, KwPlatformCrashInFilter() ? 1 : 0,
                  context->Rip == reinterpret_cast<ULONG_PTR>(record->ExceptionAddress) && context->Rip != 0 ? 1 : 0,
                  CountFrames(context->Rbp), found ? std::strrchr(module, '/') + 1 : "-", section);
    Say(line);
    // An access violation carries two parameters: the kind of access, 1 for a write, and the
    // address.
    if (record->NumberParameters == 2) {
        std::snprintf(line, sizeof(line), "write=%d\naccess=%lX\n", static_cast<int>(record->ExceptionInformation[0]),
                      static_cast<unsigned long>(record->ExceptionInformation[1]));
        Say(line);
    }
    // Faults a second time while the filter is still running.
    if (std::strcmp(g_mode, "nested") == 0)
        asm volatile("movl $1, (%0)" : : "r"(static_cast<long>(8)) : "memory");
    if (std::strcmp(g_mode, "hang") == 0) {
        for (;;)
            pause();
    }
    if (std::strcmp(g_mode, "search") == 0)
        return EXCEPTION_CONTINUE_SEARCH;
    ExitProcess(static_cast<UINT>(-1));
}

// Runs the recursion on a second thread's stack instead of the main one.
DWORD WINAPI OverflowOnThread(LPVOID)
{
    return static_cast<DWORD>(KwTestRecurse(0));
}

} // namespace

int main(int aCount, char** aArguments)
{
    g_mode = aCount > 1 ? aArguments[1] : "";
    SetUnhandledExceptionFilter(&Filter);
    if (std::strcmp(g_mode, "stack") == 0)
        return KwTestRecurse(0);
    if (std::strcmp(g_mode, "div") == 0)
        return KwTestDivideByZero();
    if (std::strcmp(g_mode, "throw") == 0)
        throw std::runtime_error("nobody catches this");
    if (std::strcmp(g_mode, "thread") == 0) {
        HANDLE thread = CreateThread(nullptr, 0, &OverflowOnThread, nullptr, 0, nullptr);
        WaitForSingleObject(thread, INFINITE);
        return 3;
    }
    // Takes out the filter installed above, then goes on to the null write.
    if (std::strcmp(g_mode, "off") == 0)
        SetUnhandledExceptionFilter(nullptr);
    KwTestWriteNull();
    return 3;
}
