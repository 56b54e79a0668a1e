/*
 * Maps slot numbers to the fields of ChainValues. A lock asks lockIn for the field to write, and
 * placeOf and valueAt convert between a slot's value and its place on the knob for sweeps.
 */
#include "ParameterLocks.h"

#include "ParameterTable.h"

namespace korrin
{

float* chainValueOf (ChainValues& v, int s) noexcept
{
    // Relies on the four slot numbers being consecutive: sfreq1 + 2 leads to sideFrequencies[2].
    // The widths below work the same way.
    if (s >= slot::sfreq1 && s < slot::sfreq1 + 4)
        return &v.sideFrequencies[(std::size_t) (s - slot::sfreq1)];
    if (s >= slot::swid1 && s < slot::swid1 + 4)
        return &v.widths[(std::size_t) (s - slot::swid1)];
    switch (s)
    {
        case slot::amount: return &v.glitch.amount;
        case slot::rate: return &v.glitch.rate;
        case slot::crush: return &v.crush;
        case slot::pitch: return &v.pitch;
        case slot::mfreq: return &v.filter.cutoff;
        case slot::mres: return &v.filter.resonance;
        case slot::mlfo: return &v.filter.lfoRate;
        case slot::mdepth: return &v.filter.lfoDepth;
        case slot::mtype: return &v.filter.mode;
        case slot::menv: return &v.filter.envelopeAmount;
        case slot::gain: return &v.gainDb;
        case slot::drywet: return &v.dryWet;
        case slot::gmix: return &v.grainMix;
        case slot::gtime: return &v.grainTimeMs;
        case slot::gfb: return &v.grainFeedback;
        case slot::gpitch: return &v.grainPitch;
        case slot::gspray: return &v.grainSpray;
        case slot::pan: return &v.pan;
        case slot::panrate: return &v.panRate;
        case slot::pandep: return &v.panDepth;
        // Callers must be ready for null, which lockIn passes on as well.
        default: return nullptr;
    }
}

float* ParameterLocks::lockIn (ChainValues& values, int s) const noexcept
{
    switch (s)
    {
        case slot::mfreq:
        case slot::mres:
        case slot::mlfo:
        case slot::mdepth:
        case slot::mtype:
        // Set as soon as the field is asked for, whatever value is then written to it.
        case slot::menv: values.filterOn = true; break;
        default: break;
    }
    return chainValueOf (values, s);
}

float ParameterLocks::placeOf (int slot, float value) const noexcept
{
    // valueAt() applies the inverse, so sweeping RATE between two places follows the knob's curve.
    return slot == slot::rate ? positionForRate (value) : value;
}

float ParameterLocks::valueAt (int slot, float place) const noexcept
{
    return slot == slot::rate ? rateForPosition (place) : place;
}

const ParameterLocks& parameterLocks() noexcept
{
    // Built on the first call; C++ makes that initialisation safe when several threads arrive
    // together.
    static const ParameterLocks locks;
    return locks;
}

} // namespace korrin
