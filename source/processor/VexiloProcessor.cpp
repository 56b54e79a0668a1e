#include "VexiloProcessor.h"

#include "HostParameters.h"
#include "OpusAudioFormat.h"

#include <cmath>

VexiloProcessor::VexiloProcessor (EditorFactory makeEditor)
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      editorFactory (makeEditor)
{
    chain.seedRandomly();

    formatManager.registerFormat (new juce::WavAudioFormat(), true);
    formatManager.registerFormat (new juce::AiffAudioFormat(), false);
    formatManager.registerFormat (new juce::FlacAudioFormat(), false);
    formatManager.registerFormat (new juce::OggVorbisAudioFormat(), false);
    formatManager.registerFormat (new korrin::OpusAudioFormat(), false);
#if JUCE_MAC
    formatManager.registerFormat (new juce::CoreAudioFormat(), false);
#endif
    formatManager.registerFormat (new juce::MP3AudioFormat(), false);

    for (const auto& entry : korrin::parameterTable())
        setSlot (entry.slot, korrin::freshValue (entry));
    createParameters();
    // Controllers' moves reach the host from the message thread; tools without one push
    // them themselves.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimerHz (30);
}

VexiloProcessor::~VexiloProcessor()
{
    stopTimer();
    cancelPendingUpdate();
}

void VexiloProcessor::pushControllerMoves()
{
    controllerMoves.takeNew (
        [this] (int slot, float value)
        {
            // JUCE's VST3 wrapper passes on only the gestures made on the message thread. A
            // move the host's parameter already shows (a restored choice) needs no gesture.
            auto* parameter = hostParams[(size_t) slot];
            if (korrin::readHostParameter (korrin::parameterTable()[(size_t) slot], *parameter) == value)
                return;
            parameter->beginChangeGesture();
            pushToHost (slot, value);
            parameter->endChangeGesture();
        });
}

void VexiloProcessor::createParameters()
{
    const auto& table = korrin::parameterTable();
    for (int index : korrin::hostParameterOrder())
    {
        // The order of adding sets the host's numbering, while hostParams stays indexed by slot:
        // if the order began with 5, slot 5 would be host parameter 0 and still sit at
        // hostParams[5]. The raw pointer is taken before release() hands ownership to the base
        // class.
        auto parameter = korrin::makeHostParameter (table[(size_t) index]);
        hostParams[(size_t) index] = parameter.get();
        addParameter (parameter.release());
    }
}

void VexiloProcessor::setPattern (int index, const korrin::GlitchPattern& pattern)
{
    if (index < 0 || index >= korrin::PatternBank::numPatterns)
        return;
    const juce::ScopedLock lock (projectLock);
    patterns.patterns[(size_t) index] = pattern;
    postPatterns (false);
}

korrin::GlitchPattern VexiloProcessor::getPattern (int index) const
{
    const juce::ScopedLock lock (projectLock);
    return patterns.patterns[(size_t) juce::jlimit (0, korrin::PatternBank::numPatterns - 1, index)];
}

int VexiloProcessor::getChosenPattern() const
{
    const juce::ScopedLock lock (projectLock);
    const auto played = patternPlaying.load (std::memory_order_relaxed);
    return played >= 0 ? played : patterns.chosen;
}

korrin::PatternBank VexiloProcessor::getPatterns() const
{
    const juce::ScopedLock lock (projectLock);
    return patterns;
}

void VexiloProcessor::choosePattern (int index)
{
    index = juce::jlimit (0, korrin::PatternBank::numPatterns - 1, index);
    // The host's parameter first: the audio thread, seeing the choice before the patterns,
    // waits for the bar, and the patterns' arrival then plays it at once.
    setPluginParameter (korrin::slot::patternChoice, (float) (index + 1));
    const juce::ScopedLock lock (projectLock);
    patterns.chosen = index;
    patternPlaying.store (-1, std::memory_order_relaxed);
    postPatterns (true);
}

void VexiloProcessor::postPatterns (bool chosen) noexcept
{
    // Under projectLock: the mailbox takes one poster at a time.
    patternChoices += chosen ? 1u : 0u;
    patternMailbox.post ({ patterns, patternChoices });
}

juce::RangedAudioParameter* VexiloProcessor::getHostParameter (int slot) const noexcept
{
    if (slot < 0 || slot >= korrin::kNumSlots)
        return nullptr;
    return hostParams[(size_t) slot];
}

const juce::String VexiloProcessor::getName() const
{
    return "Korrin Drift";
}

const juce::String VexiloProcessor::getProgramName (int index)
{
    // VST3 program lists need a name for every program.
    return index == 0 ? "Default" : juce::String();
}

double VexiloProcessor::getTailLengthSeconds() const
{
    // A playing sample reports an hour of tail, so that a host that honours tails keeps processing
    // after its input stops.
    return chain.getSampleSlot().samplePlaying.load() ? 3600.0 : 0.0;
}

