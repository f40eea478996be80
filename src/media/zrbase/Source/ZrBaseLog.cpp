#include "ZrBaseLog.h"

#include <atomic>
#include <cstdio>

#include "KwPlatformClock.h"
#include "KwPlatformDebug.h"
#include "KwPlatformFiles.h"
#include "KwPlatformThreads.h"

namespace {

constexpr uint64_t kZrLogWrapBytes = 41943040; // 40 MiB
constexpr uint32_t kZrDumpLineBytes = 32;

const char* const kZrLevelTexts[] = {"FatalError", "Error", "Warning", "Status", "Info"};

const char* ZrLevelText(int aLevel)
{
    return aLevel >= 0 && aLevel <= 4 ? kZrLevelTexts[aLevel] : "NA";
}

const char* ZrBaseName(const char* aPath)
{
    const char* base = aPath;
    for (const char* at = aPath; *at; ++at)
        if (*at == '\\' || *at == '/')
            base = at + 1;
    return base;
}

struct ZrBaseLogState
{
    ZrBaseLogState() { InitializeCriticalSection(&m_lock); }

    CRITICAL_SECTION m_lock;
    FILE* m_pFile = nullptr; // under the lock
    uint64_t m_nWritten = 0; // since the file was opened or wound back
    std::atomic<ZrBaseLogClock> m_pfnClock{nullptr}; // read without the lock
};

// Never destroyed, so that lines from static destructors are safe.
ZrBaseLogState& ZrState()
{
    static ZrBaseLogState* state = new ZrBaseLogState;
    return *state;
}

// One write to the file under the lock; the caller holds it. Wraps once the bound is passed.
void ZrWriteFileLocked(ZrBaseLogState& aState, const char* aText, uint32_t aLength)
{
    std::fwrite(aText, 1, aLength, aState.m_pFile);
    std::fflush(aState.m_pFile);
    aState.m_nWritten += aLength;
    if (aState.m_nWritten > kZrLogWrapBytes) {
        std::fseek(aState.m_pFile, 0, SEEK_SET);
        aState.m_nWritten = 0;
    }
}

// Whether the file took the text; without one the caller writes to the debugger output, without a lock.
bool ZrWriteToFile(const char* aText, uint32_t aLength)
{
    ZrBaseLogState& state = ZrState();
    EnterCriticalSection(&state.m_lock);
    bool toFile = state.m_pFile != nullptr;
    if (toFile)
        ZrWriteFileLocked(state, aText, aLength);
    LeaveCriticalSection(&state.m_lock);
    return toFile;
}

void ZrWrite(const ZrStringA& aLine)
{
    if (!ZrWriteToFile(aLine.c_str(), aLine.length()))
        OutputDebugStringA(aLine.c_str());
}

SYSTEMTIME ZrNow()
{
    SYSTEMTIME now{};
    ZrBaseLogClock clock = ZrState().m_pfnClock.load(std::memory_order_acquire);
    if (clock)
        clock(&now);
    else
        GetLocalTime(&now);
    return now;
}

#define ZR_LOG_PREFIX "[%02d/%02d/%04d %02d:%02d:%02d.%03d pid=%d tid=%d] %s: "
#define ZR_LOG_PREFIX_ARGS(aNow, aLevel)                                                                          \
    (aNow).wMonth, (aNow).wDay, (aNow).wYear, (aNow).wHour, (aNow).wMinute, (aNow).wSecond, (aNow).wMilliseconds, \
        static_cast<int>(GetCurrentProcessId()), static_cast<int>(GetCurrentThreadId()), ZrLevelText(aLevel)

void ZrWriteText(int aLevel, const char* aText)
{
    SYSTEMTIME now = ZrNow();
    ZrWrite(ZrStringA::CreateFormatted(ZR_LOG_PREFIX "%s\n", ZR_LOG_PREFIX_ARGS(now, aLevel), aText));
}

void ZrWriteWide(int aLevel, const char16_t* aText)
{
    SYSTEMTIME now = ZrNow();
    ZrWrite(ZrStringA::CreateFormatted(ZR_LOG_PREFIX "%S\n", ZR_LOG_PREFIX_ARGS(now, aLevel), aText));
}

// A failure to build a line (no memory) loses the line, never the caller.
template <typename F>
void ZrGuarded(F aWrite)
{
    try {
        aWrite();
    } catch (const ZrException&) {
    }
}

// Closes the file when the process ends; the state itself stays for late lines.
__attribute__((destructor)) void ZrBaseLogDetach()
{
    ZR_DISABLE_LOG();
}

} // namespace

