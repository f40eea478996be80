#pragma once
// DR_TARGET_BEGIN("avx2") ... DR_TARGET_END(): the functions between are compiled for that instruction set (the
// rest of the file stays on the baseline, since they run only after the processor is asked). gcc takes a target
// pragma; clang ignores that one and takes the attribute pushed over every function.
#define DR_PRAGMA(x) _Pragma(#x)
#if defined(__clang__)
#define DR_TARGET_BEGIN(t) DR_PRAGMA(clang attribute push(__attribute__((target(t))), apply_to = function))
#define DR_TARGET_END() _Pragma("clang attribute pop")
#else
#define DR_TARGET_BEGIN(t) _Pragma("GCC push_options") DR_PRAGMA(GCC target(t))
#define DR_TARGET_END() _Pragma("GCC pop_options")
#endif
