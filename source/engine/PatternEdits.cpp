/*
 * Turns a pattern and one editing request into the pattern after it, leaving the caller's own copy
 * as it was; a request that cannot apply gives the pattern back unchanged. A hit is a start step
 * followed by holds, so hitStartOf first finds the step that owns a position, and restHolds clears
 * a tail that would otherwise attach to the wrong hit. Edits that can move or remove hits finish
 * with tidyLocks, which must see the final lane and step count.
 */
#include "PatternEdits.h"

#include "KeyedDraws.h"

#include <algorithm>

namespace korrin::pattern_edits
{
namespace
{
constexpr PatternStep restStep{};

bool inside (const GlitchPattern& p, int i) noexcept
{
    return i >= 0 && i < p.steps;
}

/** Rests from step `from` for as long as the hit before it holds. */
void restHolds (GlitchPattern& p, int from) noexcept
{
    for (int i = from; i < p.steps && p.lane[(size_t) i].engine == PatternStep::hold; ++i)
        p.lane[(size_t) i] = restStep;
}

/** Whether a one-step hit of `engine` at one slice a step plays only its step, live
    (STUTTER's first slice passes live): such a hit needs two to be heard. */
bool needsTwoSlices (int engine) noexcept
{
    return engine >= 0 && engine < numEngines && engineLetters[(size_t) engine] == 'S';
}

// Rounds to the nearest ten, halves up, then limits to 0 to 100: 44 gives 40, 45 gives 50, 130
// gives 100.
int tenths (int percent) noexcept
{
    return std::clamp ((percent + 5) / 10 * 10, 0, 100);
}
} // namespace

// Walks back over holds to the step they belong to. A run of holds with no hit before it gives -1,
// as a rest does.
int hitStartOf (const GlitchPattern& p, int i) noexcept
{
    if (!inside (p, i))
        return -1;
    while (i > 0 && p.lane[(size_t) i].engine == PatternStep::hold)
        --i;
    return p.lane[(size_t) i].startsHit() ? i : -1;
}

GlitchPattern withHit (GlitchPattern p, int i, int engine) noexcept
{
    if (!inside (p, i) || engine < 0 || engine >= numEngines)
        return p;
    auto& step = p.lane[(size_t) i];
    if (step.startsHit())
    {
        // Only the engine changes, so the step's chance, its points and the holds after it
        // survive.
        step.engine = (std::int8_t) engine;
        return p;
    }
    const auto wasHold = step.engine == PatternStep::hold;
    step = { (std::int8_t) engine, 100 };
    if (needsTwoSlices (engine)) // a new one repeats
        step.repeat = 2;
    // The holds after the new hit belonged to the one it cut into; left alone, they would lengthen
    // the new hit.
    if (wasHold)
        restHolds (p, i + 1);
    return tidyLocks (p);
}

GlitchPattern withoutHit (GlitchPattern p, int i) noexcept
{
    const auto start = hitStartOf (p, i);
    if (start < 0)
        return p;
    p.lane[(size_t) start] = restStep;
    restHolds (p, start + 1);
    return tidyLocks (p);
}

GlitchPattern withHitLength (GlitchPattern p, int start, int length) noexcept
{
    if (!inside (p, start) || !p.lane[(size_t) start].startsHit())
        return p;
    // The old tail goes first, so shortening and lengthening take the same path. A length of 1 or
    // less leaves just the start step. Lock values on steps that are held again survive, because
    // tidyLocks runs only once the new tail is in place.
    restHolds (p, start + 1);
    for (int i = start + 1; i < std::min (p.steps, start + length) && !p.lane[(size_t) i].startsHit(); ++i)
        p.lane[(size_t) i] = { PatternStep::hold, 100 };
    return tidyLocks (p);
}

GlitchPattern withChance (GlitchPattern p, int i, int percent) noexcept
{
    if (const auto start = hitStartOf (p, i); start >= 0)
        p.lane[(size_t) start].chance = (std::uint8_t) tenths (percent);
    return p;
}

GlitchPattern withSteps (GlitchPattern p, int steps) noexcept
{
    steps = std::clamp (steps, 1, GlitchPattern::maxSteps);
    // Starting at the smaller count clears both the steps cut off and the ones newly exposed: 16
    // to 8 and 8 to 16 both clear from step 8 on.
    for (int i = std::min (p.steps, steps); i < GlitchPattern::maxSteps; ++i)
        p.lane[(size_t) i] = restStep;
    // Has to be set before tidyLocks, which judges steps by the new count.
    p.steps = steps;
    return tidyLocks (p);
}

GlitchPattern shifted (const GlitchPattern& p, int by) noexcept
{
    auto out = cleared (p);
    const auto n = p.steps;
    for (int i = 0; i < n; ++i)
    {
        const auto& from = p.lane[(size_t) i];
        // The sum is taken in 64 bits and wrapped: with 16 steps and `by` 1, step 15 lands on 0;
        // with -1, step 0 lands on 15.
        auto& to = out.lane[(size_t) floorMod ((std::int64_t) i + by, n)];
        to = from;
        // The first step cannot be a hold, so it gets a copy of the hit's whole start step, chance
        // and points included, in place of the hold's own. This relies on every hold having a hit
        // before it.
        if (&to == &out.lane[0] && from.engine == PatternStep::hold)
            to = p.lane[(size_t) hitStartOf (p, i)]; // the hit's carried-over part starts again
    }
    out.locks = p.locks; // the locks' values move with their steps
    for (size_t l = 0; l < p.locks.size(); ++l)
        for (int i = 0; i < n; ++i)
            out.locks[l].values[(size_t) floorMod ((std::int64_t) i + by, n)] = p.locks[l].values[(size_t) i];
    return tidyLocks (out);
}

GlitchPattern cleared (GlitchPattern p) noexcept
{
    p.lane.fill (restStep);
    p.locks.fill (PatternLock{});
    return p;
}

GlitchPattern withIntensityPoint (GlitchPattern p, int i, int percent) noexcept
{
    const auto start = hitStartOf (p, i);
    if (start < 0)
        return p;
    // A start step may reach 100, a hold stops at 90: 96 is stored as none on a start and as 90 on
    // a hold. A negative percent removes the point on either.
    const auto tens = percent < 0 ? 100 : std::min (tenths (percent), start == i ? 100 : 90);
    p.lane[(size_t) i].amount = percent < 0 || tens >= 100 ? PatternStep::none : (std::int8_t) tens;
    return p;
}

GlitchPattern withRepeatPoint (GlitchPattern p, int i, int repeat) noexcept
{
    if (hitStartOf (p, i) >= 0)
        p.lane[(size_t) i].repeat =
            repeat < 1 ? PatternStep::none : (std::int8_t) std::min (repeat, (int) PatternStep::maxRepeat);
    return p;
}

const PatternLock* lockOn (const GlitchPattern& p, int slot) noexcept
{
    // The sign test keeps a negative `slot` from matching a free row.
    for (const auto& lock : p.locks)
        if (lock.slot >= 0 && lock.slot == slot)
            return &lock;
    return nullptr;
}

namespace
{
/** The lock on `slot`, or a new one in the first free row, or null when all are taken. */
PatternLock* lockToSet (GlitchPattern& p, int slot) noexcept
{
    // All rows are searched for the slot before a free one is taken, so a slot never gets a second
    // lock.
    for (auto& lock : p.locks)
        if (lock.slot == slot)
            return &lock;
    for (auto& lock : p.locks)
        if (lock.slot < 0)
        {
            lock = PatternLock{};
            lock.slot = slot;
            return &lock;
        }
    return nullptr;
}
} // namespace

GlitchPattern withLockPoint (GlitchPattern p, int slot, int i, float value) noexcept
{
    if (slot < 0 || hitStartOf (p, i) < 0)
        return p;
    // Clearing a value that has no lock stops here, before lockToSet would take a row for it.
    if (std::isnan (value) && lockOn (p, slot) == nullptr)
        return p;
    auto* lock = lockToSet (p, slot);
    if (lock == nullptr)
        return p;
    lock->values[(size_t) i] = value;
    return tidyLocks (p);
}

GlitchPattern tidyLocks (GlitchPattern p) noexcept
{
    std::array<PatternLock, GlitchPattern::maxLocks> kept{};
    size_t count = 0;
    // Works on a copy of each row, and packs the rows still in use to the front in their order.
    for (auto lock : p.locks)
    {
        auto any = false;
        // Runs to maxSteps, not the pattern's count, so values past the end are dropped too.
        for (int i = 0; i < GlitchPattern::maxSteps; ++i)
            if (hitStartOf (p, i) < 0)
                lock.values[(size_t) i] = PatternLock::none;
            else
                any = any || lock.has (i);
        if (lock.slot >= 0 && any)
            kept[count++] = lock;
    }
    p.locks = kept;
    return p;
}

GlitchPattern randomized (GlitchPattern p, const RandomLimits& limits, std::uint64_t seed) noexcept
{
    p = cleared (p);
    int allowed[numEngines]{};
    int count = 0;
    for (int e = 0; e < numEngines; ++e)
        if ((limits.engines >> e) & 1u)
            allowed[count++] = e;
    // Also keeps the draw among `count` engines from dividing by zero.
    if (count == 0)
        return p;
    const auto lo = tenths (std::min (limits.minChance, limits.maxChance)) / 10;
    const auto hi = tenths (std::max (limits.minChance, limits.maxChance)) / 10;
    auto state = mix64 (seed);
    // Each draw advances the one state, so the same seed and limits repeat the pattern, and adding
    // or reordering draws changes what follows.
    const auto next = [&state] (int range)
    { return (int) ((state = mix64 (state + 0x9e3779b97f4a7c15ULL)) % (std::uint64_t) range); };
    for (int i = 0; i < p.steps; ++i)
    {
        const auto previous = i > 0 ? p.lane[(size_t) i - 1].engine : PatternStep::rest;
        // A hold is tried only after a hit or another hold, so none is left without a start. The
        // braces fix the order of the two draws below, engine before chance. With chances of 50 to
        // 80, lo is 5 and hi 8, and next (4) adds 0 to 3.
        if (previous != PatternStep::rest && next (3) == 0)
            p.lane[(size_t) i] = { PatternStep::hold, 100 };
        else if (next (100) < std::clamp (limits.densityPercent, 0, 100))
            p.lane[(size_t) i] = { (std::int8_t) allowed[next (count)], (std::uint8_t) ((lo + next (hi - lo + 1)) * 10) };
    }
    // Then each hit's values, from the same stream (the lane is drawn as before).
    const auto range = [&next] (int a, int b, int lowest, int highest)
    {
        const auto from = std::clamp (std::min (a, b), lowest, highest), to = std::clamp (std::max (a, b), lowest, highest);
        return from + next (to - from + 1);
    };
    // A second pass, because a hit's length is known only once the whole lane is drawn.
    for (int i = 0; i < p.steps; ++i)
        if (auto& s = p.lane[(size_t) i]; s.startsHit())
        {
            const auto tens = range (tenths (limits.minIntensity) / 10, tenths (limits.maxIntensity) / 10, 1, 10);
            s.amount = tens >= 10 ? PatternStep::none : (std::int8_t) (tens * 10);
            auto repeat = range (limits.minRepeat, limits.maxRepeat, 1, PatternStep::maxRepeat);
            // Raised after the draw, so the stream stays the same whether or not the minimum
            // applies.
            if (needsTwoSlices (s.engine) && p.hitLength (i) == 1)
                repeat = std::max (repeat, 2);
            s.repeat = (std::int8_t) repeat;
        }
    return p;
}

} // namespace korrin::pattern_edits
