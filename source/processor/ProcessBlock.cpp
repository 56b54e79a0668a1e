// The host-facing half of the audio path: the block's parameters, tempo and MIDI, handed
// to the engine's chain as one set of values.
#include "HostParameters.h"
#include "InputGuard.h"
#include "ParameterLocks.h"
#include "VexiloProcessor.h"

#include <algorithm>
#include <utility>
#include <cmath>

// Hands the host's position to hostClock, with whatever fields the host leaves out left unset.
// With no play head or no position the report stays empty, but the clock still advances by the
// block's length, so this must run once per block.
korrin::HostTime VexiloProcessor::readHostTime (int numSamples) noexcept
{
    std::optional<korrin::HostReport> report;
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
        {
            report.emplace();
            report->playing = position->getIsPlaying();
            if (const auto bpm = position->getBpm())
                report->bpm = *bpm;
            if (const auto ppq = position->getPpqPosition())
                report->ppq = *ppq;
            if (const auto sample = position->getTimeInSamples())
                report->sample = *sample;
        }
    const auto time = hostClock.advance (report, numSamples);
    // Zero means that no tempo is known, and snapshotParameters() then leaves the rate parameter
    // as the host set it.
    hostBpm.store (hostClock.tempo() ? (float) *hostClock.tempo() : 0.0f, std::memory_order_relaxed);
    return time;
}

float VexiloProcessor::divisionsPerQuarter() const noexcept
{
    const auto division = tempoSyncIndex.load();
    // An index outside the table, such as -1 for no division, gives 0, which callers read as sync
    // being off.
    return division >= 0 && division < (int) kMult.size() ? kMult[(size_t) division] : 0.0f;
}

double VexiloProcessor::gridSpacingPpq() const noexcept
{
    // The tempo bar's division, a quarter note when none is chosen.
    const auto perQuarter = divisionsPerQuarter();
    // A division of 2 per quarter gives a grid line every 0.5 quarter notes.
    return perQuarter > 0.0f ? 1.0 / perQuarter : 1.0;
}

void VexiloProcessor::snapshotParameters() noexcept
{
    // A controller's value holds its slot until the host's parameter moves.
    const auto& table = korrin::parameterTable();
    for (const int slot : korrin::hostParameterOrder())
    {
        const auto host = korrin::readHostParameter (table[(size_t) slot], *hostParams[(size_t) slot]);
        setSlot (slot, controllerMoves.held (slot, host).value_or (host));
    }
}

float VexiloProcessor::blockRate() const noexcept
{
    // The host clock keeps only sane tempos, so the synced rate, and the event lengths and
    // engine phases drawn from it, stay finite. It is the block's only: the slot keeps RATE
    // as the musician set it, which is what is saved.
    const auto perQuarter = divisionsPerQuarter();
    if (const auto bpm = hostBpm.load (std::memory_order_relaxed); perQuarter > 0.0f && bpm > 0.0f)
        return bpm / 60.0f * perQuarter;
    return slotValue (korrin::slot::rate);
}

void VexiloProcessor::readControllers (const juce::MidiBuffer& midi) noexcept
{
    for (const auto event : midi)
    {
        if (event.numBytes < 3 || (event.data[0] & 0xf0) != 0xb0)
            continue;
        const auto slot = korrin::ControllerMoves::slotOfController (event.data[1]);
        if (slot < 0)
            continue;
        const auto position = (float) (event.data[2] & 0x7f) / 127.0f;
        const auto value = slot == korrin::slot::rate ? korrin::rateForPosition (position) : position;
        const auto& entry = korrin::parameterTable()[(size_t) slot];
        controllerMoves.post (slot, value, korrin::readHostParameter (entry, *hostParams[(size_t) slot]));
        setSlot (slot, value);
    }
}

korrin::GlitchTiming VexiloProcessor::timingSettings() const noexcept
{
    using namespace korrin::slot;
    korrin::GlitchTiming settings;
    settings.sampleRate = currentSampleRate;
    settings.exact = slotValue (exact) > 0.5f;
    settings.keys = slotValue (keys) > 0.5f;
    settings.grid = slotValue (grid) > 0.5f;
    settings.autoTrigger = korrin::GlitchScheduler::autoTriggerCanStart (slotValue (amount), slotValue (autoTrigger) > 0.5f,
                                                                         slotValue (autoSuppress) > 0.5f);
    settings.spacingPpq = gridSpacingPpq();
    settings.repeat = slotValue (repeat) > 0.5f;
    if (slotValue (pattern) > 0.5f)
        settings.patterns = &playingPatterns.bank;
    // Limited as a float first: an editor write may have left any finite value in the slot.
    settings.choice = (int) juce::jlimit (1.0f, (float) korrin::PatternBank::numPatterns, slotValue (patternChoice)) - 1;
    return settings;
}

void VexiloProcessor::takeChoice (int chosen) noexcept
{
    // The window's, a state's or an undo's choice plays at once. The host's PATTERN CHOICE
    // may reach it a block later: the slot holds the choice until then, so that the old
    // value is not taken for a new pick.
    timingCarry.playingPattern = timingCarry.pickedPattern = -1;
    postChoiceMove (chosen);
}

