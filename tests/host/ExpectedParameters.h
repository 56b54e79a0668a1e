/*
 * Holds a fixed table of one row per parameter, against which the tests compare what a host
 * reports. A row's position is its place in the host order, and the row carries the ID, the shown
 * name and the real range with its default. The LV2 host test reads it by index for the order and
 * by name for range and default.
 */
#pragma once

// What a host must see of the plug-in's parameters, whatever the format.
#include <array>

namespace korrin
{
struct Expected
{
    const char* id;
    // Also the key for looking the parameter up in a loaded instance, so it must be unique in the
    // table.
    const char* name;
    // Real units, not the host's 0 to 1: Gain's default of 0 in -40 to 40 normalises to 40 / 80 =
    // 0.5.
    float minimum, maximum, defaultValue;
};

// Host order of the plug-in's parameters.
inline const std::array<Expected, 33> expectedParameters{ {
    { "amount", "Amount", 0, 1, 0 },
    { "rate", "Rate", 0.1f, 10, 1 },
    { "crush", "Crush", 0, 1, 0 },
    { "pitch", "Pitch", -12, 12, 0 },
    { "drywet", "Dry/Wet", 0, 1, 1 },
    { "gain", "Gain", -40, 40, 0 },
    { "mode", "Mode", 0, 5, 0 },
    { "freeze", "Freeze", 0, 1, 0 },
    { "reverse", "Reverse", 0, 1, 0 },
    { "sfreq1", "Low Freq", 20, 20000, 200 },
    { "sfreq2", "Mid Freq", 20, 20000, 800 },
    { "sfreq3", "High Freq", 20, 20000, 3000 },
    { "sfreq4", "Air Freq", 20, 20000, 8000 },
    { "swid1", "Low Width", 0, 1, 0.5f },
    { "swid2", "Mid Width", 0, 1, 0.5f },
    { "swid3", "High Width", 0, 1, 0.5f },
    { "swid4", "Air Width", 0, 1, 0.5f },
    { "mfreq", "Filter Cutoff", 20, 20000, 1000 },
    { "mres", "Filter Reso", 0.1f, 10, 0.707f },
    { "mlfo", "Filter LFO", 0.1f, 10, 0.5f },
    { "mdepth", "Filter Depth", 0, 1, 0 },
    { "mtype", "Filter Mode", 0, 1, 0 },
    { "menv", "Filter Env", 0, 1, 0 },
    { "gmix", "Grain Mix", 0, 1, 0 },
    { "gtime", "Grain Time", 10, 1000, 250 },
    { "gfb", "Grain Fbk", 0, 0.95f, 0.3f },
    { "gpitch", "Grain Pitch", -12, 12, 0 },
    { "gspray", "Grain Spray", 0, 1, 0.2f },
    { "pan", "Pan", -1, 1, 0 },
    { "panrate", "Auto Pan Rate", 0, 10, 0 },
    { "pandep", "Auto Pan Depth", 0, 1, 0 },
    { "pattern", "Pattern", 0, 1, 0 },
    { "patternchoice", "Pattern Choice", 1, 12, 1 },
} };
} // namespace korrin
