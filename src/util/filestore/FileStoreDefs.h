#pragma once
// Internal: the store's limits and the states of a block.
#include "KwPlatformTypes.h"

// Limits. The "cmax_" names are also the texts of the checks that log them.
constexpr DWORD cmax_check_files = 0x20000; // files in the store
constexpr DWORD cmax_check_blocks = 0x20000; // blocks in one file
constexpr DWORD cmax_check_owners = 8192; // retrieve requests, and waiting read sinks, of one block
constexpr DWORD cmax_block_data_len = 0x1000000; // bytes of one block
constexpr ULONGLONG cmax_filea_data_len = 0x40000000; // bytes of one cache file

// Caps on block memory; the cap only makes idle blocks leave memory sooner, it never refuses memory.
constexpr DWORD FM_MEMORY_CAP_UNINITIALIZED = 64;
constexpr DWORD FM_MEMORY_CAP_CLIENT = 0x4000000;
constexpr DWORD FM_MEMORY_CAP_SERVING = 0x20000000;

// Idle ages (ms) after which a block whose copy is on disk leaves memory: the short one while the memory in use is
// above twice the cap.
constexpr LONGLONG FM_IDLE_AGE_PRESSED = 120000;
constexpr LONGLONG FM_IDLE_AGE = 240000;
// A partly received block whose last write is younger than this still counts as receiving.
constexpr LONGLONG FM_RECEIVING_AGE = 5000;

enum FMBlockState
{
    FM_BLOCK_NEW = 0,
    FM_BLOCK_RECEIVING = 1, // its memory has been obtained
    FM_BLOCK_QUEUED = 2, // complete, its copy to the cache file queued (or to be tried again)
    FM_BLOCK_STORED = 3 // its copy is in the cache file
};