void VexiloProcessor::postChoiceMove (int picked) noexcept
{
    // The slot holds the pick until the host's PATTERN CHOICE moves, as it holds a
    // controller's move, and the message thread shows the pick in the host's parameter.
    const auto choice = korrin::slot::patternChoice;
    const auto& entry = korrin::parameterTable()[(size_t) choice];
    controllerMoves.post (choice, (float) (picked + 1), korrin::readHostParameter (entry, *hostParams[(size_t) choice]));
    setSlot (choice, (float) (picked + 1));
}

void VexiloProcessor::planActions (const juce::MidiBuffer& midi, int numSamples, const korrin::HostTime& time) noexcept
{
    korrin::planGlitchActions (midi, numSamples, time, timingSettings(), triggerRequest.exchange (false), timingCarry, actions);
    if (timingCarry.midiPick >= 0)
        postChoiceMove (std::exchange (timingCarry.midiPick, -1));
    if (timingCarry.playingPattern >= 0)
        patternPlaying.store (timingCarry.playingPattern, std::memory_order_relaxed);
    const auto patternOn = slotValue (korrin::slot::pattern) > 0.5f;
    patternStep.store (patternOn ? timingCarry.laneStep : -1, std::memory_order_relaxed);
    patternWaiting.store (patternOn ? timingCarry.pickedPattern : -1, std::memory_order_relaxed);
}

void VexiloProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    auto* transport = ownTransport.load (std::memory_order_acquire);
    if (transport == nullptr)
        return processStretch (buffer, midi, false);
    // The plug-in's own transport: the block in stretches that end where its loop goes round,
    // each told its own position.
    const auto numSamples = buffer.getNumSamples();
    for (int done = 0;;)
    {
        const auto fromTop = transport->beginStretch();
        const auto length = transport->samplesBeforeLoopEnd (numSamples - done);
        if (done == 0 && length >= numSamples)
        {
            processStretch (buffer, midi, fromTop);
            transport->advance (numSamples);
            return;
        }
        juce::AudioBuffer<float> stretch (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), done, length);
        stretchMidi.clear();
        stretchMidi.addEvents (midi, done, length, -done);
        processStretch (stretch, stretchMidi, fromTop);
        transport->advance (length);
        done += length;
        if (done >= numSamples)
            return;
    }
}

void VexiloProcessor::processStretch (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool sampleFromTop)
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

    const auto time = readHostTime (numSamples);
    snapshotParameters();
    if (patternMailbox.take (playingPatterns) && std::exchange (choicesTaken, playingPatterns.choices) != playingPatterns.choices)
        takeChoice (playingPatterns.bank.chosen);
    if (time.playing && !timingCarry.wasPlaying && slotValue (korrin::slot::repeat) > 0.5f)
        chain.startPass (slotValue (korrin::slot::clean) > 0.5f); // CLEAN fades what it forgets
    installPendingDesigns();
    readControllers (midi);
    planActions (midi, numSamples, time);

    auto values = chainValues();
    values.snapRamps = snapRampsRequest.exchange (false);
    values.actions = &actions;
    values.songSample = time.sample;
    values.host = time;
    values.sampleFromTop = sampleFromTop;
    auto* left = numChannels > 0 ? buffer.getWritePointer (0) : nullptr;
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;
    chain.process (left, right, numSamples, numChannels, values);
    soundingKeyEngine.store (chain.getScheduler().soundingKeyEngine(), std::memory_order_relaxed);
}

korrin::MetaFilterSettings VexiloProcessor::metaFilterSettings() const noexcept
{
    using namespace korrin::slot;
    // The values are matched by position, so this order must follow that of MetaFilterSettings.
    return { slotValue (mfreq), slotValue (mres), slotValue (mlfo), slotValue (mdepth), slotValue (mtype), slotValue (menv) };
}

korrin::ChainValues VexiloProcessor::chainValues() const noexcept
{
    using namespace korrin::slot;
    korrin::ChainValues v;
    v.glitch.sampleRate = (float) currentSampleRate;
    for (const int s : korrin::hostParameterOrder())
        if (auto* value = korrin::chainValueOf (v, s))
            *value = slotValue (s);
    v.glitch.rate = blockRate();
    v.glitch.freeze = slotValue (freeze) > 0.5f;
    v.glitch.reverse = slotValue (reverse) > 0.5f;
    v.glitch.autoTriggerEnabled = slotValue (autoTrigger) > 0.5f;
    v.glitch.autoTriggerSuppressed = slotValue (autoSuppress) > 0.5f;
    // Limited as a float first: an editor write may have left any finite value in the slot.
    v.glitch.engine = (int) juce::jlimit (0.0f, (float) (korrin::numEngines - 1), slotValue (mode));
    v.glitch.smoothMs = slotValue (smooth);
    v.glitch.clean = slotValue (clean) > 0.5f;
    v.sideEQ = sideEQDesigns();
    v.filterOn = slotValue (filterOn) > 0.5f;
    v.latched = &engineLatched;
    v.repeat = slotValue (repeat) > 0.5f;
    v.seed = getSeed();
    v.lockTargets = &korrin::parameterLocks();
    // A note length's place in BeatLfo's list (limited as a float first, as the engine is).
    const auto choice = [this] (int s)
    { return (int) juce::jlimit (0.0f, (float) (korrin::BeatLfo::numChoices - 1), slotValue (s)); };
    v.filterLfoSync = choice (lfoSync);
    v.panSync = choice (panSync);
    return v;
}
