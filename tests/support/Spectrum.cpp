/*
 * Turns samples into averaged power bins and reads tone and spur levels from them. The powers are
 * raw sums, scaled by neither window gain nor segment length, so they mean something only as
 * ratios between spectra of the same order. That is how worstSpurDbc uses them, and its
 * referencePower must come from such a spectrum too.
 */
#include "Spectrum.h"

#include "SincReader.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace korrin::test
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// In place and unscaled; the size must be a power of two, which welch ensures by its shift.
void fft (std::vector<std::complex<double>>& a)
{
    const auto n = a.size();
    // j counts with its bits reversed: for n = 8 it runs 0, 4, 2, 6, 1, 5, 3, 7. Swapping only
    // when i < j keeps a pair from being swapped back.
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        auto bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1)
    {
        const auto w = std::polar (1.0, -2.0 * pi / (double) length);
        for (std::size_t i = 0; i < n; i += length)
        {
            std::complex<double> wk (1.0, 0.0);
            for (std::size_t k = 0; k < length / 2; ++k, wk *= w)
            {
                const auto u = a[i + k], v = a[i + k + length / 2] * wk;
                a[i + k] = u + v;
                a[i + k + length / 2] = u - v;
            }
        }
    }
}

} // namespace

Spectrum Spectrum::welch (const std::vector<float>& samples, double rate, int order)
{
    const auto n = (std::size_t) 1 << order;
    Spectrum s;
    s.binHz = rate / (double) n;
    s.bins.assign (n / 2 + 1, 0.0);
    std::vector<double> window (n);
    for (std::size_t i = 0; i < n; ++i)
    {
        window[i] = kaiserWindow (2.0 * (double) i / (double) (n - 1) - 1.0, 20.0);
    }
    int segments = 0;
    std::vector<std::complex<double>> a (n);
    // Samples after the last whole segment are left out: 150000 at order 16 give starts 0, 32768
    // and 65536.
    for (std::size_t start = 0; start + n <= samples.size(); start += n / 2, ++segments)
    {
        for (std::size_t i = 0; i < n; ++i)
            a[i] = (double) samples[start + i] * window[i];
        fft (a);
        for (std::size_t k = 0; k <= n / 2; ++k)
            s.bins[k] += std::norm (a[k]);
    }
    // Input shorter than one segment leaves zero bins, not 0/0.
    for (auto& b : s.bins)
        b /= std::max (1, segments);
    return s;
}

double Spectrum::peakNear (double hz, double widthHz) const
{
    auto best = 0.0;
    for (std::size_t k = 0; k < bins.size(); ++k)
        if (std::abs ((double) k * binHz - hz) <= widthHz)
            best = std::max (best, bins[k]);
    return best;
}

// `at` stays unwritten if no bin outside the gap is above zero.
double Spectrum::strongestAwayFrom (double hz, double awayHz, double* at) const
{
    auto best = 0.0;
    for (std::size_t k = 0; k < bins.size(); ++k)
        if (std::abs ((double) k * binHz - hz) > awayHz && bins[k] > best)
        {
            best = bins[k];
            if (at != nullptr)
                *at = (double) k * binHz;
        }
    return best;
}

double worstSpurDbc (const Spectrum& s, double rate, double wantedHz, double referencePower, double* at, double wantedWidthHz)
{
    const auto reference = wantedHz < rate / 2.0 ? s.peakNear (wantedHz, wantedWidthHz) : referencePower;
    // Bins are powers, hence the factor 10: a ratio of 1e-6 gives -60 dB. The floor keeps the
    // logarithm finite when no spur exists.
    return 10.0 * std::log10 (std::max (s.strongestAwayFrom (wantedHz, 500.0, at), 1.0e-300) / reference);
}

} // namespace korrin::test
