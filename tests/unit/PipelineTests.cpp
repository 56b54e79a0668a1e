/*
 * Drives a whole VexiloProcessor through processBlock and checks the samples it returns, the
 * settings it holds and its use of the heap. Most tests build a fresh prepared processor, set
 * parameters as a host would, run a known signal through the process helper and compare it with
 * values worked out in the test. State tests use processBlockWith instead, which discards the
 * audio and looks only at what the MIDI did. Settings must be made before the block that should
 * show them. Play heads and transports are lent to the processor by address, so the tests detach
 * them before they go out of scope.
 */
#include "support/AllocationCounter.h"
#include "PatternLine.h"
#include "support/HostTimeline.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <set>

using namespace korrin;
using test::process;

namespace
{
// A play head that reports a tempo and nothing else about the position. The tempo can be changed
// or left empty, but the object must outlive its use by the processor.
struct FixedTempo : juce::AudioPlayHead
{
    explicit FixedTempo (std::optional<double> t) : tempo (t) {}
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        // Without a tempo the caller still gets a position, only one with no BPM in it. That is a
        // different case from having no play head at all.
        if (tempo)
            info.setBpm (*tempo);
        return info;
    }
    std::optional<double> tempo;
};

// Velocity 0 matters here: by MIDI convention such a note-on means note-off, and
// OnlyRealNoteOnsTrigger relies on that.
juce::MidiMessage noteOn (int velocity = 100)
{
    return juce::MidiMessage::noteOn (1, 60, (juce::uint8) velocity);
}

// Sent on channel 3 while noteOn uses channel 1, so the controller tests also show that
// controllers work away from the first channel.
juce::MidiMessage controller (int number, int value)
{
    return juce::MidiMessage::controllerEvent (3, number, value);
}

// Runs one stereo block of silence with all messages at sample 0, in the order given. The output
// is dropped, so this suits tests that read the processor's state. With samples at 0 the messages
// still arrive, in a block that has no audio.
void processBlockWith (VexiloProcessor& p, int samples, std::vector<juce::MidiMessage> messages = {})
{
    juce::AudioBuffer<float> buffer (2, samples);
    // juce::AudioBuffer does not zero its memory on construction.
    buffer.clear();
    juce::MidiBuffer midi;
    for (const auto& m : messages)
        midi.addEvent (m, 0);
    p.processBlock (buffer, midi);
}
} // namespace

TEST (Pipeline, DefaultSettingsPassTheInputUnchanged)
{
    auto p = test::makePrepared();
    const std::vector<std::vector<float>> input{ test::noise (5000, 1), test::noise (5000, 2) };
    // 333 does not divide 5000 (15 * 333 = 4995), so the block edges fall at uneven places in the
    // signal.
    const auto out = process (*p, input, 333);
    // The mid/side split and rebuild may move a sample by a rounding step, no more.
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < input[ch].size(); ++i)
            ASSERT_NEAR (out[ch][i], input[ch][i], 6e-8f);
}

TEST (Pipeline, MonoBufferUsesTheLeftInputForBothLanes)
{
    auto p = test::makePrepared();
    // Hard left makes the two lanes differ, so the one output channel shows which lane it carries.
    // An average of both lanes would give only 0.707 times the input.
    test::setHost (*p, slot::pan, -1.0f); // left gain sqrt 2, right gain 0
    const auto input = test::sine (440.0, 48000.0, 2048);
    const auto out = process (*p, { input });
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (out[0][i], input[i] * std::sqrt (2.0f), 1e-6f);
}

