#pragma once

// What a host saves is what the musician set, checked the same way through either format:
// RATE under tempo sync, and a controller's move, which the host's parameter follows.
#include "../support/HostTimeline.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <functional>

namespace korrin::test
{

/** `blocks` blocks of noise through `plugin` for a host playing at 120 BPM, with the events
    `midiFor` gives, the message thread running between blocks as a host's does. */
inline void playWithMessages (juce::AudioPluginInstance& plugin, int blocks,
                              const std::function<void (int, juce::MidiBuffer&)>& midiFor = {})
{
    constexpr int blockSize = 512;
    HostTimeline head;
    plugin.setPlayHead (&head);
    plugin.setPlayConfigDetails (2, 2, 48000.0, blockSize);
    plugin.prepareToPlay (48000.0, blockSize);
    juce::Random random (3);
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);
        juce::MidiBuffer midi;
        if (midiFor)
            midiFor (b, midi);
        head.sample = (std::int64_t) b * blockSize;
        plugin.processBlock (buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    plugin.releaseResources();
    plugin.setPlayHead (nullptr);
}

/** The parameter the host shows by this name (the formats list others beside the plug-in's
    own, a bypass among them). */
inline juce::AudioProcessorParameter& parameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return *p;
    ADD_FAILURE() << "no parameter " << name;
    return *plugin.getParameters()[0];
}

/** The normalised value of parameter `name` in `into` after it restores `from`'s saved state. */
inline float restoredValue (juce::AudioPluginInstance& from, juce::AudioPluginInstance& into, const juce::String& name)
{
    juce::MemoryBlock state;
    from.getStateInformation (state);
    into.setStateInformation (state.getData(), (int) state.getSize());
    playWithMessages (into, 1);
    return parameter (into, name).getValue();
}

/** `synced` has a tempo division chosen (and RATE at its default of 1 Hz): played at 120 BPM,
    its RATE stays as set, and so does a second instance's that restores its state. */
inline void expectRateSavedAsSet (juce::AudioPluginInstance& synced, juce::AudioPluginInstance& second)
{
    const auto set = (1.0f - 0.1f) / 9.9f;
    ASSERT_NEAR (parameter (synced, "Rate").getValue(), set, 1e-4f);
    playWithMessages (synced, 8);
    EXPECT_NEAR (parameter (synced, "Rate").getValue(), set, 1e-4f);
    EXPECT_NEAR (restoredValue (synced, second, "Rate"), set, 1e-4f);
}

/** Controller 1 at 127 in one block, then 40 blocks without controllers: AMOUNT stays 1, the
    host's parameter shows 1 and a saved project has 1; a move of the host's parameter
    afterwards (automation) wins. */
inline void expectControllersHeld (juce::AudioPluginInstance& plugin, juce::AudioPluginInstance& second,
                                   juce::AudioPluginInstance& third)
{
    auto& amount = parameter (plugin, "Amount");
    ASSERT_EQ (amount.getValue(), 0.0f);
    playWithMessages (plugin, 41,
                      [] (int block, juce::MidiBuffer& midi)
                      {
                          if (block == 0)
                              midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 0);
                      });
    EXPECT_FLOAT_EQ (amount.getValue(), 1.0f);
    EXPECT_FLOAT_EQ (restoredValue (plugin, second, "Amount"), 1.0f);

    amount.setValueNotifyingHost (0.3f);
    playWithMessages (plugin, 4);
    EXPECT_NEAR (amount.getValue(), 0.3f, 1e-6f);
    EXPECT_NEAR (restoredValue (plugin, third, "Amount"), 0.3f, 1e-6f);
}

} // namespace korrin::test
