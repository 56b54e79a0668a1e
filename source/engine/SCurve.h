#pragma once

#include <algorithm>

namespace korrin
{

/** The S-shaped rise from 0 to 1 over t in [0, 1]: 6t^5 - 15t^4 + 10t^3. Flat at both ends
    up to the second derivative, so its splatter falls off far faster than a straight
    line's; a polynomial, so no transcendental call per sample. */
inline float sCurve (float t) noexcept
{
    t = std::clamp (t, 0.0f, 1.0f);
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

/** An S-shaped move from one value to another over a number of samples. */
class SFade
{
public:
    /** From `from` to `to` over `length` samples; the first next() is one step on. */
    void start (float from, float to, int length) noexcept
    {
        a = from;
        b = to;
        n = std::max (length, 1);
        k = 0;
        step = 1.0f / (float) n;
    }

    bool isActive() const noexcept { return k < n; }

    /** The value one sample on; `to` from the last step of the move on. */
    float next() noexcept
    {
        if (k < n)
            ++k;
        return value();
    }

    float value() const noexcept { return k >= n ? b : a + (b - a) * sCurve ((float) k * step); }
    float target() const noexcept { return b; }

private:
    float a = 1.0f, b = 1.0f, step = 1.0f;
    int n = 0, k = 0;
};

} // namespace korrin
