/*
 * Checks what prepareToPlay and releaseResources leave behind in the pitch shifters, grain delays,
 * scheduler and phases. Sizes must follow the sample rate, a second prepare must wipe all traces
 * of earlier audio, and a release must empty the lines without forgetting their sizes. The tests
 * read the stages' fields directly, and one also compares the output of two processors.
 */
#include "support/Signals.h"

#include <gtest/gtest.h>

using namespace korrin;

TEST (Preparation, GrainSizesFollowTheSampleRate)
{
    struct Case
    {
        double rate;
        int window, grain;
    };
    // 40 and 60 ms at every rate (the shortest 256 samples), 192 kHz included.
    const Case cases[] = { { 44100, 1764, 2646 },   { 48000, 1920, 2880 }, { 96000, 3840, 5760 },
                           { 192000, 7680, 11520 }, { 4000, 256, 256 },    { 8000, 320, 480 } };
    for (const auto& c : cases)
    {
        auto p = test::makePrepared (c.rate);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& shifter = p->getPitchShifter (ch);
            EXPECT_EQ (shifter.windowLength, c.window) << c.rate;
            // The second read position starts half a window from zero, 882 of 1764 samples, and
            // its age has to match.
            EXPECT_EQ (shifter.readPosB, (double) (c.window / 2));
            EXPECT_FLOAT_EQ (shifter.ageB, (float) (c.window / 2));
            EXPECT_EQ (p->getGrainDelay (ch).grainLength, c.grain) << c.rate;
            EXPECT_EQ (p->getGrainDelay (ch).sampleRate, c.rate);
        }
        EXPECT_TRUE (p->isPreparedToPlay());
    }
}

TEST (Preparation, SecondPrepareActsAsIfItWereTheOnlyOne)
{
    auto once = test::makePrepared (44100.0);
    auto twice = test::makePrepared (48000.0);

    // Leave some state behind before preparing again.
    twice->setPluginParameter (23, 0.5f);
    twice->setPluginParameter (3, 7.0f);
    twice->setPluginParameter (35, 1.0f);
    twice->setPluginParameter (30, 1.0f);
    twice->setPluginParameter (33, 1.0f);
    test::process (*twice, { test::noise (3000, 1), test::noise (3000, 2) });
    // The settings go back to their defaults, so any difference found below comes from leftover
    // state.
    for (int slot : { 23, 3, 35, 30, 33 })
        twice->setPluginParameter (slot, parameterTable()[(size_t) slot].defaultValue);
    twice->prepareToPlay (44100.0, 64);

    EXPECT_EQ (twice->getPitchShifter (0).windowLength, 1764);
    EXPECT_EQ (twice->getPitchShifter (0).writePos, 0);
    EXPECT_EQ (twice->getGrainDelay (1).writePos, 0);
    EXPECT_EQ (twice->getGrainDelay (1).spawnCountdown, 0);
    EXPECT_FALSE (twice->getGrainDelay (1).grains[0].active);
    EXPECT_EQ (twice->getEnvelope(), 0.0f);
    EXPECT_EQ (twice->getFilterLfoPhase(), 0.0f);
    EXPECT_EQ (twice->getAutoPanPhase(), 0.0f);
    EXPECT_FALSE (twice->getScheduler().eventActive());
    EXPECT_EQ (twice->getScheduler().history.writePosition(), 0);
    EXPECT_EQ (twice->getTaps().fftFifoIndex, 0);
    EXPECT_EQ (twice->getMetaFilterDesign().b0, once->getMetaFilterDesign().b0);

    // The same input now gives the same output from both.
    const auto input = test::noise (2048, 9);
    twice->setPluginParameter (23, 0.5f);
    once->setPluginParameter (23, 0.5f);
    // The earlier run may have moved this processor's generator on, so both are seeded alike
    // before their outputs are compared.
    twice->seedRandom (5);
    once->seedRandom (5);
    EXPECT_EQ (test::process (*twice, { input, input }), test::process (*once, { input, input }));
}

TEST (Preparation, ReleaseClearsTheLinesAndKeepsTheSizes)
{
    auto p = test::makePrepared (44100.0);
    p->setPluginParameter (23, 1.0f);
    p->setPluginParameter (3, 5.0f);
    test::process (*p, { test::noise (4000, 1), test::noise (4000, 2) });
    // Shows that the line has really moved; otherwise the zero expected after the release would
    // prove nothing.
    ASSERT_GT (p->getGrainDelay (0).writePos, 0);

    p->releaseResources();
    EXPECT_FALSE (p->isPreparedToPlay());
    EXPECT_EQ (p->getGrainDelay (0).writePos, 0);
    EXPECT_EQ (p->getGrainDelay (0).grainLength, 2646);
    EXPECT_EQ (p->getPitchShifter (1).windowLength, 1764);
    EXPECT_FLOAT_EQ (p->getPitchShifter (1).readPosB, 882.0f);
    EXPECT_EQ (p->getPitchShifter (1).buffer[100], 0.0f);
    EXPECT_EQ (p->getCurrentSampleRate(), 44100.0);
}
