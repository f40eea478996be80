#pragma once
// The packed record of page data: the unpacked length, the packed length (0 when the bytes are stored as they
// are) and the bytes. Buffers longer than 2048 bytes are packed, and kept packed only when strictly shorter.
#include <cstdint>
#include <vector>

#include "CDsMemArchive.h"

class CPackLib;

constexpr uint32_t kDsPackThreshold = 2048;
// A zlib stream unpacks to at most about 1032 times its length.
constexpr uint64_t kDsMaxPackRatio = 1032;

// 0 (nothing written) for an empty buffer. Without the packing library the record is written in its raw form.
int DsWritePackedRecord(CDsMemArchive& aArchive, const uint8_t* aBytes, uint32_t aLength, CPackLib& aPack);
// 1 with the unpacked bytes; 0 for an empty or cut archive, lengths beyond the limits or what remains, a packed
// record without the packing library, or bytes that do not unpack to the stated length. The position moves past
// the record only on success.
int DsReadPackedRecord(CDsMemArchive& aArchive, std::vector<uint8_t>& aOut, CPackLib& aPack);
