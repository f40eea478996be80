#pragma once
// A fuzz target's own property check: a broken one stops the run as a crash would, so the input is kept.
inline void KwFuzzCheck(bool aOk)
{
    if (!aOk)
        __builtin_trap();
}
