// What a plug-in upstream may send: bursts of NaN, infinities and huge values. None may
// poison the chain: finite output throughout, and the effect still alive afterwards.
#include "InputGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace korrin;

namespace
{
/** Every tone stage on: pitch, grain delay with spray, filter with LFO and envelope,
    band widths away from neutral, auto-pan; the engine at full amount. */
void everyStageOn (VexiloProcessor& p, int engine)
{
    test::setHost (p, slot::amount, 1.0f);
    test::setHost (p, slot::mode, (float) engine);
    test::setHost (p, slot::crush, 0.3f);
    test::setHost (p, slot::pitch, 7.0f);
    test::setHost (p, slot::gmix, 0.5f);
    test::setHost (p, slot::gfb, 0.9f);
    test::setHost (p, slot::gspray, 0.5f);
    p.setPluginParameter (slot::filterOn, 1.0f);
    test::setHost (p, slot::mres, 6.0f);
    test::setHost (p, slot::mdepth, 0.7f);
    test::setHost (p, slot::menv, 0.8f);
    for (int band = 0; band < 4; ++band)
        test::setHost (p, slot::swid1 + band, band % 2 == 0 ? 0.95f : 0.05f);
    test::setHost (p, slot::panrate, 3.0f);
    test::setHost (p, slot::pandep, 1.0f);
    test::setHost (p, slot::gain, 12.0f);
}

bool allFinite (const std::vector<float>& x, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (!std::isfinite (x[(size_t) i]))
            return false;
    return true;
}
} // namespace

TEST (InputGuard, PassesNormalAudioBitForBitAndStopsTheRest)
{
    const auto inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float in, out;
    };
    const Case cases[] = { { 0.25f, 0.25f },
                           { -1.0f, -1.0f },
                           { 1.0e-42f, 1.0e-42f }, // denormal: the per-block guard flushes those
                           { kInputLimit, kInputLimit },
                           { 1.0e30f, kInputLimit },
                           { -1.0e30f, -kInputLimit },
                           { std::numeric_limits<float>::max(), kInputLimit },
                           { inf, 0.0f },
                           { -inf, 0.0f },
                           { std::numeric_limits<float>::quiet_NaN(), 0.0f } };
    for (const auto& c : cases)
        EXPECT_EQ (guardSample (c.in), c.out) << c.in;

    auto noise = test::noise (4096, 9, 50.0f);
    const auto copy = noise;
    EXPECT_FALSE (guardSamples (noise.data(), (int) noise.size()));
    EXPECT_EQ (std::memcmp (noise.data(), copy.data(), noise.size() * sizeof (float)), 0);

    noise[100] = inf;
    EXPECT_TRUE (guardSamples (noise.data(), (int) noise.size()));
    EXPECT_EQ (noise[100], 0.0f);
}

TEST (BadInput, BurstsNeverPoisonAnyEngineOrStage)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    const float bursts[] = { nan, inf, -inf, 1.0e30f, -1.0e30f };
    constexpr int length = 24000, burstStart = 8000, burstLength = 300;

    for (int engine = 0; engine < 6; ++engine)
        for (const auto value : bursts)
            for (const int blockSize : { 1, 64, 517, 4096 })
            {
                SCOPED_TRACE (testing::Message() << "engine " << engine << ", burst " << value << ", block " << blockSize);
                auto p = test::makePrepared();
                everyStageOn (*p, engine);

                std::vector<std::vector<float>> input{ test::noise (length, 1), test::noise (length, 2) };
                for (auto& channel : input)
                    std::fill (channel.begin() + burstStart, channel.begin() + burstStart + burstLength, value);
                // Glitch events fill the engine's buffers before the burst; after it the
                // signal runs through the tone stages alone.
                std::vector<std::pair<int, juce::MidiMessage>> notes;
                for (int at : { 1000, 4500, burstStart + 100 })
                    notes.emplace_back (at, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
                const auto out = test::process (*p, input, blockSize, notes);

                for (const auto& channel : out)
                {
                    EXPECT_TRUE (allFinite (channel, 0, length));
                    // Still processing audio, not stuck in silence; after NaN or infinities
                    // (silenced) not stuck at a limit either. A huge burst may still echo in
                    // the grain delay's feedback.
                    const auto tail = test::rms (channel, length - 6000, length);
                    EXPECT_GT (tail, 1.0e-3f);
                    if (!std::isfinite (value))
                    {
                        EXPECT_LT (tail, 100.0f);
                    }
                }
            }
}
