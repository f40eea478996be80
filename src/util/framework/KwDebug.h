#pragma once
// The system's assertion: for our own invariants only (outside input gets a result code instead).
// A failed check logs "<file>:<line> Assert failed: <expr>" at level 0 and the code goes on.
// The file is given relative to the source root (for example "util/h/KwReferenceControl.h").
#include "KwError.h"
#include "KwFrameworkExport.h"

KW_FRAMEWORK_EXPORT void KwAssertFailed(const char* aFile, int aLine, const char* aExpr);

#define KW_ASSERTE(expr)                               \
    do {                                               \
        if (!(expr))                                   \
            KwAssertFailed(__FILE__, __LINE__, #expr); \
    } while (0)

#define KW_ASSERTE_RETURN(expr, rv)                    \
    do {                                               \
        if (!(expr)) {                                 \
            KwAssertFailed(__FILE__, __LINE__, #expr); \
            return rv;                                 \
        }                                              \
    } while (0)

#define KW_ASSERTE_RETURN_VOID(expr)                   \
    do {                                               \
        if (!(expr)) {                                 \
            KwAssertFailed(__FILE__, __LINE__, #expr); \
            return;                                    \
        }                                              \
    } while (0)
