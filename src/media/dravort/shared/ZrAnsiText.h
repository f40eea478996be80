#pragma once
// Conversion between UTF-16 and the process's ANSI code page (as it is at each call), in bounded chunks and without
// allocation, for the formatter's wide/narrow conversions and the log's wide lines. Internal to the media
// libraries; any thread.
#include "KwPlatformTypes.h"

// Converts at most aCount code units (-1: up to the NUL) of aSrc into aDst (room aRoom bytes, no NUL written).
// Never splits a character: stops before one that does not fit. Returns the bytes stored; *aConsumed (optional)
// gets the code units used. Characters the code page lacks become "?".
int Zr_WideToAnsi(const WCHAR* aSrc, int aCount, char* aDst, int aRoom, int* aConsumed);

// Converts at most aCount bytes (-1: up to the NUL) of aSrc into aDst (room aRoom code units, no NUL written).
// Returns the code units stored; *aConsumed (optional) gets the bytes used.
int Zr_AnsiToWide(const char* aSrc, int aCount, WCHAR* aDst, int aRoom, int* aConsumed);
