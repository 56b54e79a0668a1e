#include "StateFormat.h"
#include "VexiloProcessor.h"

void VexiloProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    std::vector<std::pair<int, float>> values;
    for (int i = 0; i < korrin::kNumSlots; ++i)
        values.emplace_back (i, slotValue (i));
    auto xml = korrin::state::makeElement (values);
    xml->setAttribute (korrin::state::apiKeyAttribute, apiKey);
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
    snapRampsRequest.store (true); // a restored state is heard at once, not ramped into

    if (isPrepared.load())
    {
        updateMetaFilter();
        updateSideEQ();
    }
}
