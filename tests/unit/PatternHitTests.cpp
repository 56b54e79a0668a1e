// Pattern hits that play their own step, measured sample for sample on seeded noise: STUTTER
// plays its first slice live and repeats it, STRETCHER stops the tape, GATER gates on the
// hit's own cycles; each hit at its intensity, audible at the default AMOUNT of 0.
#include "PatternEdits.h"
#include "PatternLine.h"
#include "VexiloProcessor.h"
#include "support/HostTimeline.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korrin;

namespace
{
struct Render
{
    // The input, the output, and `in` through the same chain with no hit (the default
    // stages round a little): what a hit's live and repeated samples are compared with.
    std::vector<float> in, out, dry;
    GlitchPattern pattern;
    double bpm, rate;

    /** Song step k's sample. */
    std::int64_t stepSample (std::int64_t k) const { return std::llround (pattern.stepStartPpq (k) * 60.0 / bpm * rate); }
};

/** The left channel of `pattern` played by PATTERN from the song's start at `bpm`, in blocks
    of `block`, on `in` (and other noise on the right), at the default settings but for
    `smoothMs`, REVERSE and `settings`, CLASSIC unless `settings` says CLEAN. */
std::vector<float> play (const GlitchPattern& pattern, const std::vector<float>& in, double bpm, double rate, int block,
                         float smoothMs, bool reverse, const std::vector<std::pair<int, float>>& settings = {})
{
    const auto length = (int) in.size();
    auto p = test::makePrepared (rate);
    p->setPluginParameter (slot::clean, 0.0f); // the classic reads these tests pin, sample for sample
    for (const auto& [slot, value] : settings)
        p->setPluginParameter (slot, value);
    p->setPattern (0, pattern);
    p->setPluginParameter (slot::pattern, 1.0f);
    p->setPluginParameter (slot::smooth, smoothMs);
    p->setPluginParameter (slot::reverse, reverse ? 1.0f : 0.0f);
    test::HostTimeline host;
    host.bpm = bpm;
    host.rate = rate;
    p->setPlayHead (&host);
    const auto right = test::noise (length, 12, 0.4f);
    auto out = in;
    juce::MidiBuffer midi;
    for (host.sample = 0; host.sample < length; host.sample += block)
    {
        const auto n = (int) std::min<std::int64_t> (block, length - host.sample);
        juce::AudioBuffer<float> buffer (2, n);
        buffer.copyFrom (0, 0, in.data() + host.sample, n);
        buffer.copyFrom (1, 0, right.data() + host.sample, n);
        p->processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), n, out.begin() + host.sample);
    }
    p->setPlayHead (nullptr);
    return out;
}

/** `line` played on seeded noise, and the same noise with no hit. */
Render render (const std::string& line, double bpm, double rate, int block, int length, float smoothMs = 0.0f,
               bool reverse = false)
{
    auto reading = readPatternLine (line);
    EXPECT_TRUE (reading.pattern) << line << ": " << reading.error;
    Render r{ test::noise (length, 11, 0.4f), {}, {}, reading.pattern.value_or (GlitchPattern{}), bpm, rate };
    r.out = play (r.pattern, r.in, bpm, rate, block, smoothMs, reverse);
    r.dry = play (GlitchPattern{}, r.in, bpm, rate, block, smoothMs, reverse);
    return r;
}

double differenceRms (const Render& r, std::int64_t from, std::int64_t until)
{
    double sum = 0.0;
    for (auto i = from; i < until; ++i)
        sum += std::pow ((double) r.out[(size_t) i] - r.dry[(size_t) i], 2.0);
    return std::sqrt (sum / (double) std::max<std::int64_t> (1, until - from));
}
} // namespace

