/* The script interpreter under the Active Scripting engine, built here because the packaged library has its
 * execution check compiled out: the engine needs that check to stop a script at its time budget, and the
 * script's Date to read the stand-in's clock. The interpreter's API stays inside kwplatform. */
#define DUK_COMPILING_DUKTAPE
#include "duk_config.h"

#undef DUK_USE_INTERRUPT_COUNTER
#define DUK_USE_INTERRUPT_COUNTER
#undef DUK_USE_EXEC_TIMEOUT_CHECK
#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) KwDuktapeTimeoutCheck(udata)
#undef DUK_USE_DATE_GET_NOW
#define DUK_USE_DATE_GET_NOW(ctx) KwDuktapeDateNow()
#undef DUK_EXTERNAL_DECL
#define DUK_EXTERNAL_DECL __attribute__((visibility("hidden"))) extern
#undef DUK_EXTERNAL
#define DUK_EXTERNAL __attribute__((visibility("hidden")))

/* In KwPlatformActiveScript.cpp. The check does not return when the budget is spent. */
extern int KwDuktapeTimeoutCheck(void* aHeapData);
extern double KwDuktapeDateNow(void);

#include "duktape.c"
