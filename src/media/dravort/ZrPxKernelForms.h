#pragma once
// The form tables of ZrPxKernels.h, one per translation unit that defines them (internal).
#include "ZrPxKernels.h"

extern const ZrPxKernelForm g_ZrPxPlainForm;
extern const ZrPxKernelForm g_ZrPxSse2Form;
extern const ZrPxKernelForm g_ZrPxSsse3Form;
const ZrPxKernelForm& ZrPxAvx2Form();
// Whether the processor runs AVX2 code (the levels do not tell).
bool ZrPxHasAvx2();

// The plain MMX-arithmetic colour rule, shared by the forms' row tails.
namespace ZrPxMmxRule {

inline int Sat16(int aV)
{
    return aV < -32768 ? -32768 : (aV > 32767 ? 32767 : aV);
}
inline int Byte(int aV)
{
    return aV < 0 ? 0 : (aV > 255 ? 255 : aV);
}
struct Rgb
{
    int r, g, b;
};
inline Rgb Convert(int aY, int aCb, int aCr)
{
    const int y = Sat16(Sat16(2 * (74 * aY - 1158)) + aY);
    const int u = aCb - 128, v = aCr - 128;
    return {Byte(Sat16(204 * v + y) >> 7), Byte(Sat16(Sat16(-104 * v - 50 * u) + y) >> 7),
            Byte(Sat16(Sat16(258 * u) + y) >> 7)};
}

} // namespace ZrPxMmxRule
