// The pattern editor's edits as plain functions: each case a line before, the edit, and
// the line after; and every edit, at any step of any pattern, leaves a line the text reads
// back as the same pattern.
#include "PatternEdits.h"
#include "ParameterTable.h"
#include "PatternLine.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace korrin;
namespace edits = korrin::pattern_edits;

namespace
{
GlitchPattern read (const std::string& text)
{
    const auto r = readPattern (text);
    EXPECT_TRUE (r.pattern.has_value()) << text << ": " << r.error;
    return r.pattern.value_or (GlitchPattern{});
}

/** The words of a pattern's line after "swing=..": its lane and chances. */
std::string laneOf (const GlitchPattern& p)
{
    const auto text = p.toText();
    return text.substr (text.find ("lane="));
}

constexpr int S = 0, C = 1, G = 3, X = 5;

/** A line before, what the edit does, the edit, and the line after. */
struct EditCase
{
    const char* before;
    const char* what;
    std::function<GlitchPattern (const GlitchPattern&)> edit;
    const char* after;
};
} // namespace

TEST (PatternEdits, EachEditGivesTheLineItSays)
{
    const EditCase cases[] = {
        { "lane=........", "a hit on a rest", [] (auto& p) { return edits::withHit (p, 2, C); }, "lane=..C....." },
        { "lane=..S--... chance=..5.....", "a hit in another row moves, held and with its chance",
          [] (auto& p) { return edits::withHit (p, 2, X); }, "lane=..X--... chance=..5....." },
        { "lane=S---....", "a hit in a hold cuts the hit short", [] (auto& p) { return edits::withHit (p, 2, G); },
          "lane=S-G....." },
        { "lane=S---....", "past the steps: nothing", [] (auto& p) { return edits::withHit (p, 8, G); }, "lane=S---...." },
        { "lane=.S--C...", "clearing a hold clears its hit", [] (auto& p) { return edits::withoutHit (p, 3); }, "lane=....C..." },
        { "lane=.S..C...", "longer, up to the next hit", [] (auto& p) { return edits::withHitLength (p, 1, 6); },
          "lane=.S--C..." },
        { "lane=.S--C...", "shorter", [] (auto& p) { return edits::withHitLength (p, 1, 1); }, "lane=.S..C..." },
        { "lane=.....S..", "longer than the pattern: to its end", [] (auto& p) { return edits::withHitLength (p, 5, 9); },
          "lane=.....S--" },
        { "lane=.S--C...", "no hit starts there: nothing", [] (auto& p) { return edits::withHitLength (p, 2, 4); },
          "lane=.S--C..." },
        { "lane=.S--C...", "a chance, in tenths, from a hold", [] (auto& p) { return edits::withChance (p, 3, 64); },
          "lane=.S--C... chance=.6......" },
        { "lane=.S--C...", "no chance above 100 %", [] (auto& p) { return edits::withChance (p, 1, 250); }, "lane=.S--C..." },
        { "lane=.S--C...", "none below 0 %", [] (auto& p) { return edits::withChance (p, 4, -40); },
          "lane=.S--C... chance=....0..." },
        { "lane=.S--C...", "fewer steps cut a hit", [] (auto& p) { return edits::withSteps (p, 3); }, "lane=.S-" },
        { "lane=.S-", "more steps are rests", [] (auto& p) { return edits::withSteps (p, 5); }, "lane=.S-.." },
        { "lane=S", "at most 32 steps", [] (auto& p) { return edits::withSteps (p, 40); },
          "lane=S..............................." },
        { "lane=S-.C.... chance=...3....", "shifted later", [] (auto& p) { return edits::shifted (p, 1); },
          "lane=.S-.C... chance=....3..." },
        { "lane=S-.C....", "shifted earlier: the hit carried past the start starts again at the end",
          [] (auto& p) { return edits::shifted (p, -1); }, "lane=S.C....S" },
        { "lane=.....CX-", "a hold carried to the first step starts a hit there", [] (auto& p) { return edits::shifted (p, 1); },
          "lane=X.....CX" },
        { "lane=S-.C.... chance=...3....", "cleared", [] (auto& p) { return edits::cleared (p); }, "lane=........" },
    };
    for (const auto& c : cases)
    {
        const auto before = read (c.before);
        const auto after = c.edit (before);
        EXPECT_EQ (laneOf (after), c.after) << c.what;
        EXPECT_EQ (read (after.toText()), after) << c.what; // the text reads back as the same pattern
    }
}

