#pragma once
// The library's state, made when it is loaded (its ELF constructor stands for the process attach of its entry) and
// ended when it is unloaded: the module object, the library's own module instance (windows and classes), the
// resource instance every resource load of the library reads (the resource module kwcomptres beside the library)
// and the rich edit module. User-interface thread only, except the getters.
#include "KwAtlWindow.h"

// The library's window module object; its resource instance is kwcomptres once the start-up succeeded.
KwAtl::CAppModule& UNModule();
HINSTANCE UNGetModuleInstance();
HINSTANCE UNGetResourceInstance();
// A bitmap of the resource module by its id (the caller owns it), or NULL when there is none.
HBITMAP UNLoadBitmap(UINT aId);
// "RICHED20.DLL", or NULL when it could not be loaded.
HMODULE UNGetRichEditModule();

// The start-up and shutdown themselves, for the entry code (and the tests that run them again): the start-up gives
// FALSE when the resource module is missing beside the library (aOwnPath: the library's file, Windows form).
BOOL UNStartUp(HINSTANCE aOwnInstance, const char* aOwnPath);
void UNShutDown();
