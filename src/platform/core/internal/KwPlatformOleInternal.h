#pragma once
// Seams between the COM core and the classes it can create, inside kwplatform (not exported).
#include "KwPlatformOle.h"

// The script engine for aClass with one reference; REGDB_E_CLASSNOTREG for another class.
HRESULT KwPlatformCreateScriptEngine(REFCLSID aClass, IUnknown*& aObject);