TEST (Pipeline, ExtraChannelsComeOutSilent)
{
    auto p = test::makePrepared();
    std::vector<std::vector<float>> input;
    for (int ch = 0; ch < 4; ++ch)
        input.push_back (test::noise (1000, ch + 1));
    const auto out = process (*p, input, 256);
    // With blocks of 256, sample 10 lies in the first block and sample 900 in the fourth, which
    // starts at 768.
    EXPECT_NEAR (out[0][10], input[0][10], 6e-8f);
    EXPECT_NEAR (out[1][900], input[1][900], 6e-8f);
    // These channels went in with noise and processBlock works in place, so exact zeros mean they
    // were cleared, not just left alone.
    EXPECT_EQ (test::peak (out[2]), 0.0f);
    EXPECT_EQ (test::peak (out[3]), 0.0f);
}

TEST (Pipeline, WithoutAnInputBusTheInputIsSilence)
{
    // Built by hand because the bus layout has to be set before prepareToPlay.
    auto p = std::make_unique<VexiloProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::disabled());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (p->setBusesLayout (layout));
    p->prepareToPlay (48000.0, 512);

    // The buffer holds noise although there is no input bus. The processor must treat that as
    // leftover content of the output channels and not let it through.
    const auto out = process (*p, { test::noise (1024, 1), test::noise (1024, 2) });
    EXPECT_EQ (test::peak (out[0]), 0.0f);
    EXPECT_EQ (test::peak (out[1]), 0.0f);
}

TEST (Pipeline, GlobalCrushQuantises)
{
    const auto input = test::sine (100.0, 48000.0, 4800, 0.7f);
    {
        // 0 is off; the smallest step a host can set, 0.01, is above the 0.001 threshold.
        auto p = test::makePrepared();
        // Exact equality is possible here, unlike in the stereo test: one input feeds both lanes,
        // so the side signal is zero and the rebuild loses nothing.
        EXPECT_EQ (test::process (*p, { input })[0], input);
        test::setHost (*p, slot::crush, 0.01f);
        // The crush amount sets the steps per unit as a power of two: 0.01 gives 2 to the 15.855,
        // about 59,000, and 1 gives 2 to the 1.5, about 2.83.
        const auto steps = std::exp2 (16.0f - 14.5f * 0.01f);
        const auto out = process (*p, { input })[0];
        int changed = 0;
        for (size_t i = 0; i < input.size(); ++i)
        {
            ASSERT_FLOAT_EQ (out[i], std::round (input[i] * steps) / steps);
            changed += out[i] != input[i];
        }
        // Half a step is only about 8.4e-6 here, so the count proves that the crush ran and did
        // not just come close to the input.
        EXPECT_GT (changed, 1000);
    }
    {
        auto p = test::makePrepared();
        test::setHost (*p, slot::crush, 1.0f);
        const auto out = process (*p, { input })[0];
        const auto steps = std::exp2 (1.5f);
        std::set<float> levels;
        for (size_t i = 0; i < input.size(); ++i)
        {
            ASSERT_FLOAT_EQ (out[i], std::round (input[i] * steps) / steps);
            // Small negative samples round to -0.0, which the set treats as equal to 0.0, so zero
            // counts as one level. The peak, 0.7 * 2.83 = 1.98, rounds to 2 steps.
            levels.insert (out[i]);
        }
        EXPECT_EQ (levels.size(), 5u); // -2, -1, 0, 1, 2 steps of 1 / 2.83
    }
}

TEST (Pipeline, DryWetBlendsProcessedAndDry)
{
    const auto input = test::sine (100.0, 48000.0, 2400, 0.9f);
    const auto steps = std::exp2 (1.5f);
    // 0.999 is the point from which the mix counts as fully wet, so it is tested next to 1.
    for (float d : { 0.0f, 0.25f, 0.5f, 0.999f, 1.0f })
    {
        auto p = test::makePrepared();
        test::setHost (*p, slot::crush, 1.0f);
        test::setHost (*p, slot::drywet, d);
        const auto out = process (*p, { input })[0];
        for (size_t i = 0; i < input.size(); ++i)
        {
            const auto wet = std::round (input[i] * steps) / steps;
            // At 0.999 a plain blend would differ from the wet signal by up to 0.001 * 0.177, or
            // 1.8e-4. The tolerance of 1e-6 is tight enough to tell the two apart.
            const auto expected = d >= 0.999f ? wet : wet * d + input[i] * (1.0f - d);
            ASSERT_NEAR (out[i], expected, 1e-6f) << d;
        }
    }
}

