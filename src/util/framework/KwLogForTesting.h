#pragma once
// Test hooks of the process-wide log; production code does not call them.
#include "KwFrameworkExport.h"

// Called with every line as it goes into the file (without its line end, under the log's lock, on the writer's
// thread). NULL stops it.
typedef void (*KwLogLineSinkFn)(const char* aLine, int aLength);
KW_FRAMEWORK_EXPORT void KwLogSetLineSinkForTest(KwLogLineSinkFn aFn);

// Returns once every line handed to the log's writer thread so far is in its file.
KW_FRAMEWORK_EXPORT void KwLogWaitWrittenForTest();
