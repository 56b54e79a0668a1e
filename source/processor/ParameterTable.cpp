#include "ParameterTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korrin
{

const std::array<ParameterEntry, kNumSlots>& parameterTable()
{
    using K = ParamKind;
    using T = ValueText;
    const auto* engines = engineNames.data();
    const auto* onOff = switchNames.data();
    // clang-format off
    static const std::array<ParameterEntry, kNumSlots> table{ {
        { 0, 0, "amount", "Amount", K::Float, 0.0f, 1.0f, 0.0f, nullptr, "AMOUNT", T::Plain, "Intensity of the glitch effect." },
        { 1, 1, "rate", "Rate", K::Float, 0.1f, 10.0f, 1.0f, nullptr, "RATE", T::RatePosition, "How often glitch events fire." },
        { 2, 2, "crush", "Crush", K::Float, 0.0f, 1.0f, 0.0f, nullptr, "BIT CRUSH", T::Percent, "Bit reduction for digital grit." },
        { 3, 3, "pitch", "Pitch", K::Float, -12.0f, 12.0f, 0.0f, nullptr, "PITCH", T::Semitones, "Granular pitch shift in semitones." },
        { 4, 9, "sfreq1", "Low Freq", K::Float, 20.0f, 20000.0f, 200.0f, nullptr, "LOW FREQ", T::Plain, "LOW side-EQ band frequency." },
        { 5, 10, "sfreq2", "Mid Freq", K::Float, 20.0f, 20000.0f, 800.0f, nullptr, "MID FREQ", T::Plain, "MID side-EQ band frequency." },
        { 6, 11, "sfreq3", "High Freq", K::Float, 20.0f, 20000.0f, 3000.0f, nullptr, "HIGH FREQ", T::Plain, "HIGH side-EQ band frequency." },
        { 7, 12, "sfreq4", "Air Freq", K::Float, 20.0f, 20000.0f, 8000.0f, nullptr, "AIR FREQ", T::Plain, "AIR side-EQ band frequency." },
        { 8, 13, "swid1", "Low Width", K::Float, 0.0f, 1.0f, 0.5f, nullptr, "LOW WIDTH", T::Plain, "LOW stereo width." },
        { 9, 14, "swid2", "Mid Width", K::Float, 0.0f, 1.0f, 0.5f, nullptr, "MID WIDTH", T::Plain, "MID stereo width." },
        { 10, 15, "swid3", "High Width", K::Float, 0.0f, 1.0f, 0.5f, nullptr, "HIGH WIDTH", T::Plain, "HIGH stereo width." },
        { 11, 16, "swid4", "Air Width", K::Float, 0.0f, 1.0f, 0.5f, nullptr, "AIR WIDTH", T::Plain, "AIR stereo width." },
        { 12, 17, "mfreq", "Filter Cutoff", K::Float, 20.0f, 20000.0f, 1000.0f, nullptr, "CUTOFF", T::Plain, nullptr },
        { 13, 18, "mres", "Filter Reso", K::Float, 0.1f, 10.0f, 0.707f, nullptr, "RESONANCE", T::Plain, nullptr },
        { 14, 19, "mlfo", "Filter LFO", K::Float, 0.1f, 10.0f, 0.5f, nullptr, "LFO FREQ", T::Hertz, nullptr },
        { 15, 20, "mdepth", "Filter Depth", K::Float, 0.0f, 1.0f, 0.0f, nullptr, "DEPTH", T::Percent, nullptr },
        { 16, 21, "mtype", "Filter Mode", K::Float, 0.0f, 1.0f, 0.0f, nullptr, "MODE", T::Plain, nullptr },
        { 17, 5, "gain", "Gain", K::Float, -40.0f, 40.0f, 0.0f, nullptr, "MASTER", T::Decibels, nullptr },
        { 18, 6, "mode", "Mode", K::Int, 0.0f, (float) (numEngines - 1), 0.0f, engines, nullptr, T::Plain, nullptr },
        { 19, 4, "drywet", "Dry/Wet", K::Float, 0.0f, 1.0f, 1.0f, nullptr, "DRY/WET", T::Percent, "Blend between dry input and processed signal." },
        { 20, 7, "freeze", "Freeze", K::Bool, 0.0f, 1.0f, 0.0f, onOff, nullptr, T::Plain, nullptr },
        { 21, 8, "reverse", "Reverse", K::Bool, 0.0f, 1.0f, 0.0f, onOff, nullptr, T::Plain, nullptr },
        { 22, -1, "", "", K::None, 0.0f, 0.0f, 0.0f, nullptr, nullptr, T::Plain, nullptr },
        { 23, 23, "gmix", "Grain Mix", K::Float, 0.0f, 1.0f, 0.0f, nullptr, "GRAIN MIX", T::Percent, "Grain delay dry/wet mix." },
        { 24, 24, "gtime", "Grain Time", K::Float, 10.0f, 1000.0f, 250.0f, nullptr, "TIME", T::Milliseconds, "Grain delay time in milliseconds." },
        { 25, 25, "gfb", "Grain Fbk", K::Float, 0.0f, 0.95f, 0.3f, nullptr, "FEEDBACK", T::Percent, "Grain delay feedback amount." },
        { 26, 26, "gpitch", "Grain Pitch", K::Float, -12.0f, 12.0f, 0.0f, nullptr, "GR PITCH", T::Semitones, "Transpose the delayed grains in semitones." },
        { 27, 27, "gspray", "Grain Spray", K::Float, 0.0f, 1.0f, 0.2f, nullptr, "SPRAY", T::Percent, "Randomize grain positions for a diffuse cloud." },
        { 28, 28, "pan", "Pan", K::Float, -1.0f, 1.0f, 0.0f, nullptr, "PAN", T::Pan, "Manual stereo pan position." },
        { 29, 29, "panrate", "Auto Pan Rate", K::Float, 0.0f, 10.0f, 0.0f, nullptr, "AUTO RATE", T::Hertz, "Auto-pan LFO speed." },
        { 30, 30, "pandep", "Auto Pan Depth", K::Float, 0.0f, 1.0f, 0.0f, nullptr, "AUTO DEPTH", T::Percent, "Auto-pan depth (0 = off)." },
        { 31, -1, "", "", K::None, 0.0f, 0.0f, 60.0f, nullptr, nullptr, T::Plain, nullptr },
        { 32, -1, "", "", K::None, 0.0f, 0.0f, 0.0f, nullptr, nullptr, T::Plain, nullptr },
        { 33, -1, "filter", "", K::None, 0.0f, 0.0f, 0.0f, nullptr, nullptr, T::Plain, nullptr },
        { 34, -1, "autotrigger", "", K::None, 0.0f, 0.0f, 0.0f, nullptr, nullptr, T::Plain, nullptr },
        { 35, 22, "menv", "Filter Env", K::Float, 0.0f, 1.0f, 0.0f, nullptr, "ENV FOLLOW", T::Plain, nullptr },
        { 36, -1, "smooth", "", K::None, 0.0f, 20.0f, 0.0f, nullptr, "SMOOTH", T::Milliseconds, "Crossfade every glitch edge over this long; 0 keeps hard edges." },
        { 37, -1, "exact", "", K::None, 0.0f, 1.0f, 0.0f, onOff, "EXACT", T::Plain, "Start each note's event at the note's own sample, not at its block's start." },
        { 38, -1, "keys", "", K::None, 0.0f, 1.0f, 0.0f, onOff, "KEYS", T::Plain, "Notes C1 to F1 (36 to 41) play STUTTER to SCATTER for as long as they are held." },
        { 39, -1, "grid", "", K::None, 0.0f, 1.0f, 0.0f, onOff, "GRID", T::Plain, "While the host plays, events, STUTTER slices and GATER follow its beat grid at the tempo division." },
    } };
    // clang-format on
    return table;
}

const std::array<int, kNumHostParameters>& hostParameterOrder()
{
    static const auto order = []
    {
        std::array<int, kNumHostParameters> slots{};
        for (const auto& entry : parameterTable())
            if (entry.hostPosition >= 0 && entry.hostPosition < kNumHostParameters)
                slots[(size_t) entry.hostPosition] = entry.slot;
        return slots;
    }();
    return order;
}

int findSlotById (const char* id)
{
    if (id == nullptr || *id == '\0')
        return -1;

    for (const auto& entry : parameterTable())
        if (std::strcmp (entry.id, id) == 0)
            return entry.slot;

    return -1;
}

float limitToRange (int slotIndex, float value)
{
    if (slotIndex < 0 || slotIndex >= kNumSlots)
        return value;
    const auto& entry = parameterTable()[(size_t) slotIndex];
    if (!(entry.maximum > entry.minimum))
        return value; // a switch that names no range keeps what it is given
    if (!std::isfinite (value))
        return entry.defaultValue;
    return std::clamp (value, entry.minimum, entry.maximum);
}

const char* stepName (int slotIndex, float value)
{
    if (slotIndex < 0 || slotIndex >= kNumSlots || !std::isfinite (value))
        return nullptr;
    const auto& entry = parameterTable()[(size_t) slotIndex];
    if (entry.stepNames == nullptr || value < entry.minimum || value >= entry.maximum + 1.0f)
        return nullptr;
    return entry.stepNames[(int) (value - entry.minimum)];
}

} // namespace korrin
