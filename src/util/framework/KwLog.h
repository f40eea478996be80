#pragma once
// The process-wide log. Any thread may log: a caller formats one line with a CKwLog::CKwLogRecorder over a
// buffer on its own stack and hands the text to TraceString with a level (0 error, 1 warning, 2 info, 3 stat,
// 4 func) and a module number (0 almost everywhere). Settings come from section "LOG" of the settings file and
// are read once, when the object is made.
#include <cstdint>

#include "KwError.h"
#include "KwFrameworkExport.h"
#include "KwString.h"
#include "KwPlatformTypes.h"

class CKwLogFile;

class KW_FRAMEWORK_EXPORT CKwLog
{
public:
    enum Ordix : int
    {
        HEX = 0,
        DEC = 1
    };

    // Formats into caller memory without allocating. The buffer belongs to the caller; copies of a recorder
    // write into the same buffer. The last 64 bytes of the buffer are never used and the text stays terminated.
    class KW_FRAMEWORK_EXPORT CKwLogRecorder
    {
    public:
        CKwLogRecorder(char* aBuf, int aSize);
        CKwLogRecorder(const CKwLogRecorder& aOther) = default;
        CKwLogRecorder& operator=(const CKwLogRecorder& aOther) = default;
        virtual ~CKwLogRecorder() {}

        void reset();
        operator char*() const { return m_pBuf; }
        int GetLength() const { return m_nLength; }

        CKwLogRecorder& operator<<(char aValue);
        CKwLogRecorder& operator<<(unsigned char aValue);
        CKwLogRecorder& operator<<(short aValue);
        CKwLogRecorder& operator<<(unsigned short aValue);
        CKwLogRecorder& operator<<(int aValue);
        CKwLogRecorder& operator<<(unsigned int aValue);
        CKwLogRecorder& operator<<(long aValue);
        CKwLogRecorder& operator<<(unsigned long aValue);
        CKwLogRecorder& operator<<(long long aValue);
        CKwLogRecorder& operator<<(unsigned long long aValue);
        CKwLogRecorder& operator<<(float aValue);
        CKwLogRecorder& operator<<(double aValue);
        CKwLogRecorder& operator<<(const char* aText);
        CKwLogRecorder& operator<<(const CKwString& aText);
        CKwLogRecorder& operator<<(const void* aPtr);
        CKwLogRecorder& operator<<(Ordix aOrdix);

    private:
        void Advance(const char* aText);
        void SetHexFlag(BOOL aHex) { m_bHex = aHex; }
        BOOL GetHexFlag() const { return m_bHex; }

        char* m_pBuf;
        int m_nSize;
        int m_nLength;
        BOOL m_bHex;
    };

    // Creates the object on first use (reads the settings, deletes logs older than 30 days, opens the first
    // file) and registers Destroy to run at exit. Takes no lock: the first call happens while the library loads.
    static CKwLog* Instance();
    // Deletes the object; a later Instance makes a new one (settings read again, a new file).
    static void Destroy();

    void TraceString(unsigned aLevel, unsigned aModule, const char* aText);
    // For a crash filter: the line is in the file when the call returns, and the call never waits for the log's
    // lock: FALSE, with nothing written, when another thread holds it (or the log is off).
    BOOL TraceStringAtOnce(unsigned aLevel, unsigned aModule, const char* aText);
    // 10008 for module 0 or a module above LOG_MODULE_MAX.
    int RegisterModule(unsigned aModule, const char* aName);
    const char* GetLogDir() const { return m_szLogDir; }
    // The current file's path, in the object's own buffer.
    const char* GetFileName() const { return m_szFileName; }
    // The program's file name (behind the last backslash of its module path), or "kw_log".
    static const char* GetProcessName();

    // Test hook: the source of local time for line stamps, day changes and the clean-up cut-off
    // (year, month, day, hour, minute, second, millisecond). NULL restores the platform's local time.
    struct CKwLogTime
    {
        int nYear, nMonth, nDay, nHour, nMinute, nSecond, nMillisecond;
    };
    typedef void (*LocalTimeFn)(CKwLogTime& aNow);
    static void SetLocalTimeSourceForTest(LocalTimeFn aFn);

    virtual ~CKwLog();

private:
    CKwLog();
    CKwLog(const CKwLog&) = delete;
    CKwLog& operator=(const CKwLog&) = delete;

    void ReadLogConfig();
    void GetLogSetting(const char* aKey, unsigned aIndex, char* aName, BOOL& aOn);
    void CreateLogFile(BOOL aFirst, BOOL aFreshStart);
    void DeleteOutOfDateLogs();
    void FormatLine(CKwLogFile* aFile, const CKwLogTime& aNow, unsigned aLevel, unsigned aModule, const char* aText);

    friend class CKwLogImpl;
    class CKwLogImpl* m_pImpl;

    char m_szLogDir[512];
    BOOL m_bEnable;
    BOOL m_bSingleFile;
    long long m_llFileSize;
    int m_nBufferLine;
    BOOL m_bModuleNameDisplay;
    unsigned m_nLevelMax;
    unsigned m_nModuleMax;
    char (*m_pLevelNames)[64];
    BOOL* m_pLevelOn;
    char (*m_pModuleNames)[64];
    BOOL* m_pModuleOn;
    DWORD m_dwProcessId;
    int m_nDay;
    int m_nMonth;
    int m_nSequence;
    char m_szFileName[512];
    CKwLogFile* m_pCurrentFile;

    static CKwLog* s_kwLog;
};

// Logging macros: the text is a chain of recorder insertions, e.g.
//   KW_ERROR_TRACE_THIS("CKwFoo::Bar, failed. rv=" << rv);  // appends " this=" and the object's address
#define KW_LOG_TRACE(level, module, str)                                      \
    do {                                                                      \
        char kwLogBuf_[2048];                                                 \
        CKwLog::CKwLogRecorder kwLogRec_(kwLogBuf_, sizeof(kwLogBuf_));       \
        kwLogRec_ << str;                                                     \
        CKwLog::Instance()->TraceString((level), (module), (char*)kwLogRec_); \
    } while (0)

#define KW_ERROR_TRACE(str) KW_LOG_TRACE(0, 0, str)
#define KW_WARNING_TRACE(str) KW_LOG_TRACE(1, 0, str)
#define KW_INFO_TRACE(str) KW_LOG_TRACE(2, 0, str)
#define KW_STATE_TRACE(str) KW_LOG_TRACE(3, 0, str)
#define KW_FUNC_TRACE(str) KW_LOG_TRACE(4, 0, str)
#define KW_ERROR_TRACE_THIS(str) KW_LOG_TRACE(0, 0, str << " this=" << (const void*)this)
#define KW_WARNING_TRACE_THIS(str) KW_LOG_TRACE(1, 0, str << " this=" << (const void*)this)
#define KW_INFO_TRACE_THIS(str) KW_LOG_TRACE(2, 0, str << " this=" << (const void*)this)
#define KW_STATE_TRACE_THIS(str) KW_LOG_TRACE(3, 0, str << " this=" << (const void*)this)