TEST (Pipeline, MasterGainScalesTheOutput)
{
    const auto input = test::noise (2000, 5);
    // The factor is 10 to the power db / 20, so -40 dB gives 0.01 and 6 dB gives 1.99526. The
    // tolerance below grows with it, which keeps the check relative.
    for (auto [db, factor] : { std::pair{ -40.0f, 0.01f }, { 0.0f, 1.0f }, { 6.0f, 1.99526f }, { 40.0f, 100.0f } })
    {
        auto p = test::makePrepared();
        test::setHost (*p, slot::gain, db);
        const auto out = process (*p, { input, input })[1];
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR (out[i], input[i] * factor, 1e-5f * factor) << db;
    }
}

TEST (Pipeline, ControllersAreSettingChangesTheHostFollows)
{
    auto p = test::makePrepared();
    // Reads what the host sees, which can lag behind getPluginParameter until pushControllerMoves
    // runs. The cast is unchecked, so the slot must be a float parameter.
    const auto host = [&] (int s) { return static_cast<juce::AudioParameterFloat*> (p->getHostParameter (s))->get(); };
    // Controllers 74, 1 and 7 move RATE, AMOUNT and DRYWET, and the values hold by the end of the
    // same block. 127 reaches the top of the range and 0 the bottom.
    processBlockWith (*p, 64, { controller (74, 127), controller (1, 127), controller (7, 0) });
    EXPECT_FLOAT_EQ (p->getPluginParameter (slot::rate), 10.0f);
    EXPECT_FLOAT_EQ (p->getPluginParameter (slot::amount), 1.0f);
    EXPECT_FLOAT_EQ (p->getPluginParameter (slot::drywet), 0.0f);

    // Held through blocks without controllers before the message thread has pushed them...
    for (int block = 0; block < 3; ++block)
        processBlockWith (*p, 64, { controller (20, 127) });
    EXPECT_FLOAT_EQ (p->getPluginParameter (slot::amount), 1.0f);
    // The audio thread changed only the processor's own setting; the host's parameter keeps its
    // old value until the push.
    EXPECT_FLOAT_EQ (host (slot::amount), 0.0f);
    // ...and after: the host's parameters show them, and a saved project has them.
    p->pushControllerMoves();
    // Many blocks follow the push because the pushed value is now also the host's, and reading it
    // back must not disturb the setting.
    for (int block = 0; block < 40; ++block)
        processBlockWith (*p, 64);
    EXPECT_FLOAT_EQ (host (slot::amount), 1.0f);
    EXPECT_FLOAT_EQ (host (slot::drywet), 0.0f);
    EXPECT_NEAR (host (slot::rate), 10.0f, 1e-5f);
    EXPECT_FLOAT_EQ (p->getPluginParameter (slot::amount), 1.0f);
    EXPECT_FLOAT_EQ (p->currentProject().slots[slot::amount], 1.0f);

    // A move of the host's parameter (automation, the knob) wins, as a later controller does.
    test::setHost (*p, slot::amount, 0.25f);
    // The host moves AMOUNT and a controller moves DRYWET ahead of the same block. Each must win
    // on its own slot without touching the other.
    processBlockWith (*p, 64, { controller (7, 64) });
    EXPECT_FLOAT_EQ (p->getPluginParameter (slot::amount), 0.25f);
    EXPECT_FLOAT_EQ (p->getPluginParameter (slot::drywet), 64.0f / 127.0f);
    // pushControllerMoves has not been called again, so the host's DRYWET is out of date. A block
    // without messages must not pull the setting back to it.
    processBlockWith (*p, 64);
    EXPECT_FLOAT_EQ (p->getPluginParameter (slot::amount), 0.25f);
    EXPECT_FLOAT_EQ (p->getPluginParameter (slot::drywet), 64.0f / 127.0f);
}

