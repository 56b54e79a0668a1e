// Host automation arrives once per block: MASTER, DRY/WET, PAN and the band widths move to
// each new value over 20 ms, so a sustained tone carries no zipper noise, while a prepared or
// restored processor starts exactly where it is set.
#include "support/Signals.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <functional>

using namespace korrin;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int length = 100 * blockSize; // a little over a second

/** The largest spectral line outside +-30 Hz of `tone` (and above the ramp's own slow swell
    below 20 Hz), in dB below the tone's line in `carrier` (the output itself by default). */
double worstSidebandDbc (const std::vector<float>& x, double tone, const std::vector<float>* carrier = nullptr)
{
    const auto lines = test::kaiserSpectrum (x), reference = carrier != nullptr ? test::kaiserSpectrum (*carrier) : lines;
    const auto hz = rate / (2.0 * (double) lines.size());
    double toneLine = 0.0, worst = 0.0;
    for (size_t k = 1; k < lines.size(); ++k)
    {
        const auto f = (double) k * hz;
        if (std::abs (f - tone) <= 30.0)
            toneLine = std::max (toneLine, (double) reference[k]);
        else if (f >= 20.0)
            worst = std::max (worst, (double) lines[k]);
    }
    return 20.0 * std::log10 (worst / toneLine);
}

/** Both channels of `input` through a processor whose slot is automated once per block with
    `valueAt` (block index -> value), as a host writes automation. Returns left and right. */
std::vector<std::vector<float>> automate (VexiloProcessor& p, int slot, const std::function<float (int)>& valueAt,
                                          const std::vector<std::vector<float>>& input)
{
    auto output = input;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer none;
    for (int start = 0; start < length; start += blockSize)
    {
        const auto n = std::min (blockSize, length - start);
        test::setHost (p, slot, valueAt (start / blockSize));
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input[(size_t) ch].data() + start, n);
        p.processBlock (buffer, none);
        for (int ch = 0; ch < 2; ++ch)
            std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n, output[(size_t) ch].begin() + start);
    }
    return output;
}

/** -20 dB to 0 dB in steps of 0.2 dB, one a block: values on the parameter's 0.01 grid. */
float masterStepDb (int block)
{
    return -20.0f + 0.2f * (float) std::min (block, 100);
}
} // namespace

TEST (Automation, MasterRampPerBlockCarriesNoZipper)
{
    const auto tone = test::sine (440.0, rate, length, 0.5f);
    const auto run = [&tone] (const std::function<float (int)>& dbAt)
    {
        auto p = test::makePrepared (rate);
        test::setHost (*p, slot::gain, dbAt (0));
        return automate (*p, slot::gain, dbAt, { tone, tone })[0];
    };

    // The same ramp as the plug-in used to apply it, one gain per block: the zipper the
    // measurement must see.
    auto stepped = tone;
    for (int i = 0; i < length; ++i)
        stepped[(size_t) i] *= juce::Decibels::decibelsToGain (masterStepDb (i / blockSize));

    const auto smoothed = worstSidebandDbc (run (masterStepDb), 440.0), perBlock = worstSidebandDbc (stepped, 440.0);
    std::printf ("MASTER -20 to 0 dB in 0.2 dB steps per %d samples: worst sideband %.1f dBc (one gain per block: %.1f dBc)\n",
                 blockSize, smoothed, perBlock);
    EXPECT_LE (smoothed, -90.0);
    EXPECT_GT (perBlock, -60.0); // the measurement does see a zipper

    // A ramp whose steps fall between the grid's 0.01 dB points (20 dB in 93.75 blocks, one
    // second) reaches the plug-in with that rounding in each step: a small periodic error in
    // the automation itself, at +-31 Hz, which no 20 ms ramp can take out.
    const auto offGrid = worstSidebandDbc (
        run ([] (int block) { return -20.0f + 20.0f * (float) std::min (1.0, block * blockSize / rate); }), 440.0);
    std::printf ("MASTER -20 to 0 dB over one second, per block: worst sideband %.1f dBc\n", offGrid);
    EXPECT_LE (offGrid, -80.0);
}

