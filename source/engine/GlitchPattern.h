#pragma once

#include "FloorDivision.h"
#include "GlitchEngineList.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace korrin
{

/** One step of a pattern: a rest, the start of a hit of one engine (with its chance), or a
    step more of the hit before it. A hit's steps may carry points of its values: its
    intensity and its repeat (on the first step, none means the default: 100 %, 1; on a hold
    step, a point a sweep moves to). */
struct PatternStep
{
    static constexpr std::int8_t rest = -1, hold = -2, none = -1;
    static constexpr int maxRepeat = 8;

    std::int8_t engine = rest; // an engine's number where a hit starts, or rest or hold
    std::uint8_t chance = 100; // a hit's chance, in percent
    std::int8_t amount = none; // an intensity point, in percent (0 to 90 in tens), or none
    std::int8_t repeat = none; // a repeat point (1 to 8 slices or gate cycles a step), or none

    bool startsHit() const noexcept { return engine >= 0; }
    bool operator== (const PatternStep& o) const noexcept
    {
        return engine == o.engine && chance == o.chance && amount == o.amount && repeat == o.repeat;
    }
};

/** A host parameter a pattern sets on its hits' steps: the slot and a value on each step
    that has one (NaN elsewhere); on a hold step, a point a sweep moves to. */
struct PatternLock
{
    static constexpr float none = std::numeric_limits<float>::quiet_NaN();

    int slot = -1; // -1: the lock is not in use
    std::array<float, 32> values{ makeNone() };

    bool has (int step) const noexcept { return !std::isnan (values[(std::size_t) step]); }
    bool operator== (const PatternLock& o) const noexcept;

private:
    static constexpr std::array<float, 32> makeNone() noexcept
    {
        std::array<float, 32> a{};
        for (auto& v : a)
            v = none;
        return a;
    }
};

/** The notes that pick patterns 1 to 12 while PATTERN is on: C3 to B3. */
inline constexpr int kFirstPatternNote = 48;

/** The step lengths a pattern takes, longest first, as the text writes them. */
inline constexpr std::array<const char*, 6> patternSizeNames{ { "1/1", "1/2", "1/4", "1/8", "/16", "/32" } };

/** A step sequence of engines on the host's grid: 1 to 32 steps of one size (a triplet too),
    swung from straight (50 %) to dotted (75 %), each a rest, a hit of one engine with a
    chance, or a hold of the hit before. Steps count from the song's bar 1, so a pattern is in
    the same place on every pass. Plain value. */
struct GlitchPattern
{
    static constexpr int maxSteps = 32;
    static constexpr int minSwing = 50, maxSwing = 75;
    /** The longest text a pattern may have: every key with its longest value. */
    static constexpr std::size_t maxTextLength = 160;

    int steps = 16;
    int size = 4; // an index into patternSizeNames: /16
    bool triplet = false;
    int swing = minSwing; // percent of a pair of steps before its second step starts
    std::array<PatternStep, maxSteps> lane{};
    /** Up to eight host parameters set on the hits' steps. */
    static constexpr int maxLocks = 8;
    std::array<PatternLock, maxLocks> locks{};

    /** Whether any step carries an intensity or repeat point, or any lock is in use. */
    bool hasValues() const noexcept;
    /** Whether any lock is in use. */
    bool hasLocks() const noexcept;

    /** Quarter notes a step lasts (a triplet two thirds of its size). */
    double stepPpq() const noexcept
    {
        const auto straight = 4.0 / (double) (1 << size);
        return triplet ? straight * 2.0 / 3.0 : straight;
    }

    /** Where step k (any k, counted from the song's start) begins, in quarter notes: every
        second step is delayed by the swing's share of its pair. */
    double stepStartPpq (std::int64_t k) const noexcept
    {
        const auto pair = floorDiv (k, 2);
        const auto second = k - 2 * pair == 1;
        return ((double) (2 * pair) + (second ? 2.0 * swing / 100.0 : 0.0)) * stepPpq();
    }

    /** The step of the lane that song step k plays. */
    const PatternStep& at (std::int64_t k) const noexcept { return lane[(std::size_t) floorMod (k, steps)]; }

    /** How many steps the hit starting at lane step i lasts (1 and the holds after it). */
    int hitLength (int i) const noexcept
    {
        auto length = 1;
        while (length < steps && lane[(std::size_t) ((i + length) % steps)].engine == PatternStep::hold)
            ++length;
        return length;
    }

    /** How many steps the hit starting at song step k lasts. */
    int hitLengthAt (std::int64_t k) const noexcept { return hitLength ((int) floorMod (k, steps)); }

    /** No hit anywhere. */
    bool isEmpty() const noexcept;

    bool operator== (const GlitchPattern& o) const noexcept;
    bool operator!= (const GlitchPattern& o) const noexcept { return !(*this == o); }

    /** The pattern's one line: "steps=16 size=/16 swing=50 lane=S---....C---..G." and, when a
        hit has a chance below 100 %, " chance=" with a digit (tenths) on each such hit. */
    std::string toText() const;
};

/** An instance's patterns and the one chosen, as the audio thread plays them. */
struct PatternBank
{
    static constexpr int numPatterns = 12;
    std::array<GlitchPattern, numPatterns> patterns{};
    int chosen = 0;
    bool switchesAtPatternEnd = false; // a pattern picked by a note waits for this one's end, not the next bar

    const GlitchPattern& chosenPattern() const noexcept { return patterns[(std::size_t) chosen]; }
};

/** The pattern (0 .. 11) that note `note` picks while PATTERN is on, or -1. */
constexpr int patternPickedBy (int note) noexcept
{
    return note >= kFirstPatternNote && note < kFirstPatternNote + PatternBank::numPatterns ? note - kFirstPatternNote : -1;
}

/** The pattern (0 .. 11) that program change `program` (0 .. 127) picks while PATTERN is on,
    or -1: programs 0 to 11 pick patterns 1 to 12. */
constexpr int patternPickedByProgram (int program) noexcept
{
    return program >= 0 && program < PatternBank::numPatterns ? program : -1;
}

/** Calls `visit (word, column)` for each space-separated word of a line (the column counts
    from 0) while it returns true; returns whether every word was seen. */
template <typename Visit> bool forEachWord (std::string_view text, Visit&& visit)
{
    for (std::size_t at = 0; at < text.size();)
    {
        if (text[at] == ' ')
        {
            ++at;
            continue;
        }
        const auto end = std::min (text.find (' ', at), text.size());
        if (!visit (text.substr (at, end - at), at))
            return false;
        at = end;
    }
    return true;
}

/** A line read as a pattern, or why not (what and where). */
struct PatternReading
{
    std::optional<GlitchPattern> pattern;
    std::string error;
};

/** Reads a pattern's line: space-separated key=value words, `lane` required; `steps` (1 to
    32, the lane's length when left out), `size` (1/1, 1/2, 1/4, 1/8, /16, /32, each with a T
    for triplets), `swing` (50 to 75) and `chance` (a digit d on a hit's step: d × 10 %)
    optional. A line longer than `maxLength` is refused. Allocates only the error text. */
PatternReading readPattern (std::string_view text, std::size_t maxLength = GlitchPattern::maxTextLength);

} // namespace korrin
