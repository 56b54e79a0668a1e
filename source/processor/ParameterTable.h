#pragma once

#include "GlitchEngineList.h"

#include <array>

namespace korrin
{

/** How a parameter slot is exposed to the host. */
enum class ParamKind
{
    Float,
    Int,
    Bool,
    None
};

/** How the window writes a value in a knob's centre. */
enum class ValueText
{
    Plain,        // "0.707"
    Percent,      // "35%"
    Hertz,        // "2.50 Hz"
    Semitones,    // "-7.0 st"
    Decibels,     // "-3.0 dB"
    Milliseconds, // "250 ms"
    Pan,          // "L40", "C", "R40"
    RatePosition  // the RATE knob's logarithmic position, written as the rate it gives
};

/** One of the 40 parameter slots: everything the host, the window, the saved state and the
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

inline constexpr int kNumSlots = 40;
inline constexpr int kNumHostParameters = 31;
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
    smooth = 36, // crossfade length of every glitch edge, ms
    exact = 37,  // notes start events at their own samples
    keys = 38,   // notes 36 to 41 play the engines while held
    grid = 39    // events, slices and the gate follow the host's beat grid
};
}

/** Names of a switch's two states. */
inline constexpr std::array<const char*, 2> switchNames{ { "Off", "On" } };

/** All slots, indexed by slot number. */
const std::array<ParameterEntry, kNumSlots>& parameterTable();

/** The 31 slots that have a host parameter, in the order the host lists them (each row's
    hostPosition). */
const std::array<int, kNumHostParameters>& hostParameterOrder();

/** Slot whose ID (a host parameter's, or a switch's settings word) is this, or -1. */
int findSlotById (const char* id);

/** `value` within the slot's range (its default for a NaN or an infinity); unchanged for a
    slot without a range (the two older switches). */
float limitToRange (int slot, float value);

/** The name of `value` for a slot that names its steps, or nullptr. */
const char* stepName (int slot, float value);

} // namespace korrin