TEST (PatternHits, StutterPlaysItsStepLiveThenRepeatsItAtEveryTempoSizeBlockAndRate)
{
    // A hit of two steps on bar 1's downbeat and a one-step hit of four slices later; the
    // steps' edges exact, whatever the tempo, the step size, the block size and the rate.
    auto cases = 0;
    for (const double bpm : { 40.0, 120.0, 174.0, 300.0 })
        for (const char* size : { "/16", "1/8T", "/32" })
            for (const int block : { 64, 500, 2048 })
                for (const double rate : { 44100.0, 48000.0 })
                {
                    SCOPED_TRACE (std::to_string (bpm) + " BPM, " + size + ", blocks of " + std::to_string (block) + ", " +
                                  std::to_string (rate));
                    const auto line = std::string ("steps=6 size=") + size + " lane=S-.S.. repeat=...4..";
                    auto probe = readPatternLine (line).pattern.value();
                    const auto stepSeconds = probe.stepPpq() * 60.0 / bpm;
                    const auto r = render (line, bpm, rate, block, (int) std::ceil (stepSeconds * 6.5 * rate));
                    const auto s = [&r] (int k) { return r.stepSample (k); };
                    // Step 0 live, step 1 the repeat of step 0, sample for sample.
                    const auto slice = s (1) - s (0);
                    for (auto i = s (0); i < s (1); ++i)
                        ASSERT_EQ (r.out[(size_t) i], r.dry[(size_t) i]) << "live at " << i;
                    for (auto i = s (1); i < s (2); ++i)
                        ASSERT_EQ (r.out[(size_t) i], r.dry[(size_t) (s (0) + (i - s (1)) % slice)]) << "repeat at " << i;
                    // Step 3 at four slices a step: its first quarter four times.
                    const auto quarter = (s (4) - s (3)) / 4;
                    for (auto i = s (3); i < s (4); ++i)
                    {
                        const auto from = i - s (3) < quarter ? i : s (3) + (i - s (3)) % quarter;
                        ASSERT_EQ (r.out[(size_t) i], r.dry[(size_t) from]) << "quarter at " << i;
                    }
                    // Between and after the hits, the input as it is.
                    for (auto i = s (2); i < s (3); ++i)
                        ASSERT_EQ (r.out[(size_t) i], r.dry[(size_t) i]) << "rest at " << i;
                    for (auto i = s (4); i < s (6); ++i)
                        ASSERT_EQ (r.out[(size_t) i], r.dry[(size_t) i]) << "rest at " << i;
                    ++cases;
                }
    EXPECT_EQ (cases, 72);
}

TEST (PatternHits, ReversedStutterPlaysItsSliceBackwards)
{
    // The live pass forwards, then each repeat backwards, at two tempos and block sizes.
    for (const auto& [bpm, block] : { std::pair{ 96.0, 64 }, { 174.0, 2048 } })
    {
        SCOPED_TRACE (bpm);
        const auto r = render ("steps=4 size=/16 lane=S--. repeat=3...", bpm, 48000.0, block, 48000 * 2, 0.0f, true);
        const auto s0 = r.stepSample (0), end = r.stepSample (3);
        const auto slice = (r.stepSample (1) - s0) / 3;
        for (auto i = s0; i < end; ++i)
        {
            const auto t = i - s0, p = t % slice;
            const auto from = t < slice ? i : s0 + slice - 1 - p;
            ASSERT_EQ (r.out[(size_t) i], r.dry[(size_t) from]) << "at " << t;
        }
    }
}

TEST (PatternHits, StretcherStopsTheTapeOverItsHit)
{
    for (const double bpm : { 40.0, 120.0, 300.0 })
    {
        SCOPED_TRACE (bpm);
        const auto r = render ("steps=4 size=/16 lane=T-..", bpm, 48000.0, 500, (int) (48000.0 * 60.0 / bpm * 1.1));
        const auto from = r.stepSample (0), until = r.stepSample (2);
        // The read point slows from normal speed to a standstill over the hit: t - t^2 / 2L
        // behind its start, read between samples.
        const auto length = (double) (until - from);
        for (auto i = from; i < until; ++i)
        {
            const auto t = (double) (i - from);
            const auto read = t - t * t / (2.0 * length);
            const auto k = (std::int64_t) read;
            const auto frac = (float) (read - (double) k);
            const auto next = std::min (k + 1, (std::int64_t) t);
            const auto expected =
                r.dry[(size_t) (from + k)] + frac * (r.dry[(size_t) (from + next)] - r.dry[(size_t) (from + k)]);
            ASSERT_NEAR (r.out[(size_t) i], expected, 1e-6f) << "at " << i;
        }
        for (auto i = until; i < r.stepSample (4); ++i)
            ASSERT_EQ (r.out[(size_t) i], r.dry[(size_t) i]) << "after the hit at " << i;
    }
    // A hit longer than 4 s stops over 4 s, then is silent to its end.
    const auto r = render ("steps=2 size=1/1 lane=T-", 40.0, 48000.0, 2048, 48000 * 13);
    for (auto i = r.stepSample (0) + 4 * 48000 + 1; i < r.stepSample (2); ++i)
        ASSERT_EQ (r.out[(size_t) i], 0.0f) << i;
}

