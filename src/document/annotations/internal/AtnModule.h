#pragma once
// The library's start-up state: its own instance and the resource library kwcomptres, loaded from the library's
// own folder (never the current directory) and used for every bitmap and string the library loads.
#include "KwPlatformModules.h"

HINSTANCE AtnGetResourceInstance();
HINSTANCE AtnGetModuleInstance();
// Loads kwcomptres beside aOwnPath; FALSE (nothing kept) when it is missing.
BOOL AtnStartUp(HINSTANCE aOwnInstance, const char* aOwnPath);
void AtnShutDown();
