/*
 * Sets up the CPU kernels when the library is loaded and shuts the log off when it is unloaded, by
 * calling DllMain from a load and an unload function. It also holds the debug helpers: an
 * assertion box whose answer decides how the program goes on, and a formatted trace to the debug
 * output.
 */
#include "ZrLibrary.h"

#include <cstdarg>
#include <cstdlib>

#include "KwPlatformDebug.h"
#include "KwPlatformFiles.h"
#include "KwPlatformMessageBox.h"
#include "ZrBaseLog.h"
#include "ZrCharset.h"
#include "ZrCpuKernels.h"
#include "ZrMempool.h"
#include "ZrSnprintf.h"
#include "ZrString.h"

namespace {

// Before any other constructor of the library that may use the kernels.
__attribute__((constructor(101))) void ZrLibraryAttach()
{
    DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
}

// Destructors run in descending order of priority, so 101 comes after those with a higher number.
__attribute__((destructor(101))) void ZrLibraryDetach()
{
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
}

} // namespace

BOOL DllMain(HMODULE, DWORD aReason, LPVOID)
{
    // Thread notifications do not exist here: nothing to turn off.
    if (aReason == DLL_PROCESS_ATTACH)
        Zr_AttachCpuKernels();
    else if (aReason == DLL_PROCESS_DETACH)
        ZR_DISABLE_LOG();
    return TRUE;
}

void Zr_TerminateLibrary()
{
    ZrCharset_Release();
    ZR_DISABLE_LOG();
}

BOOL Zr_DebugAssert(const char* aFile, int aLine, const char* aExpression, const char* aMessage)
{
    char program[MAX_PATH + 1] = {};
    // A result of MAX_PATH means a truncated name, which is replaced by the placeholder below.
    DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
    ZrStringA text;
    try {
        text = ZrStringA::CreateFormatted(
            "Assert Failure!\n\nProgram: %s\nFile: %s\nLine: %d\nExpression: %s\n\nPress Retry to debug the "
            "application!",
            length > 0 && length < MAX_PATH ? program : "<No Program Name>", aFile ? aFile : "", aLine,
            aExpression ? aExpression : "");
    } catch (const ZrException&) {
        // Without memory for the text the box still comes, with what it has.
    }
    if (aMessage && *aMessage) {
        OutputDebugStringA(aMessage);
        size_t end = 0;
        while (aMessage[end])
            ++end;
        if (aMessage[end - 1] != '\n')
            OutputDebugStringA("\n");
    }
    int answer = MessageBoxA(nullptr, text.c_str(), "Debug Message",
                             MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_SYSTEMMODAL | MB_SETFOREGROUND);
    // Abort ends the process at once, without destructors or exit handlers. Retry returns TRUE;
    // other answers return FALSE.
    if (answer == IDABORT)
        std::_Exit(3);
    return answer == IDRETRY ? TRUE : FALSE;
}

void Zr_DebugTrace(const char* aFormat, ...)
{
    va_list args;
    va_start(args, aFormat);
    va_list measure;
    va_copy(measure, args);
    // Measuring uses up an argument list, so it works on a copy and args stays fresh for the real
    // formatting.
    int length = ZR_VSNPRINTF_A(nullptr, 0, aFormat ? aFormat : "", measure);
    va_end(measure);
    // Two extra bytes hold an added newline and the final zero. "abc" has length 3 and takes 5
    // bytes: the newline replaces the zero at index 3, and the zeroed byte at index 4 ends the
    // text.
    char* text =
        length >= 0 ? static_cast<char*>(Zr_MempoolCalloc(nullptr, static_cast<uint32_t>(length) + 2, 1)) : nullptr;
    if (text) {
        ZR_VSNPRINTF_A(text, length + 1, aFormat ? aFormat : "", args);
        if (length == 0 || text[length - 1] != '\n')
            text[length] = '\n';
        OutputDebugStringA(text);
        Zr_MempoolFree(nullptr, text);
    }
    va_end(args);
}
