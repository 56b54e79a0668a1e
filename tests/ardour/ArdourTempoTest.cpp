// GRID and tempo sync in a real DAW: headless Ardour with its own tempo map plays Korrin
// Drift (VST3, and LV2 on an audio and on a MIDI track) with GRID, the auto-trigger and a
// sixteenth division, and exports. Its input is a constant from the plug-in's own sample
// loop, so every sample a CRUSH event changes is seen in the export, on any track.
#include "ArdourExport.h"
#include "PatternLine.h"
#include "VexiloProcessor.h"
#include "VstPresetFile.h"
#include "support/AudioFiles.h"
#include "support/GridRecording.h"
#include "support/HostTimeline.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double spacingPpq = 0.25; // the tempo bar's sixteenth
constexpr int seconds = 16;
namespace grid = korrin::test::gridRecording;

/** A host's tempo map: a tempo from the start, and maybe another from a quarter note on. */
struct TempoMap
{
    double first, changeAt = 0.0, second = 0.0;
    juce::String asText() const
    {
        return second > 0.0 ? juce::String (first) + "," + juce::String (changeAt) + "," + juce::String (second)
                            : juce::String (first);
    }
    /** The sample of quarter note `q`, as the host places it. */
    double sampleOf (double q) const
    {
        if (second <= 0.0 || q <= changeAt)
            return q * 60.0 / first * rate;
        return changeAt * 60.0 / first * rate + (q - changeAt) * 60.0 / second * rate;
    }
    /** The grid's lines over the first `samples`. */
    std::vector<std::int64_t> lines (std::int64_t samples) const
    {
        std::vector<std::int64_t> result;
        for (int k = 0;; ++k)
        {
            const auto s = std::llround (sampleOf (k * spacingPpq));
            if (s >= samples)
                return result;
            result.push_back (s);
        }
    }
};

struct Case
{
    const char* format;
    const char* bundle;
    const char* track;
    TempoMap map;
    bool repeat = false; // REPEAT: no event from the time the host stood still reaches the export
};

std::string caseName (const Case& c)
{
    return std::string (c.format) + "_" + c.track + "_" + c.map.asText().replace (",", "_").replace (".", "p").toStdString() +
           (c.repeat ? "_repeat" : "");
}
void PrintTo (const Case& c, std::ostream* os)
{
    *os << caseName (c);
}

const Case cases[] = {
    { "VST3", KORRIN_VST3_BUNDLE, "audio", { 120.0 } },
    { "VST3", KORRIN_VST3_BUNDLE, "audio", { 100.0 } },
    { "VST3", KORRIN_VST3_BUNDLE, "audio", { 120.0, 16.0, 100.0 } },
    { "LV2", KORRIN_LV2_BUNDLE, "audio", { 120.0 } },
    { "LV2", KORRIN_LV2_BUNDLE, "audio", { 100.0 } },
    { "LV2", KORRIN_LV2_BUNDLE, "audio", { 120.0, 16.0, 100.0 } },
    { "LV2", KORRIN_LV2_BUNDLE, "midi", { 120.0 } },
    { "LV2", KORRIN_LV2_BUNDLE, "midi", { 120.0, 16.0, 100.0 } },
    { "VST3", KORRIN_VST3_BUNDLE, "audio", { 120.0 }, true },
    { "LV2", KORRIN_LV2_BUNDLE, "audio", { 120.0 }, true },
};

/** The build under test; KORRIN_ARDOUR_VST3 or KORRIN_ARDOUR_LV2 name another (an earlier
    build, to compare). */
juce::String bundleOf (const Case& c)
{
    const auto* other = std::getenv (juce::String (c.format) == "VST3" ? "KORRIN_ARDOUR_VST3" : "KORRIN_ARDOUR_LV2");
    return other != nullptr ? other : c.bundle;
}

int runPhase (const char* phase, const Case& c, const juce::File& work)
{
    setenv ("KORRIN_TRACK", c.track, 1);
    setenv ("KORRIN_TEMPO_MAP", c.map.asText().toRawUTF8(), 1);
    setenv ("KORRIN_EXPORT_SAMPLES", juce::String ((int) rate * seconds).toRawUTF8(), 1);
    const auto command = juce::String ("'") + KORRIN_ARDOUR_TEMPO_SCRIPT + "' " + phase + " " + c.format + " '" + bundleOf (c) +
                         "' '" + work.getFullPathName() + "'";
    return std::system (command.toRawUTF8());
}

