#pragma once
// The frame of one file block in the shared-data store, little-endian: u32 raw length, u32 packed length (the raw
// length when not packed), u8 packed flag, then the data. Built by the sharer, checked and unpacked by every
// receiver; a frame is outside input there, so every length is checked against what arrived.
#include <cstdint>

class CFTPackLibrary;

constexpr uint32_t kFTBlockSize = 65536;
constexpr uint32_t kFTFrameHead = 9;
constexpr uint32_t kFTMaxFrame = kFTFrameHead + kFTBlockSize;
// Blocks of this many bytes or fewer always travel raw.
constexpr uint32_t kFTPackThreshold = 1024;

// The frame of aLength (at most kFTBlockSize) raw bytes into aFrame (room for kFTMaxFrame): packed when aMayPack,
// the block is over the threshold and packing makes it smaller, else raw. The frame's byte count.
uint32_t FTBuildBlockFrame(CFTPackLibrary& aPack, bool aMayPack, const unsigned char* aRaw, uint32_t aLength,
                           unsigned char* aFrame);
// The raw bytes of a received frame of aLength bytes into aOut (room for kFTBlockSize), their count in aRawLength.
// False for a damaged frame: lengths that pass what arrived or the block size, an unknown flag, or data that does
// not unpack.
bool FTOpenBlockFrame(CFTPackLibrary& aPack, const unsigned char* aFrame, uint32_t aLength, unsigned char* aOut,
                      uint32_t& aRawLength);
