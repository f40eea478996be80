#pragma once
// The component's resource module (kwcomptres, loaded beside the library) and its strings.
#include <string>

#include "KwPlatformTypes.h"

HINSTANCE KwAVResourceInstance();
// The string of the id as the module has it, "" without the module or the string.
std::string KwAVLoadText(UINT aId);
