#pragma once

#include "EffectChain.h"

namespace korrin
{

/** Where host parameter `slot`'s value sits in the chain's values (null for MODE, FREEZE,
    REVERSE and the slots without a host parameter, which the chain takes otherwise): the one
    place that maps the parameters onto the audio path. */
float* chainValueOf (ChainValues& values, int slot) noexcept;

/** The host parameters as a pattern's locks set them: each where chainValueOf() puts it, and
    swept as its knob turns (RATE along its knob's curve, the others in their units). The
    filter's switch is no host parameter, so a lock on any of the filter's controls switches
    the filter on for its hit: a filter step is heard wherever it is placed. */
class ParameterLocks final : public LockTargets
{
public:
    float* lockIn (ChainValues& values, int slot) const noexcept override;
    float placeOf (int slot, float value) const noexcept override;
    float valueAt (int slot, float place) const noexcept override;
};

/** The one instance every processor hands to its chain. */
const ParameterLocks& parameterLocks() noexcept;

} // namespace korrin