TEST (PatternHits, GaterOpensOnEachOfItsHitsCycles)
{
    for (const double bpm : { 90.0, 174.0 })
    {
        SCOPED_TRACE (bpm);
        const auto r = render ("steps=4 size=1/8 lane=G... repeat=4...", bpm, 48000.0, 333, 48000 * 2);
        const auto from = r.stepSample (0), until = r.stepSample (1);
        const auto cycle = (until - from) / 4;
        for (auto i = from; i < until; ++i)
        {
            const auto twice = 2 * ((i - from) % cycle);
            if (twice < cycle)
            {
                ASSERT_EQ (r.out[(size_t) i], r.dry[(size_t) i]) << "open at " << i;
            }
            else if (twice > cycle)
            {
                ASSERT_EQ (r.out[(size_t) i], 0.0f) << "closed at " << i; // intensity 100 %: shut
            }
        }
    }
}

TEST (PatternHits, EveryEnginesHitIsHeardAtAmountZeroAndItsIntensityScalesIt)
{
    for (const char letter : std::string ("SCMGTX"))
    {
        SCOPED_TRACE (letter);
        const auto line = std::string ("steps=4 size=1/8 lane=") + letter + "-..";
        const auto full = render (line, 120.0, 48000.0, 512, 48000 * 2);
        const auto from = full.stepSample (0), until = full.stepSample (2);
        const auto changed = differenceRms (full, from, until);
        EXPECT_GT (changed, 0.01) << "the hit changes its steps at AMOUNT 0";
        if (letter == 'S' || letter == 'T')
            continue; // their intensity is their repeats and their tape, not a depth
        const auto light = render (line + " amount=2...", 120.0, 48000.0, 512, 48000 * 2);
        EXPECT_LT (differenceRms (light, from, until), 0.8 * changed) << "intensity 20 % changes less";
        EXPECT_GT (differenceRms (light, from, until), 0.0) << "and still changes";
    }
}

TEST (PatternHits, ASweptRepeatRollsFasterIntoTheNextHit)
{
    // Repeat 1 to 8 over a hit of four steps: each slice takes the repeat where it starts,
    // replays the hit's start, and is whole; from the last point on, slices of an eighth.
    for (const int block : { 64, 2048 })
    {
        const auto r = render ("steps=8 size=/16 lane=S---.... repeat=1..8....", 120.0, 48000.0, block, 48000 * 3);
        const auto s0 = r.stepSample (0), step = r.stepSample (1) - s0, last = r.stepSample (3) - s0;
        const auto repeatAt = [&] (std::int64_t t) { return t >= last ? 8.0 : 1.0 + 7.0 * (double) t / (double) last; };
        std::int64_t t = 0, slice = step, pass = 0, lastSlice = 0;
        while (t < r.stepSample (4) - s0)
        {
            for (std::int64_t p = 0; p < slice && t < r.stepSample (4) - s0; ++p, ++t)
            {
                const auto expected = pass == 0 ? r.dry[(size_t) (s0 + t)] : r.dry[(size_t) (s0 + p)];
                ASSERT_EQ (r.out[(size_t) (s0 + t)], expected) << "block " << block << ", pass " << pass << ", at " << t;
            }
            lastSlice = slice;
            ++pass;
            slice =
                std::clamp<std::int64_t> ((std::int64_t) ((double) step / std::max (1.0, (double) (float) repeatAt (t))), 1, t);
        }
        EXPECT_EQ (lastSlice, step / 8) << "block " << block;
        EXPECT_GT (pass, 12) << "block " << block;
    }
}

