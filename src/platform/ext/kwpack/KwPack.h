#pragma once
// The packing library kwpack: lossless packing of byte buffers (a zlib stream). Loaded by file name
// ("kwpack.dll"); every call takes and returns 32-bit values. Any thread; no state.
#define KW_PACK_EXPORT __attribute__((visibility("default")))

extern "C" {
// *aOutLength holds the capacity of aOut on entry and the bytes produced on return; -1 when the output does not
// fit or the input is null, else 0.
KW_PACK_EXPORT int Compress(const unsigned char* aIn, int aInLength, unsigned char* aOut, int* aOutLength);
// The inverse of Compress; -1 for a damaged stream or one that does not fit in aOut.
KW_PACK_EXPORT int Decompress(const unsigned char* aIn, int aInLength, unsigned char* aOut, int* aOutLength);
}
