#pragma once
// Seams between the file side and the module side inside kwplatform (not exported).
#include <string>

// Native path of the running program ("/proc/self/exe" resolved); empty when it cannot be read.
std::string KwPlatformProgramPath();