TEST (PatternHits, ASweptIntensityMovesOnItsGridTheSameAtEveryBlockSize)
{
    // MODULATOR and GATER from 10 % to 90 % over four steps: what they change grows step by
    // step, and the samples are the same whatever the blocks.
    for (const char engine : { 'M', 'G' })
    {
        SCOPED_TRACE (engine);
        const auto lane = std::string ("steps=8 size=/16 lane=") + engine + "---....";
        const auto small = render (lane + " amount=1..9....", 120.0, 48000.0, 37, 48000 * 2);
        const auto large = render (lane + " amount=1..9....", 120.0, 48000.0, 4096, 48000 * 2);
        ASSERT_EQ (small.out, large.out);
        const auto s = [&] (int k) { return small.stepSample (k); };
        EXPECT_LT (differenceRms (small, s (0), s (1)), differenceRms (small, s (1), s (2)));
        EXPECT_LT (differenceRms (small, s (1), s (2)), differenceRms (small, s (3), s (4)));
        // The last point holds from its step to the hit's end: as a hit at 90 % throughout.
        const auto steady = render (lane + " amount=9.......", 120.0, 48000.0, 512, 48000 * 2);
        EXPECT_NEAR (differenceRms (small, s (3) + 64, s (4)), differenceRms (steady, s (3) + 64, s (4)), 1e-6);
    }
}

TEST (PatternHits, SweptHitsUnderBadTimingStayFiniteAndNeverStick)
{
    // Playback that starts inside a swept hit, a note picking another pattern in the middle
    // of one, the transport stopping during one; and the longest hits there are: a STUTTER
    // whole note at 1 BPM, a STRETCHER of 32 whole notes at 40 BPM.
    struct Case
    {
        std::string line;
        double bpm;
        std::int64_t startSample;
        int seconds;
    };
    const Case cases[] = {
        { "steps=4 size=1/4 lane=S--- amount=2..9 repeat=1.58 lock=1:pitch=7,3:pitch=-7,2:gain=-20", 120.0, 24000 + 777, 4 },
        { "steps=4 size=1/4 lane=G--- amount=9..1 repeat=8..1 lock=2:mfreq=300,4:mfreq=9000,1:rate=10", 174.0, 9999, 4 },
        { "steps=1 size=1/1 lane=S repeat=2", 1.0, 0, 10 },
        { "steps=32 size=1/1 lane=T-------------------------------", 40.0, 48000 * 3, 10 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        auto p = test::makePrepared();
        p->setPattern (0, *readPatternLine (c.line).pattern);
        p->setPattern (1,
                       *readPatternLine ("steps=4 size=/16 lane=M-G- amount=5.1. repeat=..4. lock=1:swid1=1,2:swid1=0").pattern);
        p->setPluginParameter (slot::pattern, 1.0f);
        test::HostTimeline host;
        host.bpm = c.bpm;
        p->setPlayHead (&host);
        const auto in = test::noise (512, 3, 0.5f);
        juce::AudioBuffer<float> buffer (2, 512);
        auto finite = true;
        const auto blocks = c.seconds * 48000 / 512;
        for (int b = 0; b < blocks; ++b, host.sample += 512)
        {
            if (b == 0)
                host.sample = c.startSample;
            host.playing = b < blocks - 20; // stopped for the last blocks
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, in.data(), 512);
            juce::MidiBuffer midi;
            if (b == blocks / 3)
                midi.addEvent (juce::MidiMessage::noteOn (1, kFirstPatternNote + 1, (juce::uint8) 100), 100);
            p->processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    finite = finite && std::isfinite (buffer.getSample (ch, i)) && std::abs (buffer.getSample (ch, i)) < 4.0f;
        }
        p->setPlayHead (nullptr);
        EXPECT_TRUE (finite);
        EXPECT_FALSE (p->getScheduler().eventActive()) << "no hit outlasts the transport";
        EXPECT_FALSE (p->getScheduler().locksSound()) << "nor its locks";
    }
}

