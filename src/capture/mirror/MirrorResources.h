#pragma once
// The library's strings, from the resource module "VTLComptRes.dll" beside the library's own file (loaded on first
// use, freed at unload). A missing module or string gives an empty text.
#include <string>

#include "KwPlatformTypes.h"

std::string KwMirrorString(UINT aId);
