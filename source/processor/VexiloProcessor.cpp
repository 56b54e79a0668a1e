#include "processor/VexiloProcessor.h"

#include "editor/VexiloEditor.h"
#include "processor/OpusAudioFormat.h"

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
} // namespace

VexiloProcessor::VexiloProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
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

VexiloProcessor::~VexiloProcessor() = default;

void VexiloProcessor::createParameters()
{
    const auto& table = korrin::parameterTable();
    const auto makeFloat = [&table] (int index)
    {
        const auto& s = table[(size_t) index];
        return new juce::AudioParameterFloat (juce::ParameterID{ s.id, 0 }, s.name, s.minimum, s.maximum, s.defaultValue);
    };
    const auto add = [this] (auto* parameter)
    {
        addParameter (parameter);
        return parameter;
    };

    amountParam = add (makeFloat (korrin::slot::amount));
    rateParam = add (makeFloat (korrin::slot::rate));
    crushParam = add (makeFloat (korrin::slot::crush));
    pitchParam = add (makeFloat (korrin::slot::pitch));
    dryWetParam = add (makeFloat (korrin::slot::drywet));
    gainParam = add (makeFloat (korrin::slot::gain));
    modeParam = add (new juce::AudioParameterInt (juce::ParameterID{ "mode", 0 }, "Mode", 0, 5, 0));
    freezeParam = add (new juce::AudioParameterBool (juce::ParameterID{ "freeze", 0 }, "Freeze", false));
    reverseParam = add (new juce::AudioParameterBool (juce::ParameterID{ "reverse", 0 }, "Reverse", false));

    for (int index : { 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 35, 23, 24, 25, 26, 27, 28, 29, 30 })
        indexedParams[(size_t) index] = add (makeFloat (index));
}

juce::RangedAudioParameter* VexiloProcessor::getHostParameter (int slot) const noexcept
{
    using namespace korrin::slot;
    switch (slot)
    {
        case amount: return amountParam;
        case rate: return rateParam;
        case crush: return crushParam;
        case pitch: return pitchParam;
        case drywet: return dryWetParam;
        case gain: return gainParam;
        case mode: return modeParam;
        case freeze: return freezeParam;
        case reverse: return reverseParam;
        default: break;
    }
    if (slot < 0 || slot >= korrin::kNumSlots)
        return nullptr;
    return indexedParams[(size_t) slot];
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
    return new VexiloEditor (*this);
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

    setSlot (index, value);
    pushToHost (index, value);

    if (!isPrepared.load())
        return;
    if (index == korrin::slot::mfreq || index == korrin::slot::mres || index == korrin::slot::mtype)
        updateMetaFilter();
    else if (index >= korrin::slot::sfreq1 && index <= korrin::slot::swid1 + 3)
        updateSideEQ();
}

void VexiloProcessor::pushToHost (int index, float value)
{
    if (index == korrin::slot::mode)
    {
        // Truncated toward zero within the engine range first: converting a huge float to
        // int is undefined, and the parameter limits to 0..5 anyway.
        const auto n = (int) juce::jlimit (0.0f, 5.0f, std::trunc (value));
        if (n != modeParam->get())
            modeParam->setValueNotifyingHost (modeParam->convertTo0to1 ((float) n));
        return;
    }

    if (index == korrin::slot::freeze || index == korrin::slot::reverse)
    {
        auto* p = index == korrin::slot::freeze ? freezeParam : reverseParam;
        const auto on = value > 0.5f;
        if (on != p->get())
            p->setValueNotifyingHost (on ? 1.0f : 0.0f);
        return;
    }

    if (auto* p = dynamic_cast<juce::AudioParameterFloat*> (getHostParameter (index)))
    {
        if (!approximatelyEqual (value, p->get()))
            p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
}

korrin::BiquadCoefficients VexiloProcessor::metaFilterDesign() const noexcept
{
    using namespace korrin::slot;
    const auto sr = (float) currentSampleRate;
    return korrin::designMetaFilter (sr, slotValue (mfreq), slotValue (mres), korrin::metaFilterModeFor (slotValue (mtype)));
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

void VexiloProcessor::updateMetaFilter()
{
    if (isPrepared.load())
        metaFilterMailbox.post ({ metaFilterDesign() });
}

void VexiloProcessor::updateSideEQ()
{
    if (isPrepared.load())
        sideEQMailbox.post (sideEQDesigns());
}

void VexiloProcessor::installPendingDesigns() noexcept
{
    std::array<korrin::BiquadCoefficients, 1> meta;
    if (metaFilterMailbox.take (meta))
        chain.setMetaFilter (meta[0]);

    std::array<korrin::BiquadCoefficients, 4> side;
    if (sideEQMailbox.take (side))
        chain.setSideEQ (side);
}

korrin::BiquadCoefficients VexiloProcessor::getMetaFilterCoefficients (int channel) const noexcept
{
    return (channel == 0 ? chain.metaFilterL : chain.metaFilterR).c;
}

korrin::BiquadCoefficients VexiloProcessor::getSideEQCoefficients (int band) const noexcept
{
    return chain.sideEQFilters[(size_t) juce::jlimit (0, 3, band)].c;
}

void VexiloProcessor::prepareToPlay (double sampleRate, int)
{
    currentSampleRate = sampleRate;
    chain.prepare (sampleRate);
    isPrepared.store (true);

    // Nothing is processing now, so the designs go straight into the filters.
    metaFilterMailbox.discard();
    sideEQMailbox.discard();
    chain.setMetaFilter (metaFilterDesign());
    chain.setSideEQ (sideEQDesigns());
}

void VexiloProcessor::releaseResources()
{
    chain.release();
    isPrepared.store (false);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VexiloProcessor();
}
