/*
 * Runs the plug-in's audio block: host tempo, parameters and MIDI are gathered into slots first,
 * then the samples pass through the effect stages one at a time. The slots are the shared state:
 * the parameter snapshot fills them, controller messages then overwrite some, and the filters, the
 * glitch scheduler and the sample loop read the result. That order matters, since a snapshot taken
 * after the MIDI would wipe out what the controllers had just set. A note reaches the scheduler
 * through a request flag, taken once the scheduler has this block's values.
 */
#include "engine/InputGuard.h"
#include "processor/VexiloProcessor.h"

#include <cmath>

namespace
{
float quantise (float x, float steps) noexcept
{
    return std::round (x * steps) / steps; // halves away from zero
}

/** Mirror values the per-sample loop uses, fixed before it starts. */
struct BlockConstants
{
    // processSamples fills this struct by position, so a field moved or added here must move there
    // too: two swapped floats would still compile.
    float sampleRate;
    bool crushOn;
    float crushSteps;
    bool pitchOn;
    float pitchRatio;
    bool envelopeOn;
    bool filterOn;
    bool grainOn;
    float grainMix, grainDelay, grainFeedback, grainRatio, grainSpray;
    bool wetOnly;
    float dryWet;
    float gainFactor;
};
} // namespace

// When the play head, position or tempo is missing, hostBpm keeps its last value, so a synced rate
// carries on at the last known tempo. The value is stored unchecked; snapshotParameters tests it
// before use.
void VexiloProcessor::readHostTempo() noexcept
{
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm())
                hostBpm.store ((float) *bpm);
}

void VexiloProcessor::snapshotParameters() noexcept
{
    using namespace korrin::slot;
    setSlot (amount, amountParam->get());
    setSlot (rate, rateParam->get());

    // A host may report any tempo: none, NaN or absurd values are no tempo, and beyond
    // 1000 BPM (no host's range goes further) the tempo is held there, which keeps the
    // synced rate, and the event lengths and engine phases drawn from it, finite.
    const auto division = tempoSyncIndex.load();
    // A negative division leaves the free rate written above in place. Otherwise the result is
    // beats per second times the division's multiplier: 120 BPM with a multiplier of 2 gives 4.
    const auto bpm = hostBpm.load();
    if (division >= 0 && division < (int) kMult.size() && bpm > 0.0f && std::isfinite (bpm))
        setSlot (rate, std::min (bpm, kMaxBpm) / 60.0f * kMult[(size_t) division]);

    setSlot (crush, crushParam->get());
    setSlot (pitch, pitchParam->get());
    setSlot (drywet, dryWetParam->get());
    setSlot (gain, gainParam->get());
    setSlot (mode, (float) modeParam->get());
    setSlot (freeze, freezeParam->get() ? 1.0f : 0.0f);
    setSlot (reverse, reverseParam->get() ? 1.0f : 0.0f);

    // The array index is the slot number. Null entries leave their slot as it was, and this loop
    // runs last, so a parameter present here replaces a value set above in the same slot.
    for (size_t i = 0; i < indexedParams.size(); ++i)
        if (indexedParams[i] != nullptr)
            setSlot ((int) i, indexedParams[i]->get());
}

// Event positions within the block are not used: a controller acts on the whole block, and the
// last of several equal ones wins.
void VexiloProcessor::readMidi (const juce::MidiBuffer& midi) noexcept
{
    // Raw bytes: building juce::MidiMessage objects could allocate for long messages.
    for (const auto event : midi)
    {
        if (event.numBytes < 3)
            continue;
        // Masking off the low four bits drops the channel number, so messages on all channels are
        // accepted.
        const auto status = event.data[0] & 0xf0;
        // A note-on with velocity 0 is MIDI's other form of note-off and must not trigger.
        if (status == 0x90 && event.data[2] != 0)
        {
            // A flag, not a count: several notes in one block start a single event.
            triggerRequest.store (true);
        }
        else if (status == 0xb0)
        {
            const auto v = (float) event.data[2] / 127.0f;
            switch (event.data[1])
            {
                case 1: setSlot (korrin::slot::amount, v); break;
                case 7: setSlot (korrin::slot::drywet, v); break;
                // Exponential sweep from 0.1 at v = 0 through 1 at v = 0.5 to 10 at v = 1. It also
                // replaces a tempo-synced rate for this block.
                case 74: setSlot (korrin::slot::rate, 0.1f * std::pow (100.0f, v)); break;
                default: break;
            }
        }
    }
}

void VexiloProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    for (int ch = 2; ch < numChannels; ++ch)
        buffer.clear (ch, 0, numSamples);
    // Without an input bus the wrapper hands over output channels it has not cleared.
    for (int ch = getTotalNumInputChannels(); ch < std::min (numChannels, 2); ++ch)
        buffer.clear (ch, 0, numSamples);
    // Bad samples from upstream never reach a stage: one NaN would stay in the filter
    // states, rings and feedback paths for as long as the plug-in is loaded.
    for (int ch = 0; ch < std::min (numChannels, 2); ++ch)
        korrin::guardSamples (buffer.getWritePointer (ch), numSamples);

    readHostTempo();
    snapshotParameters();
    installPendingDesigns();
    installSideEQ (sideEQDesigns());
    readMidi (midi);
    sampleSlot.beginBlock (currentSampleRate);

    using namespace korrin::slot;
    const auto sr = (float) currentSampleRate;
    // The sample loop has not run yet, so the envelope passed here is the one the previous block
    // ended with.
    installMetaFilter (filterModulation.advance (
        { slotValue (mfreq), slotValue (mres), slotValue (mlfo), slotValue (mdepth), slotValue (mtype), slotValue (menv) }, sr,
        numSamples, envelopeFollower.envelope));

    korrin::GlitchScheduler::BlockValues values;
    values.sampleRate = sr;
    values.amount = slotValue (amount);
    values.rate = slotValue (rate);
    values.freeze = slotValue (freeze) > 0.5f;
    values.reverse = slotValue (reverse) > 0.5f;
    values.autoTriggerEnabled = slotValue (autoTrigger) > 0.5f;
    values.autoTriggerSuppressed = slotValue (autoSuppress) > 0.5f;
    // The cast drops any fraction and the limit keeps the index within 0 to 5, so 7.0 selects 5.
    values.engine = juce::jlimit (0, 5, (int) slotValue (mode));
    glitch.beginBlock (values);

    if (triggerRequest.exchange (false))
        glitch.startEvent (random);

    if (numSamples > 0)
        processSamples (buffer);

    sampleSlot.endBlock();
}

void VexiloProcessor::processSamples (juce::AudioBuffer<float>& buffer) noexcept
{
    using namespace korrin::slot;
    const auto sr = (float) currentSampleRate;
    const auto crushAmount = slotValue (crush);
    const auto pitchSemitones = slotValue (pitch);
    const auto gainDb = slotValue (gain);
    const auto mix = slotValue (gmix);

    // Crush 0 gives 2^16 = 65536 steps and crush 1 gives 2^1.5, about 2.8. Twelve semitones give a
    // ratio of 2. A grain time of 250 ms at 48 kHz is 12000 samples. Gain at or below -100 dB
    // becomes exactly 0, which is full silence.
    const BlockConstants k{
        sr,
        crushAmount > 0.001f,
        std::exp2 (16.0f - 14.5f * crushAmount),
        std::abs (pitchSemitones) > 0.05f,
        std::exp2 (pitchSemitones / 12.0f),
        slotValue (menv) > 0.001f,
        slotValue (filterOn) > 0.5f,
        mix > 0.001f,
        mix,
        juce::jlimit (1.0f, 524284.0f, slotValue (gtime) * 0.001f * sr),
        juce::jlimit (0.0f, 0.95f, slotValue (gfb)),
        std::exp2 (slotValue (gpitch) / 12.0f),
        juce::jlimit (0.0f, 1.0f, slotValue (gspray)) * 0.05f * sr,
        slotValue (drywet) >= 0.999f,
        slotValue (drywet),
        gainDb > -100.0f ? std::pow (10.0f, gainDb / 20.0f) : 0.0f,
    };

    stereoField.setWidths (slotValue (swid1), slotValue (swid1 + 1), slotValue (swid1 + 2), slotValue (swid1 + 3));
    stereoField.setBands (sideEQFilters);
    panner.setBlock (sr, slotValue (pan), slotValue (panrate), slotValue (pandep));

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();
    float* left = numChannels > 0 ? buffer.getWritePointer (0) : nullptr;
    float* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;
    const auto samplePlays = sampleSlot.playsThisBlock();

    for (int n = 0; n < numSamples; ++n)
    {
        float xL = left != nullptr ? left[n] : 0.0f;
        // A mono bus feeds its one channel to both sides.
        float xR = right != nullptr ? right[n] : xL;

        if (samplePlays)
            sampleSlot.addNext (xL, xR, numChannels);

        if (k.envelopeOn)
            envelopeFollower.process (xL, xR);

        // The x pair stays untouched from here on as the dry signal for the mix at the end; the
        // stages work on the y pair.
        float yL = xL, yR = xR;
        glitch.process (yL, yR, engineLatched.load (std::memory_order_relaxed), random);

        if (k.crushOn)
        {
            yL = quantise (yL, k.crushSteps);
            yR = quantise (yR, k.crushSteps);
        }

        if (k.pitchOn)
        {
            yL = pitchShifterL.process (yL, k.pitchRatio);
            yR = pitchShifterR.process (yR, k.pitchRatio);
        }

        if (k.filterOn)
        {
            yL = metaFilterL.processSample (yL);
            yR = metaFilterR.processSample (yR);
        }

        if (numChannels >= 2)
            stereoField.process (yL, yR);

        if (k.grainOn)
        {
            const auto wetL = grainDelayL.process (yL, k.grainDelay, k.grainFeedback, k.grainRatio, k.grainSpray, random);
            const auto wetR = grainDelayR.process (yR, k.grainDelay, k.grainFeedback, k.grainRatio, k.grainSpray, random);
            yL = yL * (1.0f - k.grainMix) + wetL * k.grainMix;
            yR = yR * (1.0f - k.grainMix) + wetR * k.grainMix;
        }

        panner.process (yL, yR);

        float outL = yL, outR = yR;
        if (!k.wetOnly)
        {
            outL = yL * k.dryWet + xL * (1.0f - k.dryWet);
            outR = yR * k.dryWet + xR * (1.0f - k.dryWet);
        }
        // Gain comes after the dry/wet mix, so it scales the dry part too.
        outL *= k.gainFactor;
        outR *= k.gainFactor;

        if (left != nullptr)
            left[n] = outL;
        if (right != nullptr)
            right[n] = outR;

        taps.push ((outL + outR) * 0.5f);
    }
}
