#pragma once
// Pictures as PNG files (libpng): of any bitmap, DC (its target; for a view DC the part of the surface its window
// covers) or, through the window layer, any window and the screen.
#include <cstdint>
#include <string>
#include <vector>

#include "KwGdiTypes.h"

// 32-bit pixels as they lie in a surface (blue in the lowest byte), the fourth byte ignored; rows aStride bytes
// apart, top row first. False (and a line) when the file cannot be written.
KW_GDI_EXPORT bool KwGdiWritePng(const std::string& aPath, int aWidth, int aHeight, const uint32_t* aPixels,
                                 size_t aStride);
// A PNG of any colour type as 0x00RRGGBB pixels (alpha dropped onto black), top row first; false for a file that
// is not a readable PNG. aMemory/aSize read from bytes instead.
KW_GDI_EXPORT bool KwGdiReadPng(const std::string& aPath, int& aWidth, int& aHeight, std::vector<uint32_t>& aPixels);
KW_GDI_EXPORT bool KwGdiReadPngMemory(const BYTE* aMemory, size_t aSize, int& aWidth, int& aHeight,
                                      std::vector<uint32_t>& aPixels, std::vector<BYTE>* aAlpha = nullptr);
// The pixels of a bitmap or a DC's target as 0x00RRGGBB (indexed bitmaps through their colour table): false for
// anything else.
KW_GDI_EXPORT bool KwGdiCapture(HGDIOBJ aObject, int& aWidth, int& aHeight, std::vector<uint32_t>& aPixels);

extern "C" {
// KwGdiCapture written as a PNG file.
KW_GDI_EXPORT BOOL KwPlatformSavePng(HGDIOBJ aObject, const char* aPath);
}
