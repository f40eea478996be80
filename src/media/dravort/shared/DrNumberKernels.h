#pragma once
// The x87 and SIMD kernels behind the number routines of both media libraries. Header-only so that each library
// builds its own copy (hidden). No kernel reads or changes the x87 control word or MXCSR: the x87 forms follow
// the control word's rounding mode and precision, the SIMD forms MXCSR's.
#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstdint>

namespace ZrNumberKernels {

constexpr int32_t kIntegerIndefinite = INT32_MIN;

// Truncation that does not depend on the rounding mode: round with the current mode (FIST), then step the integer
// one toward zero when the x87 difference shows it went away from zero. A value just below 2^31 whose rounding
// overflows still truncates to INT32_MAX; NaN, infinities and out-of-range values give INT32_MIN.
inline int32_t X87TruncateLong(long double aValue)
{
    int32_t rounded;
    asm("fistl %0" : "=m"(rounded) : "t"(aValue));
    if (rounded == kIntegerIndefinite) {
        if (aValue >= 0.0L && aValue < 2147483648.0L) {
            return INT32_MAX;
        }
        if (!(aValue < 0.0L && aValue > -2147483649.0L)) {
            return kIntegerIndefinite; // NaN, or a truncation that does not fit
        }
    }
    const long double diff = aValue - static_cast<long double>(rounded);
    if (aValue >= 0.0L) {
        if (diff < 0.0L) {
            --rounded;
        }
    } else if (diff > 0.0L) {
        ++rounded;
    }
    return rounded;
}

inline int32_t X87TruncateF(float aValue)
{
    return X87TruncateLong(aValue);
}
inline int32_t X87Truncate(double aValue)
{
    return X87TruncateLong(aValue);
}

// Rounding with the x87 control word's mode (FISTP).
inline int32_t X87RoundF(float aValue)
{
    int32_t r;
    asm("fistpl %0" : "=m"(r) : "t"(aValue) : "st");
    return r;
}
inline int32_t X87Round(double aValue)
{
    int32_t r;
    asm("fistpl %0" : "=m"(r) : "t"(aValue) : "st");
    return r;
}

inline long double X87SqrtLong(long double aValue)
{
    asm("fsqrt" : "+t"(aValue));
    return aValue;
}
inline float X87SqrtF(float aValue)
{
    return static_cast<float>(X87SqrtLong(aValue));
}
inline double X87Sqrt(double aValue)
{
    return static_cast<double>(X87SqrtLong(aValue));
}
// Exact square root, then 1.0 divided by it, at the x87's precision.
inline float X87RSqrtF(float aValue)
{
    return static_cast<float>(1.0L / X87SqrtLong(aValue));
}
inline double X87RSqrt(double aValue)
{
    return static_cast<double>(1.0L / X87SqrtLong(aValue));
}

inline int32_t SseTruncateF(float aValue)
{
    return _mm_cvttss_si32(_mm_set_ss(aValue));
}
inline int32_t Sse2Truncate(double aValue)
{
    return _mm_cvttsd_si32(_mm_set_sd(aValue));
}
inline float SseSqrtF(float aValue)
{
    return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(aValue)));
}
inline double Sse2Sqrt(double aValue)
{
    const __m128d v = _mm_set_sd(aValue);
    return _mm_cvtsd_f64(_mm_sqrt_sd(v, v));
}
inline float SseRSqrtF(float aValue)
{
    return _mm_cvtss_f32(_mm_div_ss(_mm_set_ss(1.0f), _mm_sqrt_ss(_mm_set_ss(aValue))));
}
inline double Sse2RSqrt(double aValue)
{
    const __m128d v = _mm_set_sd(aValue);
    return _mm_cvtsd_f64(_mm_div_sd(_mm_set_sd(1.0), _mm_sqrt_sd(v, v)));
}

} // namespace ZrNumberKernels