TEST (PatternHits, AHitDrawnInTheEditorIsHeardAtTheDefaults)
{
    // What the grid's click makes, a one-step hit of each engine at the default settings:
    // every one changes its step (a STUTTER hit is drawn repeating, not only live).
    for (int engine = 0; engine < numEngines; ++engine)
    {
        SCOPED_TRACE (engineNames[(size_t) engine]);
        GlitchPattern empty;
        empty.steps = 4;
        empty.size = 3; // 1/8
        const auto drawn = pattern_edits::withHit (empty, 0, engine);
        const auto r = render (patternLine (drawn), 120.0, 48000.0, 512, 48000);
        EXPECT_GT (differenceRms (r, r.stepSample (0), r.stepSample (1)), 0.01);
    }
}

namespace
{
/** `line` played on `in` at `bpm` and `rate` (120 BPM and 48 kHz unless said) in blocks of
    `block`, with `settings`. */
std::vector<float> playLine (const std::string& line, const std::vector<float>& in, int block,
                             const std::vector<std::pair<int, float>>& settings = {}, double bpm = 120.0, double rate = 48000.0)
{
    const auto reading = readPatternLine (line);
    EXPECT_TRUE (reading.pattern) << line << ": " << reading.error;
    return play (reading.pattern.value_or (GlitchPattern{}), in, bpm, rate, block, 0.0f, false, settings);
}

constexpr int kStep = 12000; // a 1/8 step at 120 BPM and 48 kHz
} // namespace

TEST (PatternLocks, ALockedPitchLiftsItsHitAnOctaveAndLeavesTheStepsAfterAsTheyWere)
{
    // A one-step STUTTER hit at one slice plays its step live: the lock alone changes it.
    const auto in = test::sine (750.0, 48000.0, 4 * kStep);
    const auto plain = playLine ("steps=4 size=1/8 lane=S...", in, 512);
    for (const int block : { 64, 512, 2048 })
    {
        SCOPED_TRACE (block);
        const auto out = playLine ("steps=4 size=1/8 lane=S... lock=1:pitch=12", in, block);
        const auto octave = test::amplitudeAt (out, 48000.0, 1500.0, 3000, 8000),
                   tone = test::amplitudeAt (out, 48000.0, 750.0, 3000, 8000);
        EXPECT_GT (octave, 0.3) << "the hit sounds an octave up";
        EXPECT_LT (tone, 0.1 * octave);
        EXPECT_LT (test::amplitudeAt (plain, 48000.0, 1500.0, 3000, 8000), 0.01);
        // The shifter glides out over 20 ms after the step; from then on the samples are the input's.
        for (int i = kStep + 2000; i < 4 * kStep; ++i)
            ASSERT_EQ (out[(size_t) i], plain[(size_t) i]) << "at " << i;
    }
}

TEST (PatternLocks, ASweepMovesFromItsFirstPointOrTheParametersOwnValueAndGlidesBack)
{
    // GAIN swept to -40 dB at the start of the hit's last step, from the step-1 point or from
    // the knob's own value; the gain is the last stage, so out / plain is the gain itself. A
    // step holds 55 periods of the sine, so the hit's repeats join it without a step.
    const auto in = test::sine (220.0, 48000.0, 6 * kStep);
    const auto lane = std::string ("steps=6 size=1/8 lane=S---.. ");
    const struct
    {
        const char* lock;
        float knobDb, fromDb;
    } cases[] = { { "lock=1:gain=0,4:gain=-40", 0.0f, 0.0f },
                  { "lock=4:gain=-40", 0.0f, 0.0f },
                  { "lock=4:gain=-40", -6.0f, -6.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.lock) + " at " + std::to_string (c.knobDb) + " dB");
        const std::vector<std::pair<int, float>> knob{ { slot::gain, c.knobDb } };
        const auto plain = playLine (lane, in, 512, knob);
        const auto small = playLine (lane + c.lock, in, 37, knob), large = playLine (lane + c.lock, in, 4096, knob);
        ASSERT_EQ (small, large) << "the same at every block size";
        const auto gainDbAt = [&] (int from)
        {
            double locked = 0.0, own = 0.0;
            for (int i = from; i < from + 480; ++i)
                locked += std::abs (small[(size_t) i]), own += std::abs (plain[(size_t) i]);
            return 20.0 * std::log10 (locked / own) + c.knobDb;
        };
        EXPECT_NEAR (gainDbAt (100), c.fromDb, 0.5) << "the first point";
        const auto midway = c.fromDb + (-40.0 - c.fromDb) * 0.5;
        EXPECT_NEAR (gainDbAt (kStep * 3 / 2 - 240), midway, 1.5) << "halfway, in dB as the knob turns";
        EXPECT_NEAR (gainDbAt (3 * kStep + 2000), -40.0, 0.3) << "the last point holds";
        // The hit over, the gain glides back in 20 ms and the samples are the plain ones.
        for (int i = 4 * kStep + 2000; i < 6 * kStep; ++i)
            ASSERT_EQ (small[(size_t) i], plain[(size_t) i]) << "at " << i;
        // The worst step anywhere (the glide back from -40 dB at the hit's end included) is
        // within a few tenths of the sine's own; a jump would be 35 times it.
        auto largest = 0.0f, plainLargest = 0.0f;
        for (size_t i = 1; i < small.size(); ++i)
        {
            largest = std::max (largest, std::abs (small[i] - small[i - 1]));
            plainLargest = std::max (plainLargest, std::abs (plain[i] - plain[i - 1]));
        }
        EXPECT_LE (largest, 1.25f * plainLargest);
    }
}