BOOL ZR_CREATE_FILE_LOG(const char* aPath)
{
    ZrBaseLogState& state = ZrState();
    EnterCriticalSection(&state.m_lock);
    if (state.m_pFile) {
        std::fclose(state.m_pFile);
        state.m_pFile = nullptr;
    }
    if (aPath && *aPath)
        state.m_pFile = KwPlatformFopen(aPath, "wb");
    state.m_nWritten = 0;
    BOOL open = state.m_pFile != nullptr;
    LeaveCriticalSection(&state.m_lock);
    return open;
}

void ZR_DISABLE_LOG()
{
    ZR_CREATE_FILE_LOG(nullptr);
}

void ZR_LOG_WRITE_A(int aLevel, const char* aFormat, ...)
{
    va_list args;
    va_start(args, aFormat);
    ZrGuarded([&] {
        ZrStringA message = ZrStringA::CreateFormattedV(aFormat ? aFormat : "", args);
        ZrWriteText(aLevel, message.c_str());
    });
    va_end(args);
}

void ZR_LOG_WRITE_W(int aLevel, const WCHAR* aFormat, ...)
{
    va_list args;
    va_start(args, aFormat);
    ZrGuarded([&] {
        ZrStringW message = ZrStringW::CreateFormattedV(aFormat ? aFormat : u"", args);
        ZrWriteWide(aLevel, message.c_str());
    });
    va_end(args);
}

void ZR_LOG_WRITE_STRING(int aLevel, const ZrStringT<char>& aText)
{
    ZrGuarded([&] { ZrWriteText(aLevel, aText.c_str()); });
}

void ZR_LOG_WRITE_STRING(int aLevel, const ZrStringT<char16_t>& aText)
{
    ZrGuarded([&] { ZrWriteWide(aLevel, aText.c_str()); });
}

void ZR_LOG_WRITE_B(int aLevel, const void* aData, int aCount)
{
    static const char kEnd[] =
        "*******************************************END BINARY*******************************************\n";
    ZrGuarded([&] {
        SYSTEMTIME now = ZrNow();
        // The address is printed whole (at least 8 digits): a native pointer does not fit 32 bits.
        ZrStringA header = ZrStringA::CreateFormatted(
            ZR_LOG_PREFIX "DUMP BINARY(0x%.8I64x), LEN(%d):\n", ZR_LOG_PREFIX_ARGS(now, aLevel),
            static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(aData)), aCount);
        const unsigned char* bytes = static_cast<const unsigned char*>(aData);
        uint32_t left = aData && aCount > 0 ? static_cast<uint32_t>(aCount) : 0;
        ZrBaseLogState& state = ZrState();
        // The whole dump under one hold of the lock when it goes to the file.
        EnterCriticalSection(&state.m_lock);
        bool toFile = state.m_pFile != nullptr;
        if (!toFile)
            LeaveCriticalSection(&state.m_lock);
        auto put = [&](const ZrStringA& aLine) {
            if (toFile)
                ZrWriteFileLocked(state, aLine.c_str(), aLine.length());
            else
                OutputDebugStringA(aLine.c_str());
        };
        try {
            put(header);
            for (; left > 0;) {
                uint32_t chunk = left < kZrDumpLineBytes ? left : kZrDumpLineBytes;
                ZrStringA line = ZrStringA::ToHexString(bytes, chunk, 1, 0);
                line += "\n";
                put(line);
                bytes += chunk;
                left -= chunk;
            }
            put(ZrStringA(kEnd));
        } catch (...) {
            if (toFile)
                LeaveCriticalSection(&state.m_lock);
            throw;
        }
        if (toFile)
            LeaveCriticalSection(&state.m_lock);
    });
}

void ZR_DBGLOG_WRITE_API_ERROR_IMPL(const char* aFile, int aLine, const char* aExpression, DWORD aCode)
{
    ZrGuarded([&] {
        ZrStringA text = ZrStringA::GetWin32Error(static_cast<long>(aCode));
        // A code without a text is still reported: the failure matters more than its wording.
        ZR_LOG_WRITE_A(1, "In file %s at line %d: '%s' failed with error 0x%08lx (%s).",
                       aFile ? ZrBaseName(aFile) : "(null)", aLine, aExpression ? aExpression : "(null)", aCode,
                       text.length() ? text.c_str() : "(no text)");
    });
}

void ZrBaseLog_SetClock(ZrBaseLogClock aClock)
{
    ZrState().m_pfnClock.store(aClock, std::memory_order_release);
}
