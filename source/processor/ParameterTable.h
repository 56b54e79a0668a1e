#pragma once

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

/** One of the 36 parameter slots: identity, range and default. */
struct ParameterEntry
{
    int slot;
    const char* id;   // host parameter ID, empty for mirror-only slots
    const char* name; // host parameter name, empty for mirror-only slots
    ParamKind kind;
    float minimum;
    float maximum;
    float defaultValue;
};

inline constexpr int kNumSlots = 36;
inline constexpr int kNumHostParameters = 31;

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
    menv = 35
};
}

/** Engine names by the value of slot 18 (`mode`), as the editor's buttons show them. */
inline constexpr std::array<const char*, 6> engineNames{ { "STUTTER", "CRUSH", "MODULATOR", "GATER", "STRETCHER", "SCATTER" } };

/** All slots, indexed by slot number. */
const std::array<ParameterEntry, kNumSlots>& parameterTable();

/** The 31 slots that have a host parameter, in the order the host lists them. */
const std::array<int, kNumHostParameters>& hostParameterOrder();

/** Slot whose host parameter has this ID, or -1. */
int findSlotById (const char* id);

} // namespace korrin
