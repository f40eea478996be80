#pragma once
// Paths as the media player's log lines write them.
#include <string>

#include "KwPlatformTypes.h"

// The path in the ANSI code page, at most 259 bytes.
std::string MediaPlayerAnsiPath(LPCWSTR aPath);
