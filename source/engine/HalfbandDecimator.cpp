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

/** The odd order that reaches `attenuation` dB with nome q. */
int orderFor (double attenuation, double q)
{
    const auto power = std::pow (10.0, -attenuation / 10.0);
    const auto a = power / (1.0 - power);
    auto order = (int) std::ceil (std::log (a * a / 16.0) / std::log (q));
    if (order % 2 == 0)
        ++order;
    return order < 3 ? 3 : order;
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

const HalfbandDecimator::Design& HalfbandDecimator::design()
{
    static const Design built = []
    {
        // A transition of 0.03 of the lower rate's Nyquist: 0.0075 of the higher rate.
        constexpr double transition = 0.0075, attenuation = 105.0;
        double k = 0.0, q = 0.0;
        transitionParameters (transition, k, q);
        Design d;
        const auto order = orderFor (attenuation, q);
        d.count = std::min ((order - 1) / 2, maxSections);
        for (int i = 0; i < d.count; ++i)
            d.coefficients[(size_t) i] = coefficientOf (i, k, q, d.count * 2 + 1);
        return d;
    }();
    return built;
}

float HalfbandDecimator::process (float earlier, float later) noexcept
{
    // Each section: y = a (x - y[-1]) + x[-1], the later sample through the even
    // coefficients, the earlier through the odd ones; the output is their mean.
    const auto& d = design();
    float paths[2] = { later, earlier };
    for (int i = 0; i < d.count; ++i)
    {
        auto& x = paths[i & 1];
        const auto a = (float) d.coefficients[(size_t) i];
        const auto y = a * (x - stateOut[(size_t) i]) + stateIn[(size_t) i];
        stateIn[(size_t) i] = x;
        stateOut[(size_t) i] = y;
        x = y;
    }
    return 0.5f * (paths[0] + paths[1]);
}

} // namespace korrin
