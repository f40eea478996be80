#include "ZrDebugAssert.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "KwPlatformDebug.h"
#include "KwPlatformFiles.h"
#include "KwPlatformMessageBox.h"
#include "ZrLog.h"
#include "ZrSnprintf.h"

namespace {

// The program's file name after its last separator, or "<Unknown Program>".
void ZrProgramName(char* aName, int aSize)
{
    char path[261] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, 260);
    const char* name = nullptr;
    if (length > 0) {
        for (const char* at = path; *at; ++at)
            if (*at == '\\' || *at == '/')
                name = at + 1;
    }
    ZR_SNPRINTF_A(aName, aSize, "%s", name && *name ? name : "<Unknown Program>");
}

} // namespace

BOOL Zr_DebugAssert(const char* aFile, int aLine, const char* aExpression, const char* aMessage)
{
    char program[261];
    ZrProgramName(program, sizeof(program));
    char text[ZrLog::kLineSize];
    ZrLog& log = ZrLog::Instance();
    log.Lock();
    char* line = log.Line();
    int length;
    if (aMessage)
        length = ZR_SNPRINTF_A(line, ZrLog::kLineSize,
                               "Assert Failure!\n\nProgram: %s\nFile: %s\nLine: %d\nExpression: %s\nMsg: %s\n\n"
                               "Press Retry to debug!",
                               program, aFile, aLine, aExpression, aMessage);
    else
        length = ZR_SNPRINTF_A(line, ZrLog::kLineSize,
                               "Assert Failure!\n\nProgram: %s\nFile: %s\nLine: %d\nExpression: %s\n\n"
                               "Press Retry to debug!",
                               program, aFile, aLine, aExpression);
    line[length] = 0;
    std::memcpy(text, line, static_cast<size_t>(length) + 1);
    log.Unlock();
    int answer = MessageBoxA(nullptr, text, "Debug Message",
                             MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_SYSTEMMODAL | MB_SETFOREGROUND);
    if (answer == IDABORT)
        std::_Exit(IDABORT); // at once, with the button's value as exit code
    return answer == IDRETRY ? TRUE : FALSE;
}

void Zr_DebugTrace(const char* aFormat, ...)
{
    va_list args;
    va_start(args, aFormat);
    ZrLog::Instance().WriteLineV(ZrLogLevelStatus, aFormat, args);
    va_end(args);
}

void Zr_FatalError(const char* aFile, int aLine, const char* aMessage)
{
    ZrLog& log = ZrLog::Instance();
    log.Lock(); // never released
    char* line = log.Line();
    int length = ZR_SNPRINTF_A(line, ZrLog::kLineSize, "FatalError in %s, line %d:\n%s\n", aFile, aLine, aMessage);
    line[length] = 0;
    OutputDebugStringA(line);
    MessageBoxA(nullptr, line, "FatalError", MB_OK | MB_ICONERROR | MB_SYSTEMMODAL | MB_SETFOREGROUND);
    // An abnormal end, as the run-time library's abort gives it (no clean-up runs).
    std::terminate();
}
