#include "StateFormat.h"
#include "VexiloProcessor.h"

void VexiloProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    std::vector<std::pair<int, float>> values;
    for (int i = 0; i < korrin::kNumSlots; ++i)
        values.emplace_back (i, slotValue (i));
    auto xml = korrin::state::makeElement (values);
    xml->setAttribute (korrin::state::apiKeyAttribute, apiKey);
    korrin::state::writeSeed (*xml, getSeed());
    auto saved = patterns;
    saved.chosen = getChosenPattern(); // a note's pick is the project's choice too
    korrin::state::writePatterns (*xml, saved);
    // Only what is in use, so that a state without a division or a sample (every preset)
    // reads as it always has.
    if (const auto division = tempoSyncIndex.load(); division >= 0)
        xml->setAttribute (korrin::state::tempoDivisionAttribute, division);
    {
        const juce::ScopedLock lock (sampleStateLock);
        korrin::state::writeSample (*xml, loadedSample);
    }
    destData = korrin::state::wrap (*xml);
}

void VexiloProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = korrin::state::unwrap (data, sizeInBytes);
    if (xml == nullptr)
        return;

    for (auto [slot, value] : korrin::state::readSlots (*xml))
    {
        setSlot (slot, value);
        pushToHost (slot, value);
    }

    apiKey = xml->getStringAttribute (korrin::state::apiKeyAttribute);
    // A state without a seed that reads (one saved before seeds were kept) takes a fresh one.
    setSeed (korrin::state::readSeed (*xml).value_or (freshSeed()));
    patterns = korrin::state::readPatterns (*xml); // none without the child: PATTERN has nothing to play
    patternPlaying.store (-1, std::memory_order_relaxed);
    postPatterns (true);
    if (const auto division = korrin::state::readTempoDivision (*xml))
        tempoSyncIndex.store (*division);
    if (auto sample = korrin::state::readSample (*xml))
    {
        // Decoding a file is no work for a host's restore call: the message thread does it.
        const juce::ScopedLock lock (sampleStateLock);
        pendingRecall = std::move (sample);
        triggerAsyncUpdate();
    }
    snapRampsRequest.store (true); // a restored state is heard at once, not ramped into

    if (isPrepared.load())
        updateSideEQ();
}

std::uint64_t VexiloProcessor::freshSeed()
{
    juce::Random random; // seeded from the time and the system
    return (std::uint64_t) random.nextInt64();
}
