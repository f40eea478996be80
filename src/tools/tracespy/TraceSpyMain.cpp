// The log keeper's program: one pass over the user's log folder, then it ends; always with exit code 0.
#include <cstdlib>
#include <cstring>

#include "KwPlatformDebug.h"
#include "KwPlatformProcess.h"
#include "KwPlatformThreads.h"
#include "TraceSpy.h"

namespace {

// Texts of the program: 101 its title, 102 the days to keep.
const char* const kDaysToKeep = "30";

} // namespace

int main()
{
    HANDLE once = CreateMutexA(nullptr, TRUE, "OnceTraceSpy");
    if (once == nullptr || GetLastError() == ERROR_ALREADY_EXISTS) {
        if (once != nullptr)
            CloseHandle(once);
        return 0;
    }
    OutputDebugStringA("TraceSpy, WinMain, enter\n");
    const char* line = GetCommandLineA();
    const char* tail = std::strchr(line, ' ');
    CTraceSpy spy;
    if (spy.Init(std::atoi(kDaysToKeep), tail != nullptr ? tail + 1 : "")) {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        spy.Work(CTraceSpy::LogFolder(), now);
    }
    ReleaseMutex(once);
    CloseHandle(once);
    OutputDebugStringA("TraceSpy, WinMain, exit\n");
    return 0;
}
