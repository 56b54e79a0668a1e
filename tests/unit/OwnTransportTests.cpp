// The plug-in's own transport (the Standalone's): a pattern plays on it as on a host's, its
// loop goes round exactly where its length puts it, and the loaded sample starts with it.
#include "PatternLine.h"
#include "VexiloEditor.h"
#include "support/AudioFiles.h"
#include "support/Gui.h"
#include "support/HostTimeline.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korrin;

namespace
{
constexpr double rate = 48000.0;
constexpr float level = 0.3173f; // no bit depth of CRUSH holds it exactly

std::unique_ptr<VexiloProcessor> patternPlayer (double sampleRate = rate)
{
    auto p = test::makePrepared (sampleRate);
    p->setPluginParameter (slot::clean, 0.0f);
    p->setPattern (0, *readPatternLine ("steps=8 size=/16 lane=C...C.C- amount=5...9.7.").pattern);
    p->setPluginParameter (slot::pattern, 1.0f);
    p->setPluginParameter (slot::smooth, 0.0f);
    return p;
}

/** The left output of `p` over `length` samples of the constant, in blocks of `block`,
    `before` of them first with the transport stopped. */
std::vector<float> playConstant (VexiloProcessor& p, int length, int block, OwnTransport* transport = nullptr, int before = 0)
{
    std::vector<float> out;
    juce::MidiBuffer midi;
    for (int done = 0; done < before + length; done += block)
    {
        if (transport != nullptr && done >= before)
            transport->setPlaying (true);
        const auto n = std::min (block, before + length - done);
        juce::AudioBuffer<float> buffer (2, n);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), level, n);
        p.processBlock (buffer, midi);
        if (done >= before)
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    }
    return out;
}
} // namespace

TEST (OwnTransport, APatternPlaysAsOnAHostAndEveryLoopPassAlikeToTheSample)
{
    struct Case
    {
        double bpm;
        int bars, block;
        double rate;
    };
    for (const auto c : { Case{ 150.0, 1, 512, 48000.0 },
                          { 97.0, 1, 4096, 44100.0 },
                          { 300.0, 2, 333, 96000.0 },
                          { 40.0, 1, 2048, 192000.0 },
                          { 133.0, 3, 1, 48000.0 } })
    {
        const auto loop = 4.0 * c.bars * 60.0 / c.bpm * c.rate; // samples, maybe not whole
        const auto length = (int) std::ceil (loop);
        const auto where = juce::String (c.bpm) + " BPM, " + juce::String (c.bars) + " bars, blocks of " +
                           juce::String (c.block) + " at " + juce::String (c.rate);

        // What a host at the tempo plays over the loop's length from the song's start.
        auto reference = patternPlayer (c.rate);
        test::HostTimeline host;
        host.rate = c.rate;
        host.bpm = c.bpm;
        reference->setPlayHead (&host);
        std::vector<float> expected;
        juce::MidiBuffer midi;
        for (host.sample = 0; host.sample < length; host.sample += 64)
        {
            const auto n = (int) std::min<std::int64_t> (64, length - host.sample);
            juce::AudioBuffer<float> buffer (2, n);
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), level, n);
            reference->processBlock (buffer, midi);
            expected.insert (expected.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        }
        reference->setPlayHead (nullptr);

        OwnTransport transport;
        transport.setTempo (c.bpm);
        transport.setLoopBars (c.bars);
        auto p = patternPlayer (c.rate);
        p->useOwnTransport (&transport);
        const auto played = playConstant (*p, 3 * length, c.block, &transport, 3000);
        p->useOwnTransport (nullptr);

        // Two passes of the pattern a bar; the first hit starts the loop and the last runs into
        // the next pass's first, so four starts of a hit after the constant a bar.
        auto hits = 0;
        for (int i = 1; i < length; ++i)
            hits += expected[(size_t) i] != level && expected[(size_t) i - 1] == level ? 1 : 0;
        EXPECT_EQ (hits, 4 * c.bars) << where;
        // Each pass starts where the loop's length puts it: the first at the transport's start,
        // the next ones the loop's length on, rounded up to a sample.
        for (int pass = 0; pass < 2; ++pass)
        {
            const auto from = (int) std::ceil (pass * loop - 1e-9);
            for (int i = 0; i < (int) std::floor (loop); ++i)
                ASSERT_EQ (played[(size_t) (from + i)], expected[(size_t) i]) << where << ", pass " << pass + 1 << " at " << i;
        }
    }
}