TEST (PatternLocks, ALockedRateIsTheKnobsForItsHitAndAFilterLockIsHeardWithTheFilterOff)
{
    const auto in = test::noise (4 * kStep, 9, 0.4f);
    // RATE locked on a MODULATOR hit plays as the knob at that value does (its top, which the
    // host's parameter holds exactly).
    EXPECT_EQ (playLine ("steps=4 size=1/8 lane=M-.. lock=1:rate=10", in, 300),
               playLine ("steps=4 size=1/8 lane=M-..", in, 300, { { slot::rate, 10.0f } }));
    EXPECT_NE (playLine ("steps=4 size=1/8 lane=M-.. lock=1:rate=10", in, 300), playLine ("steps=4 size=1/8 lane=M-..", in, 300));
    // CUTOFF 300 on a GATER hit, the filter switched off: the hit is filtered, and after it
    // (the filter's glide out) the samples are the unfiltered ones.
    const auto plain = playLine ("steps=4 size=1/8 lane=G...", in, 512);
    const auto filtered = playLine ("steps=4 size=1/8 lane=G... lock=1:mfreq=300", in, 512);
    EXPECT_LT (test::amplitudeAt (filtered, 48000.0, 6000.0, 3000, 8000),
               0.3 * test::amplitudeAt (plain, 48000.0, 6000.0, 3000, 8000));
    for (int i = kStep + 4000; i < 4 * kStep; ++i)
        ASSERT_EQ (filtered[(size_t) i], plain[(size_t) i]) << "at " << i;
}

TEST (PatternLocks, EightSweptLocksOnEveryStepSoundTheSameAtEveryBlockSizeAndStayFinite)
{
    // Every lockable stage, eight at a time, swept through every step of two hits; the
    // engines' hits each with their values too.
    const struct
    {
        const char* id;
        float from, to;
    } sets[2][8] = { { { "pitch", -12, 12 },
                       { "mfreq", 200, 8000 },
                       { "swid2", 0, 1 },
                       { "sfreq3", 400, 9000 },
                       { "gmix", 0, 1 },
                       { "gtime", 20, 900 },
                       { "pan", -1, 1 },
                       { "rate", 0.1f, 10 } },
                     { { "gpitch", -12, 12 },
                       { "drywet", 0, 1 },
                       { "crush", 0, 1 },
                       { "mres", 0.1f, 10 },
                       { "gfb", 0, 0.95f },
                       { "gspray", 0, 1 },
                       { "panrate", 0, 10 },
                       { "pandep", 0, 1 } } };
    for (const auto& locks : sets)
    {
        std::string line = "steps=8 size=/16 lane=S----G-- amount=5..9.3.. repeat=1..8.2.. lock=";
        for (int l = 0; l < 8; ++l)
            for (int step = 1; step <= 8; ++step)
            {
                const auto v = locks[l].from + (locks[l].to - locks[l].from) * (float) ((step * 3 + l) % 8) / 7.0f;
                line += std::to_string (step) + ":" + locks[l].id + "=" + std::to_string (v) + (l == 7 && step == 8 ? "" : ",");
            }
        // The grain delay heard throughout, so that its pitch, feedback and spray show; at
        // tempos and rates musicians use.
        const std::vector<std::pair<int, float>> settings{ { slot::gmix, 0.5f } };
        for (const auto& [bpm, rate] : { std::pair{ 120.0, 48000.0 }, { 174.0, 44100.0 }, { 90.0, 96000.0 } })
        {
            SCOPED_TRACE (std::to_string (bpm) + " BPM, " + std::to_string (rate) + " Hz: " + line);
            const auto in = test::noise ((int) rate * 2, 13, 0.5f);
            const auto reference = playLine (line, in, 4096, settings, bpm, rate);
            for (const int block : { 1, 37, 500 })
                EXPECT_EQ (playLine (line, in, block, settings, bpm, rate), reference) << "blocks of " << block;
            EXPECT_TRUE (std::all_of (reference.begin(), reference.end(),
                                      [] (float x) { return std::isfinite (x) && std::abs (x) < 8.0f; }));
            EXPECT_NE (reference, playLine (line.substr (0, line.find (" lock=")), in, 4096, settings, bpm, rate));
        }
    }
}

