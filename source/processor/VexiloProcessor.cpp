#include "VexiloProcessor.h"

#include "OpusAudioFormat.h"

#include <cfloat>
#include <cmath>

namespace
{
/** Equal within the smallest normal float, or within float epsilon relative to the larger
    magnitude; values that are not finite compare exactly. */
bool approximatelyEqual (float a, float b) noexcept
{
    if (!(std::isfinite (a) && std::isfinite (b)))
        return a == b;
    const auto diff = std::abs (a - b);
    return diff <= FLT_MIN || diff <= FLT_EPSILON * std::max (std::abs (a), std::abs (b));
}

/** The host parameter a table row describes. */
std::unique_ptr<juce::RangedAudioParameter> makeHostParameter (const korrin::ParameterEntry& entry)
{
    const juce::ParameterID id{ entry.id, 0 };
    switch (entry.kind)
    {
        case korrin::ParamKind::Int:
            return std::make_unique<juce::AudioParameterInt> (id, entry.name, (int) entry.minimum, (int) entry.maximum,
                                                              (int) entry.defaultValue);
        case korrin::ParamKind::Bool:
            return std::make_unique<juce::AudioParameterBool> (id, entry.name, entry.defaultValue > 0.5f);
        case korrin::ParamKind::Float:
            return std::make_unique<juce::AudioParameterFloat> (id, entry.name, entry.minimum, entry.maximum, entry.defaultValue);
        case korrin::ParamKind::None: break;
    }
    return {};
}
} // namespace

VexiloProcessor::VexiloProcessor (EditorFactory makeEditor)
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      editorFactory (makeEditor)
{
    chain.random.setSeedRandomly();

    chain.envelopeFollower.setSampleRate ((float) currentSampleRate);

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
        setSlot (entry.slot, entry.defaultValue);
    createParameters();
}

VexiloProcessor::~VexiloProcessor()
{
    cancelPendingUpdate();
}

void VexiloProcessor::createParameters()
{
    const auto& table = korrin::parameterTable();
    for (int index : korrin::hostParameterOrder())
    {
        auto parameter = makeHostParameter (table[(size_t) index]);
        hostParams[(size_t) index] = parameter.get();
        addParameter (parameter.release());
    }

    const auto floatParam = [this] (int index) { return dynamic_cast<juce::AudioParameterFloat*> (hostParams[(size_t) index]); };
    const auto boolParam = [this] (int index) { return dynamic_cast<juce::AudioParameterBool*> (hostParams[(size_t) index]); };
    using namespace korrin::slot;
    amountParam = floatParam (amount);
    rateParam = floatParam (rate);
    crushParam = floatParam (crush);
    pitchParam = floatParam (pitch);
    dryWetParam = floatParam (drywet);
    gainParam = floatParam (gain);
    modeParam = dynamic_cast<juce::AudioParameterInt*> (hostParams[(size_t) mode]);
    freezeParam = boolParam (freeze);
    reverseParam = boolParam (reverse);

    // The float parameters without a pointer of their own, read by slot in each block.
    for (int index : korrin::hostParameterOrder())
        if (auto* f = floatParam (index); f != nullptr && f != amountParam && f != rateParam && f != crushParam &&
                                          f != pitchParam && f != dryWetParam && f != gainParam)
            indexedParams[(size_t) index] = f;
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
    return chain.sampleSlot.samplePlaying.load() ? 3600.0 : 0.0;
}

bool VexiloProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    const auto in = layouts.getMainInputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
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

    if (!isPrepared.load())
        return;
    if (index >= korrin::slot::sfreq1 && index <= korrin::slot::swid1 + 3)
        updateSideEQ();
}

void VexiloProcessor::pushToHost (int index, float value)
{
    auto* parameter = getHostParameter (index);
    if (parameter == nullptr)
        return;

    const auto& entry = korrin::parameterTable()[(size_t) index];
    if (auto* whole = dynamic_cast<juce::AudioParameterInt*> (parameter))
    {
        // Truncated toward zero within the range first: converting a huge float to int is
        // undefined, and the parameter limits to its range anyway.
        const auto n = (int) juce::jlimit (entry.minimum, entry.maximum, std::trunc (value));
        if (n != whole->get())
            whole->setValueNotifyingHost (whole->convertTo0to1 ((float) n));
    }
    else if (auto* onOff = dynamic_cast<juce::AudioParameterBool*> (parameter))
    {
        const auto on = value > 0.5f;
        if (on != onOff->get())
            onOff->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }
    else if (auto* continuous = dynamic_cast<juce::AudioParameterFloat*> (parameter))
    {
        if (!approximatelyEqual (value, continuous->get()))
            continuous->setValueNotifyingHost (continuous->convertTo0to1 (value));
    }
}

void VexiloProcessor::pressEngineButton (int engine, bool lit)
{
    setPluginParameter (korrin::slot::mode, (float) engine);
    engineLatched.store (lit);
    if (lit)
        triggerRequest.store (true);
}

std::array<korrin::BiquadCoefficients, 4> VexiloProcessor::sideEQDesigns() const noexcept
{
    const auto sr = (float) currentSampleRate;
    std::array<korrin::BiquadCoefficients, 4> designs;
    for (int band = 0; band < 4; ++band)
        designs[(size_t) band] =
            korrin::designSidePeak (sr, slotValue (korrin::slot::sfreq1 + band), slotValue (korrin::slot::swid1 + band));
    return designs;
}

void VexiloProcessor::updateSideEQ()
{
    if (isPrepared.load())
        sideEQMailbox.post (sideEQDesigns());
}

void VexiloProcessor::installPendingDesigns() noexcept
{
    std::array<korrin::BiquadCoefficients, 4> side;
    if (sideEQMailbox.take (side))
        chain.setSideEQ (side);
}

korrin::BiquadCoefficients VexiloProcessor::getSideEQCoefficients (int band) const noexcept
{
    return chain.sideEQFilters[(size_t) juce::jlimit (0, 3, band)].c;
}

void VexiloProcessor::prepareToPlay (double sampleRate, int)
{
    currentSampleRate = sampleRate;
    chain.prepare (sampleRate);
    timing = {}; // the chain has let the keys' event go
    hostClock.prepare (sampleRate);
    isPrepared.store (true);

    // Nothing is processing now, so the designs go straight into the filters.
    sideEQMailbox.discard();
    chain.metaFilter.setBlock (metaFilterSettings(), slotValue (korrin::slot::filterOn) > 0.5f, true);
    chain.setSideEQ (sideEQDesigns());
}

void VexiloProcessor::releaseResources()
{
    chain.release();
    isPrepared.store (false);
}
