/*
 * Drives a glitch scheduler sample by sample and checks, engine by engine, what comes out, then
 * repeats a few checks through the whole processor and compares a random stream with JUCE's
 * generator. The fixture's begin() hands block values to the scheduler, start() requests an event,
 * and run() or runConstant() feeds samples one at a time. Most inputs are a ramp whose value is
 * its own index, so an output names the input sample it was read from. The block values, the ramp
 * and the random generator carry over between calls within a test, so the order of calls matters.
 */
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <set>

using namespace korrin;

namespace
{
constexpr float sr = 48000.0f;

struct Glitch : ::testing::Test
{
    std::unique_ptr<GlitchScheduler> g = std::make_unique<GlitchScheduler>();
    // GoogleTest builds a new fixture for each test, so the fixed seed gives a test the same draws
    // whichever tests ran before it.
    juce::Random random{ 42 };
    GlitchScheduler::BlockValues values;
    float counter = 0.0f; // ramp input: each sample is its own index
    GlitchActions actions;

    // Leaves the two auto-trigger fields of `values` as they are, so a test sets those before
    // calling this. It does not end a running event or rewind the ramp, which lets tests change
    // settings in mid-event.
    void begin (int engine, float amount = 0.0f, float rate = 1.0f, bool freeze = false, bool reverse = false)
    {
        values.sampleRate = sr;
        values.engine = engine;
        values.amount = amount;
        values.rate = rate;
        values.freeze = freeze;
        values.reverse = reverse;
        g->beginBlock (values);
    }

    /** Starts an event, or restarts the running one, as an engine button does: a requested
        start, carried out by an empty block before the next sample. */
    void start()
    {
        actions.reset (0, BeatGrid(), false);
        actions.add ({ 0, GlitchAction::Kind::requestedStart });
        g->beginBlock (values, &actions);
        // With a length of 0 no ramp sample is used up: the next sample fed is the first of the
        // event, and `counter` is still its index.
        g->processBlock (nullptr, nullptr, 0, nullptr, random);
    }

    /** Feeds `n` ramp samples (left = index, right = -index); returns the left outputs. */
    std::vector<float> run (int n, bool latched = false)
    {
        std::vector<float> out;
        for (int i = 0; i < n; ++i)
        {
            float l = counter, r = -counter;
            // A float holds whole numbers exactly up to 2^24 (16777216), far above what these
            // tests feed, so they can compare outputs with ASSERT_EQ.
            counter += 1.0f;
            g->process (l, r, latched, random);
            out.push_back (l);
        }
        return out;
    }

    /** Feeds a constant; returns the left outputs. */
    std::vector<float> runConstant (int n, float value, bool latched = false)
    {
        std::vector<float> out;
        for (int i = 0; i < n; ++i)
        {
            float l = value, r = value;
            g->process (l, r, latched, random);
            out.push_back (l);
        }
        return out;
    }
};
} // namespace

TEST_F (Glitch, EventLengthsFollowTheRate)
{
    struct Case
    {
        float rate, lo, hi;
    };
    // The bounds fit 0.45 to 0.75 divided by the rate, in seconds, held between 384 and 14400
    // samples. Rate 10 gives 2160 to 3600; rate 2 gives 10800 to 18000, cut to 14400; rate 80
    // gives 270 to 450, with the low end raised to 384.
    const Case cases[] = {
        { 10, 2160, 3600 }, { 2, 10800, 14400 }, { 1, 14400, 14400 }, { 0.1f, 14400, 14400 }, { 80, 384, 450 }
    };
    for (const auto& c : cases)
    {
        begin (crushEngine, 0.0f, c.rate);
        float lo = 1e9f, hi = 0.0f;
        for (int i = 0; i < 5000; ++i)
        {
            start();
            lo = std::min (lo, g->eventSamplesLeft());
            hi = std::max (hi, g->eventSamplesLeft());
        }
        EXPECT_GE (lo, c.lo) << c.rate;
        EXPECT_LE (hi, c.hi + 0.01f) << c.rate;
        // The tolerance is 1% of the range plus half a sample. The half sample keeps it above zero
        // where both bounds are 14400.
        EXPECT_NEAR (lo, c.lo, (c.hi - c.lo) * 0.01f + 0.5f) << c.rate; // the whole range is drawn
        EXPECT_NEAR (hi, c.hi, (c.hi - c.lo) * 0.01f + 0.5f) << c.rate;
    }
    EXPECT_FLOAT_EQ (GlitchScheduler::eventLength (sr, 80.0f, 0.0f), 384.0f); // raised to the 8 ms floor

    // SCATTER has a lower ceiling: 0.04 s is 1920 samples, where the table above allows 14400 for
    // CRUSH at low rates.
    begin (scatterEngine, 0.0f, 0.5f);
    for (int i = 0; i < 200; ++i)
    {
        start();
        ASSERT_LE (g->eventSamplesLeft(), 0.04f * sr);
    }
}

