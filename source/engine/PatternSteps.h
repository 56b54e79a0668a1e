#pragma once

#include "GlitchPattern.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace korrin
{

/** Where a pattern's steps fall in one block of the host's timeline: step k (counted from the
    song's start, quarter note 0) begins on the sample round (start of k in quarter notes ×
    60 / bpm × rate), swing included, worked out afresh each block in double precision as the
    beat grid's lines are, so nothing drifts and a relocation re-aligns at once. The walk
    gives the steps in order, the next one known without a search. Plain value; inactive by
    default (no tempo, no position, or steps closer than 16 samples). */
class PatternSteps
{
public:
    static constexpr int none = std::numeric_limits<int>::max();

    PatternSteps() = default;

    /** The steps of `pattern` in a block of `numSamples` starting at quarter note `ppq` of a
        host at `bpm`. */
    static PatternSteps forBlock (const GlitchPattern& pattern, double ppq, double bpm, double sampleRate,
                                  int numSamples) noexcept
    {
        PatternSteps s;
        if (!(bpm > 0.0 && std::isfinite (bpm) && sampleRate > 0.0 && std::isfinite (sampleRate) && std::isfinite (ppq)))
            return s;
        s.bpm = bpm;
        s.rate = sampleRate;
        // The shortest step of a swung pair is (1 - 2 × (swing - 50) %) of a step.
        const auto shortest = pattern.stepPpq() * (2.0 - 2.0 * pattern.swing / 100.0) * 60.0 / bpm * sampleRate;
        const auto start = ppq * 60.0 / bpm * sampleRate;
        if (!(shortest >= 16.0 && std::abs (start) < 1125899906842624.0)) // 2^50 samples
            return s;
        s.pattern = &pattern;
        s.blockStart = std::llround (start);
        s.length = std::max (numSamples, 0);
        // Step floor(x) - 1 starts at least half a step (8 samples or more) before the block:
        // swing delays a step by at most half a step.
        s.next = (std::int64_t) std::floor (ppq / pattern.stepPpq()) - 1;
        while (s.sampleOf (s.next) < s.blockStart)
            ++s.next;
        s.active = true;
        s.findOffset();
        return s;
    }

    bool isActive() const noexcept { return active; }

    /** Step k's sample on the song's timeline. */
    std::int64_t sampleOf (std::int64_t k) const noexcept { return std::llround (pattern->stepStartPpq (k) * 60.0 / bpm * rate); }

    /** The next step's place in the block, or `none` when no step is left in it. */
    int nextOffset() const noexcept { return offset; }
    /** The next step's number (from the song's start). */
    std::int64_t nextStep() const noexcept { return next; }
    /** On to the step after. */
    void advance() noexcept
    {
        ++next;
        findOffset();
    }

private:
    void findOffset() noexcept
    {
        const auto d = sampleOf (next) - blockStart;
        offset = d < length ? (int) d : none;
    }

    const GlitchPattern* pattern = nullptr;
    bool active = false;
    double bpm = 120.0, rate = 48000.0;
    std::int64_t blockStart = 0, next = 0;
    int length = 0;
    int offset = none;
};

/** PATTERN's part of one block: the pattern playing and its steps in the block, and where
    a pattern a note picked takes over (`switchAt`, or none) with its steps from there. */
struct PatternPlan
{
    const GlitchPattern* playing = nullptr; // null: none plays (no host time, PATTERN off)
    PatternSteps steps;
    int switchAt = PatternSteps::none;
    const GlitchPattern* next = nullptr;
    PatternSteps nextSteps;
};

} // namespace korrin
