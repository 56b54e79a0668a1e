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

/** Every step a rest; the steps, size and swing kept. */
GlitchPattern cleared (GlitchPattern p) noexcept;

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