/** The tempo session of `c` made in `work` (afresh), with the constant written there and the
    plug-in's state replaced by what `stateFor` makes of it, exported; the export is empty when
    a phase failed (said). */
template <typename StateFor>
std::pair<juce::AudioBuffer<float>, juce::File> exportWith (const Case& c, const juce::File& work, StateFor&& stateFor)
{
    const auto failed = [] (const char* what)
    {
        ADD_FAILURE() << what;
        return std::pair<juce::AudioBuffer<float>, juce::File>();
    };
    if (runPhase ("setup", c, work) != 0)
        return failed ("the session was not made");
    const auto constant = grid::writeConstant (work, rate);
    if (!korrin::test::writeState (c.format, work.getChildFile ("session"), stateFor (constant)))
        return failed ("the state was not written into the session");
    if (runPhase ("export", c, work) != 0)
        return failed ("the session was not exported");
    return { korrin::test::readExport (work.getChildFile ("export/tempo")), constant };
}

struct Event
{
    std::int64_t start, end;
};

std::int64_t distanceToLine (std::int64_t s, const std::vector<std::int64_t>& lines)
{
    const auto it = std::lower_bound (lines.begin(), lines.end(), s);
    auto best = std::numeric_limits<std::int64_t>::max();
    if (it != lines.end())
        best = *it - s;
    if (it != lines.begin())
        best = std::min (best, s - *std::prev (it));
    return best;
}

class ArdourTempo : public ::testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (ArdourTempo, EventsStartAndEndOnTheHostsLines)
{
    const auto& c = GetParam();
    const auto work = juce::File (KORRIN_ARDOUR_WORK_DIR).getChildFile ("tempo-" + caseName (c));
    const auto [audio, constant] =
        exportWith (c, work, [&c] (const juce::File& sample) { return grid::state (0.5f, sample, c.repeat); });
    ASSERT_EQ (audio.getNumSamples(), (int) rate * seconds);
    const auto lines = c.map.lines (audio.getNumSamples());
    const auto edges = grid::eventEdges (audio, grid::quietOutput (rate, constant));
    std::vector<Event> events;
    for (size_t i = 0; i < edges.size(); i += 2)
        events.push_back ({ edges[i], i + 1 < edges.size() ? edges[i + 1] : audio.getNumSamples() });

    // Every event starts on a line and ends on one (its length whole divisions of the tempo
    // of its time), and there are events under each tempo.
    std::int64_t farthest = 0, shortest = audio.getNumSamples(), longest = 0;
    int afterChange = 0;
    for (const auto& e : events)
    {
        // Without REPEAT, an event under way when the export starts may have begun in free
        // timing, while the host stood still before it; one that runs past the end ends nowhere.
        const auto begunBefore = e.start == 0 && !c.repeat;
        farthest = std::max ({ farthest, distanceToLine (e.start, lines),
                               e.end < audio.getNumSamples() && !begunBefore ? distanceToLine (e.end, lines) : 0 });
        shortest = std::min (shortest, e.end - e.start);
        longest = std::max (longest, e.end - e.start);
        afterChange += c.map.second > 0.0 && (double) e.start > c.map.sampleOf (c.map.changeAt);
    }
    std::cout << caseName (c) << ": " << events.size() << " events, farthest " << farthest << " samples from a line, lengths "
              << shortest << " to " << longest << " samples\n";
    EXPECT_GE (events.size(), 10u);
    EXPECT_EQ (farthest, 0);
    if (c.map.second > 0.0)
    {
        EXPECT_GE (afterChange, 4);
    }
}

