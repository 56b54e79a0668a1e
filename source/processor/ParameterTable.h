#pragma once

#include "BeatLfo.h"

#include "GlitchEngineList.h"

#include <array>
#include <iterator>

namespace korrin
{

/** How a parameter slot is exposed to the host. */
enum class ParamKind
{
    Float,
    Int,
    Bool,
    Choice, // one of the row's step names, a whole number from its minimum
    None
};

/** How the window writes a value in a knob's centre. */
enum class ValueText
{
    Plain,        // "0.71", "0.5", "1": at most two decimals
    Percent,      // "35%": whole percent
    Hertz,        // "2.50 Hz"
    Semitones,    // "-7.0 st"
    Decibels,     // "-3.0 dB"
    Milliseconds, // "250 ms"
    Pan,          // "L40", "C", "R40"
    Frequency,    // "200", "1.2k"
    RatePosition  // the RATE knob's logarithmic position, written as the rate it gives
};

/** One of the parameter slots: everything the host, the window, the saved state and the
    tools know of it. Hosts see the plain number as a value's text (as they always have);
    the window writes it as `text` says. */
struct ParameterEntry
{
    int slot;
    int hostPosition; // where the host lists it, 0 .. kNumHostParameters - 1; -1 for mirror-only slots
    const char* id;   // host parameter ID; for the two mirror-only switches, their settings word
    const char* name; // host parameter name, empty for mirror-only slots
    ParamKind kind;
    float minimum;
    float maximum;
    float defaultValue;
    const char* const* stepNames; // one per whole step from minimum to maximum, or nullptr
    const char* knobLabel;        // the control's caption in the window, or nullptr
    ValueText text;
    const char* tooltip; // nullptr for none
};

/** Slots below this are always saved; those from it on (the glitch timing settings) only
    when they differ from their defaults, and a state without them restores the defaults, so
    that states and presets made before them read and sound as they did. */
inline constexpr int kFirstOptionalSlot = 36;

/** Slot numbers the audio path and the editor refer to by name. */
namespace slot
{
enum : int
{
    amount = 0,
    rate = 1,
    crush = 2,
    pitch = 3,
    sfreq1 = 4,
    swid1 = 8,
    mfreq = 12,
    mres = 13,
    mlfo = 14,
    mdepth = 15,
    mtype = 16,
    gain = 17,
    mode = 18,
    drywet = 19,
    freeze = 20,
    reverse = 21,
    autoSuppress = 22,
    gmix = 23,
    gtime = 24,
    gfb = 25,
    gpitch = 26,
    gspray = 27,
    pan = 28,
    panrate = 29,
    pandep = 30,
    reserved31 = 31,
    reserved32 = 32,
    filterOn = 33,
    autoTrigger = 34,
    menv = 35,
    smooth = 36,        // crossfade length of every glitch edge, ms
    exact = 37,         // notes start events at their own samples
    keys = 38,          // notes 36 to 41 play the engines while held
    grid = 39,          // events, slices and the gate follow the host's beat grid
    repeat = 40,        // every draw keyed to the song's position and the seed: the same on every pass
    pattern = 41,       // the chosen pattern's hits play on their steps while the host plays
    patternChoice = 42, // the pattern PATTERN plays, 1 to 12
    clean = 43,         // band-limited reads and click-free loops and starts; 0 plays as before it
    lfoSync = 44,       // the filter LFO's note length (BeatLfo's choice), 0 for hertz
    panSync = 45        // the auto-pan's note length, 0 for hertz
};
}

/** What a new instance starts at: the table's default, but CLEAN on (the default is what a
    state without the setting plays). */
constexpr float freshValue (const ParameterEntry& entry) noexcept
{
    return entry.slot == slot::clean ? 1.0f : entry.defaultValue;
}

/** Slots every state saved names, whatever their value: those below the optional ones, and
    an optional one a new instance starts away from its default (CLEAN), since a state
    without it is from before it and plays the default. */
bool alwaysSaved (int slot) noexcept;

/** Names of a switch's two states. */
inline constexpr std::array<const char*, 2> switchNames{ { "Off", "On" } };

/** Every slot, one row each, in slot order: the one place a parameter is described. A new
    host parameter takes the next host position; the counts below follow from the rows. */
namespace rows
{
using K = ParamKind;
using T = ValueText;
inline constexpr auto engines = engineNames.data();
inline constexpr auto onOff = switchNames.data();
// clang-format off
inline constexpr ParameterEntry all[] = {
    { 0, 0, "amount", "Amount", K::Float, 0.0f, 1.0f, 0.0f, nullptr, "AMOUNT", T::Plain, "Intensity of the glitch effect." },
    { 1, 1, "rate", "Rate", K::Float, 0.1f, 10.0f, 1.0f, nullptr, "RATE", T::RatePosition, "How often glitch events fire." },
    { 2, 2, "crush", "Crush", K::Float, 0.0f, 1.0f, 0.0f, nullptr, "BIT CRUSH", T::Percent, "Bit reduction for digital grit." },
    { 3, 3, "pitch", "Pitch", K::Float, -12.0f, 12.0f, 0.0f, nullptr, "PITCH", T::Semitones, "Granular pitch shift in semitones." },
    { 4, 9, "sfreq1", "Low Freq", K::Float, 20.0f, 20000.0f, 200.0f, nullptr, "LOW FREQ", T::Frequency, "LOW side-EQ band frequency." },
    { 5, 10, "sfreq2", "Mid Freq", K::Float, 20.0f, 20000.0f, 800.0f, nullptr, "MID FREQ", T::Frequency, "MID side-EQ band frequency." },
    { 6, 11, "sfreq3", "High Freq", K::Float, 20.0f, 20000.0f, 3000.0f, nullptr, "HIGH FREQ", T::Frequency, "HIGH side-EQ band frequency." },
    { 7, 12, "sfreq4", "Air Freq", K::Float, 20.0f, 20000.0f, 8000.0f, nullptr, "AIR FREQ", T::Frequency, "AIR side-EQ band frequency." },
    { 8, 13, "swid1", "Low Width", K::Float, 0.0f, 1.0f, 0.5f, nullptr, "LOW WIDTH", T::Plain, "LOW stereo width." },
    { 9, 14, "swid2", "Mid Width", K::Float, 0.0f, 1.0f, 0.5f, nullptr, "MID WIDTH", T::Plain, "MID stereo width." },
    { 10, 15, "swid3", "High Width", K::Float, 0.0f, 1.0f, 0.5f, nullptr, "HIGH WIDTH", T::Plain, "HIGH stereo width." },
    { 11, 16, "swid4", "Air Width", K::Float, 0.0f, 1.0f, 0.5f, nullptr, "AIR WIDTH", T::Plain, "AIR stereo width." },
    { 12, 17, "mfreq", "Filter Cutoff", K::Float, 20.0f, 20000.0f, 1000.0f, nullptr, "CUTOFF", T::Frequency, nullptr },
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
    { 34, -1, "autotrigger", "", K::None, 0.0f, 0.0f, 0.0f, nullptr, nullptr, T::Plain, "Auto-trigger: glitch events also start at random, about as often as RATE says." },
    { 35, 22, "menv", "Filter Env", K::Float, 0.0f, 1.0f, 0.0f, nullptr, "ENV FOLLOW", T::Plain, nullptr },
    { 36, -1, "smooth", "", K::None, 0.0f, 20.0f, 0.0f, nullptr, "SMOOTH", T::Milliseconds, "Crossfade every glitch edge over this long; 0 keeps hard edges." },
    { 37, -1, "exact", "", K::None, 0.0f, 1.0f, 0.0f, onOff, "EXACT", T::Plain, "Start each note's event at the note's own sample, not at its block's start." },
    { 38, -1, "keys", "", K::None, 0.0f, 1.0f, 0.0f, onOff, "KEYS", T::Plain, "Notes C1 to F1 (36 to 41) play STUTTER to SCATTER for as long as they are held." },
    { 39, -1, "grid", "", K::None, 0.0f, 1.0f, 0.0f, onOff, "GRID", T::Plain, "While the host plays, events, STUTTER slices and GATER follow its beat grid at the tempo division." },
    { 40, -1, "repeat", "", K::None, 0.0f, 1.0f, 0.0f, onOff, "REPEAT", T::Plain, "The same glitches on every pass: every random choice follows the song's position and the project's seed, from any start." },
    { 41, 31, "pattern", "Pattern", K::Bool, 0.0f, 1.0f, 0.0f, onOff, "PATTERN", T::Plain, "While the host plays, the chosen pattern's hits play on their steps of its grid." },
    { 42, 32, "patternchoice", "Pattern Choice", K::Int, 1.0f, 12.0f, 1.0f, nullptr, nullptr, T::Plain, "The pattern PATTERN plays; a new choice takes over at the next bar or at the pattern's end." },
    { 43, -1, "clean", "", K::None, 0.0f, 1.0f, 0.0f, onOff, "CLEAN", T::Plain, "CLEAN: pitch, grain and tape reads without aliasing, STRETCHER's loop without a click at its wrap, and FREEZE on STRETCHER records when nothing is there. Off, CLASSIC plays as earlier builds did." },
    { 44, -1, "lfosync", "", K::None, 0.0f, (float) (BeatLfo::numChoices - 1), 0.0f, BeatLfo::names.data(), "SYNC", T::Plain, "The filter LFO in note lengths on the song's beat (off: LFO FREQ in hertz)." },
    { 45, -1, "pansync", "", K::None, 0.0f, (float) (BeatLfo::numChoices - 1), 0.0f, BeatLfo::names.data(), "SYNC", T::Plain, "The auto-pan in note lengths on the song's beat (off: AUTO RATE in hertz)." },
};
// clang-format on
} // namespace rows
inline constexpr const auto& parameterRows = rows::all;

inline constexpr int kNumSlots = (int) std::size (parameterRows);
inline constexpr int kNumHostParameters = []
{
    int count = 0;
    for (const auto& row : parameterRows)
        count += row.hostPosition >= 0 ? 1 : 0;
    return count;
}();
static_assert (
    []
    {
        for (int i = 0; i < kNumSlots; ++i)
            if (parameterRows[i].slot != i || parameterRows[i].hostPosition >= kNumHostParameters)
                return false;
        return true;
    }(),
    "each row's slot is its place in the table, and host positions run from 0 without a gap");

/** All slots, indexed by slot number. */
const std::array<ParameterEntry, kNumSlots>& parameterTable();

/** The slots that have a host parameter, in the order the host lists them (each row's
    hostPosition). */
const std::array<int, kNumHostParameters>& hostParameterOrder();

/** Slot whose ID (a host parameter's, or a switch's settings word) is this, or -1. */
int findSlotById (const char* id);

/** `value` within the slot's range (its default for a NaN or an infinity); unchanged for a
    slot without a range (the two older switches). */
float limitToRange (int slot, float value);

/** The name of `value` for a slot that names its steps, or nullptr. */
const char* stepName (int slot, float value);

/** RATE's logarithmic position (0..1), as its knob, the pad and controller 74 turn it: 0.1
    to 10 events a second, 1 in the middle. */
float rateForPosition (float position) noexcept;
/** The position of a rate, limited to 0..1 (0 for a NaN). */
float positionForRate (float rate) noexcept;

} // namespace korrin
