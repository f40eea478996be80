#pragma once
// The library's own module: its resource library and its strings.
#include <string>

#include "KwPlatformTypes.h"

// The resource library loaded beside this one; null when the library is used without its start-up (tests).
HINSTANCE AsResourceInstance();
// A string of the resource library; empty when there is none.
std::u16string AsLoadString(UINT aId);