TEST_F (Glitch, EventRunsItsLengthThenPassesTheInput)
{
    begin (crushEngine, 1.0f, 10.0f);
    run (100);
    start();
    // The length may be fractional, and a part of a sample still changes a whole one: 2160.4 left
    // means 2161 changed outputs.
    const auto length = (int) std::ceil (g->eventSamplesLeft());
    // At amount 1 CRUSH turns 0.3 into about 0.203 (rounded to 0.5, driven by 6, scaled by 0.5 /
    // sqrt (6)), so a changed sample can't be mistaken for the input.
    const auto out = runConstant (length + 10, 0.3f);
    for (int i = 0; i < length; ++i)
        ASSERT_NE (out[(size_t) i], 0.3f) << i;
    for (int i = length; i < length + 10; ++i)
        ASSERT_EQ (out[(size_t) i], 0.3f) << i;
    EXPECT_FALSE (g->eventActive());
}

TEST_F (Glitch, StutterReplaysTheLastSlice)
{
    begin (stutterEngine, 0.0f, 10.0f); // S = 4800 at 48 kHz
    EXPECT_EQ (g->engines.get<StutterEngine>().targetSliceLength(), 4800);
    run (10000);
    start();
    const auto first = counter; // index of the first sample of the event
    // Latched because an event at rate 10 may run out after 2160 samples, before the 4800 of the
    // slice. The event's first input is 10000, so the slice runs from 5201 to 10000.
    const auto out = run (4800, true);
    for (int k = 0; k < 4800; ++k)
        ASSERT_EQ (out[(size_t) k], first - 4799 + (float) k) << k; // ends with the current sample
}

TEST_F (Glitch, StutterReversePlaysTheSliceBackwards)
{
    begin (stutterEngine, 0.0f, 10.0f, false, true);
    run (6000);
    start();
    const auto first = counter;
    // With `first` at 6000 the outputs count down from 6000 to 1201, the same slice that forward
    // play would give.
    const auto out = run (4800, true);
    EXPECT_EQ (out[0], first); // the current input comes first
    for (int k = 0; k < 4800; ++k)
        ASSERT_EQ (out[(size_t) k], first - (float) k) << k;
}

TEST_F (Glitch, StutterSliceLengthLimits)
{
    // The length is the sample rate divided by the rate, cut to a whole number and held between
    // 1024 and 32768: 0.1 asks for 480000, 48 for 1000, and 46.8 for 1025.6, which becomes 1025.
    EXPECT_EQ (StutterEngine::sliceLengthFor (sr, 0.1f), 32768);
    EXPECT_EQ (StutterEngine::sliceLengthFor (sr, 10.0f), 4800);
    EXPECT_EQ (StutterEngine::sliceLengthFor (sr, 48.0f), 1024);
    EXPECT_EQ (StutterEngine::sliceLengthFor (sr, 46.8f), 1025);
}

TEST_F (Glitch, StutterPlaysEachSliceRPlusOneTimes)
{
    // The counts fit seven repeats scaled by the amount and made whole, plus the first play: 0.3
    // gives 2.1, so 2 repeats and 3 plays.
    for (auto [amount, plays] : { std::pair{ 0.0f, 1 }, { 1.0f, 8 }, { 0.3f, 3 } })
    {
        begin (stutterEngine, amount, 10.0f);
        run (5000);
        start();
        // Feeds one slice more than the plays, to see the replacement. The new slice ends with the
        // input of the last sample already played, not with the current one. At amount 0 the event
        // starts at 5000 and the first slice ends on input 9799; the next runs from 5000 to 9799,
        // which is `counter` (14600) minus 9600 at its start.
        const auto out = run (4800 * (plays + 1), true);
        for (int p = 1; p < plays; ++p)
            ASSERT_EQ (out[(size_t) (4800 * p)], out[0]) << amount << " play " << p;
        // Then the slice is replaced by the newest input.
        EXPECT_EQ (out[(size_t) (4800 * plays)], counter - 9600.0f) << amount;
    }
}

