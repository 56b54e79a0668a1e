#pragma once

#include <vector>

namespace korrin::test
{

/** A Welch power spectrum: segments of 2^order samples, half overlapping, each under a
    Kaiser window of beta 20 (side lobes far below any figure measured here), averaged; in
    double. `bins[k]` is the power at k * rate / 2^order Hz. */
struct Spectrum
{
    std::vector<double> bins;
    double binHz = 1.0;

    static Spectrum welch (const std::vector<float>& samples, double rate, int order = 16);

    /** The strongest bin within `widthHz` of `hz`. */
    double peakNear (double hz, double widthHz = 20.0) const;
    /** The strongest bin more than `awayHz` from `hz` (DC included), and where it is. */
    double strongestAwayFrom (double hz, double awayHz, double* at = nullptr) const;
};

/** The largest component more than 500 Hz from the wanted tone `wantedHz`, in dB against it
    (its strongest bin within `wantedWidthHz`: a granular shifter's tone is a comb of lines
    whose strongest lie either side of it); where the wanted tone lies above Nyquist, against
    `referencePower` (the input tone's peak) instead. */
double worstSpurDbc (const Spectrum& s, double rate, double wantedHz, double referencePower, double* at = nullptr,
                     double wantedWidthHz = 20.0);

} // namespace korrin::test
