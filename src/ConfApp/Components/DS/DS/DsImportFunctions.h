#pragma once
// The conversions that document creation and the page import share: packing page bytes and coding bitmaps as
// JPEG. Any thread (the loaders bind once, under a lock).
#include <cstdint>
#include <vector>

constexpr int kDsCompressed = 1;
constexpr int kDsNotCompressed = 2; // 2048 bytes or less, or no smaller packed
constexpr int kDsNoPacker = 3;
constexpr int kDsNoInput = 4;
constexpr int kDsNoMemory = 5;

// One of the results above; the packed bytes only with kDsCompressed.
int DsCompressData(std::vector<uint8_t>& aOut, const uint8_t* aBytes, uint32_t aLength);
// 1 with the JPEG coding of a packed bitmap (no file header; quality -1: the codec's default), 0 otherwise.
int DsBmpToJpeg(std::vector<uint8_t>& aOut, const uint8_t* aDib, uint32_t aLength, int aQuality);
