#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace korrin::fasttrig
{

/** sin and cos of d for |d| <= pi / 4, by their Taylor series to the tenth power:
    within a float rounding step of std::sin and std::cos, with no table to keep in cache. */
inline float sinQuarter (float d) noexcept
{
    const auto d2 = d * d;
    return d * (1.0f + d2 * (-1.0f / 6.0f + d2 * (1.0f / 120.0f + d2 * (-1.0f / 5040.0f + d2 * (1.0f / 362880.0f)))));
}

inline float cosQuarter (float d) noexcept
{
    const auto d2 = d * d;
    return 1.0f + d2 * (-0.5f + d2 * (1.0f / 24.0f + d2 * (-1.0f / 720.0f + d2 * (1.0f / 40320.0f + d2 * (-1.0f / 3628800.0f)))));
}

inline void sinCosQuarter (float d, float& s, float& c) noexcept
{
    s = sinQuarter (d);
    c = cosQuarter (d);
}

/** x rounded to the nearest integer, halves to even, as std::nearbyint in the default
    rounding mode, for |x| < 2^22: plain arithmetic a loop can vectorise. */
inline float roundEven (float x) noexcept
{
    constexpr float magic = 12582912.0f; // 1.5 * 2^23
    return (x + magic) - magic;
}

/** std::round (halves away from zero) without the library call: the same value for every
    float, NaN and infinities included. Selects only, so that loops of it vectorise. */
inline float roundHalfAway (float x) noexcept
{
    const auto small = std::abs (x) < 8388608.0f; // 2^23: every float from here on is whole already
    const auto xs = small ? x : 0.0f;             // keeps the conversion to int defined
    const auto whole = (float) (int) xs;          // toward zero
    const auto away = std::abs (xs - whole) >= 0.5f ? (xs > 0.0f ? 1.0f : -1.0f) : 0.0f;
    const auto rounded = std::copysign (whole + away, xs);
    return small ? rounded : x;
}

/** sinCycles without branches, for x in [-2^20, 2^20]: the same value, in a form whose
    loops vectorise. */
inline float sinCyclesBranchless (float x) noexcept
{
    const auto r = x - roundEven (x);
    const auto quadrant = roundEven (r * 4.0f);
    const auto d = (r - quadrant * 0.25f) * 6.283185307179586f;
    const auto s = sinQuarter (d);
    const auto c = cosQuarter (d);
    const auto q = ((int) quadrant + 4) & 3;
    const auto value = (q & 1) != 0 ? c : s;
    return (q & 2) != 0 ? -value : value;
}

/** |x| > limit (limit >= 0), compared as bit patterns: the same answer for every finite x,
    true for NaN, and unlike the float comparison of std::abs it vectorises. */
inline bool magnitudeAbove (float x, float limit) noexcept
{
    std::int32_t xBits, limitBits;
    std::memcpy (&xBits, &x, sizeof xBits);
    std::memcpy (&limitBits, &limit, sizeof limitBits);
    return (xBits & 0x7fffffff) > limitBits;
}

/** sin (2 pi x) for x in cycles, any value. */
inline float sinCycles (float x) noexcept
{
    const auto r = x - std::nearbyint (x);           // -0.5 .. 0.5
    const auto quadrant = std::nearbyint (r * 4.0f); // -2 .. 2
    const auto d = (r - quadrant * 0.25f) * 6.283185307179586f;
    float s, c;
    sinCosQuarter (d, s, c);
    switch (((int) quadrant + 4) & 3)
    {
        case 0: return s;
        case 1: return c;
        case 2: return -s;
        default: return -c;
    }
}

} // namespace korrin::fasttrig
