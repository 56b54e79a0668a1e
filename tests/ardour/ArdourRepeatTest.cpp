// REPEAT in a real DAW: headless Ardour plays a recorded sine through Korrin Drift with the
// auto-trigger starting SCATTER events and the grain delay spraying its grains, exports the
// session twice with one instance, saves it, reloads it and exports it a third time. With
// REPEAT the three exports are the same samples (but for the first 5 ms of a pass, where
// CLEAN fades out what the chain still held of the pass before: its grain tail, far below
// -120 dB here); without it, they are not.
#include "ArdourExport.h"
#include "VexiloProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace
{
constexpr int exportSamples = 3 * 48000; // the recorded region

struct Format
{
    const char* name;
    const char* bundle;
};
const Format formats[] = { { "VST3", KORRIN_VST3_BUNDLE }, { "LV2", KORRIN_LV2_BUNDLE } };

int runPhase (const char* phase, const Format& f, const juce::File& work, const char* session = "session")
{
    setenv ("KORRIN_EXPORT_SAMPLES", juce::String (exportSamples).toRawUTF8(), 1);
    const auto command = juce::String ("'") + KORRIN_ARDOUR_REPEAT_SCRIPT + "' " + phase + " " + f.name + " '" + f.bundle +
                         "' '" + work.getFullPathName() + "' " + session;
    return std::system (command.toRawUTF8());
}

/** SCATTER events from the auto-trigger at AMOUNT 0.5, grains at mix 0.5 sprayed 0.8, one seed. */
juce::MemoryBlock drawingState (bool repeat)
{
    auto p = std::make_unique<VexiloProcessor>();
    using namespace korrin::slot;
    for (const auto& [slot, value] : { std::pair{ amount, 0.5f },
                                       { rate, 4.0f },
                                       { mode, 5.0f },
                                       { autoTrigger, 1.0f },
                                       { gmix, 0.5f },
                                       { gspray, 0.8f },
                                       { korrin::slot::repeat, repeat ? 1.0f : 0.0f } })
        p->setPluginParameter (slot, value);
    p->setSeed (20261230);
    juce::MemoryBlock state;
    p->getStateInformation (state);
    return state;
}

constexpr int passFadeSamples = 240; // 5 ms at 48 kHz

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0,
                         int to = exportSamples)
{
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = from; i < to; ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return worst;
}

class ArdourRepeat : public ::testing::TestWithParam<Format>
{
};
} // namespace

TEST_P (ArdourRepeat, ExportsTheSameTwiceAndAfterAReload)
{
    const auto& f = GetParam();
    const auto work = juce::File (KORRIN_ARDOUR_WORK_DIR).getChildFile (juce::String ("repeat-") + f.name);
    ASSERT_EQ (runPhase ("setup", f, work), 0);
    // The same session without REPEAT beside it, to show what REPEAT mends.
    const auto session = work.getChildFile ("session"), without = work.getChildFile ("without");
    ASSERT_TRUE (session.copyDirectoryTo (without));
    ASSERT_TRUE (korrin::test::writeState (f.name, session, drawingState (true)));
    ASSERT_TRUE (korrin::test::writeState (f.name, without, drawingState (false)));

    ASSERT_EQ (runPhase ("passes", f, work), 0);
    ASSERT_EQ (runPhase ("reload", f, work), 0);
    ASSERT_EQ (runPhase ("passes", f, work, "without"), 0);

    const auto exportOf = [&work] (const char* folder, const char* name)
    { return korrin::test::readExport (work.getChildFile (juce::String ("export-") + folder).getChildFile (name)); };
    const auto first = exportOf ("session", "pass1"), second = exportOf ("session", "pass2"),
               reloaded = exportOf ("session", "reloaded");
    const auto before1 = exportOf ("without", "pass1"), before2 = exportOf ("without", "pass2");
    for (const auto* audio : { &first, &second, &reloaded, &before1, &before2 })
        ASSERT_EQ (audio->getNumSamples(), exportSamples);
    ASSERT_GT (first.getMagnitude (0, exportSamples), 0.05f);

    const auto passes = largestDifference (first, second, passFadeSamples),
               fading = largestDifference (first, second, 0, passFadeSamples),
               reload = largestDifference (first, reloaded, passFadeSamples),
               reloadFading = largestDifference (first, reloaded, 0, passFadeSamples),
               unrepeated = largestDifference (before1, before2);
    std::cout << f.name << ": two passes differ by " << passes << " of full scale with REPEAT (" << fading
              << " in their first 5 ms), " << unrepeated << " without; the reloaded session's export by " << reload << " ("
              << reloadFading << ")\n";
    EXPECT_EQ (passes, 0.0f);
    EXPECT_EQ (reload, 0.0f);
    EXPECT_LE (fading, 1.0e-6f);
    EXPECT_LE (reloadFading, 1.0e-6f);
    EXPECT_GT (unrepeated, 0.01f);
}

INSTANTIATE_TEST_SUITE_P (Formats, ArdourRepeat, ::testing::ValuesIn (formats),
                          [] (const auto& test) { return std::string (test.param.name); });
