#pragma once
// The COM class registry: libraries register the classes they serve by CLSID, and CoCreateInstance makes them. A
// class is served in-process only; registering a CLSID again replaces its maker. All calls may come from any thread.
#include "KwPlatformOle.h"

// Makes one object of the class with a reference count of 1 in *aObject: S_OK, or a failure (E_OUTOFMEMORY) with
// *aObject left NULL.
typedef HRESULT (*KwPlatformClassMaker)(IUnknown** aObject);

KW_PLATFORM_EXPORT void KwPlatformRegisterClass(REFCLSID aClass, KwPlatformClassMaker aMaker);
// False when the class was not registered.
KW_PLATFORM_EXPORT bool KwPlatformUnregisterClass(REFCLSID aClass);
// The maker of a registered class, NULL for any other.
KW_PLATFORM_EXPORT KwPlatformClassMaker KwPlatformFindClass(REFCLSID aClass);
