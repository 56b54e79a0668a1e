#pragma once

#include "GlitchPattern.h"

#include <cstdint>

namespace korrin
{

/** The edits a pattern editor makes, as plain functions from a pattern to the pattern
    after: each keeps the lane one the text can write (no hold without a hit before it,
    nothing past the pattern's steps, chances in tenths), so the view and the text agree. */
namespace pattern_edits
{
/** The step where the hit that covers step `i` starts, or -1 on a rest or past the steps. */
int hitStartOf (const GlitchPattern& p, int i) noexcept;

/** A hit of `engine` at step `i`: where a hit starts there it moves to `engine` with its
    length and chance; anywhere else a new hit of one step, at 100 %, cutting short a hit it
    lands in (the rest of that hit becomes rests). */
GlitchPattern withHit (GlitchPattern p, int i, int engine) noexcept;

/** The hit that covers step `i`, gone: rests in its place. */
GlitchPattern withoutHit (GlitchPattern p, int i) noexcept;

/** The hit starting at `start` held for `length` steps, as far as the next hit or the
    pattern's end allows and at least one. */
GlitchPattern withHitLength (GlitchPattern p, int start, int length) noexcept;

/** The chance of the hit that covers step `i`, in tenths from 0 to 100 %. */
GlitchPattern withChance (GlitchPattern p, int i, int percent) noexcept;

/** `steps` steps (1 to 32): the new ones rests, a hit past the end cut short. */
GlitchPattern withSteps (GlitchPattern p, int steps) noexcept;

/** Every hit moved `by` steps round the pattern; a hit carried past the end goes on from
    the first step as a hit of its own (a step cannot hold a hit across the pattern's start). */
GlitchPattern shifted (const GlitchPattern& p, int by) noexcept;

/** Every step a rest and no lock; the steps, size and swing kept. */
GlitchPattern cleared (GlitchPattern p) noexcept;

/** The intensity point on step `i` of a hit: `percent` in tens, or none below 0. On a
    hit's first step 100 % is the default and is kept as none; on a hold, where a point
    is a sweep's, the text's highest point is 90 %. A rest takes none. */
GlitchPattern withIntensityPoint (GlitchPattern p, int i, int percent) noexcept;

/** The repeat point on step `i` of a hit: 1 to 8, or none below 1. A rest takes none. */
GlitchPattern withRepeatPoint (GlitchPattern p, int i, int repeat) noexcept;

/** The value of the host parameter in `slot` on step `i` of a hit, or none for a NaN: a
    new lock where the pattern has none on that slot and fewer than eight; unchanged when
    all eight are taken or `i` is a rest. A lock left with no value goes. */
GlitchPattern withLockPoint (GlitchPattern p, int slot, int i, float value) noexcept;

/** The lock on `slot`, or null. */
const PatternLock* lockOn (const GlitchPattern& p, int slot) noexcept;

/** Locks' values only on hits' steps, every lock with a value, the locks in use first in
    their order: what the text writes and reads back. Every edit that moves or removes a
    hit ends with it. */
GlitchPattern tidyLocks (GlitchPattern p) noexcept;

/** What a randomize may write: which engines (a bit each), how many steps start a hit, and
    the range its chances are drawn from. */
struct RandomLimits
{
    unsigned engines = (1u << numEngines) - 1u;
    int densityPercent = 50;
    int minChance = 100, maxChance = 100;      // tenths of 100 %
    int minIntensity = 50, maxIntensity = 100; // percent, drawn in tens (10 % at least: a hit at 0 % is silent)
    int minRepeat = 1, maxRepeat = 4;          // slices or gate cycles a step
};

/** A pattern of the same steps, size and swing whose hits are drawn within `limits` from
    `seed`: each step starts a hit with the density's chance (the step after a hit holds it
    a third of the time), at an intensity and a repeat of its own. Every hit sounds: a
    one-step STUTTER hit repeats at least twice. No engine allowed: all rests. */
GlitchPattern randomized (GlitchPattern p, const RandomLimits& limits, std::uint64_t seed) noexcept;
} // namespace pattern_edits

} // namespace korrin
