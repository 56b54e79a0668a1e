#pragma once

#include <juce_core/juce_core.h>

/** How the window writes a value, knob and read-out alike: every figure rounded once, the
    same way (halves away from zero), so that a knob and its read-out show the same figures
    at every value. */
namespace korrin::texts
{

/** `v` rounded to `decimals` places and written with exactly that many ("0.50", "-7.0"). */
juce::String fixed (float v, int decimals);

/** At most two decimals, trailing zeros dropped: "0.88", "0.5", "1", "0". */
juce::String plain (float v);

/** A share as a whole percent: 0.884 gives "88%". */
juce::String percent (float v);

/** Whole hertz below 1 kHz ("200"), kilohertz with one decimal from there ("1.2k"). */
juce::String frequency (float v);

/** Whole milliseconds: "250 ms". */
juce::String milliseconds (float v);

/** "C" near the middle, else "L" or "R" and a whole percent of the way: "L40". */
juce::String pan (float v);

} // namespace korrin::texts
