// The two threads of a hosted plug-in at once: an audio thread processing without pause
// while the message thread does, at random, everything a host and a user do. Written for
// ThreadSanitizer (scripts/test.sh runs it in a TSan build); in the other builds it checks
// that the output stays finite and the audio thread keeps going.
#include "VexiloEditor.h"
#include "support/AudioFiles.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

using namespace korrin;

namespace
{
// The second channel runs at twice the first one's frequency, so the two differ. At 44.1 kHz the
// 4000 frames last about 91 ms.
juce::File writeLoop (const juce::File& folder)
{
    std::vector<std::vector<float>> audio (2, std::vector<float> (4000));
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < audio[ch].size(); ++i)
            audio[ch][i] = 0.3f * std::sin ((float) i * 0.03f * (float) (ch + 1));
    juce::WavAudioFormat wav;
    return test::writeAudio (wav, folder.getChildFile ("loop.wav"), audio, 44100.0, 24);
}

double stressSeconds()
{
    const auto* text = std::getenv ("KORRIN_STRESS_SECONDS");
    return text != nullptr ? std::atof (text) : 1.5;
}

/** An audio thread playing noise through `p` without pause until `stop`, with a note every
    7 blocks and controller 74 every 11 when `withMidi`; it counts its blocks and notes any
    output that is not finite. */
std::thread playWithoutPause (VexiloProcessor& p, const std::atomic<bool>& stop, std::atomic<bool>& nonFinite,
                              std::atomic<int>& blocks, bool withMidi)
{
    return std::thread (
        [&p, &stop, &nonFinite, &blocks, withMidi]
        {
            juce::Random noise (3);
            juce::AudioBuffer<float> buffer (2, 256);
            while (!stop.load())
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        buffer.setSample (ch, i, noise.nextFloat() - 0.5f);
                juce::MidiBuffer midi;
                if (withMidi && blocks.load() % 7 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
                if (withMidi && blocks.load() % 11 == 0)
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, noise.nextInt (128)), 20);
                p.processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        if (!std::isfinite (buffer.getSample (ch, i)))
                            nonFinite = true;
                ++blocks;
            }
        });
}
} // namespace

TEST (ThreadStress, AudioThreadBesideEverythingTheMessageThreadDoes)
{
    juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    const auto loop = writeLoop (folder.getFile());

    auto p = test::makePrepared();
    std::atomic<bool> stop{ false }, nonFinite{ false };
    std::atomic<int> blocks{ 0 };

    auto audio = playWithoutPause (*p, stop, nonFinite, blocks, true);

    juce::Random random (11);
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::MemoryBlock state;
    p->getStateInformation (state);
    auto& params = p->getParameters();
    const auto end = juce::Time::getMillisecondCounterHiRes() + 1000.0 * stressSeconds();

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        switch (random.nextInt (9))
        {
            case 0: p->setPluginParameter (random.nextInt (kNumSlots), random.nextFloat() * 2.0f - 0.5f); break;
            case 1: params[random.nextInt (params.size())]->setValueNotifyingHost (random.nextFloat()); break;
            case 2: p->getStateInformation (state); break;
            case 3: p->setStateInformation (state.getData(), (int) state.getSize()); break;
            case 4: EXPECT_EQ (p->loadSample (loop), ""); break;
            case 5:
                if (editor == nullptr)
                {
                    editor.reset (VexiloEditor::create (*p));
                    editor->setSize (400 + random.nextInt (400), 495 + random.nextInt (495));
                }
                else
                {
                    editor.reset();
                }
                break;
            case 6:
                p->triggerRequest = true;
                p->engineLatched = random.nextBool();
                p->tempoSyncIndex = random.nextInt (6) - 1;
                break;
            case 7:
                if (editor != nullptr)
                    (void) editor->createComponentSnapshot (editor->getLocalBounds(), true, 0.5f);
                break;
            default:
                // Lets the editor's, the scope's and the spectrum's timers run.
                juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
                break;
        }
    }

    stop = true;
    audio.join();
    editor.reset();
    EXPECT_FALSE (nonFinite.load());
    EXPECT_GT (blocks.load(), 50);
}

TEST (ThreadStress, StatesRestoredOnAHostsThreadWhileTheWindowAndAudioRun)
{
    auto p = test::makePrepared();
    PatternBank banks[2];
    const juce::MemoryBlock states[] = { test::stateWithFullPatterns (101, banks[0]),
                                         test::stateWithFullPatterns (202, banks[1]) };
    std::atomic<bool> stop{ false }, nonFinite{ false }, mismatch{ false };
    std::atomic<int> blocks{ 0 }, restores{ 0 };

    auto audio = playWithoutPause (*p, stop, nonFinite, blocks, false);
    // A host restoring on a thread of its own, then saving there: it gets back what it set.
    std::thread host (
        [&]
        {
            for (int k = 0; !stop.load(); ++k)
            {
                const auto& state = states[k % 2];
                p->setStateInformation (state.getData(), (int) state.getSize());
                juce::MemoryBlock saved;
                p->getStateInformation (saved);
                const auto back = readProject (*state::unwrap (saved.getData(), (int) saved.getSize()), ProjectState::defaults(),
                                               StateUse::project);
                const auto& bank = banks[k % 2];
                mismatch = mismatch || back.patterns.patterns != bank.patterns || back.patterns.chosen != bank.chosen ||
                           back.tempoDivision != (int) (k % 2 == 0 ? 101 % 5 : 202 % 5);
                ++restores;
            }
        });

    // The window open on this thread, refreshing as its timer does: it sees one state's
    // patterns whole, never a mix.
    auto editor = std::unique_ptr<juce::AudioProcessorEditor> (VexiloEditor::create (*p));
    auto& window = dynamic_cast<VexiloEditor&> (*editor);
    window.showPatternEditor (true);
    auto torn = 0;
    // For the stress time, and on a slow machine (a sanitizer's) until the host has restored
    // enough states to count, within a minute.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto end = start + 1000.0 * stressSeconds();
    for (auto now = start; now < end || (restores.load() <= 50 && now < start + 60000.0);
         now = juce::Time::getMillisecondCounterHiRes())
    {
        window.timerCallback();
        const auto seen = p->getPatterns();
        torn += seen.patterns != banks[0].patterns && seen.patterns != banks[1].patterns ? 1 : 0;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    stop = true;
    audio.join();
    host.join();
    editor.reset();
    EXPECT_EQ (torn, 0);
    EXPECT_FALSE (mismatch.load());
    EXPECT_FALSE (nonFinite.load());
    EXPECT_GT (blocks.load(), 50);
    EXPECT_GT (restores.load(), 50);
    std::cout << restores.load() << " restores on the host's thread beside " << blocks.load() << " blocks\n";
}