TEST_F (Glitch, StutterRecapturesWhenTheSliceLengthChanges)
{
    // Amount 1 would play the old slice eight times, so a new slice after 100 samples can come
    // only from the changed length. The 40000 samples of history cover the longer slice of 24000.
    begin (stutterEngine, 1.0f, 10.0f);
    run (40000);
    start();
    run (100, true);
    begin (stutterEngine, 1.0f, 2.0f); // S = 24000
    const auto now = counter;
    const auto out = run (10, true);
    EXPECT_EQ (g->engines.get<StutterEngine>().capturedSliceLength(), 24000);
    EXPECT_EQ (out[0], now - 23999.0f);
}

TEST_F (Glitch, FreezeKeepsTheSlice)
{
    begin (stutterEngine, 0.0f, 10.0f);
    run (5000);
    // Freeze alone starts the event; start() is not called. Amount 0 would replace the slice after
    // one play, so five equal passes show that freeze holds it.
    begin (stutterEngine, 0.0f, 10.0f, true);
    const auto start = counter;
    const auto out = run (4800 * 5);
    EXPECT_EQ (g->event().phase(), GlitchEvent::Phase::frozen);
    for (int i = 0; i < 4800 * 5; ++i)
        ASSERT_EQ (out[(size_t) i], start - 4799.0f + (float) (i % 4800)) << i;
}

TEST_F (Glitch, StretcherRecordsThenPlaysSlowed)
{
    begin (stretcherEngine, 0.0f, 1.0f);
    start();
    EXPECT_EQ (g->engines.get<StretcherEngine>().length(), 57600);
    const auto start = counter;
    // The recording takes 1.2 s, longer than an unlatched event lasts, so the latch has to stay on
    // until it is full.
    const auto recording = run (57600, true);
    for (int i = 0; i < 57600; i += 97)
        ASSERT_EQ (recording[(size_t) i], start + (float) i); // the input passes while recording
    ASSERT_TRUE (g->engines.get<StretcherEngine>().hasRecording());

    // The read position moves on by exactly the speed each sample (counted in double: a float
    // that far from zero would round every step).
    const auto played = run (20000, true);
    double pos = 0.0;
    // The read position is cut to a whole index, without interpolation. At 0.145 per sample,
    // output 7 is at 1.015 and gives `start` + 1. The 20000 samples cover about 2900 recorded
    // ones, so the modulo does not wrap here.
    for (int i = 0; i < 20000; ++i)
    {
        ASSERT_EQ (played[(size_t) i], start + (float) ((int) pos % 57600)) << i;
        pos += (double) (0.05f + 0.095f * 1.0f);
    }

    begin (stretcherEngine, 0.0f, 1.0f);
    // Calls the engine directly to give it another sample rate: 1.2 s at 96 kHz would be 115200
    // samples, and the length stops at 65535.
    g->engines.get<StretcherEngine>().start ({ 96000.0f });
    EXPECT_EQ (g->engines.get<StretcherEngine>().length(), 65535);
}

TEST_F (Glitch, NoteStartedStretcherEndsBeforeItsCapture)
{
    begin (stretcherEngine, 0.0f, 1.0f);
    start();
    const auto start = counter;
    // Unlatched, the event ends while the engine is still recording, so the input passes
    // throughout and no slowed playback is heard.
    const auto out = run (30000);
    for (int i = 0; i < 30000; ++i)
        ASSERT_EQ (out[(size_t) i], start + (float) i);
    EXPECT_FALSE (g->eventActive());
}

TEST_F (Glitch, CrushValueSets)
{
    // Amount 1 rounds to halves, giving 5 levels from -1 to 1; amount 0 rounds to 32nds, giving
    // 65. The gain is 0.5 / sqrt (drive), with a drive of 1 + 5 * amount.
    for (auto [amount, levels, gain] : { std::tuple{ 1.0f, 5, 0.5f / std::sqrt (6.0f) }, { 0.0f, 65, 0.5f } })
    {
        begin (crushEngine, amount, 1.0f, true);
        std::set<float> outputs;
        for (int i = 0; i <= 2000; ++i)
        {
            const auto x = -1.0f + (float) i / 1000.0f;
            float l = x, r = -x;
            g->process (l, r, false, random);
            // Negative inputs near zero may give -0.0, which the set treats as equal to 0.0, so
            // zero counts as one level.
            outputs.insert (l);
            const auto steps = amount == 1.0f ? 2.0f : 32.0f;
            ASSERT_NEAR (l, std::tanh (std::round (x * steps) / steps * (1.0f + 5.0f * amount)) * gain, 1e-6f);
            ASSERT_EQ (r, -l);
        }
        EXPECT_EQ ((int) outputs.size(), levels) << amount;
    }
}

