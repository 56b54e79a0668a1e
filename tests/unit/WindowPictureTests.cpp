// The window's pixels at the three scales it is used at, against pictures kept in the tests'
// data: a change of how the window is built must not move a pixel. To remake the pictures
// after a change that means to move them, run the test with KORRIN_WRITE_WINDOW_PICTURES=1
// and look at them before committing.
#include "PatternLine.h"
#include "VexiloEditor.h"
#include "VexiloProcessor.h"
#include "support/HostTimeline.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace
{
juce::File pictureFile (int width)
{
    return juce::File (KORRIN_TEST_DATA).getChildFile ("window").getChildFile ("window-" + juce::String (width) + ".png");
}

juce::Image windowAt (VexiloEditor& editor, int width)
{
    editor.setSize (width, width * 990 / 800);
    editor.timerCallback(); // as the window looks once it has followed the processor
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}

/** How many pixels differ, and the first that does, outside `skipped`. */
std::pair<int, juce::Point<int>> difference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> skipped = {})
{
    int count = 0;
    juce::Point<int> first{ -1, -1 };
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (!skipped.contains (x, y) && a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB() && count++ == 0)
                first = { x, y };
    return { count, first };
}

/** Compares `picture` with the kept one at `file`, or keeps it when asked to; the pixels in
    `skipped` are left out of the comparison. */
void compareWithKept (const juce::Image& picture, const juce::File& file, juce::Rectangle<int> skipped = {})
{
    if (juce::SystemStats::getEnvironmentVariable ("KORRIN_WRITE_WINDOW_PICTURES", {}) == "1")
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (picture, out)) << file.getFullPathName();
        return;
    }
    const auto kept = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (kept.isValid()) << file.getFullPathName();
    ASSERT_EQ (kept.getBounds(), picture.getBounds()) << file.getFileName();
    const auto [count, first] =
        difference (picture.convertedToFormat (juce::Image::ARGB), kept.convertedToFormat (juce::Image::ARGB), skipped);
    if (count > 0)
    {
        const auto seen = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile (file.getFileNameWithoutExtension() + "-now.png");
        seen.deleteFile();
        juce::FileOutputStream out (seen);
        juce::PNGImageFormat().writeImageToStream (picture, out);
        ADD_FAILURE() << count << " pixels differ in " << file.getFileName() << ", the first at " << first.toString()
                      << "; the window now: " << seen.getFullPathName();
    }
}
} // namespace

TEST (WindowPictures, EveryScaleKeepsItsPixels)
{
    // The pictures are the window as it was before the pattern editor's button: with the
    // editor closed every pixel but the button's own stays as it was.
    auto processor = korrin::test::makePrepared();
    auto editor = std::make_unique<VexiloEditor> (*processor);
    for (const int width : { 400, 800, 1600 })
    {
        const auto picture = windowAt (*editor, width);
        const auto scale = (float) width / 800.0f;
        const auto button = editor->getPatternButton().getBounds().toFloat().expanded (1.0f) * scale;
        compareWithKept (picture, pictureFile (width), button.getSmallestIntegerContainer());
    }
}

TEST (WindowPictures, ThePatternEditorOpenWithAPatternPlaying)
{
    // At 1x and 2x: a pattern of 32 steps of every engine, with holds, swing, two chances,
    // intensities and sweeps (in the lane), repeats and a lock, playing at 120 BPM, 4.5 s
    // (nine beats) in: its first page shown and its step 4 lit; pattern 4 has hits too.
    auto processor = korrin::test::makePrepared();
    const auto line = "steps=32 size=/16 swing=58 lane=S--.C.G-X.S-T--.G...S-S-C--.X... chance=......5...7....."
                      "................ amount=3.9.6.52..8.973.4...5.7.2.9..... repeat=2.........4.....2...2.2........."
                      " lock=9:pitch=7,11:pitch=-5";
    const auto reading = korrin::readPatternLine (line);
    ASSERT_TRUE (reading.pattern) << reading.error;
    processor->setPattern (0, *reading.pattern);
    processor->setPattern (3, *korrin::readPattern ("lane=C.C.").pattern);
    processor->setPluginParameter (korrin::slot::pattern, 1.0f);
    korrin::test::HostTimeline host;
    processor->setPlayHead (&host);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (host.sample = 0; host.sample < 48000 * 4 + 24000; host.sample += 512)
    {
        buffer.clear();
        processor->processBlock (buffer, midi);
    }
    auto editor = std::make_unique<VexiloEditor> (*processor);
    editor->showPatternEditor (true);
    for (const int width : { 800, 1600 })
        compareWithKept (windowAt (*editor, width), juce::File (KORRIN_TEST_DATA)
                                                        .getChildFile ("window")
                                                        .getChildFile ("pattern-editor-" + juce::String (width) + ".png"));
    processor->setPlayHead (nullptr);
}

TEST (WindowPictures, TheStandalonesTransportPlayingAndItsDeviceGone)
{
    // The top of the window at 2x: the transport at 97 BPM with a loop of 2 bars, playing, the
    // filter LFO on 1/8T (its knob dimmed), and the Standalone's word that there is no device.
    auto processor = korrin::test::makePrepared();
    korrin::OwnTransport transport;
    transport.setTempo (97.0);
    transport.setLoopBars (2);
    transport.setPlaying (true);
    processor->useOwnTransport (&transport);
    processor->setPluginParameter (korrin::slot::lfoSync, (float) korrin::BeatLfo::choiceFromText ("1/8T"));
    processor->playbackProblem = [] { return juce::String ("No audio device: pick one under Options > Audio/MIDI Settings"); };
    auto editor = std::make_unique<VexiloEditor> (*processor);
    const auto whole = windowAt (*editor, 1600);
    compareWithKept (whole.getClippedImage ({ 0, 0, 1600, 1460 }).createCopy(),
                     juce::File (KORRIN_TEST_DATA).getChildFile ("window").getChildFile ("standalone-1600.png"));
    editor.reset();
    processor->useOwnTransport (nullptr);
}
