// Notes at their own samples (EXACT) and keys that play the engines while held (KEYS).
#include "support/HostTimeline.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

using namespace korrin;

namespace
{
using Midi = std::vector<std::pair<int, juce::MidiMessage>>;

constexpr int length = 16384;

/** A prepared processor with the glitch core audible on its own: amount 1, `mode`, and the
    timing switches given. */
std::unique_ptr<VexiloProcessor> makeGlitch (int mode, bool exact, bool keys)
{
    auto p = test::makePrepared();
    p->setPluginParameter (slot::amount, 1.0f);
    p->setPluginParameter (slot::mode, (float) mode);
    p->setPluginParameter (slot::exact, exact ? 1.0f : 0.0f);
    p->setPluginParameter (slot::keys, keys ? 1.0f : 0.0f);
    return p;
}

const std::vector<std::vector<float>>& input()
{
    static const std::vector<std::vector<float>> x{ test::noise (length, 11), test::noise (length, 12) };
    return x;
}

/** The first sample where `a` and `b` differ, or -1. */
int firstDifference (const std::vector<float>& a, const std::vector<float>& b, int from = 0)
{
    for (int i = from; i < (int) a.size(); ++i)
        if (a[(size_t) i] != b[(size_t) i])
            return i;
    return -1;
}

juce::MidiMessage on (int note, int velocity = 100)
{
    return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity);
}
juce::MidiMessage off (int note)
{
    return juce::MidiMessage::noteOff (1, note);
}
} // namespace

TEST (ExactTiming, AnEventStartsAtItsNotesOwnSample)
{
    for (const int block : { 1, 64, 512, 2048 })
        for (const int offset : { 0, std::min (1, block - 1), block - 1 })
        {
            const auto note = 3 * block + offset + (block == 1 ? 4000 : 0);
            for (const bool exact : { false, true })
            {
                auto plain = makeGlitch (stutterEngine, exact, false);
                auto played = makeGlitch (stutterEngine, exact, false);
                const auto dry = test::process (*plain, input(), block);
                const auto wet = test::process (*played, input(), block, { { note, on (60) } });
                const auto expected = exact ? note : note - offset; // off: its block's first sample
                EXPECT_EQ (firstDifference (dry[0], wet[0]), expected)
                    << "block " << block << ", offset " << offset << (exact ? ", exact" : "");
            }
        }
}

TEST (ExactTiming, EachNoteInABlockRestartsTheEventAtItsSample)
{
    // MODULATOR restarts its carrier from phase 0.
    auto once = makeGlitch (modulatorEngine, true, false);
    auto twice = makeGlitch (modulatorEngine, true, false);
    const auto a = test::process (*once, input(), 2048, { { 4100, on (60) } });
    const auto b = test::process (*twice, input(), 2048, { { 4100, on (60) }, { 5000, on (62) } });
    EXPECT_EQ (firstDifference (a[0], b[0]), 5000);
}

TEST (EngineKeys, AKeyPlaysItsEngineFromNoteOnToNoteOff)
{
    // The window's engine is STUTTER; the key for CRUSH changes every sample while held.
    auto plain = makeGlitch (stutterEngine, false, true);
    auto p = makeGlitch (stutterEngine, false, true);
    const auto dry = test::process (*plain, input(), 512);
    const auto out = test::process (
        *p, input(), 512, { { 3000, on (kFirstEngineKey + crushEngine) }, { 7001, off (kFirstEngineKey + crushEngine) } });
    EXPECT_EQ (firstDifference (dry[0], out[0]), 3000);
    for (int i = 3000; i < 7001; ++i)
        ASSERT_NE (out[0][(size_t) i], dry[0][(size_t) i]) << i;
    EXPECT_EQ (firstDifference (dry[0], out[0], 7001), -1);
    EXPECT_EQ (p->soundingKeyEngine.load(), -1);
}

TEST (EngineKeys, TheLastKeyPressedSoundsAndReleasesGoBackToTheOthersHeld)
{
    const auto key = [] (int engine) { return kFirstEngineKey + engine; };
    const struct
    {
        Midi midi;
        std::vector<int> sounding; // after each 1024-sample block
    } cases[] = {
        { { { 100, on (key (crushEngine)) },
            { 1100, on (key (gaterEngine)) },
            { 2100, off (key (gaterEngine)) },
            { 3100, off (key (crushEngine)) } },
          { 1, 3, 1, -1, -1 } },
        // Releasing a key that is not sounding changes nothing; the one sounding still ends.
        { { { 100, on (key (crushEngine)) },
            { 1100, on (key (scatterEngine)) },
            { 2100, off (key (crushEngine)) },
            { 3100, off (key (scatterEngine)) } },
          { 1, 5, 5, -1, -1 } },
        // A note-on of velocity 0 is a note-off; a note-off without its note-on is nothing.
        { { { 100, off (key (modulatorEngine)) }, { 1100, on (key (modulatorEngine)) }, { 2100, on (key (modulatorEngine), 0) } },
          { -1, 2, -1, -1, -1 } },
        // All notes off and all sound off end what is held.
        { { { 100, on (key (stretcherEngine)) },
            { 1100, juce::MidiMessage::allNotesOff (1) },
            { 2100, on (key (stutterEngine)) },
            { 3100, juce::MidiMessage::allSoundOff (1) } },
          { 4, -1, 0, -1, -1 } },
        // A note-on and its note-off on one sample hold nothing.
        { { { 100, on (key (crushEngine)) }, { 100, off (key (crushEngine)) } }, { -1, -1, -1, -1, -1 } },
        // Other notes keep their meaning: an event of the window's engine from their block's
        // start (without EXACT), which no key holds; so the note at 1200 counts before the
        // key at 1100, and the key sounds.
        { { { 100, on (60) }, { 1100, on (key (gaterEngine)) }, { 1200, on (35) }, { 2100, off (key (gaterEngine)) } },
          { -1, 3, -1, -1, -1 } },
    };
    for (size_t c = 0; c < std::size (cases); ++c)
    {
        auto p = makeGlitch (stutterEngine, false, true);
        juce::AudioBuffer<float> buffer (2, 1024);
        for (size_t b = 0; b < cases[c].sounding.size(); ++b)
        {
            buffer.clear();
            juce::MidiBuffer events;
            for (const auto& [when, message] : cases[c].midi)
                if (when / 1024 == (int) b)
                    events.addEvent (message, when % 1024);
            p->processBlock (buffer, events);
            EXPECT_EQ (p->soundingKeyEngine.load(), cases[c].sounding[b]) << "case " << c << ", block " << b;
        }
    }
}

TEST (EngineKeys, StopsAndSwitchingKeysOffLetEveryKeyGo)
{
    for (const bool stop : { true, false })
    {
        auto p = makeGlitch (stutterEngine, false, true);
        test::HostTimeline head;
        p->setPlayHead (&head);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer events;
        for (int note = 0; note < 128; ++note) // every key at once
            events.addEvent (on (note), note);
        p->processBlock (buffer, events);
        EXPECT_EQ (p->soundingKeyEngine.load(), scatterEngine);

        events.clear();
        if (stop)
            head.playing = false;
        else
            p->setPluginParameter (slot::keys, 0.0f);
        p->processBlock (buffer, events);
        EXPECT_EQ (p->soundingKeyEngine.load(), -1) << (stop ? "stop" : "keys off");
        p->setPlayHead (nullptr);
    }
}