TEST (OwnTransport, TheLoadedSampleStartsWithThePlayAndAgainRoundTheLoop)
{
    const auto noise = test::noise (62400, 9, 0.4f);
    juce::WavAudioFormat wav;
    const auto file = test::writeAudio (
        wav, juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("korrin-own-transport.wav"),
        { noise, noise }, rate, 32);
    auto p = test::makePrepared (rate);
    ASSERT_EQ (p->loadSample (file), "");
    OwnTransport transport; // 120 BPM, 4 bars: 8 s
    transport.setLoopBars (1);
    p->useOwnTransport (&transport);
    std::vector<float> out;
    juce::MidiBuffer midi;
    for (int done = 0, before = 7777; done < before + 2 * 96000 + 2000; done += 500)
    {
        transport.setPlaying (done >= before);
        juce::AudioBuffer<float> buffer (2, 500);
        buffer.clear();
        p->processBlock (buffer, midi);
        if (done >= before)
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 500);
    }
    p->useOwnTransport (nullptr);
    for (const int start : { 0, 96000, 192000 })
        for (int i = 0; i < 1000; ++i)
            ASSERT_NEAR (out[(size_t) (start + i)], noise[(size_t) i], 1e-6f) << "from " << start << " at " << i;
}

TEST (OwnTransport, HoldsItsRangesAndStaysSoundThroughAnyUse)
{
    OwnTransport transport;
    for (auto [asked, held] : { std::pair{ 1.0, 40.0 }, { 1000.0, 300.0 }, { 97.5, 97.5 } })
    {
        transport.setTempo (asked);
        EXPECT_EQ (transport.getTempo(), held);
    }
    transport.setTempo (std::nan (""));
    EXPECT_EQ (transport.getTempo(), 97.5);
    transport.setLoopBars (0);
    EXPECT_EQ (transport.getLoopBars(), 1);
    transport.setLoopBars (99);
    EXPECT_EQ (transport.getLoopBars(), 16);

    // Played, stopped every other block, its loop cut short under its position, its tempo
    // thrown about: the output stays finite and the position inside the loop.
    auto p = patternPlayer();
    p->useOwnTransport (&transport);
    juce::MidiBuffer midi;
    for (int block = 0; block < 3000; ++block)
    {
        transport.setPlaying (block % 7 != 3);
        transport.setTempo (block % 5 == 0 ? 300.0 : 40.0 + block % 260);
        transport.setLoopBars (block % 400 < 200 ? 16 : 1 + block % 3);
        juce::AudioBuffer<float> buffer (2, 1 + (block * 37) % 2048);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), level, buffer.getNumSamples());
        p->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << block;
        ASSERT_LT (transport.shownPosition(), 4.0 * transport.getLoopBars() + 1e-9) << block;
    }
    p->useOwnTransport (nullptr);
}

TEST (OwnTransport, ThePatternEditorsPlayheadMovesWithIt)
{
    auto p = patternPlayer();
    OwnTransport transport;
    p->useOwnTransport (&transport);
    VexiloEditor editor (*p);
    editor.showPatternEditor (true);
    auto& grid = editor.getPatternEditor().getGrid();
    std::vector<int> shown;
    transport.setPlaying (true);
    for (int step = 0; step < 12; ++step)
    {
        playConstant (*p, 6000, 500); // a sixteenth at 120 BPM
        editor.timerCallback();
        shown.push_back (grid.getPlayingStep());
    }
    p->useOwnTransport (nullptr);
    EXPECT_EQ (shown, (std::vector<int>{ 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3 }));
}

