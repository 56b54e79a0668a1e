#include "ParameterTable.h"

#include <cstring>

namespace korrin
{

const std::array<ParameterEntry, kNumSlots>& parameterTable()
{
    using K = ParamKind;
    static const std::array<ParameterEntry, kNumSlots> table{ {
        { 0, "amount", "Amount", K::Float, 0.0f, 1.0f, 0.0f },
        { 1, "rate", "Rate", K::Float, 0.1f, 10.0f, 1.0f },
        { 2, "crush", "Crush", K::Float, 0.0f, 1.0f, 0.0f },
        { 3, "pitch", "Pitch", K::Float, -12.0f, 12.0f, 0.0f },
        { 4, "sfreq1", "Low Freq", K::Float, 20.0f, 20000.0f, 200.0f },
        { 5, "sfreq2", "Mid Freq", K::Float, 20.0f, 20000.0f, 800.0f },
        { 6, "sfreq3", "High Freq", K::Float, 20.0f, 20000.0f, 3000.0f },
        { 7, "sfreq4", "Air Freq", K::Float, 20.0f, 20000.0f, 8000.0f },
        { 8, "swid1", "Low Width", K::Float, 0.0f, 1.0f, 0.5f },
        { 9, "swid2", "Mid Width", K::Float, 0.0f, 1.0f, 0.5f },
        { 10, "swid3", "High Width", K::Float, 0.0f, 1.0f, 0.5f },
        { 11, "swid4", "Air Width", K::Float, 0.0f, 1.0f, 0.5f },
        { 12, "mfreq", "Filter Cutoff", K::Float, 20.0f, 20000.0f, 1000.0f },
        { 13, "mres", "Filter Reso", K::Float, 0.1f, 10.0f, 0.707f },
        { 14, "mlfo", "Filter LFO", K::Float, 0.1f, 10.0f, 0.5f },
        { 15, "mdepth", "Filter Depth", K::Float, 0.0f, 1.0f, 0.0f },
        { 16, "mtype", "Filter Mode", K::Float, 0.0f, 1.0f, 0.0f },
        { 17, "gain", "Gain", K::Float, -40.0f, 40.0f, 0.0f },
        { 18, "mode", "Mode", K::Int, 0.0f, 5.0f, 0.0f },
        { 19, "drywet", "Dry/Wet", K::Float, 0.0f, 1.0f, 1.0f },
        { 20, "freeze", "Freeze", K::Bool, 0.0f, 1.0f, 0.0f },
        { 21, "reverse", "Reverse", K::Bool, 0.0f, 1.0f, 0.0f },
        { 22, "", "", K::None, 0.0f, 0.0f, 0.0f },
        { 23, "gmix", "Grain Mix", K::Float, 0.0f, 1.0f, 0.0f },
        { 24, "gtime", "Grain Time", K::Float, 10.0f, 1000.0f, 250.0f },
        { 25, "gfb", "Grain Fbk", K::Float, 0.0f, 0.95f, 0.3f },
        { 26, "gpitch", "Grain Pitch", K::Float, -12.0f, 12.0f, 0.0f },
        { 27, "gspray", "Grain Spray", K::Float, 0.0f, 1.0f, 0.2f },
        { 28, "pan", "Pan", K::Float, -1.0f, 1.0f, 0.0f },
        { 29, "panrate", "Auto Pan Rate", K::Float, 0.0f, 10.0f, 0.0f },
        { 30, "pandep", "Auto Pan Depth", K::Float, 0.0f, 1.0f, 0.0f },
        { 31, "", "", K::None, 0.0f, 0.0f, 60.0f },
        { 32, "", "", K::None, 0.0f, 0.0f, 0.0f },
        { 33, "", "", K::None, 0.0f, 0.0f, 0.0f },
        { 34, "", "", K::None, 0.0f, 0.0f, 0.0f },
        { 35, "menv", "Filter Env", K::Float, 0.0f, 1.0f, 0.0f },
    } };
    return table;
}

const std::array<int, kNumHostParameters>& hostParameterOrder()
{
    static const std::array<int, kNumHostParameters> order{ { 0,  1,  2,  3,  19, 17, 18, 20, 21, 4,  5,  6,  7,  8,  9, 10,
                                                              11, 12, 13, 14, 15, 16, 35, 23, 24, 25, 26, 27, 28, 29, 30 } };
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

} // namespace korrin
