#pragma once
// The PNG codec library kwpng over libpng. Loaded by file name ("kwpng.dll"); every call takes and returns 32-bit
// values; buffers it hands out go back through FreeMemory. Any thread; no state.
#define KW_PNG_EXPORT __attribute__((visibility("default")))

extern "C" {
// A packed bitmap (40-byte header, colour table, rows of 8, 24 or 32 bits, bottom-up or top-down) to a PNG file
// of 8-bit RGB. *aOut and *aOutLength are set on success (0), else null / 0 (-1).
KW_PNG_EXPORT int BMPtoPNG(const unsigned char* aDib, int aLength, unsigned char** aOut, int* aOutLength);
// A PNG file to a bitmap file image: the 14-byte file header, the 40-byte header, 24-bit bottom-up rows
// (transparency is dropped onto black, as the picture's own colours).
KW_PNG_EXPORT int PNGtoBMP(const unsigned char* aPng, int aLength, unsigned char** aOut, int* aOutLength);
KW_PNG_EXPORT void FreeMemory(void* aBuffer);
}
