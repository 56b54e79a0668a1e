#include "AnalysisTaps.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace korrin
{

SpectrumFft::SpectrumFft()
{
    for (int k = 0; k < half; ++k)
    {
        cosTable[(size_t) k] = (float) std::cos (2.0 * juce::MathConstants<double>::pi * k / size);
        sinTable[(size_t) k] = (float) -std::sin (2.0 * juce::MathConstants<double>::pi * k / size);
    }

    for (int span = 1, stride = half; span < half; span *= 2, stride /= 2)
        for (int k = 0; k < span; ++k)
        {
            stageCos[(size_t) (span - 1 + k)] = cosTable[(size_t) (k * stride)];
            stageSin[(size_t) (span - 1 + k)] = sinTable[(size_t) (k * stride)];
        }

    for (int i = 0; i < half; ++i)
    {
        int r = 0;
        for (int b = 0; b < order - 1; ++b)
            r |= ((i >> b) & 1) << (order - 2 - b);
        bitReversed[(size_t) i] = r;
    }
}

namespace
{
// One radix-2 pass over `span`-point halves; restrict lets the loop vectorise without
// run-time overlap checks.
void butterflies (float* __restrict reA, float* __restrict imA, float* __restrict reB, float* __restrict imB,
                  const float* __restrict wr, const float* __restrict wi, int span) noexcept
{
    for (int k = 0; k < span; ++k)
    {
        const auto tr = wr[k] * reB[k] - wi[k] * imB[k];
        const auto ti = wr[k] * imB[k] + wi[k] * reB[k];
        reB[k] = reA[k] - tr;
        imB[k] = imA[k] - ti;
        reA[k] += tr;
        imA[k] += ti;
    }
}

/** log2 (x) for positive normal x, within a few float rounding steps: the mantissa is
    moved into [sqrt (1/2), sqrt (2)) and its logarithm summed from the atanh series.
    Plain integer and float arithmetic, so a loop of it vectorises. */
inline float fastLog2 (float x) noexcept
{
    constexpr std::uint32_t sqrtHalfBits = 0x3f3504f3u;
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    const auto shifted = bits - sqrtHalfBits;
    const auto exponent = (float) ((std::int32_t) shifted >> 23);
    bits = (shifted & 0x007fffffu) + sqrtHalfBits;
    float m;
    std::memcpy (&m, &bits, sizeof m);
    const auto s = (m - 1.0f) / (m + 1.0f);
    const auto z = s * s;
    const auto lnM = 2.0f * s * (1.0f + z * (1.0f / 3.0f + z * (1.0f / 5.0f + z * (1.0f / 7.0f + z * (1.0f / 9.0f)))));
    return exponent + lnM * 1.4426950408889634f;
}
/** |X[k]|^2 with X[k] = E[k] + w^k O[k], E and O the spectra of the even and odd samples,
    read from the half-size transform Z at i = k and m = half - k. */
inline float unpackedPower (const float* re, const float* im, size_t i, size_t m, float wr, float wi) noexcept
{
    const auto er = 0.5f * (re[i] + re[m]), ei = 0.5f * (im[i] - im[m]);
    const auto orr = 0.5f * (im[i] + im[m]), oi = -0.5f * (re[i] - re[m]);
    const auto xr = er + wr * orr - wi * oi;
    const auto xi = ei + wr * oi + wi * orr;
    return xr * xr + xi * xi;
}
} // namespace

void SpectrumFft::complexTransform() noexcept
{
    // The first two passes have the twiddles 1 and -i: one radix-4 pass without products.
    for (int start = 0; start < half; start += 4)
    {
        auto* r = re.data() + start;
        auto* i = im.data() + start;
        const auto r0 = r[0] + r[1], i0 = i[0] + i[1];
        const auto r1 = r[0] - r[1], i1 = i[0] - i[1];
        const auto r2 = r[2] + r[3], i2 = i[2] + i[3];
        const auto r3 = r[2] - r[3], i3 = i[2] - i[3];
        r[0] = r0 + r2;
        i[0] = i0 + i2;
        r[2] = r0 - r2;
        i[2] = i0 - i2;
        r[1] = r1 + i3; // (r3 + i i3) * -i = i3 - i r3
        i[1] = i1 - r3;
        r[3] = r1 - i3;
        i[3] = i1 + r3;
    }

    for (int span = 4; span < half; span *= 2)
        for (int start = 0; start < half; start += 2 * span)
            butterflies (re.data() + start, im.data() + start, re.data() + start + span, im.data() + start + span,
                         stageCos.data() + span - 1, stageSin.data() + span - 1, span);
}

void SpectrumFft::transform (const float* input) noexcept
{
    // z[n] = x[2n] + i x[2n + 1]
    for (int n = 0; n < half; ++n)
    {
        const auto j = (size_t) bitReversed[(size_t) n];
        re[j] = input[2 * n];
        im[j] = input[2 * n + 1];
    }
    complexTransform();
}

void SpectrumFft::magnitudes (float* data) noexcept
{
    powers (data, data, half + 1);
    data[0] = std::sqrt (data[0]);
    for (int k = 1; k <= half; ++k)
    {
        data[k] = std::sqrt (data[k]);
        data[size - k] = data[k]; // real input: the upper half mirrors the lower
    }
    std::fill (data + size, data + 2 * size, 0.0f);
}

void SpectrumFft::powers (const float* input, float* out, int numBins) noexcept
{
    transform (input);
    numBins = std::clamp (numBins, 0, half + 1);
    if (numBins == 0)
        return;
    const auto* r = re.data();
    const auto* i = im.data();
    out[0] = unpackedPower (r, i, 0, 0, cosTable[0], sinTable[0]);
    for (int k = 1; k < std::min (numBins, half); ++k)
        out[k] = unpackedPower (r, i, (size_t) k, (size_t) (half - k), cosTable[(size_t) k], sinTable[(size_t) k]);
    if (numBins > half)
        out[half] = unpackedPower (r, i, 0, 0, -1.0f, 0.0f);
}

AnalysisTaps::AnalysisTaps()
{
    for (int i = 0; i < fftSize; ++i)
        window[(size_t) i] = 0.5f * (1.0f - std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) (fftSize - 1)));
}

