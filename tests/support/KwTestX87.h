#pragma once
// Reads the x87 state that the number and copy kernels must leave as they found it.
#include <cstdint>
#include <cstring>

// The x87 tag word: two bits per register, 11 for empty (0xFFFF: the stack is empty). MMX instructions mark every
// register in use until EMMS.
inline uint16_t KwTestX87TagWord()
{
    unsigned char env[28];
    asm volatile("fnstenv %0\n\tfldenv %0" : "=m"(env));
    uint16_t tag;
    std::memcpy(&tag, env + 8, 2);
    return tag;
}
