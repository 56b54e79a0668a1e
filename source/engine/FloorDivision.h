#pragma once

#include <cstdint>

namespace korrin
{

/** a / m rounded down, for any sign of a (m > 0): the index of the cell of m that holds a,
    where the song's timeline runs before its start too. */
constexpr std::int64_t floorDiv (std::int64_t a, std::int64_t m) noexcept
{
    return a >= 0 ? a / m : -((-a - 1) / m) - 1;
}

/** a mod m in 0 .. m - 1 for any sign of a (m > 0). */
constexpr std::int64_t floorMod (std::int64_t a, std::int64_t m) noexcept
{
    const auto r = a % m;
    return r < 0 ? r + m : r;
}

static_assert (floorDiv (-1, 2) == -1 && floorDiv (-2, 2) == -1 && floorDiv (-3, 2) == -2 && floorDiv (3, 2) == 1);
static_assert (floorMod (-1, 9) == 8 && floorMod (9, 9) == 0);

} // namespace korrin