TEST (OwnTransport, TheWindowsTransportPlaysFromTheMouseAndFromKeysTheGridLeavesAlone)
{
    auto p = patternPlayer();
    VexiloEditor editor (*p);
    EXPECT_FALSE (editor.getTransportBar().isVisible()); // in a host
    OwnTransport transport;
    p->useOwnTransport (&transport);
    editor.timerCallback();
    auto& bar = editor.getTransportBar();
    ASSERT_TRUE (bar.isVisible());

    // The mouse: PLAY, the tempo's right half, the loop's left half.
    bar.getPlayButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20); // triggerClick is asynchronous
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_EQ (bar.getPlayButton().getButtonText(), "STOP");
    auto& tempo = bar.getTempo();
    tempo.mouseDown (test::mouseAt (tempo, (float) tempo.getWidth() - 3.0f, 5.0f));
    EXPECT_EQ (transport.getTempo(), 121.0);
    auto& loop = bar.getLoop();
    loop.mouseDown (test::mouseAt (loop, 3.0f, 5.0f));
    EXPECT_EQ (transport.getLoopBars(), 3);
    EXPECT_EQ (tempo.textOf (tempo.getValue()), "121 BPM");
    EXPECT_EQ (loop.textOf (loop.getValue()), "3 BARS");

    // The keys, with the pattern grid focused: its own keys stay its own, the transport's
    // reach the window.
    editor.showPatternEditor (true);
    auto& grid = editor.getPatternEditor().getGrid();
    const auto before = p->getPattern (0);
    const auto press = [&] (const juce::KeyPress& key) { return grid.keyPressed (key) || editor.keyPressed (key); };
    using K = juce::KeyPress;
    for (const auto& key : { K ('p', {}, 'p'), K (']', {}, ']'), K (']', juce::ModifierKeys::shiftModifier, '}'),
                             K ('[', {}, '['), K ('.', {}, '.'), K ('.', {}, '.'), K (',', {}, ',') })
        EXPECT_TRUE (press (key)) << key.getTextDescription();
    EXPECT_FALSE (transport.isPlaying());
    EXPECT_EQ (transport.getTempo(), 131.0);
    EXPECT_EQ (transport.getLoopBars(), 4);
    EXPECT_EQ (p->getPattern (0), before);
    for (int i = 0; i < 40; ++i) // held at the range's ends
        press (K (']', juce::ModifierKeys::shiftModifier, '}'));
    EXPECT_EQ (transport.getTempo(), 300.0);
    EXPECT_FALSE (editor.keyPressed (K ('z', {}, 'z')));
    grid.keyPressed (K (K::spaceKey)); // a grid key: a hit drawn, the transport untouched
    EXPECT_NE (p->getPattern (0), before);
    EXPECT_FALSE (transport.isPlaying());
    p->useOwnTransport (nullptr);
    editor.timerCallback();
    EXPECT_FALSE (bar.isVisible());
}

TEST (OwnTransport, TheLoadButtonOpensASampleAndTheWindowSaysWhatStopsPlayback)
{
    auto p = patternPlayer();
    VexiloEditor editor (*p);
    std::vector<juce::String> errors;
    editor.showLoadError = [&errors] (const juce::String& m) { errors.push_back (m); };
    juce::File answer;
    editor.askForSampleFile = [&answer] (std::function<void (const juce::File&)> then) { then (answer); };
    const auto tooltip = editor.getLoadSampleButton().getTooltip(); // the formats the loader reads
    for (const auto* format : { "WAV", "AIFF", "FLAC", "Ogg-Vorbis", "Opus", "MP3" })
        EXPECT_TRUE (tooltip.contains (format)) << tooltip;

    juce::WavAudioFormat wav;
    answer =
        test::writeAudio (wav, juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("korrin-load-button.wav"),
                          { test::noise (4800, 3) }, rate, 24);
    editor.getLoadSampleButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (p->getSampleSlot().sampleLoaded.load());
    EXPECT_TRUE (errors.empty());
    answer = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("korrin-no-such-file.wav");
    editor.getLoadSampleButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_EQ (errors.size(), 1u);
    EXPECT_TRUE (errors[0].contains ("korrin-no-such-file.wav")) << errors[0];

    // The Standalone's hook: what it says stays in the header while it holds.
    juce::String problem = "No audio device: choose one under Options, Audio/MIDI Settings";
    p->playbackProblem = [&problem] { return problem; };
    editor.timerCallback();
    EXPECT_TRUE (editor.getNoticeLabel().isVisible());
    EXPECT_EQ (editor.getNoticeLabel().getText(), problem);
}