TEST (Pipeline, NoteOnInTheMiddleOfABlockStartsTheEventAtItsFirstSample)
{
    auto p = test::makePrepared();
    test::setHost (*p, slot::mode, 1.0f); // CRUSH changes every sample it touches
    test::setHost (*p, slot::amount, 1.0f);
    const auto input = test::noise (2048, 4, 0.3f);
    // Position 700 counts from the start of the signal, so the note falls in the second block, 188
    // samples after its start at 512.
    const auto out = process (*p, { input, input }, 512, { { 700, noteOn() } })[0];

    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (out[(size_t) i], input[(size_t) i]) << i;
    // The change is there at 512 already, not first at 700: a trigger takes effect from the start
    // of the block that contains it.
    EXPECT_NE (out[512], input[512]);
}

TEST (Pipeline, OnlyRealNoteOnsTrigger)
{
    auto p = test::makePrepared();
    processBlockWith (*p, 32, { noteOn (0), juce::MidiMessage::noteOff (1, 60), juce::MidiMessage::pitchWheel (1, 100) });
    EXPECT_FALSE (p->getScheduler().eventActive());
    // The lowest velocity that still counts as a note-on, on the last channel and a very low note,
    // so neither channel nor pitch decides whether it triggers.
    processBlockWith (*p, 32, { juce::MidiMessage::noteOn (16, 3, (juce::uint8) 1) });
    EXPECT_TRUE (p->getScheduler().eventActive());
}

TEST (Pipeline, TwoNoteOnsInABlockStartOneEvent)
{
    const auto input = test::noise (4096, 8);
    // Both processors are prepared with the same arguments, so their random draws match and the
    // outputs can be compared exactly.
    auto one = test::makePrepared (48000.0, 3);
    auto two = test::makePrepared (48000.0, 3);
    for (auto* p : { one.get(), two.get() })
        test::setHost (*p, slot::mode, 5.0f); // SCATTER draws from the shared generator
    test::setHost (*one, slot::amount, 0.7f);
    test::setHost (*two, slot::amount, 0.7f);
    const auto a = process (*one, { input, input }, 512, { { 10, noteOn() } });
    // Both notes lie in the first block of 512. A second event start would take extra draws and
    // change what follows.
    const auto b = process (*two, { input, input }, 512, { { 10, noteOn() }, { 400, noteOn() } });
    EXPECT_EQ (a, b);
}

TEST (Pipeline, EmptyBlockStillConsumesATrigger)
{
    auto p = test::makePrepared();
    processBlockWith (*p, 0, { noteOn() });
    EXPECT_TRUE (p->getScheduler().eventActive());
    // The request must be used up as well, or the next block would start the event again.
    EXPECT_FALSE (p->triggerRequest.load());
}

TEST (Pipeline, TempoSyncOverridesTheRate)
{
    auto p = test::makePrepared();
    processBlockWith (*p, 16);
    p->tempoSyncIndex = 1;
    processBlockWith (*p, 16);
    // With sync on but no tempo known, the rate falls back to the RATE parameter, here 1.
    EXPECT_FLOAT_EQ (p->blockRate(), 1.0f); // no tempo reported yet

    FixedTempo head (120.0);
    p->setPlayHead (&head);
    // 120 BPM is 2 beats a second, and indices 0 to 4 multiply that by 0.5, 1, 2, 4 and 8. The
    // indices 5 and -1 are out of range and fall back to RATE.
    const std::pair<int, float> cases[] = { { 0, 1.0f },  { 1, 2.0f }, { 2, 4.0f }, { 3, 8.0f },
                                            { 4, 16.0f }, { 5, 1.0f }, { -1, 1.0f } };
    for (auto [index, rate] : cases)
    {
        p->tempoSyncIndex = index;
        processBlockWith (*p, 16);
        EXPECT_FLOAT_EQ (p->blockRate(), rate) << index;
        EXPECT_FLOAT_EQ (p->getPluginParameter (slot::rate), 1.0f) << index; // RATE as set, which is saved
    }

    FixedTempo noTempo (std::nullopt);
    p->setPlayHead (&noTempo);
    p->tempoSyncIndex = 1;
    processBlockWith (*p, 16);
    EXPECT_FLOAT_EQ (p->hostBpm.load(), 120.0f); // kept from the last report
    EXPECT_FLOAT_EQ (p->blockRate(), 2.0f);
    // Both play heads are declared after the processor and so destroyed before it; the pointer has
    // to be cleared first.
    p->setPlayHead (nullptr);
}

