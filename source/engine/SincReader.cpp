#include "SincReader.h"

#include <cmath>

namespace korrin
{
namespace
{
/** The zeroth-order modified Bessel function of the first kind, by its series. */
double besselI0 (double x)
{
    auto sum = 1.0, term = 1.0;
    for (int k = 1; k < 60 && term > 1.0e-17 * sum; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}
} // namespace

double kaiserWindow (double x, double beta) noexcept
{
    return std::abs (x) >= 1.0 ? 0.0 : besselI0 (beta * std::sqrt (1.0 - x * x)) / besselI0 (beta);
}

void kaiserSincRow (int taps, int before, double fraction, double beta, double* row)
{
    constexpr double pi = 3.14159265358979323846;
    const auto halfSpan = (double) taps / 2.0;
    auto sum = 0.0;
    for (int k = 0; k < taps; ++k)
    {
        const auto d = (double) (k - before) - fraction; // the sample's distance from the read
        const auto window = kaiserWindow (d / halfSpan, beta);
        // At a whole distance exactly 0 or 1 (sin (pi d) rounds to a trace), so that a read
        // at a whole sample is that sample.
        const auto whole = std::abs (d - std::round (d)) < 1.0e-12;
        const auto sinc = whole ? (std::round (d) == 0.0 ? 1.0 : 0.0) : std::sin (pi * d) / (pi * d);
        row[k] = sinc * window;
        sum += row[k];
    }
    for (int k = 0; k < taps; ++k)
        row[k] /= sum;
}

const SincKernel& SincKernel::get()
{
    static const SincKernel kernel;
    return kernel;
}

SincKernel::SincKernel()
{
    // beta for 95 dB (Kaiser's formula); each phase's weights sum to one, so a constant
    // reads as itself at every fraction.
    const auto beta = 0.1102 * (95.0 - 8.7);
    for (int p = 0; p <= phases; ++p)
    {
        double row[taps];
        kaiserSincRow (taps, before, (double) p / (double) phases, beta, row);
        for (int k = 0; k < taps; ++k)
            table[(std::size_t) (p * taps + k)] = (float) row[k];
    }
}

} // namespace korrin
