#pragma once

// What a host saves is what the musician set, checked the same way through either format:
// RATE under tempo sync, and a controller's move, which the host's parameter follows.
#include "../support/HostTimeline.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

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

/** The samples of `blocks` blocks of a constant through `plugin` (a host at 120 BPM, 48 kHz,
    from the song's start) that its events change, `beforeBlock` acting before each block as
    a host's automation does, the message thread running between blocks. */
inline std::vector<bool> changedSamples (juce::AudioPluginInstance& plugin, int blocks,
                                         const std::function<void (int)>& beforeBlock)
{
    constexpr int blockSize = 512;
    constexpr float constant = 0.3173f;
    HostTimeline head;
    plugin.setPlayHead (&head);
    plugin.setPlayConfigDetails (2, 2, 48000.0, blockSize);
    plugin.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    std::vector<bool> changed;
    for (int b = 0; b < blocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            std::fill (buffer.getWritePointer (ch), buffer.getWritePointer (ch) + blockSize, constant);
        beforeBlock (b);
        juce::MidiBuffer midi;
        head.sample = (std::int64_t) b * blockSize;
        plugin.processBlock (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
            changed.push_back (buffer.getSample (0, i) != constant);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    plugin.releaseResources();
    plugin.setPlayHead (nullptr);
    return changed;
}

/** PATTERN CHOICE through a format, on the factory preset Pattern Breaks (PATTERN on, its
    one pattern of sixteenths in pattern 1; `loadPreset` loads it as the format does): the
    host automates the choice to 2, an empty pattern, in the middle of bar 1, and the hits
    after it in bar 1 still play while bar 2 (from 2 s at 120 BPM) plays nothing; a note
    picking pattern 1 again shows in the host's parameter, and a second instance restoring
    the saved state shows the choice and plays the pattern. */
inline void expectPatternChoiceFromTheHost (juce::AudioPluginInstance& plugin, juce::AudioPluginInstance& second,
                                            const std::function<void (juce::AudioPluginInstance&)>& loadPreset)
{
    loadPreset (plugin);
    // The host reads the plug-in's parameters again: at its request (VST3) or as it runs it (LV2).
    auto& pattern = parameter (plugin, "Pattern");
    for (int waited = 0; pattern.getValue() < 0.5f && waited < 2000; waited += 10)
        playWithMessages (plugin, 1);
    ASSERT_GT (pattern.getValue(), 0.5f) << "PATTERN, as the preset sets it";
    auto& choice = parameter (plugin, "Pattern Choice");
    ASSERT_NEAR (choice.getValue(), 0.0f, 1e-6f);
    constexpr int sixteenth = 6000, bar = 16 * sixteenth;
    const auto at = 3 * sixteenth + 100; // before the CRUSH hit on the bar's fifth sixteenth
    const auto changed = changedSamples (plugin, 2 * bar / 512 + 1,
                                         [&] (int block)
                                         {
                                             if (block == at / 512)
                                                 choice.setValueNotifyingHost (1.0f / 11.0f);
                                         });
    const auto changes = [&changed] (int from, int until)
    { return std::count (changed.begin() + from, changed.begin() + until, true); };
    EXPECT_GT (changes (at + 512, bar), 1000) << "the hits after the automation in bar 1 play";
    EXPECT_EQ (changes (bar + 1000, 2 * bar), 0) << "bar 2 plays the empty pattern 2";

    playWithMessages (plugin, 20,
                      [] (int block, juce::MidiBuffer& midi)
                      {
                          if (block == 0)
                              midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 10);
                      });
    for (int waited = 0; choice.getValue() > 1e-4f && waited < 1000; waited += 10)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_NEAR (choice.getValue(), 0.0f, 1e-4f) << "a note's pick shows in the host's parameter";
    EXPECT_NEAR (restoredValue (plugin, second, "Pattern Choice"), 0.0f, 1e-4f);
    const auto played = changedSamples (second, bar / 512, [] (int) {});
    EXPECT_GT (std::count (played.begin(), played.end(), true), 1000) << "the restored choice plays";
}

} // namespace korrin::test
