/*
 * Holds the tone stages to figures worked out by hand: pitch shifter, grain delay, stereo width,
 * panning, filter modulation and the fast trigonometry helpers. Most tests build one stage alone,
 * feed it noise, a sine, a constant or a single impulse, and compare its output or its own fields
 * with an expected delay, frequency or gain. The TonePath tests send signals through a whole
 * processor instead, so the wiring and the parameter units count there too. Each test builds its
 * own objects and the juce::Random generators have fixed seeds, so no test depends on another
 * having run.
 */
#include "FastTrig.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace korrin;

namespace
{
// The index is not checked: at must lie between 0 and length - 1.
std::vector<float> impulse (int length, int at)
{
    std::vector<float> x ((size_t) length, 0.0f);
    x[(size_t) at] = 1.0f;
    return x;
}

// Runs the signal through one sample at a time, so y[i] is the output for x[i] and a delay shows
// as a plain index difference. The shifter is taken by reference and keeps its state afterwards.
std::vector<float> shift (PitchShifter& shifter, const std::vector<float>& x, float ratio)
{
    std::vector<float> y;
    for (auto v : x)
        y.push_back (shifter.process (v, ratio));
    return y;
}
} // namespace

TEST (PitchShifter, UnityRatioDelaysByWindowPlusOne)
{
    auto shifter = std::make_unique<PitchShifter>();
    shifter->prepare (48000.0);
    // 1920 samples are 40 ms at 48 kHz. The 1921 below is this length plus one, so the test stops
    // here if the window changes.
    ASSERT_EQ (shifter->windowLength, 1920);
    const auto x = test::noise (20000, 5);
    const auto y = shift (*shifter, x, 1.0f);
    // Starting at 4000 skips more than two windows of start-up and keeps the index in range: the
    // first comparison is y[4000] with x[2079].
    for (size_t i = 4000; i < x.size(); ++i)
        ASSERT_NEAR (y[i], x[i - 1921], 1e-5f) << i; // Hann gains sum to one
}

TEST (PitchShifter, ShiftsASineToTheExpectedFrequency)
{
    // Grains restart every W samples (25 Hz at 48 kHz) without phase alignment, so a tone
    // comes out on the grain grid: within one grain rate of the shifted frequency.
    for (double semitones : { 12.0, -12.0, 5.0, -7.0 })
    {
        // A new shifter for each interval, so no grain of the last pitch reaches the next
        // measurement.
        auto shifter = std::make_unique<PitchShifter>();
        shifter->prepare (48000.0);
        const auto y = shift (*shifter, test::sine (440.0, 48000.0, 48000), (float) std::exp2 (semitones / 12.0));
        // The start and the tail are left out, which leaves 30000 samples, or 0.625 s, to count
        // crossings in.
        const auto measured = test::zeroCrossingFrequency (y, 48000.0, 8000, 38000);
        const auto shifted = 440.0 * std::exp2 (semitones / 12.0);
        // The tolerance is the grain rate, 48000 / 1920 = 25 Hz. For +12 semitones the ratio is 2,
        // so anything from 855 to 905 Hz passes.
        EXPECT_NEAR (measured, shifted, 25.0) << semitones;
    }
}

TEST (PitchShifter, HeadsStayInsideTheRing)
{
    // A low, a common and a high rate, each with an octave down and an octave up, because the
    // heads drift against the write position in opposite directions for the two ratios. Positions
    // are checked after every sample, so a single step past the end of the ring is caught.
    for (double rate : { 8000.0, 44100.0, 192000.0 })
        for (float ratio : { 0.5f, 2.0f })
        {
            auto shifter = std::make_unique<PitchShifter>();
            shifter->prepare (rate);
            for (int i = 0; i < 30000; ++i)
            {
                shifter->process (0.1f, ratio);
                ASSERT_GE (shifter->readPosA, 0.0);
                ASSERT_LT (shifter->readPosA, (double) shifter->ringSize);
                ASSERT_LT (shifter->readPosB, (double) shifter->ringSize);
            }
        }
}

