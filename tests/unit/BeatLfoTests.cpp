// The LFO on the song's beat as a value: its choices as people write them, its phase the
// song's position over the note length while the host plays, running on at the last tempo
// while it stands still, at most 50 Hz, finite whatever the host tells.
#include "BeatLfo.h"
#include "MetaFilter.h"
#include "VexiloProcessor.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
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

namespace
{
/** A host playing from `sample` (or standing still), 120 BPM before `change` and `after` from
    it, its song position in quarter notes from that tempo map. */
struct TempoMapHead : juce::AudioPlayHead
{
    double rate = 48000.0, before = 120.0, after = 120.0;
    std::int64_t change = std::numeric_limits<std::int64_t>::max(), sample = 0;
    bool playing = true;

    double ppqAt (std::int64_t s) const
    {
        const auto first = std::min (s, change);
        const auto afterChange = s > change ? (double) s - (double) change : 0.0;
        return (double) first * before / 60.0 / rate + afterChange * after / 60.0 / rate;
    }
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setBpm (sample < change ? before : after);
        info.setTimeInSamples (sample);
        info.setPpqPosition (ppqAt (sample));
        return info;
    }
};

/** The cycle's distance from whole, either way: 0.1 for 0.1 and 0.9. */
double offWhole (double cycles)
{
    const auto f = cycles - std::floor (cycles);
    return std::min (f, 1.0 - f);
}

struct Played
{
    std::vector<float> left, right;
    std::vector<double> filterPhaseMisses; // each block's last grid point's phase, off the song's
};

/** DC in both channels through the filter (its LFO on `filterLength`) and the auto-pan (on
    `panLength`, full depth) for `seconds` from song sample `from`. */
