/*
 * Makes the LaneValue bundles through which the pattern lane reads, writes, scales and labels one
 * quantity: intensity, repeat or a parameter lock. In each, valueAt turns a height of 0 to 1 into
 * a rounded value and heightOf goes back. NaN stands for "no point" in both directions: pointOf
 * returns it and withPoint takes it to clear one.
 */
#include "LaneValues.h"

#include "ControlTable.h"
#include "ParameterTable.h"
#include "PatternEdits.h"
#include "PatternLine.h"

#include <cmath>

namespace korrin::lanes
{
namespace
{
namespace edits = pattern_edits;
// NaN cannot collide with a real value, but it is unequal even to itself, so test for it with
// std::isnan.
constexpr float none = std::numeric_limits<float>::quiet_NaN();

/** `v` to three significant figures (what a hundredth of a range needs to be told apart). */
float threeFigures (float v)
{
    // Zero has no finite logarithm, so it must leave before the next step.
    if (v == 0.0f || !std::isfinite (v))
        return v;
    // 1234 gives -1 decimals, scale 0.1 and so 1230; 0.04567 gives 4 decimals and so 0.0457.
    const auto decimals = 2 - (int) std::floor (std::log10 (std::abs (v))); // below 0 from 1000 on
    const auto scale = std::pow (10.0, (double) decimals);
    return (float) (std::round ((double) v * scale) / scale);
}

float hundredth (float height)
{
    return std::round (height * 100.0f) / 100.0f;
}
} // namespace

LaneValue intensity()
{
    LaneValue v;
    v.name = "Intensity";
    v.pointOf = [] (const GlitchPattern& p, int i)
    {
        const auto a = p.lane[(size_t) i].amount;
        return a == PatternStep::none ? none : (float) a;
    };
    // NaN becomes -1 before any rounding, since lround has no defined result for it; repeat uses 0
    // in the same place.
    v.withPoint = [] (const GlitchPattern& p, int i, float percent)
    { return edits::withIntensityPoint (p, i, std::isnan (percent) ? -1 : (int) std::lround (percent)); };
    v.firstDefault = 100.0f;
    // A height of 0.37 becomes 3.7, then 4, then 40 %.
    v.valueAt = [] (float h) { return std::round (h * 10.0f) * 10.0f; };
    v.heightOf = [] (float percent) { return percent / 100.0f; };
    v.text = [] (float percent) { return juce::String (juce::roundToInt (percent)) + "%"; };
    return v;
}

LaneValue repeat()
{
    LaneValue v;
    v.name = "Repeat";
    v.pointOf = [] (const GlitchPattern& p, int i)
    {
        const auto r = p.lane[(size_t) i].repeat;
        return r == PatternStep::none ? none : (float) r;
    };
    v.withPoint = [] (const GlitchPattern& p, int i, float r)
    { return edits::withRepeatPoint (p, i, std::isnan (r) ? 0 : (int) std::lround (r)); };
    v.firstDefault = 1.0f;
    // The lowest repeat is 1, so the height spans one step fewer than the maximum: with 8, a
    // height of 0.5 gives 1 + round (3.5) = 5.
    const auto top = (float) (PatternStep::maxRepeat - 1);
    v.valueAt = [top] (float h) { return 1.0f + std::round (h * top); };
    v.heightOf = [top] (float r) { return (r - 1.0f) / top; };
    v.text = [] (float r) { return juce::String (juce::roundToInt (r)) + " a step"; };
    return v;
}

LaneValue lock (int slot, float current)
{
    const auto& entry = parameterTable()[(size_t) slot];
    LaneValue v;
    v.name = entry.name;
    v.pointOf = [slot] (const GlitchPattern& p, int i)
    {
        const auto* lock = edits::lockOn (p, slot);
        return lock != nullptr && lock->has (i) ? lock->values[(size_t) i] : none;
    };
    v.withPoint = [slot] (const GlitchPattern& p, int i, float value) { return edits::withLockPoint (p, slot, i, value); };
    v.firstDefault = current;
    const auto lo = entry.minimum, hi = entry.maximum;
    const auto positional = entry.text == ValueText::RatePosition;
    const auto whole = entry.kind != ParamKind::Float || entry.text == ValueText::Semitones || entry.text == ValueText::Decibels;
    // A lock on a rate stores the rate itself, so its height comes from the knob's position for
    // that rate.
    v.heightOf = [=] (float value) { return positional ? positionForRate (value) : (value - lo) / (hi - lo); };
    v.valueAt = [=] (float h)
    {
        if (positional)
            return juce::jlimit (lo, hi, threeFigures (rateForPosition (hundredth (h))));
        // From -12 to 12, a height of 0.3 gives -4.8 and so -5. The clamp, here and in the other
        // branches, holds a rounded result inside the range.
        if (whole)
            return juce::jlimit (lo, hi, std::round (lo + h * (hi - lo)));
        return juce::jlimit (lo, hi, threeFigures (lo + hundredth (h) * (hi - lo)));
    };
    v.text = [slot, style = entry.text] (float value)
    {
        // A named step shows its name; other values fall through to the number.
        if (const auto* name = stepName (slot, value))
            return juce::String (name);
        return window::knobText (style, style == ValueText::RatePosition ? positionForRate (value) : value);
    };
    return v;
}

std::vector<int> lockableSlots()
{
    std::vector<int> slots;
    for (const auto s : hostParameterOrder())
        if (isLockable (s))
            slots.push_back (s);
    return slots;
}

} // namespace korrin::lanes
