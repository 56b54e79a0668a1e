#pragma once

#include <cmath>

namespace korrin
{

/** Largest magnitude let into the chain: 160 dB above full scale, far beyond any real
    signal, and small enough that no stage's gain, resonance or feedback can overflow. */
inline constexpr float kInputLimit = 1.0e8f;

/** One sample as the chain may take it: finite values within the limit pass bit for bit,
    larger ones are held at the limit and NaN or infinities become silence. */
inline float guardSample (float x) noexcept
{
    if (std::abs (x) <= kInputLimit) // false for NaN
        return x;
    return std::isfinite (x) ? std::copysign (kInputLimit, x) : 0.0f;
}

/** Guards `n` samples in place; true when any was changed. A first pass only looks (it
    vectorises: the engine is built without floating-point traps), and the samples are
    mended one by one only where one is out of range. */
bool guardSamples (float* data, int n) noexcept;

} // namespace korrin
