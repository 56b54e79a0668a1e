/*
 * Builds JUCE parameters from table rows and later moves them to slot values. Both public
 * functions switch on the row's kind, so a parameter has to be used with the row it was made from.
 * Before a write, the current value is read back with readHostParameter and compared, which keeps
 * unchanged values from notifying the host. Slot values are in the table's units, whereas
 * setValueNotifyingHost takes a 0 to 1 proportion.
 */
#include "HostParameters.h"

#include <cfloat>
#include <cmath>

namespace korrin
{
namespace
{
/** Equal within the smallest normal float, or within float epsilon relative to the larger
    magnitude; values that are not finite compare exactly. */
bool approximatelyEqual (float a, float b) noexcept
{
    // Subtracting two equal infinities gives NaN, which would fail both tests below; comparing
    // directly lets them match.
    if (!(std::isfinite (a) && std::isfinite (b)))
        return a == b;
    const auto diff = std::abs (a - b);
    // Near 1000 the relative test allows a difference of about 0.00012. Near zero that allowance
    // shrinks away, and FLT_MIN takes over.
    return diff <= FLT_MIN || diff <= FLT_EPSILON * std::max (std::abs (a), std::abs (b));
}

juce::StringArray choiceNames (const ParameterEntry& entry)
{
    juce::StringArray names;
    // Both ends count: a row from 1 to 3 yields three names. stepNames must be non-null and at
    // least that long.
    for (int i = 0; i <= (int) (entry.maximum - entry.minimum); ++i)
        names.add (entry.stepNames[i]);
    return names;
}
} // namespace

std::unique_ptr<juce::RangedAudioParameter> makeHostParameter (const ParameterEntry& entry)
{
    const juce::ParameterID id{ entry.id, 0 };
    switch (entry.kind)
    {
        case ParamKind::Int:
            return std::make_unique<juce::AudioParameterInt> (id, entry.name, (int) entry.minimum, (int) entry.maximum,
                                                              (int) entry.defaultValue);
        case ParamKind::Choice:
            // JUCE counts choices from 0, so a default of 2 in a row starting at 1 becomes index
            // 1.
            return std::make_unique<juce::AudioParameterChoice> (id, entry.name, choiceNames (entry),
                                                                 (int) (entry.defaultValue - entry.minimum));
        case ParamKind::Bool: return std::make_unique<juce::AudioParameterBool> (id, entry.name, entry.defaultValue > 0.5f);
        case ParamKind::Float:
            return std::make_unique<juce::AudioParameterFloat> (id, entry.name, entry.minimum, entry.maximum, entry.defaultValue);
        case ParamKind::None: break;
    }
    return {};
}

void pushToHostParameter (const ParameterEntry& entry, juce::RangedAudioParameter& parameter, float value)
{
    switch (entry.kind)
    {
        case ParamKind::Int:
        case ParamKind::Choice:
        {
            // Truncated toward zero within the range first: converting a huge float to int is
            // undefined, and the parameter limits to its range anyway.
            const auto n = juce::jlimit (entry.minimum, entry.maximum, std::trunc (value));
            if (n != readHostParameter (entry, parameter))
                parameter.setValueNotifyingHost (
                    parameter.convertTo0to1 (entry.kind == ParamKind::Choice ? n - entry.minimum : n));
            return;
        }
        case ParamKind::Bool:
        {
            const auto on = value > 0.5f;
            if (on != (readHostParameter (entry, parameter) > 0.5f))
                parameter.setValueNotifyingHost (on ? 1.0f : 0.0f);
            return;
        }
        case ParamKind::Float:
            // The held value has been through a 0 to 1 conversion that can change its last bits,
            // so an exact comparison could notify the host of a change nobody made.
            if (!approximatelyEqual (value, readHostParameter (entry, parameter)))
                parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
            return;
        case ParamKind::None: return;
    }
}

} // namespace korrin