TEST (PitchShifter, HeadsPlacedByTheTimelineAreWhereTheirOwnGrainsHadThem)
{
    // Played from a clear at key 0, the heads are where the timeline puts them: aligning them
    // to it moves nothing, either way, at any ratio and from any point of a grain.
    for (const bool clean : { false, true })
        for (const float ratio : { 0.5f, 1.4983f, 2.0f })
            for (const int played : { 3 * 1920 + 17, 7 * 1920 + 960, 5 * 1920 + 1919 })
            {
                // The three lengths stop just after a grain start, in the middle of a grain and on
                // its last sample: 5777 = 3 * 1920 + 17, 14400 = 7 * 1920 + 960 and 11519 = 5 *
                // 1920 + 1919.
                auto left = std::make_unique<PitchShifter>(), right = std::make_unique<PitchShifter>();
                for (auto* s : { left.get(), right.get() })
                    s->prepare (48000.0);
                auto l = test::noise (played, 3), r = test::noise (played, 4);
                for (int done = 0; done < played; done += 64)
                {
                    // The last block may be short: 5777 samples make 90 blocks of 64 and one of
                    // 17.
                    const auto n = std::min (64, played - done);
                    if (clean)
                        PitchShifter::processPairClean (*left, *right, l.data() + done, r.data() + done, n, ratio);
                    else
                        PitchShifter::processPair (*left, *right, l.data() + done, r.data() + done, n, ratio);
                }
                // Copies whose heads are lost, aligned to the key of the next sample.
                auto placedLeft = std::make_unique<PitchShifter> (*left), placedRight = std::make_unique<PitchShifter> (*right);
                // A negative age marks a head as lost. Both the classic and the clean head are
                // marked, so the same lines serve either path; without this the copies would still
                // hold the right positions and the alignment would prove nothing.
                placedLeft->ageA = -1.0f;
                placedLeft->cleanA.age = -1;
                // Samples 0 to played - 1 have gone through, so the key of the next one is played
                // itself.
                PitchShifter::alignPairTo (*placedLeft, *placedRight, played, ratio);
                const auto where =
                    juce::String (clean ? "CLEAN " : "CLASSIC ") + juce::String (ratio) + " after " + juce::String (played);
                if (clean)
                    for (auto [placed, own] :
                         { std::pair{ placedLeft->cleanA, left->cleanA }, { placedLeft->cleanB, left->cleanB } })
                    {
                        // Ages must match exactly, while positions may differ by rounding, since
                        // they are worked out from the key here and were built up block by block
                        // in the original.
                        EXPECT_EQ (placed.age, own.age) << where;
                        EXPECT_NEAR (placed.position, own.position, 1e-9) << where;
                    }
                else
                {
                    EXPECT_EQ (placedLeft->ageA, left->ageA) << where;
                    EXPECT_EQ (placedLeft->ageB, left->ageB) << where;
                    EXPECT_NEAR (placedLeft->readPosA, left->readPosA, 1e-9) << where;
                    EXPECT_NEAR (placedLeft->readPosB, left->readPosB, 1e-9) << where;
                }
                // Aligned heads play on as the shifter's own do.
                auto more = test::noise (500, 5), moreToo = more, again = more, againToo = more;
                // A function pointer carries no default arguments, which is why the calls through
                // run spell out the final nullptr that the direct calls above leave out.
                const auto run = clean ? &PitchShifter::processPairClean : &PitchShifter::processPair;
                run (*left, *right, more.data(), moreToo.data(), 500, ratio, nullptr);
                run (*placedLeft, *placedRight, again.data(), againToo.data(), 500, ratio, nullptr);
                for (size_t i = 0; i < more.size(); ++i)
                    ASSERT_NEAR (again[i], more[i], 1e-6f) << where << " at " << i;
            }
}

