// The built Standalone playing a part on its own transport through JACK (the dummy driver):
// started from its window's key, a pattern's hits land on their steps at the transport's
// tempo, and with the server stopped under it the window says so and the program goes on.
#include "PatternLine.h"
#include "VexiloProcessor.h"
#include "support/GridRecording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <fstream>

namespace
{
constexpr double rate = 48000.0, bpm = 150.0;
constexpr int stepSamples = 4800; // a sixteenth at 150 BPM
namespace grid = korrin::test::gridRecording;

/** The Standalone's settings file: JACK's system ports, a part with PATTERN on (CRUSH hits on
    steps 1, 5 and 7 of every eight sixteenths, 32 of them) and the constant looping in, the
    transport at 150 BPM over four bars. */
void writeSettings (const juce::File& home, const juce::File& sample)
{
    auto p = std::make_unique<VexiloProcessor>();
    p->setPattern (0, *korrin::readPatternLine ("steps=32 size=/16 lane=C...C.C.C...C.C.C...C.C.C...C.C.").pattern);
    p->choosePattern (0);
    p->setPluginParameter (korrin::slot::pattern, 1.0f);
    p->setPluginParameter (korrin::slot::smooth, 0.0f);
    p->loadSample (sample);
    juce::MemoryBlock state;
    p->getStateInformation (state);

    juce::PropertiesFile::Options options;
    options.applicationName = "Korrin Drift";
    options.filenameSuffix = ".settings";
    options.folderName = home.getChildFile (".config").getFullPathName();
    juce::PropertiesFile settings (options);
    const auto setup = juce::parseXML (R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" )"
                                       R"(audioInputDeviceName="system" audioDeviceRate="48000" audioDeviceBufSize="512"/>)");
    settings.setValue ("audioSetup", setup.get());
    settings.setValue ("filterState", state.toBase64Encoding());
    settings.setValue ("transportTempo", bpm);
    settings.setValue ("transportLoopBars", 4);
    ASSERT_TRUE (settings.save());
}

/** The recording, without the cycles JACK zeroed: when a client is late for a cycle as the
    server goes into freewheeling, its output there is a block of silence and its own timeline
    goes on in the next (the part never plays an exact 0: the constant is under it). */
std::vector<float> readTake (const juce::File& file, int& dropped)
{
    constexpr int cycle = 512;
    std::ifstream in (file.getFullPathName().toStdString(), std::ios::binary);
    std::vector<float> samples, block (cycle);
    dropped = 0;
    while (in.read (reinterpret_cast<char*> (block.data()), cycle * (std::streamsize) sizeof (float)))
    {
        if (std::all_of (block.begin(), block.end(), [] (float v) { return v == 0.0f; }))
            ++dropped;
        else
            samples.insert (samples.end(), block.begin(), block.end());
    }
    return samples;
}

/** How many pixels of two pictures differ inside `area`. */
int differing (const juce::File& a, const juce::File& b, juce::Rectangle<int> area)
{
    const auto one = juce::ImageFileFormat::loadFrom (a), two = juce::ImageFileFormat::loadFrom (b);
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += one.getPixelAt (x, y) != two.getPixelAt (x, y) ? 1 : 0;
    return count;
}

/** Pixels of the notice's pink in the window's top eighth. */
int noticePixels (const juce::File& picture)
{
    const auto image = juce::ImageFileFormat::loadFrom (picture);
    int count = 0;
    for (int y = 0; y < image.getHeight() / 8; ++y)
        for (int x = image.getWidth() / 3; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            count += c.getRed() > 200 && c.getGreen() < 110 && c.getBlue() > 120 && c.getBlue() < 210 ? 1 : 0;
        }
    return count;
}
} // namespace

TEST (StandaloneOnJack, PlaysAPatternOnItsStepsFromItsOwnTransportAndOutlivesItsServer)
{
    const auto work = juce::File (KORRIN_STANDALONE_WORK_DIR);
    work.deleteRecursively();
    ASSERT_TRUE (work.createDirectory());
    const auto constant = grid::writeConstant (work, rate);
    writeSettings (work, constant);
    const auto command = juce::String ("'") + KORRIN_STANDALONE_SCRIPT + "' '" + KORRIN_STANDALONE_BINARY + "' '" +
                         KORRIN_JACK_TAKE + "' '" + KORRIN_WINDOW_SHOT + "' '" + work.getFullPathName() + "' 7";
    ASSERT_EQ (std::system (command.toRawUTF8()), 0) << work.getChildFile ("run.log").loadFileAsString();

    // The hits: CRUSH changes every sample of one, each a sixteenth long and starting on a
    // sixteenth of the transport's own, three every two beats.
    int dropped = 0;
    auto take = readTake (work.getChildFile ("take.f32"), dropped);
    std::cout << dropped << " cycles JACK left silent\n";
    EXPECT_LE (dropped, 2);
    // The first second left out: as the server goes into freewheeling its first cycles can
    // come short.
    ASSERT_GE (take.size(), (size_t) (6 * rate));
    take.erase (take.begin(), take.begin() + (int) rate);
    juce::AudioBuffer<float> audio (1, (int) take.size());
    audio.copyFrom (0, 0, take.data(), (int) take.size());
    const auto edges = grid::eventEdges (audio, grid::quietOutput (rate, constant));
    ASSERT_GE (edges.size(), 25u) << "the pattern did not play";
    const auto first = edges[0] == 0 ? 2u : 0u; // a hit the recording cut into
    std::vector<std::int64_t> steps;
    for (auto i = first; i + 1 < edges.size(); i += 2)
    {
        EXPECT_EQ (edges[i + 1] - edges[i], stepSamples) << "hit at " << edges[i];
        EXPECT_EQ ((edges[i] - edges[first]) % stepSamples, 0) << "hit at " << edges[i];
        steps.push_back ((edges[i] - edges[first]) / stepSamples);
    }
    // Steps 1, 5 and 7 of each eight: every hit on one of three places of the eight, r, r + 4
    // and r + 6, for the r where the recording happened to start.
    std::set<std::int64_t> places;
    for (const auto step : steps)
        places.insert (step % 8);
    auto matches = false;
    for (std::int64_t start = 0; start < 8; ++start)
        matches = matches || places == std::set<std::int64_t>{ start, (start + 4) % 8, (start + 6) % 8 };
    EXPECT_TRUE (matches) << "the hits fall on " << places.size() << " places of the pattern's eight";

    // The pattern editor's playhead moved between the two pictures taken while it played
    // (2 s apart, 20 sixteenths at 150 BPM: another step of the 32 lit); the editor sits
    // over the pad's place, at 1x under JUCE's title and input bars.
    const auto moved =
        differing (work.getChildFile ("playing-1.png"), work.getChildFile ("playing-2.png"), { 438, 128, 330, 440 });
    std::cout << "the pattern editor's pixels that changed while it played: " << moved << "\n";
    EXPECT_GT (moved, 100);

    // With its server gone the window says so.
    const auto before = noticePixels (work.getChildFile ("before.png")), after = noticePixels (work.getChildFile ("after.png"));
    std::cout << "the notice's pixels: " << before << " playing, " << after << " with the server stopped\n";
    EXPECT_GT (after, before + 100);
}