namespace
{
/** A pattern of CRUSH hits, swung triplet sixteenths, each at an intensity of its own (the
    first swept from 50 % to 20 % over its hold), with PATTERN on and `sample` looping in. */
const char* const patternText = "steps=8 size=/16T swing=66 lane=C-..C.C. amount=52..7.9.";

/** A state with PATTERN on, `lines` as patterns 1, 2, ... (the first chosen), hard edges and
    `sample` looping in. */
juce::MemoryBlock patternsState (const juce::File& sample, std::initializer_list<const char*> lines)
{
    const auto p = std::make_unique<VexiloProcessor>();
    p->setPluginParameter (korrin::slot::smooth, 0.0f);
    auto index = 0;
    for (const auto* line : lines)
        p->setPattern (index++, *korrin::readPatternLine (line).pattern);
    p->choosePattern (0);
    p->setPluginParameter (korrin::slot::pattern, 1.0f);
    p->loadSample (sample);
    juce::MemoryBlock blob;
    p->getStateInformation (blob);
    return blob;
}

const Case patternCases[] = {
    { "VST3", KORRIN_VST3_BUNDLE, "audio", { 120.0 } },
    { "VST3", KORRIN_VST3_BUNDLE, "audio", { 100.0 } },
    { "LV2", KORRIN_LV2_BUNDLE, "audio", { 120.0 } },
    { "LV2", KORRIN_LV2_BUNDLE, "audio", { 100.0 } },
};

class ArdourPattern : public ::testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (ArdourPattern, HitsStartAndEndOnTheirSwungSteps)
{
    const auto& c = GetParam();
    const auto work = juce::File (KORRIN_ARDOUR_WORK_DIR).getChildFile ("pattern-" + caseName (c));
    const auto [audio, constant] =
        exportWith (c, work, [] (const juce::File& sample) { return patternsState (sample, { patternText }); });
    ASSERT_EQ (audio.getNumSamples(), (int) rate * seconds);
    const auto pattern = *korrin::readPatternLine (patternText).pattern;
    const auto step = [&] (std::int64_t k) { return std::llround (c.map.sampleOf (pattern.stepStartPpq (k))); };
    std::vector<std::int64_t> expected;
    for (std::int64_t k = 0; step (k) < audio.getNumSamples(); ++k)
        if (pattern.at (k).startsHit())
            for (const auto edge : { step (k), step (k + pattern.hitLengthAt (k)) })
                if (edge < audio.getNumSamples())
                    expected.push_back (edge);
    const auto edges = grid::eventEdges (audio, grid::quietOutput (rate, constant));
    std::cout << caseName (c) << ": " << edges.size() / 2 << " hits, " << expected.size() / 2 << " expected\n";
    EXPECT_EQ (edges, expected);
}

namespace
{
/** CRUSH and STUTTER hits with values, a swept lock and held ones: GAIN from -6 dB to -20 dB
    over a hold, PAN on a hit of its own, CRUSH and GAIN on a third; the input is the
    constant, so every sample the locks and glides set shows. */
const char* const lockedText = "steps=8 size=/16T swing=66 lane=C-..S-C. amount=5...7.9. repeat=....2... "
                               "lock=1:gain=-6,2:gain=-20,5:pan=0.5,7:crush=0.5,7:gain=3";

/** The same state played in this process on the same timeline: the host at `bpm` from the
    song's start, silence in, the constant looping in, in blocks of 333. */
juce::AudioBuffer<float> playedHere (const juce::MemoryBlock& state, const juce::File& sample, double bpm, int length)
{
    const auto p = std::make_unique<VexiloProcessor>();
    p->prepareToPlay (rate, 512);
    p->setStateInformation (state.getData(), (int) state.getSize());
    p->loadSample (sample); // no message loop here to recall it
    korrin::test::HostTimeline host;
    host.bpm = bpm;
    host.rate = rate;
    p->setPlayHead (&host);
    juce::AudioBuffer<float> out (2, length);
    juce::MidiBuffer none;
    for (host.sample = 0; host.sample < length; host.sample += 333)
    {
        const auto n = (int) std::min<std::int64_t> (333, length - host.sample);
        juce::AudioBuffer<float> block (2, n);
        block.clear();
        p->processBlock (block, none);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, (int) host.sample, block, ch, 0, n);
    }
    p->setPlayHead (nullptr);
    return out;
}
} // namespace

