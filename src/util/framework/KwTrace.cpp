#include "KwTrace.h"

CKwTrace* CKwTrace::instance()
{
    // Static storage: racing first calls from two threads get the same object.
    static CKwTrace s_trace;
    return &s_trace;
}

unsigned CKwTrace::LogLevel(unsigned long aLevel)
{
    return aLevel >= 40 ? 4u : (unsigned)(aLevel / 10);
}

void CKwTrace::trace_string(unsigned long aLevel, const char* aText)
{
    CKwLog::Instance()->TraceString(LogLevel(aLevel), 0, aText ? aText : "");
}