Played playOnTheBeat (TempoMapHead& head, int block, const char* filterLength, const char* panLength, std::int64_t from,
                      double seconds, const std::function<float (std::int64_t)>& input = {})
{
    auto p = test::makePrepared (head.rate);
    using namespace korrin::slot;
    p->setPluginParameter (filterOn, 1.0f);
    p->setPluginParameter (mdepth, 0.5f);
    p->setPluginParameter (lfoSync, (float) BeatLfo::choiceFromText (filterLength));
    p->setPluginParameter (pandep, 1.0f);
    p->setPluginParameter (panSync, (float) BeatLfo::choiceFromText (panLength));
    p->setPlayHead (&head);
    p->prepareToPlay (head.rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    Played out;
    const auto quarters = BeatLfo::quartersOf (BeatLfo::choiceFromText (filterLength));
    for (head.sample = from; head.sample < from + (std::int64_t) (seconds * head.rate); head.sample += block)
    {
        for (int i = 0; i < block; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, input ? input (head.sample + i) : 0.5f);
        p->processBlock (buffer, midi);
        out.left.insert (out.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        out.right.insert (out.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + block);
        // The filter's grid falls on the song's multiples of its interval.
        const auto interval = MetaFilter::updateIntervalFor (head.rate);
        const auto lastPoint = (head.sample + block - 1) / interval * interval;
        const auto phase = (double) p->getFilterLfoPhase();
        out.filterPhaseMisses.push_back (offWhole (phase - head.ppqAt (lastPoint) / quarters));
    }
    p->setPlayHead (nullptr);
    return out;
}
} // namespace

TEST (BeatLfo, TheFilterLfoAndTheAutoPanFollowTheSongAtEveryTempoBlockAndRate)
{
    // From 5.3 s into the song at 40, 120 and 300 BPM, blocks of 64 and 2048, 44.1 and 48 kHz:
    // the filter LFO on 1/4, 1/8T or 2/1 has the song's phase at every grid point; the
    // auto-pan on 1/8 or /16 turns right on every cycle's start (each one's length within
    // 0.5 %, each start within 0.5 % of a cycle of the song's).
    const char* filterLengths[] = { "1/4", "1/8T", "2/1" };
    const char* panLengths[] = { "1/8", "/16" };
    int run = 0;
    for (const double rate : { 44100.0, 48000.0 })
        for (const double bpm : { 40.0, 120.0, 300.0 })
            for (const int block : { 64, 2048 })
            {
                TempoMapHead head;
                head.rate = rate;
                head.before = head.after = bpm;
                const auto* filterLength = filterLengths[run % 3];
                const auto* panLength = panLengths[run % 2];
                ++run;
                const auto from = (std::int64_t) (5.3 * rate);
                const auto played = playOnTheBeat (head, block, filterLength, panLength, from, 6.0);
                const auto where = juce::String (rate) + " Hz, " + juce::String (bpm) + " BPM, blocks of " + juce::String (block);
                EXPECT_LE (*std::max_element (played.filterPhaseMisses.begin(), played.filterPhaseMisses.end()), 0.005)
                    << where << ", filter on " << filterLength;

                // Where the pan swings right through the centre (after the first cycle).
                const auto cycle = BeatLfo::quartersOf (BeatLfo::choiceFromText (panLength)) * 60.0 / bpm * rate;
                std::vector<double> starts;
                for (size_t n = (size_t) cycle + 1; n < played.left.size(); ++n)
                {
                    const auto before = played.right[n - 1] - played.left[n - 1], now = played.right[n] - played.left[n];
                    if (before < 0.0f && now >= 0.0f)
                        starts.push_back ((double) (n - 1) + before / (before - now));
                }
                ASSERT_GE (starts.size(), 3u) << where;
                for (size_t i = 0; i < starts.size(); ++i)
                {
                    EXPECT_LE (offWhole ((starts[i] + (double) from) / cycle), 0.005) << where << ", pan on " << panLength;
                    if (i > 0)
                    {
                        EXPECT_NEAR ((starts[i] - starts[i - 1]) / cycle, 1.0, 0.005) << where;
                    }
                }
            }
}

TEST (BeatLfo, ALaterStartPlaysTheSameSamplesAndATempoChangeKeepsThePhase)
{
    // Noise keyed to the song's sample: from the top and from 7.37 s in (off the filter's grid of 32 samples), the same samples
    // from 3 s after the later start.
    const auto noise = [] (std::int64_t s) { return juce::Random (s * 7919 + 3).nextFloat() - 0.5f; };
    TempoMapHead head;
    const auto top = playOnTheBeat (head, 512, "1/8T", "/16", 0, 12.0, noise);
    const auto later = (std::int64_t) (7.3711 * 48000.0); // off the filter's grid of 32
    const auto fromLater = playOnTheBeat (head, 333, "1/8T", "/16", later, 4.6, noise);
    auto worst = 0.0f;
    for (size_t n = 3 * 48000; n < fromLater.left.size() && (size_t) later + n < top.left.size(); ++n)
        worst = std::max ({ worst, std::abs (fromLater.left[n] - top.left[(size_t) later + n]),
                            std::abs (fromLater.right[n] - top.right[(size_t) later + n]) });
    EXPECT_LE (worst, 1.0e-6f);

    // 120 BPM to 97 at 4 s: the filter LFO keeps the song's phase through it.
    TempoMapHead changing;
    changing.after = 97.0;
    changing.change = 4 * 48000;
    const auto played = playOnTheBeat (changing, 256, "1/4", "1/8", 0, 9.0);
    EXPECT_LE (*std::max_element (played.filterPhaseMisses.begin(), played.filterPhaseMisses.end()), 0.005);
}

TEST (BeatLfo, AbsurdTemposAndPositionsLeaveTheOutputFiniteAndTheLfosMoving)
{
    // 1 and 1000 BPM, a /32 triplet at 300 BPM (held to 50 Hz), a transport jumping back every
    // block, positions negative and huge: finite output, and the pan still swinging.
    for (const double bpm : { 1.0, 300.0, 1000.0 })
    {
        TempoMapHead head;
        head.before = head.after = bpm;
        auto p = test::makePrepared();
        using namespace korrin::slot;
        p->setPluginParameter (filterOn, 1.0f);
        p->setPluginParameter (mdepth, 1.0f);
        p->setPluginParameter (lfoSync, (float) BeatLfo::choiceFromText ("/32T"));
        p->setPluginParameter (pandep, 1.0f);
        p->setPluginParameter (panSync, (float) BeatLfo::choiceFromText ("/32T"));
        p->setPlayHead (&head);
        p->prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        auto finite = true;
        int turns = 0;
        float previous = 0.0f;
        const std::int64_t positions[] = { 0, -48000, 3'000'000'000'000'000'000, -4'000'000'000'000'000'000, 96000 };
        for (int b = 0; b < 400; ++b)
        {
            head.sample = positions[b % 5] + (b % 2 == 0 ? 0 : -256 * b); // back every other block
            for (int i = 0; i < 256; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, 0.5f);
            p->processBlock (buffer, midi);
            for (int i = 0; i < 256; ++i)
            {
                const auto side = buffer.getSample (1, i) - buffer.getSample (0, i);
                finite = finite && std::isfinite (side);
                turns += (side >= 0.0f) != (previous >= 0.0f) ? 1 : 0;
                previous = side;
            }
        }
        EXPECT_TRUE (finite) << bpm;
        EXPECT_GT (turns, 4) << bpm;
        p->setPlayHead (nullptr);
    }
}