TEST (PatternEdits, AnyEditAnywhereLeavesALineThatReadsBack)
{
    // 20000 edits drawn at random, each on the last one's result, at steps inside and outside
    // the pattern, with lengths, chances and step counts out of range too.
    std::mt19937 draw (7);
    const auto any = [&draw] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (draw); };
    auto p = read ("lane=S---....C---..G. chance=.........5......");
    for (int i = 0; i < 20000; ++i)
    {
        const auto step = any (-2, 34);
        const int lockable[] = { slot::pitch, slot::gain, slot::mfreq, slot::rate,  slot::pan,
                                 slot::crush, slot::gmix, slot::gtime, slot::drywet }; // nine: one more than a pattern may lock
        switch (any (0, 10))
        {
            case 8: p = edits::withIntensityPoint (p, step, any (-20, 130)); break;
            case 9: p = edits::withRepeatPoint (p, step, any (-1, 10)); break;
            case 10:
            {
                const auto slot = lockable[any (0, 8)];
                const auto& entry = parameterTable()[(size_t) slot];
                p = edits::withLockPoint (p, slot, step,
                                          any (0, 3) == 0
                                              ? PatternLock::none
                                              : entry.minimum + (float) any (0, 4) * (entry.maximum - entry.minimum) / 4.0f);
                break;
            }
            case 0: p = edits::withHit (p, step, any (-1, numEngines)); break;
            case 1: p = edits::withoutHit (p, step); break;
            case 2: p = edits::withHitLength (p, step, any (-3, 40)); break;
            case 3: p = edits::withChance (p, step, any (-50, 150)); break;
            case 4: p = edits::withSteps (p, any (-1, 34)); break;
            case 5: p = edits::shifted (p, any (-40, 40)); break;
            case 6:
                p = edits::randomized (p, { (unsigned) any (0, 63), any (0, 100), any (0, 100), any (0, 100) },
                                       (std::uint64_t) i);
                break;
            default: p = edits::cleared (p); break;
        }
        const auto text = patternLine (p); // with the hits' values (a new STUTTER hit repeats)
        const auto back = readPatternLine (text);
        ASSERT_TRUE (back.pattern.has_value()) << "edit " << i << ": " << text << ": " << back.error;
        ASSERT_EQ (*back.pattern, p) << "edit " << i << ": " << text;
        for (int k = p.steps; k < GlitchPattern::maxSteps; ++k)
            ASSERT_EQ (p.lane[(size_t) k], PatternStep{}) << "edit " << i << ": step " << k << " past the end";
    }
}

TEST (PatternEdits, ValuesAndLocksFollowTheirHits)
{
    // Each case: a whole line, an edit, and the whole line after it.
    const EditCase cases[] = {
        { "lane=S-.C", "an intensity point on a hold", [] (auto& p) { return edits::withIntensityPoint (p, 1, 44); },
          "lane=S-.C amount=.4.." },
        { "lane=S-.C", "a hold's highest point is 90 %", [] (auto& p) { return edits::withIntensityPoint (p, 1, 100); },
          "lane=S-.C amount=.9.." },
        { "lane=S-.C amount=5...", "100 % on a first step is its default",
          [] (auto& p) { return edits::withIntensityPoint (p, 0, 100); }, "lane=S-.C" },
        { "lane=S-.C", "no point on a rest", [] (auto& p) { return edits::withIntensityPoint (p, 2, 50); }, "lane=S-.C" },
        { "lane=S-.C", "a repeat of at most 8", [] (auto& p) { return edits::withRepeatPoint (p, 3, 12); },
          "lane=S-.C repeat=...8" },
        { "lane=S-.C repeat=.3..", "a repeat point cleared", [] (auto& p) { return edits::withRepeatPoint (p, 1, 0); },
          "lane=S-.C" },
        { "lane=S-.C", "a lock made", [] (auto& p) { return edits::withLockPoint (p, slot::pitch, 1, 7.0f); },
          "lane=S-.C lock=2:pitch=7" },
        { "lane=S-.C lock=2:pitch=7,4:gain=3", "a lock's last value cleared: the lock goes, the next moves up",
          [] (auto& p) { return edits::withLockPoint (p, slot::pitch, 1, PatternLock::none); }, "lane=S-.C lock=4:gain=3" },
        { "lane=S-.C lock=2:pitch=7,4:pitch=5", "a hit cleared takes its locks",
          [] (auto& p) { return edits::withoutHit (p, 0); }, "lane=...C lock=4:pitch=5" },
        { "lane=S--C lock=3:pitch=7", "a hit cut short drops its values past its end",
          [] (auto& p) { return edits::withHitLength (p, 0, 2); }, "lane=S-.C" },
        { "lane=S-.C lock=2:pitch=7 amount=.4..", "shifted: the values move with the steps",
          [] (auto& p) { return edits::shifted (p, 1); }, "lane=CS-. amount=..4. lock=3:pitch=7" },
        { "lane=S-.C lock=2:pitch=7", "cleared: no lock stays", [] (auto& p) { return edits::cleared (p); }, "lane=...." },
    };
    for (const auto& c : cases)
    {
        const auto before = readPatternLine (c.before);
        ASSERT_TRUE (before.pattern) << c.before << ": " << before.error;
        const auto after = c.edit (*before.pattern);
        const auto line = patternLine (after);
        EXPECT_EQ (line.substr (line.find ("lane=")), c.after) << c.what;
        EXPECT_EQ (*readPatternLine (line).pattern, after) << c.what;
    }
}

