#include "ZrLog.h"

#include <cstdlib>
#include <cstring>

#include "KwPlatformClock.h"
#include "KwPlatformFiles.h"
#include "KwPlatformWinsock.h"
#include "ZrAnsiText.h"
#include "ZrMiniDump.h"
#include "ZrSnprintf.h"

namespace {

const char* const kZrLevelTexts[] = {"FatalError", "Error", "Warning", "Status", "Info"};

const char* ZrLevelText(int aLevel)
{
    return aLevel >= 0 && aLevel <= 4 ? kZrLevelTexts[aLevel] : "NA";
}

// Room after the line text for CR, LF and NUL (a full ZR_LOG_WRITE_STRING_A line ends at 2048).
constexpr int kZrLineSlack = 4;

const char* ZrBaseName(const char* aPath)
{
    const char* base = aPath;
    for (const char* at = aPath; *at; ++at)
        if (*at == '\\' || *at == '/')
            base = at + 1;
    return base;
}

} // namespace

ZrLog& ZrLog::Instance()
{
    static ZrLog* log = new ZrLog;
    return *log;
}

ZrLog::ZrLog()
{
    InitializeCriticalSection(&m_lock);
    size_t size = kLineSize + kZrLineSlack + kLineSize * sizeof(WCHAR) + kFolderSize;
    char* block = static_cast<char*>(std::aligned_alloc(16, (size + 15) / 16 * 16));
    if (block) {
        std::memset(block, 0, size);
        m_pLine = block;
        m_pWideLine = reinterpret_cast<WCHAR*>(block + kLineSize + kZrLineSlack);
        m_pFolder = block + kLineSize + kZrLineSlack + kLineSize * sizeof(WCHAR);
    } else {
        // Without its work area the log cannot format; the runtime would have refused to attach.
        static char s_line[kLineSize + kZrLineSlack];
        static WCHAR s_wide[kLineSize];
        static char s_folder[kFolderSize];
        m_pLine = s_line;
        m_pWideLine = s_wide;
        m_pFolder = s_folder;
    }
    m_pWriterContext = this;
    m_pfnWriter = DebuggerWriter;
}

void ZrLog::FileWriter(void* aContext, const char* aText, int aCount)
{
    ZrLog* log = static_cast<ZrLog*>(aContext);
    if (log->m_hFile && aCount > 0) {
        std::fwrite(aText, 1, static_cast<size_t>(aCount), log->m_hFile);
        std::fflush(log->m_hFile);
    }
}

void ZrLog::DebuggerWriter(void*, const char* aText, int)
{
    OutputDebugStringA(aText);
}

int ZrLog::FormatPrefix(int aLevel)
{
    SYSTEMTIME now{};
    if (m_pfnClock)
        m_pfnClock(&now);
    else
        GetLocalTime(&now);
    return ZR_SNPRINTF_A(m_pLine, kLineSize, "[%02d/%02d/%04d %02d:%02d:%02d.%03d pid=%d tid=%d] %s: ", now.wMonth,
                         now.wDay, now.wYear, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds,
                         GetCurrentProcessId(), GetCurrentThreadId(), ZrLevelText(aLevel));
}

void ZrLog::EndLine(int aLength)
{
    m_pLine[aLength] = '\r';
    m_pLine[aLength + 1] = '\n';
    m_pLine[aLength + 2] = 0;
    m_pfnWriter(m_pWriterContext, m_pLine, aLength + 2);
}

void ZrLog::WriteLineV(int aLevel, const char* aFormat, va_list aArgs)
{
    Lock();
    if (m_bEnabled) {
        int p = FormatPrefix(aLevel);
        p += ZR_VSNPRINTF_A(m_pLine + p, kLineSize - p, aFormat ? aFormat : "", aArgs);
        EndLine(p);
    }
    Unlock();
}

void ZrLog::WriteLineWV(int aLevel, const WCHAR* aFormat, va_list aArgs)
{
    Lock();
    if (m_bEnabled) {
        int p = FormatPrefix(aLevel);
        int units = ZR_VSNPRINTF_W(m_pWideLine, kLineSize, aFormat ? aFormat : u"", aArgs);
        p += Zr_WideToAnsi(m_pWideLine, units, m_pLine + p, kLineSize - p, nullptr);
        EndLine(p);
    }
    Unlock();
}