TEST_F (Glitch, ModulatorAndGaterRestartTheirPhaseOnANewEvent)
{
    for (int engine : { modulatorEngine, gaterEngine })
    {
        begin (engine, 0.8f, 3.0f);
        start();
        const auto a = runConstant (300, 0.5f);
        // Nothing but the event is restarted between the two runs, so equal outputs mean that the
        // start itself puts the phase back.
        start();
        const auto b = runConstant (300, 0.5f);
        EXPECT_EQ (a, b) << engine;
    }
}

TEST_F (Glitch, ModulatorMultipliesBySine)
{
    begin (modulatorEngine, 1.0f, 1.0f, true); // 220 Hz
    // The phase moves on before it is used, so output i belongs to time i + 1 and the first one is
    // not zero.
    const auto out = runConstant (480, 0.5f);
    for (int i = 0; i < 480; ++i)
        ASSERT_NEAR (out[(size_t) i], 0.5f * std::sin (2.0f * (float) M_PI * 220.0f * (float) (i + 1) / sr), 2e-3f) << i;

    begin (modulatorEngine, 0.0f, 1.0f, true);
    EXPECT_EQ (runConstant (5, 2.0f)[4], 1.0f); // limited to -1..1
}

TEST_F (Glitch, GaterSilencesTheSecondHalfOfEachPeriod)
{
    begin (gaterEngine, 1.0f, 1.0f, true); // 6 Hz: 8000 samples per period
    const auto out = runConstant (16000, 0.5f);
    for (int i = 0; i < 16000; ++i)
    {
        const auto phase = std::fmod ((float) (i + 1) * 6.0f / sr, 1.0f);
        // Skips samples within a thousandth of a period (8 samples) of the closing edge, and the
        // same span after the opening one, where rounding in the phase may move the edge.
        if (std::abs (phase - 0.5f) > 1e-3f && phase > 1e-3f)
        {
            ASSERT_EQ (out[(size_t) i], phase < 0.5f ? 0.5f : 0.0f) << i;
        }
    }
}

TEST_F (Glitch, ScatterBoostSpacingAndFlips)
{
    for (auto [rate, spacing] : { std::pair{ 10.0f, 2 }, { 1.0f, 20 }, { 0.1f, 200 } })
    {
        begin (scatterEngine, 0.1f, rate, true);
        // Counting from 0 puts the first boost on sample `spacing`, at index `spacing` - 1. The
        // check below takes absolute values because some samples are also inverted.
        g->engines.get<ScatterEngine>().scatterCounter = 0;
        const auto out = runConstant (4000, 0.1f);
        for (int i = 0; i < 4000; ++i)
            ASSERT_EQ (std::abs (out[(size_t) i]) > 0.1f, (i + 1) % spacing == 0) << rate << " " << i;
    }

    begin (scatterEngine, 1.0f, 1.0f, true); // flip probability 0.15
    const auto out = runConstant (200000, 0.01f);
    const auto flipped = std::count_if (out.begin(), out.end(), [] (float v) { return v < 0.0f; });
    // The input is positive, so a negative output is a flip. The spread of this share over 200000
    // draws is about 0.0008, so 0.005 leaves about six times that.
    EXPECT_NEAR ((double) flipped / 200000.0, 0.15, 0.005);

    begin (scatterEngine, 1.0f, 10.0f, true); // probability 1.5: every sample inverted
    for (auto v : runConstant (1000, 0.01f))
        ASSERT_LT (v, 0.0f);
}

TEST_F (Glitch, ReleasingLatchOrFreezeEndsARenewedEvent)
{
    begin (crushEngine, 0.5f, 10.0f);
    start();
    // At rate 10 an event lasts at most 3600 samples, so 5000 latched ones carry it past its own
    // length into the latched phase, where one unlatched sample ends it.
    run (5000, true); // renewed at 10 s
    EXPECT_EQ (g->event().phase(), GlitchEvent::Phase::latched);
    run (1, false);
    EXPECT_FALSE (g->eventActive());

    begin (crushEngine, 0.5f, 10.0f, true);
    run (10);
    EXPECT_TRUE (g->eventActive());
    begin (crushEngine, 0.5f, 10.0f, false);
    run (1);
    EXPECT_FALSE (g->eventActive());

    // Unlatched during its first L samples, an event runs out normally.
    begin (crushEngine, 0.5f, 10.0f);
    start();
    run (100, true);
    run (1, false);
    EXPECT_TRUE (g->eventActive());
}

