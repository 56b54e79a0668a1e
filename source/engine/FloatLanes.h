#pragma once

#include <cstring>

namespace korrin
{

/** Four floats in one vector register (SSE2 on every x86-64, NEON on Arm), through GCC's and
    Clang's vector extension: the kernels' sums run four lanes at a time without depending on
    what the auto-vectorizer makes of a loop. Each lane adds in its own order, so every build
    gives the same sums. */
using FloatLanes = float __attribute__ ((vector_size (16)));

inline FloatLanes loadLanes (const float* from) noexcept
{
    FloatLanes v;
    std::memcpy (&v, from, sizeof v);
    return v;
}

/** The lanes in reverse order. */
inline FloatLanes reversedLanes (FloatLanes v) noexcept
{
#if defined(__clang__)
    return __builtin_shufflevector (v, v, 3, 2, 1, 0);
#else
    using Order = int __attribute__ ((vector_size (16)));
    return __builtin_shuffle (v, Order{ 3, 2, 1, 0 });
#endif
}

inline void storeLanes (float* to, FloatLanes v) noexcept
{
    std::memcpy (to, &v, sizeof v);
}

/** The eight lanes of a and b summed as ((a0 + b0) + (a1 + b1)) + ((a2 + b2) + (a3 + b3)). */
inline float sumLanes (FloatLanes a, FloatLanes b) noexcept
{
    const auto c = a + b;
    return (c[0] + c[1]) + (c[2] + c[3]);
}

} // namespace korrin
