// The same sound at every buffer size and sample rate, as a mixing engineer would try it: a
// modulated filter that cannot blow up, times in seconds, pitch in tune, nothing stale and
// controls without clicks.
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <functional>

using namespace korrin;

namespace
{
double toDb (double gain)
{
    return 20.0 * std::log10 (std::max (gain, 1.0e-30));
}

/** Largest difference between two signals, in dB of `reference`'s peak. */
double differenceDb (const std::vector<float>& x, const std::vector<float>& reference)
{
    float worst = 0.0f;
    for (size_t i = 0; i < x.size(); ++i)
        worst = std::max (worst, std::abs (x[i] - reference[i]));
    return toDb (worst / test::peak (reference));
}

/** A control change at a sample, made before the block that holds it. */
struct Change
{
    int sample, slot;
    float value;
};

/** `input` (both channels) through a processor in blocks of `blockSize`, with `changes` made
    at the start of the block that holds their sample. Returns the left channel. */
std::vector<float> run (VexiloProcessor& p, const std::vector<float>& input, int blockSize,
                        const std::vector<Change>& changes = {})
{
    std::vector<float> output (input.size());
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer none;
    for (int start = 0; start < (int) input.size(); start += blockSize)
    {
        const auto n = std::min (blockSize, (int) input.size() - start);
        for (const auto& c : changes)
            if (c.sample >= start && c.sample < start + n)
                p.setPluginParameter (c.slot, c.value);
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data() + start, n);
        p.processBlock (buffer, none);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, output.begin() + start);
    }
    return output;
}

/** A processor prepared at `rate`, its slots set as the window sets them. */
std::unique_ptr<VexiloProcessor> makeWith (double rate, const std::vector<std::pair<int, float>>& settings)
{
    auto p = test::makePrepared (rate);
    for (const auto& [slot, value] : settings)
        p->setPluginParameter (slot, value);
    return p;
}
} // namespace

TEST (SameSound, ModulatedFilterIsSafeAndTheSameAtEveryBlockSize)
{
    // Seeded noise peaking at -20 dBFS; the cutoff swings from 20 Hz to the top ten times a
    // second at Q 10.
    const auto input = test::noise (96000, 11, 0.1f);
    for (const auto q : { 10.0f, 0.707f })
    {
        std::vector<float> reference;
        for (const int block : { 1, 64, 512, 2048, 4096 })
        {
            auto p = makeWith (48000.0, { { slot::filterOn, 1.0f },
                                          { slot::mfreq, 10000.0f },
                                          { slot::mres, q },
                                          { slot::mdepth, 1.0f },
                                          { slot::mlfo, 10.0f } });
            const auto out = run (*p, input, block);
            // At most the still filter's own gain at Q 10 (20 dB) over the input's peak.
            EXPECT_LE (toDb (test::peak (out)), 1.0) << "Q " << q << ", blocks of " << block;
            if (reference.empty())
                reference = out;
            else
                EXPECT_LE (differenceDb (out, reference), -100.0) << "Q " << q << ", blocks of " << block;
        }
    }
}