TEST (GrainDelay, EchoComesAfterDelayPlusGrainPlusOne)
{
    auto delay = std::make_unique<GrainDelay>();
    delay->prepare (48000.0);
    // 2880 samples are 60 ms at 48 kHz; the echo positions in these tests are built on this
    // figure.
    ASSERT_EQ (delay->grainLength, 2880);
    juce::Random random (1);
    const auto d = 12000.0f;
    const auto x = impulse (40000, 10000);
    std::vector<float> wet;
    // The arguments after the sample are the delay in samples, feedback, pitch ratio, spray in
    // samples and the random source. Feedback and spray are 0 here and the ratio is 1, so one
    // impulse must give exactly one echo.
    for (auto v : x)
        wet.push_back (delay->process (v, d, 0.0f, 1.0f, 0.0f, random));

    // The echo falls at 24881, well inside the 40000 samples. The two peak checks cover everything
    // before and after it, so a smeared or doubled echo fails even when its main sample is right.
    const auto echo = 10000 + 12000 + 2880 + 1;
    EXPECT_NEAR (wet[(size_t) echo], 1.0f, 1e-5f);
    EXPECT_NEAR (test::peak (wet, 0, echo), 0.0f, 1e-6f);
    EXPECT_NEAR (test::peak (wet, echo + 1, 40000), 0.0f, 1e-6f);
}

TEST (GrainDelay, FeedbackRepeatsDecayByTheFeedback)
{
    auto delay = std::make_unique<GrainDelay>();
    delay->prepare (48000.0);
    juce::Random random (1);
    const auto x = impulse (80000, 10000);
    std::vector<float> wet;
    for (auto v : x)
        wet.push_back (delay->process (v, 4800.0f, 0.95f, 1.0f, 0.0f, random));
    // Each trip round the loop costs the full 7681 samples, not just the delay of 4800. The sixth
    // echo lands at 10000 + 6 * 7681 = 56086.
    const auto period = 4800 + 2880 + 1;
    // The first echo comes back at full level, as feedback applies only from the second on: n = 1
    // gives 1 and n = 6 gives 0.95^5, about 0.774.
    for (int n = 1; n <= 6; ++n)
        EXPECT_NEAR (wet[(size_t) (10000 + n * period)], std::pow (0.95f, (float) (n - 1)), 1e-4f) << n;
}

TEST (GrainDelay, TransposesTheGrains)
{
    auto delay = std::make_unique<GrainDelay>();
    delay->prepare (48000.0);
    juce::Random random (1);
    const auto x = test::sine (440.0, 48000.0, 96000);
    std::vector<float> wet;
    for (auto v : x)
        wet.push_back (delay->process (v, 2400.0f, 0.0f, 2.0f, 0.0f, random));
    // Measured long after the first grains have sounded (2400 + 2880 samples). The tolerance is
    // one percent of 880 Hz.
    EXPECT_NEAR (test::zeroCrossingFrequency (wet, 48000.0, 40000, 50000), 880.0, 8.8);
}

TEST (GrainDelay, SprayScattersGrainStarts)
{
    auto delay = std::make_unique<GrainDelay>();
    delay->prepare (48000.0);
    juce::Random random (1);
    std::set<int> offsets;
    for (int i = 0; i < 48000; ++i)
    {
        delay->process (0.0f, 4800.0f, 0.0f, 1.0f, 2400.0f, random);
        // The input is silent because only the grain starts matter. An age of exactly 0 picks out
        // a grain that has just begun, so each start is recorded before its position moves on.
        for (const auto& g : delay->grains)
            if (g.active && g.age == 0.0f)
                offsets.insert ((delay->writePos - 1 - (int) g.position) & (GrainDelay::lineSize - 1));
    }
    // This must come first and must be an ASSERT: the lines below dereference the ends of the set,
    // which is not allowed when it is empty.
    ASSERT_GT (offsets.size(), 10u);
    // The set is sorted, so its ends are the nearest and the farthest start. Without spray a grain
    // starts 7680 samples back; 2400 either way allows 5280 to 10080.
    EXPECT_GE (*offsets.begin(), 4800 + 2880 - 2400);
    EXPECT_LE (*offsets.rbegin(), 4800 + 2880 + 2400);
}

