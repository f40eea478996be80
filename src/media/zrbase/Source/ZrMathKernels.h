#pragma once
// The x87 trigonometric kernels behind Zr_SinF ... Zr_Tan. Each leaves the x87 register stack as it found it
// (the tangent discards the 1.0 that FPTAN pushes). Arguments of magnitude 2^63 or more come back unchanged, as
// the x87 gives them. Any thread; no state.
namespace ZrMathKernels {

float X87SinF(float aValue);
float X87CosF(float aValue);
float X87TanF(float aValue);
double X87Sin(double aValue);
double X87Cos(double aValue);
double X87Tan(double aValue);

} // namespace ZrMathKernels
