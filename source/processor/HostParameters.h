#pragma once

#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace korrin
{

/** The host parameter a table row describes (its kind, range, default and step names), or
    null for a slot the host does not see. */
std::unique_ptr<juce::RangedAudioParameter> makeHostParameter (const ParameterEntry& entry);

/** A host parameter's value in its slot's units, read as its row's kind says: a float as it
    is, an int as its whole number, a choice as the row's minimum plus its index, a switch as
    1 or 0. The parameter must be the one makeHostParameter made for the row. */
inline float readHostParameter (const ParameterEntry& entry, const juce::RangedAudioParameter& parameter) noexcept
{
    // Inline: the audio thread reads every host parameter this way in every block.
    switch (entry.kind)
    {
        case ParamKind::Float: return static_cast<const juce::AudioParameterFloat&> (parameter).get();
        case ParamKind::Int: return (float) static_cast<const juce::AudioParameterInt&> (parameter).get();
        case ParamKind::Choice:
            return entry.minimum + (float) static_cast<const juce::AudioParameterChoice&> (parameter).getIndex();
        case ParamKind::Bool: return static_cast<const juce::AudioParameterBool&> (parameter).get() ? 1.0f : 0.0f;
        case ParamKind::None: break;
    }
    return 0.0f;
}

/** Moves a host parameter to a slot's value, telling the host, unless it is there already:
    an int or a choice truncated toward zero within its range, a switch on above 0.5, a float
    unless approximately equal (within the smallest normal float, or the float epsilon
    relative to the larger magnitude). Message thread only. */
void pushToHostParameter (const ParameterEntry& entry, juce::RangedAudioParameter& parameter, float value);

} // namespace korrin
