#pragma once

#include "FloorDivision.h"
#include "KeyedDraws.h"

#include <cmath>
#include <cstdint>

namespace korrin
{

/** A chance each sample, as the free auto-trigger has, drawn on a fixed grid of cells of the
    timeline instead of once a sample: each cell of `cellLength` keys draws whether the
    chance comes true anywhere in it and, if so, where (the gaps between the samples where
    it comes true are geometric, as independent chances each sample give). One hash a cell,
    so it costs next to nothing, and where it comes true depends only on the keys, never on
    how the timeline is cut into blocks. Plain value. */
class ChanceCells
{
public:
    static constexpr std::int64_t cellLength = 256;

    /** The chance per sample, for the keys that follow. */
    void setChance (double chancePerSample) noexcept
    {
        chance = chancePerSample;
        if (chance > 0.0 && chance < 1.0)
        {
            logMiss = std::log1p (-chance);
            cellChance = -std::expm1 ((double) cellLength * logMiss); // 1 - (1 - p)^cell
        }
    }

    /** The first key in [from, until) where the chance comes true, or `until` when it does
        not there. */
    std::int64_t firstHit (const KeyedDraws& draws, std::int64_t from, std::int64_t until) const noexcept
    {
        if (!(chance > 0.0) || from >= until)
            return until;
        if (chance >= 1.0)
            return from;
        for (auto cell = from - floorMod (from, cellLength); cell < until; cell += cellLength)
        {
            const auto cellEnd = cell + cellLength;
            auto u = unit (draws, cell, 0);
            if (u >= cellChance)
                continue; // the common case: nothing in this cell
            auto hit = cell + gap (u);
            for (std::uint32_t draw = 1; hit < cellEnd; ++draw)
            {
                if (hit >= from)
                    return hit < until ? hit : until;
                hit += 1 + gap (unit (draws, cell, draw));
            }
        }
        return until;
    }

private:
    static double unit (const KeyedDraws& draws, std::int64_t cell, std::uint32_t draw) noexcept
    {
        // 53 bits: the chance per sample may be far below a float's 2^-24 grid.
        return (double) (draws.bits (DrawStream::autoTrigger, cell, draw) >> 11) * (1.0 / 9007199254740992.0);
    }

    /** Samples without the chance coming true before it does, for a uniform u. */
    std::int64_t gap (double u) const noexcept
    {
        const auto g = std::floor (std::log1p (-u) / logMiss);
        return g < (double) cellLength ? (std::int64_t) g : cellLength;
    }

    double chance = 0.0, logMiss = 0.0, cellChance = 0.0;
};

} // namespace korrin