TEST (GrainDelay, ClearLeavesTheWholeLineSilent)
{
    // Runs of each path shorter than the line, ending at its end, and wrapping past it;
    // then more writes after a clear, so a second clear is tested too.
    const int lengths[] = { 1000, GrainDelay::lineSize, GrainDelay::lineSize + 70000 };
    for (const bool blocks : { false, true })
        for (const auto length : lengths)
        {
            auto delay = std::make_unique<GrainDelay>();
            delay->prepare (48000.0);
            juce::Random random (1);
            // One mix value for each sample of the largest block, so it must be at least as long
            // as the 512 used below.
            const std::vector<float> mixes (512, 0.5f);
            for (const auto run : { length, 3000 })
            {
                std::vector<float> x ((size_t) run, 1.0f);
                if (blocks)
                    for (int start = 0; start < run; start += 512)
                        delay->processBlock (x.data() + start, std::min (512, run - start), 4800.0f, 0.5f, 1.0f, 0.0f,
                                             mixes.data(), SprayDraws{ &random });
                else
                    for (auto v : x)
                        delay->process (v, 4800.0f, 0.5f, 1.0f, 0.0f, random);
                // Proves there is something to clear, by looking at the sample written last.
                // Adding lineSize before the modulo keeps the index valid when writePos is 0,
                // where it gives the last slot.
                ASSERT_NE (delay->buffer[(size_t) (delay->writePos + GrainDelay::lineSize - 1) % GrainDelay::lineSize], 0.0f);

                delay->clear();
                const auto* line = delay->buffer;
                EXPECT_TRUE (std::all_of (line, line + GrainDelay::lineSize, [] (float v) { return v == 0.0f; }))
                    << (blocks ? "blocks, " : "samples, ") << length << " then " << run;
            }
        }
}

TEST (StereoStages, WidthsShapeTheSide)
{
    const auto run = [] (float width)
    {
        std::array<Biquad, 4> bands;
        for (size_t b = 0; b < 4; ++b)
        {
            install (bands[b], designSidePeak (48000.0f, 200.0f * (float) (b + 1), width));
        }
        StereoField field;
        field.setWidths (width, width, width, width);
        field.setBands (bands);
        float l = 0.8f, r = 0.2f; // DC: the peak bands are flat there
        for (int i = 0; i < 20000; ++i)
        {
            // process overwrites both values, so the constant input is set again on each pass. The
            // last pass leaves the settled output in l and r.
            l = 0.8f, r = 0.2f;
            field.process (l, r);
        }
        return std::pair{ l, r };
    };
    // With 0.8 and 0.2 the mid is 0.5 and the side 0.3. Width 0.5 leaves both alone, 0 removes the
    // side so both channels become 0.5, and 1 doubles it to 0.6, giving 1.1 and -0.1 with the sum
    // unchanged.
    const auto [l5, r5] = run (0.5f);
    EXPECT_NEAR (l5, 0.8f, 1e-6f);
    EXPECT_NEAR (r5, 0.2f, 1e-6f);
    const auto [l0, r0] = run (0.0f);
    EXPECT_NEAR (l0, 0.5f, 1e-6f);
    EXPECT_NEAR (r0, 0.5f, 1e-6f);
    const auto [l1, r1] = run (1.0f);
    EXPECT_NEAR (l1 - r1, 1.2f, 1e-3f); // side doubled
    EXPECT_NEAR (l1 + r1, 1.0f, 1e-6f);
}

