#pragma once
// The sender's log lines, through the older trace facility: 0 errors, 10 warnings, 20 its own course.
#include "KwTrace.h"

#define SENDER_TRACE(aLevel, aText)                                       \
    do {                                                                  \
        char senderTraceBuffer[1024];                                     \
        CKwTrace::CKwLogRecorder senderTrace(senderTraceBuffer, 1024);    \
        senderTrace << aText;                                             \
        CKwTrace::instance()->trace_string((aLevel), (char*)senderTrace); \
    } while (0)
