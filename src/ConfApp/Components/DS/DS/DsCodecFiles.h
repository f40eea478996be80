#pragma once
// Writing a codec's output as a whole file; a path that cannot be opened is skipped.
#include <cstdint>

void DsWriteWholeFile(const char* aPath, const uint8_t* aBytes, int aLength);