TEST (StereoStages, PanLaws)
{
    struct Case
    {
        float pan, left, right;
    };
    // The gains follow sqrt(2) * cos and sin of (pan + 1) * pi / 4, so the centre is 1 on both
    // sides. The last case shows that a tiny pan counts as centre: the formula would give about
    // 0.99996 on the left, outside the 1e-6 tolerance.
    const Case cases[] = {
        { -1.0f, std::sqrt (2.0f), 0.0f }, { 0.0f, 1.0f, 1.0f }, { 1.0f, 0.0f, std::sqrt (2.0f) }, { 0.00005f, 1.0f, 1.0f }
    };
    for (const auto& c : cases)
    {
        AutoPanner panner;
        panner.setBlock (48000.0f, c.pan, 3.0f, 0.0f);
        float l = 1.0f, r = 1.0f;
        panner.process (l, r);
        EXPECT_NEAR (l, c.left, 1e-6f) << c.pan;
        EXPECT_NEAR (r, c.right, 1e-6f) << c.pan;
        // With a depth of 0 the phase must stay put even though a rate is set.
        EXPECT_EQ (panner.autoPanPhase, 0.0f);
    }
}

TEST (StereoStages, AutoPanSwingsAroundTheCentre)
{
    AutoPanner panner;
    panner.setBlock (48000.0f, 0.5f, 2.0f, 1.0f);
    // minL starts above the largest possible gain, about 1.414, so the first sample replaces it.
    float minL = 10, maxL = 0, maxR = 0;
    int heldRight = 0;
    for (int i = 0; i < 48000; ++i)
    {
        float l = 1.0f, r = 1.0f;
        panner.process (l, r);
        minL = std::min (minL, l);
        maxL = std::max (maxL, l);
        maxR = std::max (maxR, r);
        heldRight += l < 1e-6f;
    }
    // Pan 0.5 with a full swing runs from -0.5 to 1.5 and is held at 1. At -0.5 the angle is pi /
    // 8, so the left gain peaks at about 1.307.
    EXPECT_NEAR (maxL, std::sqrt (2.0f) * std::cos (juce::MathConstants<float>::pi / 8.0f), 1e-3f); // -0.5
    EXPECT_NEAR (minL, 0.0f, 1e-6f);                                                                // +1
    EXPECT_NEAR (maxR, std::sqrt (2.0f), 1e-6f);
    // The pan passes 1 while the sine is above 0.5, from 30 to 150 degrees, which is 120 of 360.
    // The left channel is silent just then, which is what heldRight counts.
    EXPECT_NEAR ((double) heldRight / 48000.0, 1.0 / 3.0, 0.01); // the upper third of the swing is held
}

TEST (MetaFilterModulation, LfoStepsOnTheGridAndTheEnvelopeMovesTheCutoff)
{
    // The envelope at 1 with full amount lifts the cutoff by four octaves: 1 kHz sounds as 16 kHz.
    MetaFilter moved, still;
    moved.prepare (48000.0);
    still.prepare (48000.0);
    moved.setBlock ({ 1000.0f, 0.707f, 1.0f, 0.0f, 0.0f, 1.0f }, true, true);
    still.setBlock ({ 16000.0f, 0.707f, 1.0f, 0.0f, 0.0f, 0.0f }, true, true);
    auto a = test::noise (12000, 4), b = a, c = a, d = a;
    const std::vector<float> envelope (a.size(), 1.0f);
    moved.process (a.data(), b.data(), (int) a.size(), envelope.data(), 0.0f);
    still.process (c.data(), d.data(), (int) c.size(), nullptr, 0.0f);
    // An exact match over the whole buffer, first sample included: the modulated cutoff has to
    // arrive at the very same filter as the fixed one, with no glide on the way.
    EXPECT_EQ (a, c);
    // 375 grid points of 32 samples at 1 Hz: a quarter cycle.
    EXPECT_NEAR (moved.filterLfoPhase, 0.25f, 1e-5f);
}

