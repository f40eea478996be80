#pragma once
// <immintrin.h> for the files of AVX-512 code. gcc 12's AVX-512 intrinsics start from a register they leave undefined
// on purpose and warn of it where they are inlined (as maybe or as surely uninitialised, by the code around them);
// the warnings are kept off inside the header alone, so that the files' own code stays checked.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
