#include "HalfbandDecimator.h"

#include <cmath>

namespace korrin
{
namespace
{
constexpr double pi = 3.14159265358979323846;

/** The elliptic halfband's modulus k and nome q for a transition band `transition` wide,
    as a share of the higher rate (centred on a quarter of it). */
void transitionParameters (double transition, double& k, double& q)
{
    k = std::tan ((1.0 - transition * 2.0) * pi / 4.0);
    k *= k;
    const auto kRoot = std::pow (1.0 - k * k, 0.25);
    const auto e = 0.5 * (1.0 - kRoot) / (1.0 + kRoot);
    const auto e4 = e * e * e * e;
    q = e * (1.0 + e4 * (2.0 + e4 * (15.0 + 150.0 * e4)));
}

/** Section `index`'s coefficient, from the theta series of the elliptic functions. */
double coefficientOf (int index, double k, double q, int order)
{
    const auto c = (double) (index + 1);
    auto numerator = 0.0, term = 0.0;
    auto sign = 1.0;
    for (int i = 0; i == 0 || std::abs (term) > 1.0e-100; ++i, sign = -sign)
    {
        term = std::pow (q, (double) (i * (i + 1))) * std::sin ((i * 2 + 1) * c * pi / order) * sign;
        numerator += term;
    }
    numerator *= std::pow (q, 0.25);
    auto denominator = 0.0;
    sign = -1.0;
    for (int i = 1; i == 1 || std::abs (term) > 1.0e-100; ++i, sign = -sign)
    {
        term = std::pow (q, (double) (i * i)) * std::cos (i * 2 * c * pi / order) * sign;
        denominator += term;
    }
    denominator += 0.5;
    const auto w = numerator / denominator;
    const auto w2 = w * w;
    const auto x = std::sqrt ((1.0 - w2 * k) * (1.0 - w2 / k)) / (1.0 + w2);
    return (1.0 - x) / (1.0 + x);
}
} // namespace

const std::array<double, HalfbandDecimator::coefficientCount>& HalfbandDecimator::coefficients()
{
    static const std::array<double, coefficientCount> built = []
    {
        // A transition of 0.03 of the lower rate's Nyquist, 0.0075 of the higher rate; 14
        // coefficients reach past 100 dB there (13 would just do).
        constexpr double transition = 0.0075;
        double k = 0.0, q = 0.0;
        transitionParameters (transition, k, q);
        std::array<double, coefficientCount> c{};
        for (int i = 0; i < coefficientCount; ++i)
            c[(size_t) i] = coefficientOf (i, k, q, coefficientCount * 2 + 1);
        return c;
    }();
    return built;
}

const HalfbandDecimator::Gains HalfbandDecimator::sectionGains = []
{
    Gains g{};
    const auto& c = HalfbandDecimator::coefficients();
    for (size_t s = 0; s < g.size(); ++s)
        g[s] = FloatLanes{ (float) c[2 * s], (float) c[2 * s + 1], (float) c[2 * s], (float) c[2 * s + 1] };
    return g;
}();

} // namespace korrin
