#include "DoubledReader.h"

#include <algorithm>
#include <cmath>

namespace korrin
{
namespace
{
/** SincKernel's weights halfway between two samples, taken when the program loads: the
    first half of them, the second half being their mirror image. */
const auto halfband = []
{
    SincKernel::Weights w{};
    SincKernel::get().weights (0.5f, w);
    std::array<float, SincKernel::taps / 2> firstHalf{};
    std::copy (w.begin(), w.begin() + SincKernel::taps / 2, firstHalf.begin());
    return firstHalf;
}();

/** The 24 samples from `from` through the halfband weights: each weight once, on the sum of
    the two samples it applies to. */
float halfwayValue (const float* from) noexcept
{
    constexpr int n = SincKernel::taps;
    static_assert (n % 8 == 0);
    FloatLanes sum{};
    for (int k = 0; k < n / 2; k += 4)
        sum += (loadLanes (from + k) + reversedLanes (loadLanes (from + n - 4 - k))) * loadLanes (halfband.data() + k);
    return (sum[0] + sum[1]) + (sum[2] + sum[3]);
}
} // namespace

const DoubledReader& DoubledReader::get()
{
    static const DoubledReader reader;
    return reader;
}

DoubledReader::DoubledReader() : table ((size_t) phases * 2 * taps)
{
    // The doubled signal holds nothing above half its Nyquist (the halves pass to 0.73 of the
    // ring's), so the kernel's cutoff sits at its Nyquist with a wide transition either side.
    const auto beta = 0.1102 * (120.0 - 8.7);
    std::vector<double> rows ((size_t) (phases + 1) * taps);
    for (int p = 0; p <= phases; ++p)
        kaiserSincRow (taps, taps / 2 - 1, (double) p / (double) phases, beta, &rows[(size_t) p * taps]);
    // The even taps first, then the odd ones; then the same for the steps to the next phase.
    for (int p = 0; p < phases; ++p)
        for (int k = 0; k < taps; ++k)
        {
            const auto at = (size_t) (p * 2 * taps + (k % 2) * 8 + k / 2);
            const auto here = rows[(size_t) (p * taps + k)], next = rows[(size_t) ((p + 1) * taps + k)];
            table[at] = (float) here;
            table[at + taps] = (float) (next - here);
        }
}

void DoubledReader::writeHalf (const float* ring, float* halves, int size, int newest) noexcept
{
    const auto j = newest - halfLag;
    const auto first = j - SincKernel::before;
    const auto mask = size - 1;
    if (first >= 0 && first + SincKernel::taps <= size)
    {
        halves[j] = halfwayValue (ring + first);
        return;
    }
    float gathered[SincKernel::taps];
    for (int k = 0; k < SincKernel::taps; ++k)
        gathered[k] = ring[(first + k) & mask];
    halves[j & mask] = halfwayValue (gathered);
}

void DoubledReader::rebuildHalves (const float* ring, float* halves, int size, int newest, int count) noexcept
{
    count = std::min (count, size);
    for (int n = newest - count + 1; n <= newest; ++n)
        writeHalf (ring, halves, size, n);
}

} // namespace korrin