bool VexiloProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    const auto in = layouts.getMainInputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    // Input may be off, but otherwise must match the output: mono into stereo is refused.
    return in.isDisabled() || in == out;
}

juce::AudioProcessorEditor* VexiloProcessor::createEditor()
{
    // Without the window's factory (the tools' processors), JUCE's list of the parameters.
    if (editorFactory == nullptr)
        return new juce::GenericAudioProcessorEditor (*this);
    return editorFactory (*this);
}

float VexiloProcessor::getPluginParameter (int index) const noexcept
{
    // The cast checks both ends at once: -1 becomes a huge unsigned number and fails too.
    if ((unsigned) index >= (unsigned) korrin::kNumSlots)
        return 0.0f;
    return slotValue (index);
}

void VexiloProcessor::setPluginParameter (int index, float value)
{
    // A NaN or infinity has no place in any slot: it would reach the filter designs and the
    // host parameters. Ignored, as the state restore ignores such values.
    if ((unsigned) index >= (unsigned) korrin::kNumSlots || !std::isfinite (value))
        return;
    if (index >= korrin::kFirstOptionalSlot)
        value = korrin::limitToRange (index, value);

    setSlot (index, value);
    pushToHost (index, value);

    // The edit is not lost: prepareToPlay designs from the mirror.
    if (!isPrepared.load())
        return;
    if (index >= korrin::slot::sfreq1 && index <= korrin::slot::swid1 + 3)
        updateSideEQ();
}

void VexiloProcessor::pushToHost (int index, float value)
{
    if (auto* parameter = getHostParameter (index))
        korrin::pushToHostParameter (korrin::parameterTable()[(size_t) index], *parameter, value);
}

void VexiloProcessor::pressEngineButton (int engine, bool lit)
{
    // Engine and latch are set before the request is raised, so that they are in place when it is
    // seen. Unlighting does not withdraw a request already raised.
    setPluginParameter (korrin::slot::mode, (float) engine);
    engineLatched.store (lit);
    if (lit)
        triggerRequest.store (true);
}

std::array<korrin::BiquadCoefficients, 4> VexiloProcessor::sideEQDesigns() const noexcept
{
    const auto sr = (float) currentSampleRate;
    std::array<korrin::BiquadCoefficients, 4> designs;
    // Each group's four slots are consecutive: band 2 reads sfreq1 + 2 and swid1 + 2.
    for (int band = 0; band < 4; ++band)
        designs[(size_t) band] =
            korrin::designSidePeak (sr, slotValue (korrin::slot::sfreq1 + band), slotValue (korrin::slot::swid1 + band));
    return designs;
}

void VexiloProcessor::updateSideEQ()
{
    // The mailbox takes one poster at a time: a restore may come on a host's own thread.
    const juce::ScopedLock lock (projectLock);
    if (isPrepared.load())
        sideEQMailbox.post (sideEQDesigns());
}

void VexiloProcessor::installPendingDesigns() noexcept
{
    std::array<korrin::BiquadCoefficients, 4> side;
    // With nothing waiting, the chain keeps its present filters.
    if (sideEQMailbox.take (side))
        chain.setSideEQ (side);
}

korrin::BiquadCoefficients VexiloProcessor::getSideEQCoefficients (int band) const noexcept
{
    return chain.getSideEQDesign (juce::jlimit (0, 3, band));
}

void VexiloProcessor::useOwnTransport (korrin::OwnTransport* transport)
{
    // Under the callback lock: JUCE's player lends a play head of its own to a block that
    // starts without one, and takes it back at the block's end.
    const juce::ScopedLock lock (getCallbackLock());
    if (transport != nullptr)
        transport->prepare (currentSampleRate);
    ownTransport.store (transport, std::memory_order_release);
    setPlayHead (transport);
}

void VexiloProcessor::prepareToPlay (double sampleRate, int)
{
    currentSampleRate = sampleRate;
    if (auto* transport = ownTransport.load())
        transport->prepare (sampleRate);
    stretchMidi.ensureSize (8192); // a loop's end splits a block's events without allocating
    chain.prepare (sampleRate);
    // The chain has let the keys' event go; the pattern a note picked is still the one playing.
    const auto playing = timingCarry.playingPattern;
    timingCarry = {};
    timingCarry.playingPattern = playing;
    hostClock.prepare (sampleRate);
    isPrepared.store (true);

    // Nothing is processing now, so the designs go straight into the filters.
    sideEQMailbox.discard();
    chain.snapMetaFilter (metaFilterSettings(), slotValue (korrin::slot::filterOn) > 0.5f);
    chain.setSideEQ (sideEQDesigns());
}

void VexiloProcessor::releaseResources()
{
    chain.release();
    isPrepared.store (false);
}