TEST (Pipeline, AbsurdHostTempoKeepsTheRateFinite)
{
    const auto inf = std::numeric_limits<double>::infinity();
    // Accepted tempos are bounded on both sides. 3e38 is finite and 1e-3 is positive, yet both are
    // refused, while 1000 BPM is taken and gives 1000 / 60 * 8 = 133.3.
    const std::pair<double, float> cases[] = {
        { 3.0e38, 1.0f }, // no tempo: the RATE parameter's 1
        { 1000.0, 1000.0f / 60.0f * 8.0f },
        { inf, 1.0f },
        { std::numeric_limits<double>::quiet_NaN(), 1.0f },
        { -120.0, 1.0f },
        { 1e-3, 1.0f },
    };
    for (const auto& [bpm, rate] : cases)
        for (int engine = 0; engine < 6; ++engine)
        {
            // A new processor for each case, because the last good tempo is kept and would hide a
            // refused one.
            auto p = test::makePrepared();
            test::setHost (*p, slot::mode, (float) engine);
            test::setHost (*p, slot::amount, 1.0f);
            p->tempoSyncIndex = 4;
            FixedTempo head (bpm);
            p->setPlayHead (&head);
            // Starts an event without MIDI, so the engine under test really runs at the derived
            // rate.
            p->triggerRequest = true;
            const auto out = process (*p, { test::noise (4096, 1), test::noise (4096, 2) }, 512);
            p->setPlayHead (nullptr);
            EXPECT_FLOAT_EQ (p->blockRate(), rate) << bpm;
            for (const auto& channel : out)
                for (const auto x : channel)
                    ASSERT_TRUE (std::isfinite (x)) << "bpm " << bpm << ", engine " << engine;
        }
}

TEST (Pipeline, OddBlocksChannelsAndRatesStayFinite)
{
    for (double rate : { 8000.0, 22050.0, 44100.0, 96000.0, 192000.0 })
        for (int channels : { 1, 2, 3, 8 })
        {
            auto p = test::makePrepared (rate);
            for (int s : { 3, 12, 13, 15, 23, 27, 35 }) // every tone stage on, cutoffs near the top
                p->setPluginParameter (s, parameterTable()[(size_t) s].maximum);
            p->setPluginParameter (slot::filterOn, 1.0f);
            p->setPluginParameter (slot::freeze, 1.0f);
            std::vector<std::vector<float>> input;
            for (int ch = 0; ch < channels; ++ch)
                input.push_back (test::noise (3000, ch + 1));
            // The same processor runs all three sizes in turn, so filter and delay state carries
            // over from one block size to the next.
            for (int block : { 1, 7, 513 })
            {
                const auto out = process (*p, input, block);
                for (const auto& channel : out)
                    for (auto v : channel)
                        ASSERT_TRUE (std::isfinite (v)) << rate << " " << channels << " " << block;
            }
            // An empty block after real audio must also pass without trouble.
            processBlockWith (*p, 0);
        }
}