TEST (Automation, DryWetPanAndWidthRampsCarryNoZipper)
{
    struct Case
    {
        int slot;
        float from, to;
        double limitDbc;
        bool mono; // all widths at 0: the wet signal is the mid alone, unlike the dry one
    };
    // Each swept over its range, one grid step (or two) a block, on a tone in the left
    // channel only (it has a side signal). The widths change the side signal's gain and its
    // peak bands (designed afresh every 32 samples while they move).
    const Case cases[] = {
        { slot::drywet, 1.0f, 0.0f, -90.0, true },
        { slot::pan, -1.0f, 1.0f, -90.0, false },
        { slot::swid1 + 1, 0.0f, 1.0f, -90.0, false },
        { slot::swid1 + 3, 0.0f, 1.0f, -90.0, false },
    };
    const auto tone = test::sine (440.0, rate, length, 0.5f);
    const auto silence = std::vector<float> ((size_t) length, 0.0f);
    for (const auto& c : cases)
    {
        auto p = test::makePrepared (rate);
        for (int band = 0; band < 4 && c.mono; ++band)
            test::setHost (*p, slot::swid1 + band, 0.0f);
        test::setHost (*p, c.slot, c.from);
        const auto out =
            automate (*p, c.slot, [&c] (int block) { return c.from + (c.to - c.from) * (float) std::min (block, 100) / 100.0f; },
                      { tone, silence });
        // Relative to the tone going in: one channel's tone may pass through silence.
        const auto worst = std::max (worstSidebandDbc (out[0], 440.0, &tone), worstSidebandDbc (out[1], 440.0, &tone));
        std::printf ("slot %d from %g to %g per block: worst sideband %.1f dBc\n", c.slot, c.from, c.to, worst);
        EXPECT_LE (worst, c.limitDbc) << "slot " << c.slot;
    }
}

TEST (Automation, ChangeLandsExactlyAfterTwentyMilliseconds)
{
    const auto input = test::constant (4096, 0.25f);
    auto p = test::makePrepared (rate);
    const auto before = test::process (*p, { input, input });
    EXPECT_EQ (before[0][100], 0.25f);

    test::setHost (*p, slot::gain, -6.0f);
    const auto after = test::process (*p, { input, input });
    const auto target = 0.25f * std::pow (10.0f, -6.0f / 20.0f);
    // On its way from the value in force, never from zero...
    EXPECT_GT (after[0][0], target);
    EXPECT_LE (after[0][0], 0.25f);
    EXPECT_GT (after[0][480], target);
    EXPECT_LT (after[0][480], 0.25f);
    // ... and there, exactly, 20 ms on.
    for (int i = 960; i < 4096; ++i)
        ASSERT_EQ (after[0][(size_t) i], target) << i;
}

TEST (Automation, EveryRampLandsOnTheHeldValueExactly)
{
    // After a change and its 20 ms, each stage gives exactly the samples of a processor that
    // held the new value from the start; for the widths once the bands' filter memory of the
    // path they took has died away (stereo noise: the bands shape its side).
    const auto left = test::noise (8192, 5), right = test::noise (8192, 6);
    struct Change
    {
        int slot;
        float value;
        size_t from; // the first sample compared (a pan that lands mid-chunk keeps its polynomial
                     // gains to the chunk's end)
    };
    const Change changes[] = { { slot::gain, -9.0f, 960 },
                               { slot::drywet, 0.3f, 960 },
                               { slot::pan, 0.6f, 1024 },
                               { slot::swid1 + 1, 0.9f, 4096 },
                               { slot::swid1 + 3, 0.1f, 4096 } };
    for (auto [changed, value, from] : changes)
    {
        auto moved = test::makePrepared (rate), held = test::makePrepared (rate);
        test::setHost (*held, changed, value);
        test::process (*moved, { left, right });
        test::process (*held, { left, right });
        test::setHost (*moved, changed, value);
        const auto a = test::process (*moved, { left, right }), b = test::process (*held, { left, right });
        EXPECT_NE (a[0][10], b[0][10]) << "slot " << changed << ": no ramp at all";
        for (int ch = 0; ch < 2; ++ch)
            for (size_t i = from; i < 8192; ++i)
                ASSERT_EQ (a[(size_t) ch][i], b[(size_t) ch][i]) << "slot " << changed << " channel " << ch << " sample " << i;
    }
}

TEST (Automation, PreparedOrRestoredValuesStartWhereTheyAreSet)
{
    const auto input = test::constant (512, 0.5f);
    const auto halfGain = std::pow (10.0f, -6.0f / 20.0f);

    // Set before preparation: the first sample already has it.
    auto p = std::make_unique<VexiloProcessor>(); // megabytes of sample memory: on the heap
    test::setHost (*p, slot::gain, -6.0f);
    p->prepareToPlay (rate, blockSize);
    EXPECT_EQ (test::process (*p, { input, input })[0][0], 0.5f * halfGain);

    // Restored while running: heard from the next block's first sample.
    juce::MemoryBlock state;
    auto other = std::make_unique<VexiloProcessor>();
    other->setPluginParameter (slot::gain, 6.0f);
    other->getStateInformation (state);
    p->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (test::process (*p, { input, input })[0][0], 0.5f * std::pow (10.0f, 6.0f / 20.0f));
}
