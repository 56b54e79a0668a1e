#include "ValueTexts.h"

#include <cmath>

namespace korrin::texts
{
namespace
{
/** `v` × 10^decimals rounded, halves away from zero; 0 for what is not finite. */
double roundedUnits (float v, int decimals)
{
    const auto scaled = (double) v * std::pow (10.0, decimals);
    return std::isfinite (scaled) ? std::round (scaled) : 0.0;
}
} // namespace

juce::String fixed (float v, int decimals)
{
    const auto units = roundedUnits (v, decimals);
    if (decimals <= 0)
        return juce::String ((juce::int64) units);
    return juce::String ((units == 0.0 ? 0.0 : units) / std::pow (10.0, decimals), decimals); // never "-0.0"
}

juce::String plain (float v)
{
    auto text = fixed (v, 2);
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text;
}

juce::String percent (float v)
{
    // The hundredths plain() rounds to, so that "0.88" and "88%" always go together.
    return juce::String ((juce::int64) roundedUnits (v, 2)) + "%";
}

juce::String frequency (float v)
{
    // The switch to kilohertz where the whole hertz reach 1000, so that no value reads "1000".
    return roundedUnits (v, 0) >= 1000.0 ? fixed (v / 1000.0f, 1) + "k" : fixed (v, 0);
}

juce::String milliseconds (float v)
{
    return fixed (v, 0) + " ms";
}

juce::String pan (float v)
{
    if (std::abs (v) < 0.01f)
        return "C";
    return (v < 0.0f ? "L" : "R") + juce::String ((juce::int64) roundedUnits (std::abs (v), 2));
}

} // namespace korrin::texts
