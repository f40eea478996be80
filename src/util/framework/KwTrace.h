#pragma once
// The older trace facility, kept for the programs that link it by name: one process-wide object over CKwLog.
// Its levels are tens: 0 is written as "ERROR", 10 as "WARN", 20 as "info" (30 and up as the log's stat and func
// levels). Any thread may trace.
#include "KwFrameworkExport.h"
#include "KwLog.h"
#include "KwString.h"

class KW_FRAMEWORK_EXPORT CKwTrace
{
public:
    // A line builder over the caller's buffer; the same formatting as the log's builder.
    class KW_FRAMEWORK_EXPORT CKwLogRecorder : public CKwLog::CKwLogRecorder
    {
    public:
        CKwLogRecorder(char* aBuf, int aSize) : CKwLog::CKwLogRecorder(aBuf, aSize) {}
        ~CKwLogRecorder() override {}

        CKwLogRecorder& operator<<(const char* aText) { return Put(aText); }
        CKwLogRecorder& operator<<(const CKwString& aText) { return Put(aText); }
        CKwLogRecorder& operator<<(int aValue) { return Put(aValue); }
        CKwLogRecorder& operator<<(long aValue) { return Put(aValue); }
        CKwLogRecorder& operator<<(unsigned int aValue) { return Put(aValue); }
        CKwLogRecorder& operator<<(unsigned long aValue) { return Put(aValue); }
        CKwLogRecorder& operator<<(unsigned short aValue) { return Put(aValue); }
        CKwLogRecorder& operator<<(const void* aPtr) { return Put(aPtr); }

    private:
        template <class T>
        CKwLogRecorder& Put(const T& aValue)
        {
            CKwLog::CKwLogRecorder::operator<<(aValue);
            return *this;
        }
    };

    // Made on the first call, never destroyed (the log it writes to has its own lifetime).
    static CKwTrace* instance();

    void trace_string(unsigned long aLevel, const char* aText);

    // The log level a trace level is written at.
    static unsigned LogLevel(unsigned long aLevel);

private:
    CKwTrace() = default;
};