TEST (MetaFilterModulation, EnvelopeFollowerAttackAndRelease)
{
    EnvelopeFollower env;
    env.setSampleRate (48000.0f);
    // After one attack time constant a step to 1 reaches 1 - 1/e, about 0.632. The right channel
    // at -0.5 must not pull this down: the follower takes the larger magnitude of the two.
    for (int i = 0; i < 240; ++i) // 5 ms
        env.process (1.0f, -0.5f);
    EXPECT_NEAR (env.envelope, 1.0f - std::exp (-1.0f), 1e-3f);
    // A full second at 1 is 200 attack times, so the release below starts from practically 1 and
    // falls to 1/e, about 0.368, in its own time constant.
    for (int i = 0; i < 48000; ++i)
        env.process (1.0f, 0.0f);
    for (int i = 0; i < 3840; ++i) // 80 ms
        env.process (0.0f, 0.0f);
    EXPECT_NEAR (env.envelope, std::exp (-1.0f), 1e-3f);
}

TEST (TonePath, FilterEnvelopeAndLfoThroughTheProcessor)
{
    const auto toneLevel = [] (float envelopeAmount, float depth)
    {
        auto p = test::makePrepared();
        p->setPluginParameter (slot::filterOn, 1.0f);
        test::setHost (*p, slot::mfreq, 500.0f);
        test::setHost (*p, slot::menv, envelopeAmount);
        test::setHost (*p, slot::mdepth, depth);
        test::setHost (*p, slot::mlfo, 2.0f);
        const auto x = test::sine (4000.0, 48000.0, 48000, 1.0f);
        const auto y = test::process (*p, { x, x }, 256)[0];
        std::vector<float> blockLevels;
        // Each block holds about 85 cycles of the 4 kHz tone, so a steady tone gives nearly equal
        // levels and a quietest-to-loudest ratio near 1, while a moving cutoff pushes it down. The
        // LFO rate is set in every case; only the depth makes it heard.
        for (int b = 24000; b + 1024 <= 48000; b += 1024)
            blockLevels.push_back (test::rms (y, b, b + 1024));
        return std::pair{ test::rms (y, 24000), *std::min_element (blockLevels.begin(), blockLevels.end()) /
                                                    *std::max_element (blockLevels.begin(), blockLevels.end()) };
    };
    const auto [plain, plainSwing] = toneLevel (0.0f, 0.0f);
    const auto [opened, openedSwing] = toneLevel (1.0f, 0.0f);
    const auto [swept, sweptSwing] = toneLevel (0.0f, 1.0f);
    EXPECT_LT (plain, 0.02f); // 4 kHz well above a 500 Hz low-pass
    EXPECT_GT (opened, 0.5f); // the envelope lifts the cutoff to about 8 kHz
    EXPECT_GT (plainSwing, 0.95f);
    EXPECT_LT (sweptSwing, 0.5f); // the LFO sweeps the cutoff
    (void) openedSwing;
    (void) swept;
}

TEST (TonePath, PitchAndGrainDelayThroughTheProcessor)
{
    auto p = test::makePrepared();
    test::setHost (*p, slot::pitch, 12.0f);
    const auto x = test::sine (440.0, 48000.0, 48000);
    const auto y = test::process (*p, { x, x })[1];
    // Accepts 879.5 to 905.5 Hz: from the exact octave up to one grain rate of 25 Hz above it,
    // with half a hertz to spare.
    EXPECT_NEAR (test::zeroCrossingFrequency (y, 48000.0, 8000, 38000), 880.0 + 12.5, 13.0);

    auto q = test::makePrepared();
    q->setPluginParameter (slot::clean, 0.0f); // CLASSIC's grains, whose timing this pins to the sample
    test::setHost (*q, slot::gmix, 1.0f);
    test::setHost (*q, slot::gtime, 100.0f);
    test::setHost (*q, slot::gfb, 0.0f);
    test::setHost (*q, slot::gspray, 0.0f);
    const auto click = impulse (20000, 1000);
    const auto out = test::process (*q, { click, click })[0];
    // 100 ms are 4800 samples, so the click at 1000 returns at 8681. That this equals the sum for
    // the delay alone also shows that no other stage shifts the signal.
    EXPECT_NEAR (out[(size_t) (1000 + 4800 + 2880 + 1)], 1.0f, 1e-4f);
}

