/*
 * Runs blocks through one long-lived processor and aborts the process when a check on a block
 * breaks. The processor is built on the first request and handed out by reference afterwards, so
 * its state carries over from one fuzz input to the next unless the caller resets it. The block
 * check compares the buffer before and after processing, and prints the processor's settings and
 * filter coefficients before it aborts on a bad output.
 */
#include "FuzzSupport.h"

#include "support/AllocationCounter.h"

#include <cstdio>
#include <cstdlib>

namespace korrin::fuzz
{

VexiloProcessor& processor()
{
    // Never destroyed, and JUCE never shut down: the run ends with the process. (A static
    // initialiser would shut JUCE down after the statics made later are gone, the timer
    // thread's list among them.)
    static auto* p = []
    {
        // Made before the processor, so JUCE is already initialised when its constructor runs.
        static const auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
        juce::ignoreUnused (initialiser);
        auto* created = new VexiloProcessor();
        // Runs once, at creation: later calls do not seed again.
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

// An empty buffer counts as finite, so a block of 0 samples passes.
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
    // Taken before processing, because processBlock writes its output over the input.
    const auto inputFinite = allFinite (buffer);
    std::size_t allocations = 0, frees = 0;
    {
        // The scope closes before the checks, so their own printing is not counted.
        const test::ScopedAllocationCounter counter;
        p.processBlock (buffer, midi);
        allocations = counter.allocations();
        frees = counter.frees();
    }
    if (allocations != 0 || frees != 0)
        fail ("processBlock allocated or freed memory");
    if (inputFinite && !allFinite (buffer))
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (!std::isfinite (buffer.getSample (ch, i)))
                {
                    std::fprintf (stderr, "korrin fuzz: first non-finite output at channel %d, sample %d of %d\n", ch, i,
                                  buffer.getNumSamples());
                    // The break leaves only the inner loop; this ends the outer one too, so just
                    // the first bad sample is printed.
                    ch = buffer.getNumChannels();
                    break;
                }
        std::fprintf (stderr, "korrin fuzz: slots");
        for (int slot = 0; slot < kNumSlots; ++slot)
            std::fprintf (stderr, " %d=%g", slot, (double) p.getPluginParameter (slot));
        const auto meta = p.getMetaFilterDesign();
        std::fprintf (stderr, "\nkorrin fuzz: meta filter %g %g %g %g %g, envelope %g\n", (double) meta.b0, (double) meta.b1,
                      (double) meta.b2, (double) meta.a1, (double) meta.a2, (double) p.getEnvelope());
        for (int band = 0; band < 4; ++band)
        {
            const auto c = p.getSideEQCoefficients (band);
            std::fprintf (stderr, "korrin fuzz: band %d %g %g %g %g %g\n", band, (double) c.b0, (double) c.b1, (double) c.b2,
                          (double) c.a1, (double) c.a2);
        }
        fail ("finite input gave non-finite output");
    }
}

} // namespace korrin::fuzz
