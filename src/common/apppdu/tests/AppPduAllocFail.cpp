// The replacement allocation operators of this test program (see KwTestAllocFail.h).
#define KW_TEST_ALLOC_FAIL_DEFINE
#include "KwTestAllocFail.h"
