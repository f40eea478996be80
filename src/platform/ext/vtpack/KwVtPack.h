#pragma once
// The packing library vtpack: lossless packing of one file block (a zlib stream, so that a damaged block fails its
// Adler-32 check). Loaded by file name ("vtpack.dll"); every call takes 32-bit lengths and answers 0 for success.
// Any thread; no state.
#include <cstdint>

#define KW_VTPACK_EXPORT __attribute__((visibility("default")))

extern "C" {
// *aDestinationLength holds the room of aDestination on entry and the bytes written on return; -1 when the packed
// stream does not fit, or for a null buffer. Never writes past the room given.
KW_VTPACK_EXPORT int Compress(const unsigned char* aSource, uint32_t aSourceLength, unsigned char* aDestination,
                              uint32_t* aDestinationLength);
// The inverse: *aDestinationLength holds the room (the expected unpacked size) on entry and the bytes produced on
// return. -1 for a damaged stream, one whose output does not fit, or one followed by further bytes.
KW_VTPACK_EXPORT int Decompress(const unsigned char* aSource, uint32_t aSourceLength, unsigned char* aDestination,
                                uint32_t* aDestinationLength);
}
