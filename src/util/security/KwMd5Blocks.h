#pragma once
// The MD5 compression of whole blocks, done by libcrypto. Kept apart from KwMd5.h: libcrypto's header declares
// its own MD5.
#include <cstddef>
#include <cstdint>

// Runs aBlocks 64-byte blocks of aData through the compression function, updating aState (A, B, C, D).
void KwMd5Blocks(uint32_t aState[4], const unsigned char* aData, size_t aBlocks);
