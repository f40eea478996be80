#pragma once
// The GDI character set of the system's default language, for the pointer's label and the palette's font.
#include "KwPlatformTypes.h"

BYTE AtnDefaultCharset();
