#pragma once
// What happens when a modal thing of the window layer (popup menu, dialog) finds no scripted answer. In the product
// (no test around) it says so on standard error and the thing is dismissed. In a test (env KW_TEST_BIN_DIR is set
// for every test program) the handler runs; the default handler says so and ends the process with exit code 86,
// which fails the test with that message. A test of this path sets its own handler. Any thread.
#include "KwUserExport.h"

typedef void (*KwPlatformUnscriptedHandler)(const char* aWhat);
// NULL restores the default.
KW_USER_EXPORT void KwPlatformSetUnscriptedHandler(KwPlatformUnscriptedHandler aHandler);
