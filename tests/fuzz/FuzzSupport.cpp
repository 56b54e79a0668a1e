#include "FuzzSupport.h"

#include "support/AllocationCounter.h"

#include <cstdio>
#include <cstdlib>

namespace korrin::fuzz
{

VexiloProcessor& processor()
{
    // Never destroyed: the run ends with the process.
    static auto* p = []
    {
        static const juce::ScopedJuceInitialiser_GUI juce;
        auto* created = new VexiloProcessor();
        created->seedRandom (1);
        return created;
    }();
    return *p;
}

void fail (const char* what)
{
    std::fprintf (stderr, "korrin fuzz: %s\n", what);
    std::abort();
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* data = buffer.getReadPointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite (data[i]))
                return false;
    }
    return true;
}

void processChecked (VexiloProcessor& p, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto inputFinite = allFinite (buffer);
    std::size_t allocations = 0, frees = 0;
    {
        const test::ScopedAllocationCounter counter;
        p.processBlock (buffer, midi);
        allocations = counter.allocations();
        frees = counter.frees();
    }
    if (allocations != 0 || frees != 0)
        fail ("processBlock allocated or freed memory");
    if (inputFinite && !allFinite (buffer))
        fail ("finite input gave non-finite output");
}

} // namespace korrin::fuzz
