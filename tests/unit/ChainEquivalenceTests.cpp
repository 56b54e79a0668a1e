// The engine's chain against the plain per-sample path: the same output, within float
// rounding, for every engine and tone stage whose output draws nothing at random.
#include "FilterDesign.h"
#include "support/PlainChain.h"

#include <gtest/gtest.h>

#include <functional>

using namespace korrin;

namespace
{
constexpr double rate = 48000.0;
constexpr int length = 24000;

// One row of the test matrix. `apply` edits a fresh copy of baseValues, so a row states just its
// differences and nothing carries over from the row before.
struct Setting
{
    const char* name;
    std::function<void (ChainValues&)> apply;
};

// The sample rate has to be filled in here because the glitch values carry their own copy, apart
// from the rate given to prepare.
ChainValues baseValues()
{
    ChainValues v;
    v.glitch.sampleRate = (float) rate;
    v.filter = { 1000.0f, 0.707f, 0.5f, 0.0f, 0.0f, 0.0f };
    return v;
}

// Sets an engine going through the freeze flag, with no start action. The STRETCHER row doesn't
// use it: that engine gets a latch and a start action in the test loop instead.
void frozen (ChainValues& v, int engine)
{
    v.glitch.engine = engine;
    v.glitch.freeze = true;
    v.glitch.amount = 0.7f;
    v.glitch.rate = 4.0f;
}

// A width and its peak filter must change together, since the chain is handed both. The centres
// rise by a factor of four per band: 200, 800, 3200 and 12800 Hz.
void widths (ChainValues& v, std::array<float, 4> w)
{
    v.widths = w;
    for (int band = 0; band < 4; ++band)
        v.sideEQ[(size_t) band] = designSidePeak ((float) rate, 200.0f * std::pow (4.0f, (float) band), w[(size_t) band]);
}

// Leaves the glitch settings alone, so that frozen can be laid on top, as the last row of settings
// does with GATER.
void allToneStages (ChainValues& v)
{
    v.crush = 0.3f;
    v.pitch = 7.0f;
    v.filterOn = true;
    v.filter = { 1500.0f, 3.0f, 2.0f, 0.6f, 0.9f, 0.5f };
    widths (v, { 0.8f, 0.5f, 0.2f, 0.9f });
    v.grainMix = 0.5f;
    v.grainFeedback = 0.6f;
    v.grainPitch = 5.0f;
    v.grainSpray = 0.0f; // spray draws decide the grain positions; without it they change nothing
    v.panRate = 3.0f;
    v.panDepth = 0.7f;
}

const std::vector<Setting>& settings()
{
    static const std::vector<Setting> all{
        { "default", [] (ChainValues&) {} },
        { "STUTTER frozen", [] (ChainValues& v) { frozen (v, stutterEngine); } },
        { "STUTTER reversed", [] (ChainValues& v) { frozen (v, stutterEngine), v.glitch.reverse = true; } },
        { "CRUSH frozen", [] (ChainValues& v) { frozen (v, crushEngine); } },
        { "MODULATOR frozen", [] (ChainValues& v) { frozen (v, modulatorEngine); } },
        { "GATER frozen", [] (ChainValues& v) { frozen (v, gaterEngine); } },
        // The only random draws here are SCATTER's, so their order is the plain one.
        { "SCATTER frozen", [] (ChainValues& v) { frozen (v, scatterEngine); } },
        { "STRETCHER latched", [] (ChainValues& v) { v.glitch.engine = stretcherEngine, v.glitch.rate = 3.0f; } },
        { "crush", [] (ChainValues& v) { v.crush = 0.6f; } },
        { "pitch up", [] (ChainValues& v) { v.pitch = 7.0f; } },
        { "pitch down", [] (ChainValues& v) { v.pitch = -12.0f; } },
        // An octave up, the heads catch up with the newest samples at the end of each window.
        { "pitch octave up", [] (ChainValues& v) { v.pitch = 12.0f; } },
        { "filter", [] (ChainValues& v) { v.filterOn = true, v.filter = { 800.0f, 4.0f, 1.0f, 0.5f, 0.0f, 0.7f }; } },
        { "grains",
          [] (ChainValues& v) { v.grainMix = 0.6f, v.grainFeedback = 0.8f, v.grainPitch = -7.0f, v.grainSpray = 0.0f; } },
        // Grains an octave up behind a 1 ms delay catch up with what the block writes.
        { "grains reading what they write", [] (ChainValues& v)
          { v.grainMix = 0.5f, v.grainTimeMs = 1.0f, v.grainFeedback = 0.7f, v.grainPitch = 12.0f, v.grainSpray = 0.0f; } },
        { "pan", [] (ChainValues& v) { v.pan = -0.6f; } },
        { "one side band",
          [] (ChainValues& v) {
              // Just the third width leaves 0.5; the next row moves all four, so the two cover a
              // single active band and the full set.
              widths (v, { 0.5f, 0.5f, 0.1f, 0.5f });
          } },
        { "four side bands",
          [] (ChainValues& v) {
              widths (v, { 0.7f, 0.1f, 0.95f, 0.3f });
          } },
        { "dry/wet and gain", [] (ChainValues& v) { v.crush = 0.4f, v.dryWet = 0.35f, v.gainDb = -7.5f; } },
        { "every tone stage", allToneStages },
        { "every tone stage, GATER", [] (ChainValues& v) { allToneStages (v), frozen (v, gaterEngine); } },
    };
    return all;
}

// Kind 0 is noise between -0.5 and 0.5, kind 1 a rising sine, and any other kind single clicks of
// 0.9 in silence.
std::vector<float> signal (int kind, int channel)
{
    std::vector<float> x ((size_t) length);
    // The seed depends on the channel, so the noise differs between left and right and has a side
    // signal, yet repeats from run to run.
    juce::Random random (11 + channel);
    for (int i = 0; i < length; ++i)
    {
        const auto t = (double) i / rate;
        switch (kind)
        {
            case 0: x[(size_t) i] = random.nextFloat() - 0.5f; break;
            case 1:
                // The phase 20t + 4000t² has the slope 20 + 8000t, so the sweep climbs from 20 Hz
                // to about 4 kHz over the half second. It is the same in both channels.
                x[(size_t) i] = 0.6f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (20.0 * t + 4000.0 * t * t));
                break;
            // Channel 0 clicks at samples 0, 4000, 8000 and so on; channel 1 is 37 samples
            // earlier, with its first click at 3963.
            default: x[(size_t) i] = (i + 37 * channel) % 4000 == 0 ? 0.9f : 0.0f; break;
        }
    }
    return x;
}
} // namespace