void ZrLog::WriteString(int aLevel, const char* aText, int aLength)
{
    Lock();
    if (m_bEnabled) {
        int p = FormatPrefix(aLevel);
        int count = (aText && aLength > 0) ? (aLength < kLineSize - p ? aLength : kLineSize - p) : 0;
        if (count > 0)
            std::memcpy(m_pLine + p, aText, static_cast<size_t>(count));
        EndLine(p + count);
    }
    Unlock();
}

void ZrLog::WriteStringW(int aLevel, const WCHAR* aText, int aLength)
{
    Lock();
    if (m_bEnabled) {
        int p = FormatPrefix(aLevel);
        if (aText && aLength >= -1)
            p += Zr_WideToAnsi(aText, aLength, m_pLine + p, kLineSize - p, nullptr);
        EndLine(p);
    }
    Unlock();
}

void ZrLog::WriteBinary(int aLevel, const void* aData, int aCount)
{
    static const char kHex[] = "0123456789ABCDEF";
    Lock();
    int p = FormatPrefix(aLevel);
    // The address is printed whole (at least 8 digits): a native pointer does not fit 32 bits.
    p += ZR_SNPRINTF_A(m_pLine + p, kLineSize - p, "DUMP BINARY(0x%.8I64x), LEN(%d):",
                       static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(aData)), aCount);
    EndLine(p);
    const unsigned char* at = static_cast<const unsigned char*>(aData);
    int left = aCount > 0 ? aCount : 0;
    while (left > 0) {
        unsigned char bytes[32];
        int chunk = left > 32 ? 32 : left;
        EXCEPTION_RECORD fault{};
        SIZE_T got = KwPlatformReadGuarded(bytes, at, static_cast<SIZE_T>(chunk), &fault);
        if (got != static_cast<SIZE_T>(chunk)) {
            EXCEPTION_POINTERS pointers{&fault, nullptr};
            WriteException("dump binary", &pointers);
            break;
        }
        int q = 0;
        for (int i = 0; i < chunk; ++i) {
            if (i > 0)
                m_pLine[q++] = ' ';
            m_pLine[q++] = kHex[bytes[i] >> 4];
            m_pLine[q++] = kHex[bytes[i] & 15];
        }
        EndLine(q);
        at += chunk;
        left -= chunk;
    }
    Unlock();
}

void ZrLog::WriteApiError(const char* aFile, int aLine, const char* aExpression, DWORD aCode)
{
    char text[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, aCode, 0, text,
                                  sizeof(text), nullptr);
    if (length == 0 || length >= sizeof(text)) {
        // A code without a text is still reported: the failure matters more than its wording.
        std::strcpy(text, "(no text)");
        length = static_cast<DWORD>(std::strlen(text));
    }
    while (length > 1 && std::strchr(" \t\r\n\v\f", text[length - 1]) != nullptr)
        --length;
    text[length] = 0;
    ZR_LOG_WRITE_A(ZrLogLevelError, "In file %s at line %d: \"%s\" failed with error 0x%08lx (%s).",
                   aFile ? ZrBaseName(aFile) : "(null)", aLine, aExpression ? aExpression : "(null)", aCode, text);
}

void ZrLog::WriteException(const char* aName, const EXCEPTION_POINTERS* aPointers)
{
    // A line of its own on the stack: the crashing thread may hold the lock with the line buffer half written.
    char line[kLineSize + kZrLineSlack];
    EXCEPTION_POINTERS pointers{};
    EXCEPTION_RECORD record{};
    if (!aPointers || KwPlatformReadGuarded(&pointers, aPointers, sizeof(pointers), nullptr) != sizeof(pointers) ||
        !pointers.ExceptionRecord ||
        KwPlatformReadGuarded(&record, pointers.ExceptionRecord, sizeof(record), nullptr) != sizeof(record))
        return; // the report itself would fault: write nothing
    unsigned long long address = reinterpret_cast<uintptr_t>(record.ExceptionAddress);
    int p;
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION) {
        p = ZR_SNPRINTF_A(line, kLineSize,
                          "%s catch the exception, code = EXCEPTION_ACCESS_VIOLATION, address = 0x%.8I64x, attempt "
                          "to %s data at 0x%.8I64x",
                          aName ? aName : "(null)", address, record.ExceptionInformation[0] ? "WRITE" : "READ",
                          static_cast<unsigned long long>(record.ExceptionInformation[1]));
    } else {
        p = ZR_SNPRINTF_A(line, kLineSize, "%s catch the exception, code = %d, address = 0x%.8I64x",
                          aName ? aName : "(null)", static_cast<int>(record.ExceptionCode), address);
    }
    line[p] = '\r';
    line[p + 1] = '\n';
    line[p + 2] = 0;
    m_pfnWriter(m_pWriterContext, line, p + 2);
}

