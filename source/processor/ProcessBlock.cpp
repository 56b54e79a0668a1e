// The host-facing half of the audio path: the block's parameters, tempo and MIDI, handed
// to the engine's chain as one set of values.
#include "InputGuard.h"
#include "VexiloProcessor.h"

#include <algorithm>
#include <cmath>

bool VexiloProcessor::readHostTempo() noexcept
{
    auto playing = false;
    grid = {};
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
        {
            playing = position->getIsPlaying();
            const auto bpm = position->getBpm();
            if (bpm)
                hostBpm.store ((float) *bpm);
            const auto ppq = position->getPpqPosition();
            if (playing && bpm && ppq && slotValue (korrin::slot::grid) > 0.5f)
                grid = korrin::BeatGrid::forBlock (*ppq, *bpm, currentSampleRate, gridSpacingPpq(), kMaxBpm);
        }
    const auto stopped = hostPlaying && !playing;
    hostPlaying = playing;
    return stopped;
}

float VexiloProcessor::divisionsPerQuarter() const noexcept
{
    const auto division = tempoSyncIndex.load();
    return division >= 0 && division < (int) kMult.size() ? kMult[(size_t) division] : 0.0f;
}

double VexiloProcessor::gridSpacingPpq() const noexcept
{
    // The tempo bar's division, a quarter note when none is chosen.
    const auto perQuarter = divisionsPerQuarter();
    return perQuarter > 0.0f ? 1.0 / perQuarter : 1.0;
}

void VexiloProcessor::snapshotParameters() noexcept
{
    using namespace korrin::slot;
    setSlot (amount, amountParam->get());
    setSlot (rate, rateParam->get());

    // A host may report any tempo: none, NaN or absurd values are no tempo, and beyond
    // 1000 BPM (no host's range goes further) the tempo is held there, which keeps the
    // synced rate, and the event lengths and engine phases drawn from it, finite.
    const auto perQuarter = divisionsPerQuarter();
    const auto bpm = hostBpm.load();
    if (perQuarter > 0.0f && bpm > 0.0f && std::isfinite (bpm))
        setSlot (rate, std::min (bpm, kMaxBpm) / 60.0f * perQuarter);

    setSlot (crush, crushParam->get());
    setSlot (pitch, pitchParam->get());
    setSlot (drywet, dryWetParam->get());
    setSlot (gain, gainParam->get());
    setSlot (mode, (float) modeParam->get());
    setSlot (freeze, freezeParam->get() ? 1.0f : 0.0f);
    setSlot (reverse, reverseParam->get() ? 1.0f : 0.0f);

    for (size_t i = 0; i < indexedParams.size(); ++i)
        if (indexedParams[i] != nullptr)
            setSlot ((int) i, indexedParams[i]->get());
}