TEST_F (Glitch, LatchedStretcherRestartsEveryTenSeconds)
{
    begin (stretcherEngine, 0.0f, 10.0f);
    start();
    // The renewal comes with the last sample of the drawn length, so the full 480000 samples are
    // still left when run() returns.
    run ((int) std::ceil (g->eventSamplesLeft()), true);
    EXPECT_EQ (g->event().phase(), GlitchEvent::Phase::latched);
    EXPECT_FLOAT_EQ (g->eventSamplesLeft(), 10.0f * sr);
    EXPECT_EQ (g->engines.get<StretcherEngine>().playPosition(), 0.0f);
}

TEST_F (Glitch, AutoTriggerNeedsItsEnableSlot)
{
    const auto countStarts = [this] (float amount, bool enabled, bool suppressed)
    {
        values.autoTriggerEnabled = enabled;
        values.autoTriggerSuppressed = suppressed;
        begin (crushEngine, amount, 10.0f);
        int starts = 0;
        for (int i = 0; i < 480000; ++i)
        {
            const auto was = g->eventActive();
            run (1);
            // Counts changes from idle to active, which is why the samples are fed one by one.
            starts += !was && g->eventActive();
        }
        return starts;
    };
    EXPECT_EQ (countStarts (1.0f, false, false), 0);
    EXPECT_EQ (countStarts (0.0005f, true, false), 0);
    EXPECT_EQ (countStarts (1.0f, true, true), 0);
    // 10 s at 10 events per idle second, minus the time spent inside events.
    const auto starts = countStarts (1.0f, true, false);
    // A mean wait of 0.1 s and a mean event of 0.06 s make about 62 starts in 10 s; events of no
    // length would make about 100.
    EXPECT_GT (starts, 40);
    EXPECT_LT (starts, 100);
}

TEST (GlitchThroughTheProcessor, RestoredAutoTriggerStartsEvents)
{
    auto p = test::makePrepared();
    test::setHost (*p, slot::amount, 1.0f);
    test::setHost (*p, slot::rate, 10.0f);
    test::setHost (*p, slot::mode, 1.0f);
    const auto input = test::constant (48000, 0.25f);
    const auto quiet = test::process (*p, { input, input });
    // Amount, rate and mode alone must leave the input untouched; the attribute changed below is
    // the one difference in the restored state.
    EXPECT_EQ (quiet[0], input);

    juce::MemoryBlock state;
    p->getStateInformation (state);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    xml->setAttribute ("p34", 1.0);
    juce::AudioProcessor::copyXmlToBinary (*xml, state);
    p->setStateInformation (state.getData(), (int) state.getSize());

    const auto busy = test::process (*p, { input, input });
    EXPECT_NE (busy[0], input);
}

TEST (GlitchThroughTheProcessor, FreezeAndLatchHoldTheEvent)
{
    auto p = test::makePrepared();
    test::setHost (*p, slot::freeze, 1.0f);
    const auto input = test::noise (48000, 3);
    test::process (*p, { input, input });
    EXPECT_TRUE (p->getScheduler().eventActive());
    test::setHost (*p, slot::freeze, 0.0f);
    test::process (*p, { input, input }, 64);
    EXPECT_FALSE (p->getScheduler().eventActive());

    p->engineLatched = true;
    // The latch holds an event but the request starts it, so both are set before processing.
    p->triggerRequest = true;
    test::process (*p, { input, input });
    EXPECT_TRUE (p->getScheduler().eventActive());
    p->engineLatched = false;
    test::process (*p, { input, input }, 64);
    EXPECT_FALSE (p->getScheduler().eventActive());
}

TEST (RandomStream, DrawsJuceRandomsSequenceAndHandsItBack)
{
    for (juce::int64 seed :
         { juce::int64 (0), juce::int64 (1), juce::int64 (-7), juce::int64 (0x7fffffffffffLL), juce::int64 (123456789) })
    {
        juce::Random library (seed), borrowed (seed);
        RandomStream stream (borrowed);
        for (int i = 0; i < 20000; ++i)
        {
            // Mixes both kinds of draw, so a call that used up a different number of steps than
            // JUCE's would throw off the values after it.
            if (i % 3 == 0)
                ASSERT_EQ (stream.nextInt(), library.nextInt()) << seed << " " << i;
            else
                ASSERT_EQ (stream.nextFloat(), library.nextFloat()) << seed << " " << i;
        }
        // Writes the stream's position back, so `borrowed` goes on with the draw that `library`
        // makes next instead of repeating from the seed.
        stream.giveBack (borrowed);
        EXPECT_EQ (borrowed.nextFloat(), library.nextFloat()) << seed;
    }
}