TEST (PatternLocks, ALocksEdgesGlideAtEveryTempoAndPhase)
{
    // One-step STUTTER hits at one slice play their steps live, so only the locks change
    // them: PITCH, CUTOFF (the filter switched on for the hit) and a swept GAIN, on a 220 Hz
    // sine. At 97, 133 and 174 BPM and 44.1 and 48 kHz the hits' edges fall at every phase of
    // it; the largest step anywhere is held against the sine's own, where a jump would be
    // tens of times it.
    const struct
    {
        const char* lock;
        float limit;                                      // the sine's own largest step at the lock's highest pitch, and a little
    } locks[] = { { "lock=1:pitch=7,3:pitch=-5", 1.55f }, // +7 semitones: 1.50 times the frequency
                  { "lock=1:mfreq=500,3:mfreq=3000", 1.1f },
                  { "lock=1:gain=-30,3:gain=-12", 1.1f } };
    for (const auto& l : locks)
        for (const double bpm : { 97.0, 133.0, 174.0 })
            for (const double rate : { 44100.0, 48000.0 })
            {
                const auto in = test::sine (220.0, rate, (int) (rate * 3.0));
                const auto out = playLine (std::string ("steps=4 size=/16 lane=S.S. ") + l.lock, in, 512, {}, bpm, rate);
                auto largest = 0.0f, own = 0.0f;
                for (size_t i = 1; i < in.size(); ++i)
                {
                    largest = std::max (largest, std::abs (out[i] - out[i - 1]));
                    own = std::max (own, std::abs (in[i] - in[i - 1]));
                }
                EXPECT_LE (largest, l.limit * own)
                    << l.lock << " at " << bpm << " BPM, " << rate << " Hz: " << largest / own << "x";
            }
}

TEST (PatternLocks, ARateSweepMovesAsItsKnobTurns)
{
    // RATE swept from 0.1 to 10 over three quarter-note steps of a MODULATOR hit: halfway it
    // is 1 (the knob's middle: its curve), not 5.05 (a straight line). On a constant the
    // modulator's carrier, 200 × RATE + 20 Hz, is read from the output's zero crossings.
    const auto rate = 48000.0;
    const auto in = std::vector<float> ((size_t) rate * 2, 0.25f);
    const auto out = playLine ("steps=4 size=1/4 lane=M--- lock=1:rate=0.1,4:rate=10", in, 512);
    const auto crossingsPerSecond = [&] (double from, double until)
    {
        auto crossings = 0;
        for (auto i = (size_t) (from * rate) + 1; i < (size_t) (until * rate); ++i)
            crossings += (out[i - 1] < 0.0f) != (out[i] < 0.0f) ? 1 : 0;
        return crossings / 2.0 / (until - from);
    };
    EXPECT_NEAR (crossingsPerSecond (0.7, 0.8), 220.0, 40.0) << "halfway: RATE 1";
    EXPECT_NEAR (crossingsPerSecond (1.55, 1.95), 2020.0, 60.0) << "the last point holds: RATE 10";
}
