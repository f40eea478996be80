#pragma once
// The JPEG codec library kwjpeg over libjpeg-turbo. Loaded by file name ("kwjpeg.dll"); every call takes and
// returns 32-bit values; buffers it hands out go back through FreeMemory. Any thread; no state.
#define KW_JPEG_EXPORT __attribute__((visibility("default")))

extern "C" {
// A packed bitmap (40-byte header, colour table, rows of 8, 24 or 32 bits, bottom-up or top-down) to a JPEG
// file. aQuality 1..100, -1 for the default (75). *aOut and *aOutLength are set on success (0), else null / 0 (-1).
KW_JPEG_EXPORT int BMPtoJPEG(const unsigned char* aDib, int aLength, int aQuality, unsigned char** aOut,
                             int* aOutLength);
// A JPEG file to a bitmap file image: the 14-byte file header, the 40-byte header, 24-bit bottom-up rows.
KW_JPEG_EXPORT int JPEGtoBMP(const unsigned char* aJpeg, int aLength, unsigned char** aOut, int* aOutLength);
KW_JPEG_EXPORT void FreeMemory(void* aBuffer);
// Bound by the callers and never called: they answer -1.
KW_JPEG_EXPORT int GetJpegInfo(const unsigned char* aJpeg, int aLength, int* aWidth, int* aHeight);
KW_JPEG_EXPORT int ScaleJpeg(const unsigned char* aJpeg, int aLength, int aWidth, int aHeight, unsigned char** aOut,
                             int* aOutLength);
KW_JPEG_EXPORT int BreakJpeg(const unsigned char* aJpeg, int aLength);
}