TEST (FastTrig, MatchesTheLibraryWithinRounding)
{
    // Covers about 2.5 cycles either side of zero. 7919 is prime, so apart from whole cycles no
    // point falls on a quarter cycle, where errors might hide.
    for (int i = -20000; i <= 20000; ++i)
    {
        const auto x = (float) i / 7919.0f;
        ASSERT_NEAR (fasttrig::sinCycles (x), std::sin (2.0 * M_PI * x), 4e-7) << x;
    }
    for (float p = -1.0f; p <= 1.0f; p += 0.001f)
    {
        float s, c;
        fasttrig::sinCosQuarter (p * (float) M_PI / 4.0f, s, c);
        const auto theta = (p + 1.0) * M_PI / 4.0;
        // The panning gains come from one sine and cosine pair: with a = p * pi / 4, cos a - sin a
        // equals sqrt(2) * cos(a + pi / 4), and the sum gives the sine. At p = -1 this is 1.414 on
        // the left and 0 on the right.
        ASSERT_NEAR (c - s, std::sqrt (2.0) * std::cos (theta), 4e-7) << p;
        ASSERT_NEAR (c + s, std::sqrt (2.0) * std::sin (theta), 4e-7) << p;
    }
}

TEST (FastTrig, BranchFreeFormsGiveTheLibraryValuesExactly)
{
    // Rounding: every half, whole numbers, the edges of the int range and of exactness.
    const float special[] = { 0.0f,
                              -0.0f,
                              0.5f,
                              -0.5f,
                              1.5f,
                              -2.5f,
                              0.49999997f,
                              -0.49999997f,
                              8388607.5f,
                              -8388607.5f,
                              8388608.0f,
                              3.0e9f,
                              -3.0e12f,
                              1.0e-30f,
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };
    for (auto x : special)
    {
        const auto expected = std::round (x);
        EXPECT_EQ (fasttrig::roundHalfAway (x), expected) << x;
        // -0.0 == 0.0 holds, so the comparison above cannot see a lost sign; -0.49999997 must
        // round to -0.0.
        EXPECT_EQ (std::signbit (fasttrig::roundHalfAway (x)), std::signbit (expected)) << x;
    }
    EXPECT_TRUE (std::isnan (fasttrig::roundHalfAway (std::numeric_limits<float>::quiet_NaN())));
    juce::Random random (3);
    for (int i = 0; i < 200000; ++i)
    {
        // The exponent runs from -10 to 29, so magnitudes reach 2^28 and lie on both sides of
        // 2^23. The factor of 0.001 for roundEven keeps its inputs below 2^23, where fractions
        // still exist.
        const auto x = (random.nextFloat() - 0.5f) * std::exp2 ((float) random.nextInt (40) - 10.0f);
        ASSERT_EQ (fasttrig::roundHalfAway (x), std::round (x)) << x;
        ASSERT_EQ (fasttrig::roundEven (x * 1.0e-3f), std::nearbyint (x * 1.0e-3f)) << x;
    }
    for (int i = -20000; i <= 20000; ++i)
        ASSERT_EQ (fasttrig::sinCyclesBranchless ((float) i / 7919.0f), fasttrig::sinCycles ((float) i / 7919.0f)) << i;

    // |x| > limit by bit patterns: the float comparison for every x around the limit.
    const auto limit = 0.0001f;
    // The neighbouring floats on each side of the limit show that the limit itself does not count
    // as above it.
    for (auto x : { limit, -limit, std::nextafter (limit, 1.0f), -std::nextafter (limit, 1.0f), std::nextafter (limit, 0.0f),
                    0.0f, -0.0f, 1.0f, -1.0e30f, std::numeric_limits<float>::infinity() })
        EXPECT_EQ (fasttrig::magnitudeAbove (x, limit), std::abs (x) > limit) << x;
    // Kept apart from the loop because the two tests differ here: a float comparison with NaN is
    // false, while the bit pattern must count as above.
    EXPECT_TRUE (fasttrig::magnitudeAbove (std::numeric_limits<float>::quiet_NaN(), limit));
}
