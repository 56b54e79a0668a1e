/*
 * Copies the header's parameter rows into a table, derives the host's order from it, and answers
 * questions about single slots: ID lookup, range, step names, and whether a state names the slot
 * whatever its value. Both tables are function-local statics, so each is built once, on first use,
 * even if several threads ask together.
 */
#include "ParameterTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korrin
{

const std::array<ParameterEntry, kNumSlots>& parameterTable()
{
    static const auto table = []
    {
        std::array<ParameterEntry, kNumSlots> rows{};
        std::copy (std::begin (parameterRows), std::end (parameterRows), rows.begin());
        return rows;
    }();
    return table;
}
const std::array<int, kNumHostParameters>& hostParameterOrder()
{
    static const auto order = []
    {
        std::array<int, kNumHostParameters> slots{};
        // Turns the rows' positions round: slot 19 has host position 4, so element 4 holds 19.
        // Rows with -1 are passed over.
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

float rateForPosition (float position) noexcept
{
    return 0.1f * std::pow (100.0f, position);
}

float positionForRate (float rate) noexcept
{
    // Negated so that a NaN, which fails every comparison, also gives 0.
    if (!(rate >= 0.1f))
        return 0.0f;
    // Rate 1 gives 0.5 x log10 (10) = 0.5.
    return std::clamp (0.5f * std::log10 (std::min (rate, 10.0f) / 0.1f), 0.0f, 1.0f);
}

const char* stepName (int slotIndex, float value)
{
    if (slotIndex < 0 || slotIndex >= kNumSlots || !std::isfinite (value))
        return nullptr;
    const auto& entry = parameterTable()[(size_t) slotIndex];
    // The limit is maximum + 1 because the index is truncated: for a switch, 1.7 still gives "On"
    // and 2.0 gives nothing.
    if (entry.stepNames == nullptr || value < entry.minimum || value >= entry.maximum + 1.0f)
        return nullptr;
    return entry.stepNames[(int) (value - entry.minimum)];
}

bool alwaysSaved (int slot) noexcept
{
    if (slot < kFirstOptionalSlot)
        return true;
    const auto& entry = parameterTable()[(std::size_t) slot];
    return freshValue (entry) != entry.defaultValue;
}

} // namespace korrin