TEST (Pipeline, ProcessBlockNeitherAllocatesNorFrees)
{
    auto p = test::makePrepared();
    for (int s : { 3, 23, 27, 35, 15, 30 })
        p->setPluginParameter (s, parameterTable()[(size_t) s].maximum * 0.6f);
    p->setPluginParameter (slot::filterOn, 1.0f);
    p->setPluginParameter (slot::swid1, 0.9f);
    p->setPluginParameter (slot::crush, 0.3f);
    p->setPluginParameter (slot::pan, 0.3f);
    p->setPluginParameter (slot::autoTrigger, 1.0f);
    p->setPluginParameter (slot::amount, 1.0f);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (noteOn(), 3);
    midi.addEvent (controller (74, 90), 5);
    midi.addEvent (controller (1, 100), 6);
    // 300 bytes do not fit in the storage inside a juce::MidiMessage, so turning this event into
    // one during the block would allocate and be counted.
    const std::vector<juce::uint8> sysex (300, 0x11);
    midi.addEvent (juce::MidiMessage::createSysExMessage (sysex.data(), (int) sysex.size()), 7);

    // A host restores states of twelve full patterns while it plays (on its own thread: here
    // between blocks); the audio thread takes each whole at its next block.
    PatternBank banks[2];
    const juce::MemoryBlock states[] = { test::stateWithFullPatterns (7, banks[0]), test::stateWithFullPatterns (8, banks[1]) };

    // No host time; then GRID and tempo sync on a host that reports every block, one that
    // rounds its position, and one that says nothing new after the transport's start.
    using Reports = test::HostTimeline::Reports;
    for (const std::optional<Reports> reports : { std::optional<Reports>{}, std::optional (Reports::everyBlock),
                                                  std::optional (Reports::roundedTicks), std::optional (Reports::onChanges) })
    {
        test::HostTimeline host;
        if (reports)
            host.reports = *reports;
        // Each pass has its own timeline, so the play head is set again before any block of the
        // pass runs.
        p->setPlayHead (reports ? &host : nullptr);
        p->setPluginParameter (slot::grid, reports ? 1.0f : 0.0f);
        // Hits of every engine on the host's steps, with values, sweeps and eight locks.
        p->setPattern (0, *readPatternLine ("lane=SC-MG.T-X..S-CCM amount=5.3.9..2..4..1.7 repeat=2.8.1.4.3..2.5.. "
                                            "lock=1:pitch=5,3:pitch=-7,2:mfreq=400,8:gain=-6,13:swid2=0.9,14:gpitch=4,"
                                            "9:pan=0.5,16:rate=8,12:sfreq3=5000,13:sfreq3=200")
                               .pattern);
        p->setPluginParameter (slot::pattern, reports ? 1.0f : 0.0f);
        // Index 3 is four times the beat rate; -1 turns sync off where no host reports a tempo.
        p->tempoSyncIndex = reports ? 3 : -1;
        for (int engine = 0; engine < 6; ++engine)
            for (const auto frozen : { false, true }) // the per-sample path and the frozen block path
            {
                p->setPluginParameter (slot::mode, (float) engine);
                p->setPluginParameter (slot::freeze, frozen ? 1.0f : 0.0f);
                p->setPluginParameter (slot::mres, 2.0f + (float) engine); // a posted design to install
                p->engineLatched = engine == 4;
                for (int block = 0; block < 200; ++block)
                {
                    // The filter, pitch shifter and grain delay fade out, stop, come back and restart.
                    const auto on = block / 7 % 2 == 0;
                    p->setPluginParameter (slot::filterOn, on ? 1.0f : 0.0f);
                    // Each stretch lasts 7 blocks and the pitch goes 7, 0, 7, -3. Only every other
                    // off stretch brings it to 0; the others jump straight to another shift.
                    p->setPluginParameter (slot::pitch, on ? 7.0f : (block / 7 % 4 == 1 ? 0.0f : -3.0f));
                    p->setPluginParameter (slot::gmix, on ? 0.6f : 0.0f);
                    // REPEAT's keyed draws, and a pass that starts clean when the transport
                    // starts again after standing still for a block.
                    p->setPluginParameter (slot::repeat, block / 13 % 2 == 0 ? 1.0f : 0.0f);
                    // Stopped only in blocks 49, 99, 149 and 199, each a single block.
                    host.playing = block % 50 != 49;
                    // CLEAN and CLASSIC crossfaded, now and then both ways at once.
                    p->setPluginParameter (slot::clean, block / 11 % 2 == 0 || block % 23 == 0 ? 1.0f : 0.0f);
                    // The filter LFO and the auto-pan on the beat, their note lengths changing.
                    p->setPluginParameter (slot::lfoSync, (float) (block % 25));
                    // 7 shares no factor with 25, so this visits all 25 values in jumps while the
                    // LFO steps through them one by one.
                    p->setPluginParameter (slot::panSync, (float) ((block * 7) % 25));
                    if (block % 40 == 39)
                    {
                        // Restores happen at blocks 39, 79, 119, 159 and 199 and alternate between
                        // the two states, so each brings different patterns from the one before.
                        const auto& state = states[(size_t) (block / 40 % 2)];
                        p->setStateInformation (state.getData(), (int) state.getSize());
                        // The restored state brings its own settings, so the pattern, grid and
                        // engine of this pass are put back.
                        p->setPluginParameter (slot::pattern, reports ? 1.0f : 0.0f);
                        p->setPluginParameter (slot::grid, reports ? 1.0f : 0.0f);
                        p->setPluginParameter (slot::mode, (float) engine);
                        p->pushControllerMoves();
                    }
                    const auto input = test::noise (512, block);
                    buffer.copyFrom (0, 0, input.data(), 512);
                    buffer.copyFrom (1, 0, input.data(), 512);
                    // Counting starts only now, because building the noise above allocates.
                    // Anything added between here and the checks is counted too.
                    const test::ScopedAllocationCounter counter;
                    p->processBlock (buffer, midi);
                    ASSERT_EQ (counter.allocations(), 0u) << engine << " " << frozen << " " << (reports ? (int) *reports : -1);
                    // Frees are checked separately: memory allocated elsewhere, such as a replaced
                    // state, could be released inside the block without any allocation showing.
                    ASSERT_EQ (counter.frees(), 0u) << engine << " " << frozen << " " << (reports ? (int) *reports : -1);
                    host.sample += 512;
                }
            }
    }
    // The last timeline ended with its pass, so the pointer is cleared before more blocks run.
    p->setPlayHead (nullptr);

    // The own transport, its loop going round inside blocks (a bar at 300 BPM: its events
    // split), stopped and started again, with and without REPEAT.
    OwnTransport transport;
    transport.setTempo (300.0);
    transport.setLoopBars (1);
    p->useOwnTransport (&transport);
    p->setPluginParameter (slot::pattern, 1.0f);
    p->setPluginParameter (slot::grid, 1.0f);
    for (int block = 0; block < 400; ++block)
    {
        // Stops for one block at 89, 179, 269 and 359. REPEAT is on for the first and third of
        // these and off for the others, so both cases see a stop and a restart.
        transport.setPlaying (block % 90 != 89);
        p->setPluginParameter (slot::repeat, block / 100 % 2 == 0 ? 1.0f : 0.0f);
        const auto input = test::noise (512, block);
        buffer.copyFrom (0, 0, input.data(), 512);
        buffer.copyFrom (1, 0, input.data(), 512);
        const test::ScopedAllocationCounter counter;
        p->processBlock (buffer, midi);
        ASSERT_EQ (counter.allocations(), 0u) << "own transport, block " << block;
        ASSERT_EQ (counter.frees(), 0u) << "own transport, block " << block;
    }
    // The transport is destroyed before the processor, so it is detached here.
    p->useOwnTransport (nullptr);
}
