#pragma once

#include <cmath>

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