void ZrLog::CloseFile()
{
    if (m_hFile) {
        std::fclose(m_hFile);
        m_hFile = nullptr;
    }
}

void ZrLog::SetDefaultFolder()
{
    Zr_DefaultDumpFolder(m_pFolder, kFolderSize, FALSE);
}

BOOL ZrLog::CreateFileLog(const char* aPath)
{
    Lock();
    CloseFile();
    m_bEnabled = TRUE;
    m_hFile = (aPath && *aPath) ? KwPlatformFopen(aPath, "wb") : nullptr;
    if (!m_hFile) {
        m_pfnWriter = DebuggerWriter;
        SetDefaultFolder();
    } else {
        m_pfnWriter = FileWriter;
        const char* base = ZrBaseName(aPath);
        size_t folderLength = static_cast<size_t>(base - aPath);
        // A folder that does not fit the buffer is not cut short (it would name another folder).
        if (folderLength == 0 || folderLength >= static_cast<size_t>(kFolderSize)) {
            SetDefaultFolder();
        } else {
            std::memcpy(m_pFolder, aPath, folderLength);
            m_pFolder[folderLength] = 0;
        }
    }
    BOOL open = m_hFile != nullptr;
    Unlock();
    return open;
}

void ZrLog::Disable()
{
    Lock();
    CloseFile();
    m_bEnabled = FALSE;
    m_pfnWriter = DebuggerWriter;
    Unlock();
}

BOOL ZR_CREATE_FILE_LOG(const char* aPath)
{
    return ZrLog::Instance().CreateFileLog(aPath);
}

void ZR_DISABLE_LOG()
{
    ZrLog::Instance().Disable();
}

void ZR_LOG_WRITE_A(int aLevel, const char* aFormat, ...)
{
    va_list args;
    va_start(args, aFormat);
    ZrLog::Instance().WriteLineV(aLevel, aFormat, args);
    va_end(args);
}

void ZR_LOG_WRITE_W(int aLevel, const WCHAR* aFormat, ...)
{
    va_list args;
    va_start(args, aFormat);
    ZrLog::Instance().WriteLineWV(aLevel, aFormat, args);
    va_end(args);
}

void ZR_LOG_WRITE_B(int aLevel, const void* aData, int aCount)
{
    ZrLog::Instance().WriteBinary(aLevel, aData, aCount);
}

void ZR_LOG_WRITE_STRING_A(int aLevel, const char* aText, int aLength)
{
    ZrLog::Instance().WriteString(aLevel, aText, aLength);
}

void ZR_LOG_WRITE_STRING_W(int aLevel, const WCHAR* aText, int aLength)
{
    ZrLog::Instance().WriteStringW(aLevel, aText, aLength);
}

void ZR_DBGLOG_WRITE_API_ERROR_IMPL(const char* aFile, int aLine, const char* aExpression, DWORD aCode)
{
    ZrLog::Instance().WriteApiError(aFile, aLine, aExpression, aCode);
}

void ZrLog_SetClock(ZrLogClock aClock)
{
    ZrLog& log = ZrLog::Instance();
    log.Lock();
    log.SetClock(aClock);
    log.Unlock();
}

void ZrLog_GetDumpFolder(char* aBuffer, int aSize)
{
    if (!aBuffer || aSize <= 0)
        return;
    ZrLog& log = ZrLog::Instance();
    log.Lock();
    ZR_SNPRINTF_A(aBuffer, aSize, "%s", log.Folder());
    log.Unlock();
}