TEST_P (ArdourPattern, PlaysItsValuesSweepsAndLocksAsTheyPlayHereToTheSample)
{
    const auto& c = GetParam();
    const auto work = juce::File (KORRIN_ARDOUR_WORK_DIR).getChildFile ("locks-" + caseName (c));
    juce::MemoryBlock state;
    const auto [audio, constant] = exportWith (c, work,
                                               [&state] (const juce::File& sample)
                                               {
                                                   state = patternsState (sample, { lockedText });
                                                   return state;
                                               });
    ASSERT_EQ (audio.getNumSamples(), (int) rate * seconds);
    const auto here = playedHere (state, constant, c.map.first, audio.getNumSamples());
    auto worst = 0.0f, moved = 0.0f;
    auto worstAt = -1;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const auto d = std::abs (audio.getSample (ch, i) - here.getSample (ch, i));
            if (d > worst)
                worst = d, worstAt = i;
            moved = std::max (moved, std::abs (here.getSample (ch, i) - here.getSample (ch, 0)));
        }
    std::cout << caseName (c) << ": largest difference " << worst << " at " << worstAt << "\n";
    EXPECT_LT (worst, 1e-6f) << "at sample " << worstAt;
    EXPECT_GT (moved, 0.05f) << "the hits and locks change the constant";
    // And the locks are heard in what Ardour played: the same hits without them differ on
    // a large part of the export.
    const auto withoutLocks = std::string (lockedText).substr (0, std::string (lockedText).find (" lock="));
    const auto unlocked =
        playedHere (patternsState (constant, { withoutLocks.c_str() }), constant, c.map.first, audio.getNumSamples());
    auto differing = 0;
    for (int i = 0; i < audio.getNumSamples(); ++i)
        differing += std::abs (audio.getSample (0, i) - unlocked.getSample (0, i)) > 1e-4f ? 1 : 0;
    EXPECT_GT (differing, audio.getNumSamples() / 10) << "the locks change what Ardour plays";
}

namespace
{
/** Hits of pattern 1 (every fourth sixteenth) up to sixteenth `switchFrom`, then of pattern 2
    (every second), where the host's tempo map places the sixteenths: each hit's two edges
    (a hit the export's end cuts has no end). */
std::vector<std::int64_t> choiceEdges (const TempoMap& map, std::int64_t switchFrom, int length)
{
    const auto step = [&map] (std::int64_t k) { return std::llround (map.sampleOf ((double) k / 4.0)); };
    std::vector<std::int64_t> expected;
    for (std::int64_t k = 0; step (k) < length; ++k)
        if (k % (k < switchFrom ? 4 : 2) == 0)
            for (const auto edge : { step (k), step (k + 1) })
                if (edge < length)
                    expected.push_back (edge);
    return expected;
}
} // namespace

TEST_P (ArdourPattern, AutomatedPatternChoiceSwitchesAtTheNextBar)
{
    // Pattern 1 hits every fourth sixteenth, pattern 2 every second (CRUSH); Ardour's
    // automation of PATTERN CHOICE steps from 1 to 2 at 1.25 s, and pattern 2 plays from the
    // next bar on, every hit on its step to the sample, at 120 and 100 BPM.
    const auto& c = GetParam();
    const auto work = juce::File (KORRIN_ARDOUR_WORK_DIR).getChildFile ("choice-" + caseName (c));
    // Ardour's values for VST3 parameters are normalised (PATTERN CHOICE 1 is 0, 2 is 1/11);
    // an LV2 property it names by its ID and shows in its own units.
    const auto at = juce::String ((int) (1.25 * rate));
    const auto automation = juce::String (c.format) == "VST3" ? "Pattern Choice@" + at + "=0," + juce::String (1.0 / 11.0, 6)
                                                              : "patternchoice@" + at + "=1,2";
    setenv ("KORRIN_AUTOMATE", automation.toRawUTF8(), 1);
    const auto [audio, constant] = exportWith (c, work,
                                               [] (const juce::File& sample) {
                                                   return patternsState (sample, { "lane=C...", "lane=C.C." });
                                               });
    unsetenv ("KORRIN_AUTOMATE");
    ASSERT_EQ (audio.getNumSamples(), (int) rate * seconds);
    // Bar 2 starts after quarter note 4 at either tempo, and 1.25 s is inside bar 1 at both.
    const auto expected = choiceEdges (c.map, 16, audio.getNumSamples());
    const auto edges = grid::eventEdges (audio, grid::quietOutput (rate, constant));
    std::cout << caseName (c) << ": " << edges.size() / 2 << " hits, " << expected.size() / 2 << " expected\n";
    EXPECT_EQ (edges, expected);
}

