#pragma once
// Option 0's record by the name its callers know it by.
#include "Debug.h"

using _TConInfo = CKwDebugConfRecord;