void VexiloProcessor::readMidi (const juce::MidiBuffer& midi, int numSamples, bool transportStopped) noexcept
{
    using korrin::GlitchCue;
    const auto exact = slotValue (korrin::slot::exact) > 0.5f;
    const auto keys = slotValue (korrin::slot::keys) > 0.5f;
    const auto lastSample = std::max (0, numSamples - 1);
    cues.clear();
    // A key let go by a stop, or by KEYS going off, never holds its event.
    if ((transportStopped || !keys) && heldKeys.releaseAll())
        cues.add ({ 0, GlitchCue::Kind::end, 0 });

    // Raw bytes: building juce::MidiMessage objects could allocate for long messages.
    for (const auto event : midi)
    {
        if (event.numBytes < 3)
            continue;
        const auto at = std::clamp (event.samplePosition, 0, lastSample);
        const auto status = event.data[0] & 0xf0;
        const auto noteOn = status == 0x90 && event.data[2] != 0;
        const auto noteOff = status == 0x80 || (status == 0x90 && event.data[2] == 0);
        const auto key = event.data[1] - korrin::kFirstEngineKey;
        if (keys && (noteOn || noteOff) && key >= 0 && key < korrin::HeldEngineKeys::numKeys)
        {
            const auto engine = noteOn ? heldKeys.press (key) : heldKeys.release (key);
            if (engine >= 0)
                cues.add ({ at, GlitchCue::Kind::startEngine, engine });
            else if (engine == korrin::HeldEngineKeys::none)
                cues.add ({ at, GlitchCue::Kind::end, 0 });
        }
        else if (noteOn)
        {
            if (exact || grid.isActive()) // on the grid, a note waits for the next line
                cues.add ({ exact ? at : 0, GlitchCue::Kind::start, 0 });
            else
                triggerRequest.store (true);
        }
        else if (status == 0xb0)
        {
            const auto v = (float) event.data[2] / 127.0f;
            switch (event.data[1])
            {
                case 1: setSlot (korrin::slot::amount, v); break;
                case 7: setSlot (korrin::slot::drywet, v); break;
                case 74: setSlot (korrin::slot::rate, 0.1f * std::pow (100.0f, v)); break;
                case 120: // all sound off
                case 123: // all notes off
                    if (keys && heldKeys.releaseAll())
                        cues.add ({ at, GlitchCue::Kind::end, 0 });
                    break;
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

    const auto transportStopped = readHostTempo();
    snapshotParameters();
    installPendingDesigns();
    readMidi (midi, numSamples, transportStopped);

    auto values = chainValues (triggerRequest.exchange (false));
    values.snapRamps = snapRampsRequest.exchange (false);
    values.cues = cues.size() > 0 ? &cues : nullptr;
    auto* left = numChannels > 0 ? buffer.getWritePointer (0) : nullptr;
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;
    chain.process (left, right, numSamples, numChannels, values);
    soundingKeyEngine.store (chain.glitch.soundingKeyEngine(), std::memory_order_relaxed);
}

korrin::MetaFilterSettings VexiloProcessor::metaFilterSettings() const noexcept
{
    using namespace korrin::slot;
    return { slotValue (mfreq), slotValue (mres), slotValue (mlfo), slotValue (mdepth), slotValue (mtype), slotValue (menv) };
}

korrin::ChainValues VexiloProcessor::chainValues (bool startEvent) const noexcept
{
    using namespace korrin::slot;
    korrin::ChainValues v;
    const auto sr = (float) currentSampleRate;
    v.glitch.sampleRate = sr;
    v.glitch.amount = slotValue (amount);
    v.glitch.rate = slotValue (rate);
    v.glitch.freeze = slotValue (freeze) > 0.5f;
    v.glitch.reverse = slotValue (reverse) > 0.5f;
    v.glitch.autoTriggerEnabled = slotValue (autoTrigger) > 0.5f;
    v.glitch.autoTriggerSuppressed = slotValue (autoSuppress) > 0.5f;
    // Limited as a float first: an editor write may have left any finite value in the slot.
    v.glitch.engine = (int) juce::jlimit (0.0f, 5.0f, slotValue (mode));
    v.glitch.smoothMs = slotValue (smooth);
    v.glitch.grid = grid;
    v.filter = metaFilterSettings();
    v.sideEQ = sideEQDesigns();
    v.widths = { slotValue (swid1), slotValue (swid1 + 1), slotValue (swid1 + 2), slotValue (swid1 + 3) };
    v.sideFrequencies = { slotValue (sfreq1), slotValue (sfreq1 + 1), slotValue (sfreq1 + 2), slotValue (sfreq1 + 3) };
    v.filterOn = slotValue (filterOn) > 0.5f;
    v.crush = slotValue (crush);
    v.pitch = slotValue (pitch);
    v.grainMix = slotValue (gmix);
    v.grainTimeMs = slotValue (gtime);
    v.grainFeedback = slotValue (gfb);
    v.grainPitch = slotValue (gpitch);
    v.grainSpray = slotValue (gspray);
    v.pan = slotValue (pan);
    v.panRate = slotValue (panrate);
    v.panDepth = slotValue (pandep);
    v.dryWet = slotValue (drywet);
    v.gainDb = slotValue (gain);
    v.startEvent = startEvent;
    v.latched = &engineLatched;
    return v;
}