namespace
{
/** The value a run's log shows for KORRIN_SHOW, or NaN. */
double shownIn (const juce::File& log)
{
    for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
        if (line.startsWith ("KORRIN shown "))
            return line.fromFirstOccurrenceOf ("KORRIN shown ", false, false).getDoubleValue();
    return std::nan ("");
}

const Case pickCases[] = {
    { "VST3", KORRIN_VST3_BUNDLE, "midi", { 120.0 } },
    { "VST3", KORRIN_VST3_BUNDLE, "midi", { 100.0 } },
    { "LV2", KORRIN_LV2_BUNDLE, "midi", { 120.0 } },
    { "LV2", KORRIN_LV2_BUNDLE, "midi", { 100.0 } },
};

class ArdourPatternPick : public ::testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (ArdourPatternPick, ANotesPickShowsInTheHostAndTheSavedProjectPlaysIt)
{
    // On a MIDI track at 120 and 100 BPM, a note (C#3, pattern 2) at 1.25 s (in bar 1 at
    // both) from a script before the plug-in: pattern 2 plays from the next bar, to the sample, and Ardour's PATTERN CHOICE shows
    // 2 after the export. The session saved then and reloaded, with the note script silent, plays pattern 2 from its start.
    const auto& c = GetParam();
    const auto work = juce::File (KORRIN_ARDOUR_WORK_DIR).getChildFile ("pick-" + caseName (c));
    const auto vst3 = juce::String (c.format) == "VST3";
    setenv ("KORRIN_NOTE", (juce::String (korrin::kFirstPatternNote + 1) + "@" + juce::String ((int) (1.25 * rate))).toRawUTF8(),
            1);
    setenv ("KORRIN_SHOW", vst3 ? "Pattern Choice" : "patternchoice", 1);
    setenv ("KORRIN_SAVE_AFTER", "1", 1);
    const auto [audio, constant] = exportWith (c, work,
                                               [] (const juce::File& sample) {
                                                   return patternsState (sample, { "lane=C...", "lane=C.C." });
                                               });
    unsetenv ("KORRIN_SHOW");
    unsetenv ("KORRIN_SAVE_AFTER");
    ASSERT_EQ (audio.getNumSamples(), (int) rate * seconds);
    const auto quiet = grid::quietOutput (rate, constant);
    EXPECT_EQ (grid::eventEdges (audio, quiet), choiceEdges (c.map, 16, audio.getNumSamples()));
    // Ardour's values for VST3 parameters are normalised (2 is 1/11). Ardour 7.3 keeps an
    // LV2 property's control at the last value it set itself: a plug-in's patch:Set reaches
    // only its own table of the plug-in's properties (JUCE's LV2 hosting shows the plug-in
    // sends it), so there the shown value is only reported.
    const auto shown = shownIn (work.getChildFile ("tempo.log"));
    if (vst3)
        EXPECT_NEAR (shown, 1.0 / 11.0, 1e-6);
    else
        std::cout << caseName (c) << ": Ardour's PATTERN CHOICE control shows " << shown << "\n";