void AnalysisTaps::prepare (double) noexcept
{
    std::memset (fftData, 0, sizeof (fftData));
    std::memset (fftFifo, 0, sizeof (fftFifo));
    fftFifoIndex = 0;
}

void AnalysisTaps::publishSpectrum() noexcept
{
    // The upper half of fftData is zero from prepare() on and nothing writes it.
    for (int i = 0; i < fftSize; ++i)
        fftData[i] = fftFifo[i] * window[(size_t) i];

    fft.powers (fftData, levels.data(), numBins);

    // v = (20 log10 (|X| / fftSize) + 80) / 80 = (10 log10 |X|^2 - 20 log10 fftSize + 80) / 80,
    // 0 at -80 dB and below (where |X|^2 <= (1e-4 fftSize)^2) and for non-finite input.
    constexpr float floorPower = (1.0e-4f * (float) fftSize) * (1.0e-4f * (float) fftSize);
    constexpr float perLog2 = 3.0102999566398120f / 80.0f; // 10 log10 (2) / 80
    const float offset = (80.0f - 20.0f * std::log10 ((float) fftSize)) / 80.0f;
    for (auto& level : levels)
    {
        const auto audible = level > floorPower; // false for NaN too
        auto v = fastLog2 (audible ? level : floorPower) * perLog2 + offset;
        v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
        level = audible ? v : 0.0f;
    }
    for (int k = 0; k < numBins; ++k)
        spectrumBins[(size_t) k].store (levels[(size_t) k], std::memory_order_relaxed);
    spectrumReady.store (true, std::memory_order_release);
}

} // namespace korrin