// Both paths get the same seed, values, actions and block boundaries, so a difference in output
// comes from the processing itself.
TEST (ChainEquivalence, MatchesThePlainPathForEveryStageSignalAndBlockSize)
{
    // The two chains are reused for every combination, so prepare must clear whatever the last run
    // left in delays and filters.
    auto chain = std::make_unique<EffectChain>();
    test::PlainChain plain;
    const std::atomic<bool> latched{ true };
    for (const auto& setting : settings())
        for (int kind = 0; kind < 3; ++kind)
            for (int blockSize : { 1, 17, 511, 2048 })
            {
                auto values = baseValues();
                setting.apply (values);
                // The pointer is set just for the STRETCHER row; below, it also decides whether a
                // start action is sent.
                if (values.glitch.engine == stretcherEngine)
                    values.latched = &latched;
                // Seeding both generators alike before each run keeps the draws in step. SCATTER
                // would otherwise pick different slices on the two sides.
                chain->seedRandom (5);
                plain.chain->seedRandom (5);
                chain->prepare (rate);
                plain.prepare (rate);

                // Processing is in place, so the plain path needs its own copies taken before the
                // first block.
                auto fastL = signal (kind, 0), fastR = signal (kind, 1);
                auto plainL = fastL, plainR = fastR;
                for (int start = 0; start < length; start += blockSize)
                {
                    // The last block may be short: with blocks of 511, 46 full ones cover 23506
                    // samples and 494 remain.
                    const auto n = std::min (blockSize, length - start);
                    // The latched engine's event, started as its button starts it.
                    GlitchActions startActions;
                    startActions.reset (n, BeatGrid(), false);
                    startActions.add ({ 0, GlitchAction::Kind::requestedStart });
                    // The event starts once, at sample 0 of the first block. Later blocks must get
                    // null, or the engine would be started again in each. The pointer is renewed
                    // on every pass because startActions lives for one block.
                    values.actions = start == 0 && values.latched != nullptr ? &startActions : nullptr;
                    chain->process (fastL.data() + start, fastR.data() + start, n, 2, values);
                    plain.process (plainL.data() + start, plainR.data() + start, n, 2, values);
                }
                // Stops after a few reports so that one broken stage doesn't flood the log. The
                // tolerance is 1e-5 up to a magnitude of 1 and relative above it, so 4e-5 at 4.
                // The comparison is negated so that a NaN, which compares false, counts as a
                // mismatch.
                int mismatches = 0;
                for (int i = 0; i < length && mismatches < 3; ++i)
                    for (auto [a, b] :
                         { std::pair{ fastL[(size_t) i], plainL[(size_t) i] }, { fastR[(size_t) i], plainR[(size_t) i] } })
                        if (!(std::abs (a - b) <= 1.0e-5f * std::max (1.0f, std::abs (b))))
                        {
                            ADD_FAILURE() << setting.name << ", signal " << kind << ", blocks of " << blockSize << ": sample "
                                          << i << " is " << a << ", the plain path gives " << b;
                            ++mismatches;
                        }
            }
}