TEST (PatternEdits, ShiftingAndBackIsThePatternAgain)
{
    // A step later and back, and earlier and back, gives the pattern again while no hold
    // crosses its start; hits of one step go round it whole.
    const auto p = read ("steps=12 size=/16T swing=60 lane=.S-.C...G--. chance=....5.......");
    EXPECT_EQ (edits::shifted (edits::shifted (p, 1), -1), p);
    EXPECT_EQ (edits::shifted (edits::shifted (p, -1), 1), p);
    EXPECT_EQ (edits::shifted (edits::shifted (p, 13), -13), p); // a whole round and one
    const auto q = read ("lane=S..C.X.. chance=...4....");
    auto round = q;
    for (int i = 0; i < q.steps; ++i)
        round = edits::shifted (round, 1);
    EXPECT_EQ (round, q);
    EXPECT_EQ (laneOf (edits::shifted (q, 3)), "lane=X..S..C. chance=......4.");
    EXPECT_EQ (edits::shifted (p, 1).size, p.size);
    EXPECT_EQ (edits::shifted (p, 1).swing, 60);
}

TEST (PatternEdits, ARandomizeKeepsToItsLimits)
{
    // Over 400 draws of 32 steps: only the engines allowed, chances, intensities and repeats
    // within their ranges, and about the density asked for (the steps that start a hit, of
    // those not held).
    GlitchPattern p;
    p.steps = 32;
    const edits::RandomLimits limits{ (1u << C) | (1u << X), 30, 40, 70, 30, 60, 2, 5 };
    int starts = 0, free = 0;
    for (std::uint64_t seed = 0; seed < 400; ++seed)
    {
        const auto r = edits::randomized (p, limits, seed);
        for (int i = 0; i < r.steps; ++i)
        {
            const auto& s = r.lane[(size_t) i];
            if (s.engine == PatternStep::hold)
                continue;
            ++free;
            if (!s.startsHit())
                continue;
            ++starts;
            EXPECT_TRUE (s.engine == C || s.engine == X) << (int) s.engine;
            EXPECT_GE (s.chance, 40);
            EXPECT_LE (s.chance, 70);
            EXPECT_TRUE (s.amount >= 30 && s.amount <= 60) << (int) s.amount;
            EXPECT_TRUE (s.repeat >= 2 && s.repeat <= 5) << (int) s.repeat;
        }
    }
    // Steps after a hit are held a third of the time before the density is drawn.
    const auto share = (double) starts / free;
    EXPECT_NEAR (share, 0.3, 0.03) << starts << " of " << free;
    EXPECT_TRUE (edits::randomized (p, { 0u, 100, 100, 100 }, 1).isEmpty()); // no engine allowed
    EXPECT_EQ (edits::randomized (p, limits, 5), edits::randomized (p, limits, 5));
    EXPECT_NE (edits::randomized (p, limits, 5), edits::randomized (p, limits, 6));

    // At the window's own limits every hit sounds: an intensity of 10 % at least (at 100 %
    // none is written), and a one-step STUTTER hit repeats its slice at least twice.
    auto stutters = 0, intensities = 0;
    for (std::uint64_t seed = 0; seed < 400; ++seed)
    {
        const auto r = edits::randomized (p, edits::RandomLimits{ 1u << S, 60 }, seed);
        for (int i = 0; i < r.steps; ++i)
            if (const auto& s = r.lane[(size_t) i]; s.startsHit())
            {
                EXPECT_NE (s.amount, 0);
                intensities += s.amount != PatternStep::none ? 1 : 0;
                if (r.hitLength (i) == 1)
                {
                    EXPECT_GE (s.repeat, 2);
                    ++stutters;
                }
            }
    }
    EXPECT_GT (stutters, 100);
    EXPECT_GT (intensities, 100) << "intensities between 50 % and 90 % drawn too";
}