    setenv ("KORRIN_NO_NOTE", "1", 1);
    const auto reloaded = runPhase ("export", c, work);
    unsetenv ("KORRIN_NO_NOTE");
    unsetenv ("KORRIN_NOTE");
    ASSERT_EQ (reloaded, 0);
    const auto again = korrin::test::readExport (work.getChildFile ("export/tempo"));
    ASSERT_EQ (again.getNumSamples(), (int) rate * seconds);
    EXPECT_EQ (grid::eventEdges (again, quiet), choiceEdges (c.map, 0, again.getNumSamples()));
}

namespace
{
/** A filter LFO on the song's quarter notes: a low-pass at 1 kHz swept 90 % of the way to
    nothing and back a beat, on a 2 kHz tone from the plug-in's sample loop (a second of
    whole cycles, so the loop is seamless). The tone is quietest at the LFO's trough, three
    quarters into every beat. */
juce::MemoryBlock syncedLfoState (const juce::File& work)
{
    using namespace korrin::slot;
    std::vector<float> tone ((size_t) rate);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 2000.0 * (double) i / rate);
    juce::WavAudioFormat wav;
    const auto sample = korrin::test::writeAudio (wav, work.getChildFile ("tone.wav"), { tone, tone }, rate, 32);
    const auto p = std::make_unique<VexiloProcessor>();
    p->setPluginParameter (filterOn, 1.0f);
    p->setPluginParameter (mfreq, 1000.0f);
    p->setPluginParameter (mdepth, 0.9f);
    p->setPluginParameter (lfoSync, (float) korrin::BeatLfo::choiceFromText ("1/4"));
    p->setPluginParameter (korrin::slot::repeat, 1.0f); // the sample's loop on the song's timeline too
    p->loadSample (sample);
    juce::MemoryBlock blob;
    p->getStateInformation (blob);
    return blob;
}

/** Where in each beat (as a fraction of it) the tone's level is lowest: its RMS over windows
    of two cycles, the deepest window of each beat refined by a parabola through its
    neighbours' levels in dB. */
std::vector<double> quietestPointsOfBeats (const juce::AudioBuffer<float>& audio, double bpm)
{
    constexpr int window = 48;
    const auto beat = 60.0 / bpm * rate;
    std::vector<double> level;
    for (int start = 0; start + window <= audio.getNumSamples(); start += window)
    {
        double sum = 0.0;
        for (int i = start; i < start + window; ++i)
            sum += (double) audio.getSample (0, i) * audio.getSample (0, i);
        level.push_back (10.0 * std::log10 (sum / window + 1e-20));
    }
    std::vector<double> fractions;
    for (int b = 1; (b + 1) * beat < audio.getNumSamples(); ++b) // the first beat: the filter's start
    {
        const auto from = (size_t) std::ceil (b * beat / window), to = (size_t) std::floor ((b + 1) * beat / window);
        auto deepest = from;
        for (auto w = from; w < to; ++w)
            deepest = level[w] < level[deepest] ? w : deepest;
        const auto a = level[deepest - 1], m = level[deepest], c = level[deepest + 1];
        const auto shift = a + c - 2.0 * m != 0.0 ? 0.5 * (a - c) / (a + c - 2.0 * m) : 0.0;
        const auto at = ((double) deepest + 0.5 + shift) * window;
        fractions.push_back (at / beat - b);
    }
    return fractions;
}

class ArdourLfo : public ::testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (ArdourLfo, ASyncedFilterLfoTurnsOnTheSessionsBeats)
{
    const auto& c = GetParam();
    const auto work = juce::File (KORRIN_ARDOUR_WORK_DIR).getChildFile ("lfo-" + caseName (c));
    juce::MemoryBlock state;
    const auto [audio, constant] = exportWith (c, work,
                                               [&] (const juce::File&)
                                               {
                                                   state = syncedLfoState (work);
                                                   return state;
                                               });
    ASSERT_EQ (audio.getNumSamples(), (int) rate * seconds);
    const auto fractions = quietestPointsOfBeats (audio, c.map.first);
    ASSERT_GE (fractions.size(), 25u);
    const auto [lowest, highest] = std::minmax_element (fractions.begin(), fractions.end());
    std::cout << caseName (c) << ": " << fractions.size() << " beats, the tone quietest from " << *lowest << " to " << *highest
              << " of the way into each\n";
    // Every beat's trough at the same place in it (0.5 % of a cycle), three quarters in (the
    // filter's update grid and its glide lag it a little).
    EXPECT_LT (*highest - *lowest, 0.005);
    EXPECT_NEAR (*lowest, 0.75, 0.01);

    // And, REPEAT keeping the sample's loop on the song too, to the sample what this plug-in
    // plays here on the same timeline, from 5 ms in (until then the pass's start fades out
    // what the chain played while Ardour stood still).
    const auto here = playedHere (state, work.getChildFile ("tone.wav"), c.map.first, audio.getNumSamples());
    auto worst = 0.0f;
    auto lastDifferent = -1;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (const auto d = std::abs (audio.getSample (ch, i) - here.getSample (ch, i)); d > 1e-6f)
            {
                lastDifferent = std::max (lastDifferent, i);
                worst = std::max (worst, d);
            }
    std::cout << "  different up to sample " << lastDifferent << " (by at most " << worst << ")\n";
    EXPECT_LT (lastDifferent, (int) (0.005 * rate));
}

INSTANTIATE_TEST_SUITE_P (Hosts, ArdourLfo, ::testing::ValuesIn (patternCases),
                          [] (const auto& test) { return caseName (test.param); });

INSTANTIATE_TEST_SUITE_P (Hosts, ArdourPatternPick, ::testing::ValuesIn (pickCases),
                          [] (const auto& test) { return caseName (test.param); });

INSTANTIATE_TEST_SUITE_P (Hosts, ArdourPattern, ::testing::ValuesIn (patternCases),
                          [] (const auto& test) { return caseName (test.param); });

INSTANTIATE_TEST_SUITE_P (Hosts, ArdourTempo, ::testing::ValuesIn (cases),
                          [] (const auto& test) { return caseName (test.param); });
