// The LFO on the song's beat as a value: its choices as people write them, its phase the
// song's position over the note length while the host plays, running on at the last tempo
// while it stands still, at most 50 Hz, finite whatever the host tells.
#include "BeatLfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace korrin;

TEST (BeatLfo, ChoicesReadAsPeopleWriteThemAndEveryNameReadsBack)
{
    for (int choice = 0; choice < BeatLfo::numChoices; ++choice)
        EXPECT_EQ (BeatLfo::choiceFromText (BeatLfo::names[(size_t) choice]), choice) << BeatLfo::names[(size_t) choice];
    const struct
    {
        const char* text;
        double quarters;
    } cases[] = { { "4/1", 16.0 },  { "2/1D", 12.0 },  { "1/1", 4.0 },         { "OFF", 0.0 },
                  { "1/4", 1.0 },   { "/4", 1.0 },     { "1/8t", 1.0 / 3.0 },  { "/8T", 1.0 / 3.0 },
                  { "1/16", 0.25 }, { "/16d", 0.375 }, { "1/32T", 1.0 / 12.0 } };
    for (const auto& c : cases)
    {
        const auto choice = BeatLfo::choiceFromText (c.text);
        ASSERT_GE (choice, 0) << c.text;
        EXPECT_DOUBLE_EQ (BeatLfo::quartersOf (choice), c.quarters) << c.text;
    }
    for (const auto* wrong : { "", "1/3", "8/1", "3/1", "/64", "1/4x", "T", "1/", "of", "offf", "1/4TD" })
        EXPECT_EQ (BeatLfo::choiceFromText (wrong), -1) << wrong;
    EXPECT_EQ (BeatLfo::quartersOf (0), 0.0);
    EXPECT_EQ (BeatLfo::quartersOf (BeatLfo::numChoices), 0.0);
}

TEST (BeatLfo, FollowsTheSongWhilePlayingAndRunsOnAtTheLastTempoWhileStill)
{
    BeatLfo lfo;
    const auto quarter = BeatLfo::choiceFromText ("1/4"), bar = BeatLfo::choiceFromText ("1/1");
    // Playing at 90 BPM, quarter note 7.25: a quarter's LFO a quarter of the way round, a
    // bar's at 7.25 / 4.
    auto clock = lfo.beginBlock (quarter, { true, 90.0, 7.25, {} }, 48000.0, 512);
    EXPECT_NEAR (clock.phase, 0.25, 1e-12);
    EXPECT_NEAR (clock.cyclesPerSample, 1.5 / 48000.0, 1e-15);
    EXPECT_NEAR (BeatLfo().beginBlock (bar, { true, 90.0, 7.25, {} }, 48000.0, 512).phase, 0.8125, 1e-12);
    // Stopped: on from where the block before left it, at the last tempo.
    const auto end = clock.phaseAt (512);
    clock = lfo.beginBlock (quarter, { false, {}, 3.0, {} }, 48000.0, 512);
    EXPECT_NEAR (clock.phase, end, 1e-12);
    EXPECT_NEAR (clock.cyclesPerSample, 1.5 / 48000.0, 1e-15);
    // Playing again: the song's phase, whatever the free one was.
    EXPECT_NEAR (lfo.beginBlock (quarter, { true, 90.0, 12.5, {} }, 48000.0, 512).phase, 0.5, 1e-12);
    // Never a tempo: 120 BPM. A negative position counts back from the song's start.
    EXPECT_NEAR (BeatLfo().beginBlock (quarter, { false, {}, {}, {} }, 48000.0, 64).cyclesPerSample, 2.0 / 48000.0, 1e-15);
    EXPECT_NEAR (BeatLfo().beginBlock (quarter, { true, 120.0, -0.25, {} }, 48000.0, 64).phase, 0.75, 1e-12);
}

TEST (BeatLfo, AtMost50HzAndFiniteWhateverTheHostTells)
{
    // A /32 triplet at 300 BPM would be 60 Hz: it runs free at 50.
    BeatLfo fast;
    const auto clock = fast.beginBlock (BeatLfo::choiceFromText ("/32T"), { true, 300.0, 1.1, {} }, 48000.0, 64);
    EXPECT_NEAR (clock.cyclesPerSample * 48000.0, 50.0, 1e-9);
    EXPECT_NEAR (clock.phase, 0.0, 1e-12);

    constexpr auto nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    BeatLfo lfo;
    for (const double bpm : { 1.0, 1000.0, 0.0, -120.0, nan, inf, 1.0e300 })
        for (const double ppq : { 0.0, -3.7, 1.0e15, -1.0e300, nan, inf })
            for (int choice = 1; choice < BeatLfo::numChoices; ++choice)
                for (const double rate : { 8000.0, 192000.0, 0.0, nan })
                {
                    const auto c = lfo.beginBlock (choice, { true, bpm, ppq, {} }, rate, 4096);
                    ASSERT_TRUE (c.phase >= 0.0 && c.phase < 1.0) << bpm << " " << ppq << " " << choice << " " << rate;
                    const auto hz = c.cyclesPerSample * (rate > 0.0 ? rate : 1.0);
                    ASSERT_TRUE (c.cyclesPerSample >= 0.0 && hz <= 50.0 + 1e-9)
                        << bpm << " " << ppq << " " << choice << " " << rate;
                    const auto later = c.phaseAt (4096);
                    ASSERT_TRUE (later >= 0.0 && later < 1.0) << later;
                }
}
