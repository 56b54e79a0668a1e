#include "VexiloProcessor.h"

korrin::ProjectState VexiloProcessor::currentProject() const
{
    const juce::ScopedLock lock (projectLock);
    korrin::ProjectState project;
    for (int i = 0; i < korrin::kNumSlots; ++i)
        project.slots[(size_t) i] = slotValue (i);
    project.tempoDivision = tempoSyncIndex.load();
    project.seed = getSeed();
    project.patterns = patterns;
    // PATTERN CHOICE, which a note's pick moves too; <Patterns chosen=...> says it for older builds.
    project.patterns.chosen =
        (int) korrin::limitToRange (korrin::slot::patternChoice, slotValue (korrin::slot::patternChoice)) - 1;
    project.apiKey = apiKey;
    const juce::ScopedLock sampleLock (sampleStateLock);
    project.sample = loadedSample;
    return project;
}

void VexiloProcessor::applyProject (const korrin::ProjectState& given, bool recallSample)
{
    auto project = given; // PATTERN CHOICE is the chosen pattern
    project.slots[(size_t) korrin::slot::patternChoice] = (float) (project.patterns.chosen + 1);
    {
        const juce::ScopedLock lock (projectLock);
        for (int i = 0; i < korrin::kNumSlots; ++i)
            setSlot (i, project.slots[(size_t) i]);
        apiKey = project.apiKey;
        if (project.seed)
            setSeed (*project.seed);
        patterns = project.patterns;
        patternPlaying.store (-1, std::memory_order_relaxed);
        postPatterns (true);
        tempoSyncIndex.store (project.tempoDivision);
        if (recallSample)
            recall (project.sample);
    }
    // The host hears of its parameters outside the lock: a host may hold a lock of its own
    // while it saves on another thread.
    for (int i = 0; i < korrin::kNumSlots; ++i)
        pushToHost (i, project.slots[(size_t) i]);
    // A block between the slots' setting and the host's parameters' may have read the old
    // parameters back into their slots: set again, so that a save at once is what was set.
    for (const int i : korrin::hostParameterOrder())
        setSlot (i, project.slots[(size_t) i]);
    snapRamps(); // a restored state is heard at once, not ramped into
    if (isPrepared.load())
        updateSideEQ();
}

void VexiloProcessor::recall (const korrin::state::SampleIdentity& sample)
{
    const juce::ScopedLock lock (sampleStateLock);
    // Decoding a file is no work for a host's restore call: the message thread does it.
    pendingRecall = sample;
    triggerAsyncUpdate();
}

void VexiloProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    destData = korrin::state::wrap (*korrin::writeProject (currentProject(), korrin::StateUse::project));
}

void VexiloProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = korrin::state::unwrap (data, sizeInBytes);
    if (xml == nullptr)
        return;
    auto current = currentProject();
    current.seed = freshSeed(); // a state saved before seeds were kept takes a fresh one
    // A state that names a sample loads it again, so that a file changed since is noticed.
    applyProject (korrin::readProject (*xml, current, korrin::StateUse::project), korrin::state::readSample (*xml).has_value());
}

std::uint64_t VexiloProcessor::freshSeed()
{
    juce::Random random; // seeded from the time and the system
    return (std::uint64_t) random.nextInt64();
}
