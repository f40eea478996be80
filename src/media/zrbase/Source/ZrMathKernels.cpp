#include "ZrMathKernels.h"

namespace ZrMathKernels {
namespace {

long double Sin(long double aValue)
{
    asm("fsin" : "+t"(aValue));
    return aValue;
}

long double Cos(long double aValue)
{
    asm("fcos" : "+t"(aValue));
    return aValue;
}

// FPTAN pushes 1.0 after the tangent unless the argument is out of range (C2 set), when it changes nothing.
long double Tan(long double aValue)
{
    asm("fptan\n\t"
        "fnstsw %%ax\n\t"
        "testw $0x400, %%ax\n\t"
        "jnz 1f\n\t"
        "fstp %%st(0)\n"
        "1:"
        : "+t"(aValue)
        :
        : "ax", "cc");
    return aValue;
}

} // namespace

float X87SinF(float aValue)
{
    return static_cast<float>(Sin(aValue));
}
float X87CosF(float aValue)
{
    return static_cast<float>(Cos(aValue));
}
float X87TanF(float aValue)
{
    return static_cast<float>(Tan(aValue));
}
double X87Sin(double aValue)
{
    return static_cast<double>(Sin(aValue));
}
double X87Cos(double aValue)
{
    return static_cast<double>(Cos(aValue));
}
double X87Tan(double aValue)
{
    return static_cast<double>(Tan(aValue));
}

} // namespace ZrMathKernels
