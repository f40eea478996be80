/*
 * Formats a message, prefixes it and hands it to the framework log; both public functions do the
 * same through one va_list helper.
 */
#include "util/QDXTrace.h"

#include <cstdarg>
#include <cstdio>

#include "KwLog.h"

namespace {
void QDXTraceV(const char* aFormat, va_list aArgs)
{
    char message[1024];
    std::vsnprintf(message, sizeof(message), aFormat, aArgs);
    // Room for the four-character prefix, 1023 message characters and the terminator.
    char line[1029];
    std::snprintf(line, sizeof(line), "QDX %s", message);
    CKwLog::Instance()->TraceString(2, 0, line);
}
} // namespace

void QDXTrace(const char* aFormat, ...)
{
    va_list args;
    va_start(args, aFormat);
    QDXTraceV(aFormat, args);
    va_end(args);
}

void QDXTrace2(const char* aFormat, ...)
{
    va_list args;
    va_start(args, aFormat);
    QDXTraceV(aFormat, args);
    va_end(args);
}
