// A pattern's whole line with its hits' values (intensity, repeat, locks, sweep points on
// holds): read, written back, refused with what and where; in the saved state beside the
// pattern's own text, which a build that knows no values reads as it is.
#include "PatternLine.h"
#include "ProjectState.h"
#include "StateFormat.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

using namespace korrin;

TEST (PatternLine, ValuesReadAndWriteBackAsTheSamePattern)
{
    const char* lines[] = {
        // Every line without values reads and writes as before.
        "steps=8 size=/16 swing=50 lane=S-..C.G.",
        "steps=16 size=/16T swing=66 lane=S--.C.G-X.S-T--. chance=......5...7.....",
        // Intensities and repeats, with sweep points on holds; a lock, and a sweep of one.
        "steps=8 size=/16 swing=50 lane=S---C.G. amount=2..8.... repeat=1..8..4.",
        "steps=4 size=1/8T swing=50 lane=S-G. lock=1:pitch=12,2:pitch=-3.5,3:mfreq=500",
        "steps=2 size=/16 swing=50 lane=S- lock=1:rate=0.1,2:rate=10", // each end of a range as typed
        "steps=6 size=/32 swing=50 lane=XT--.C amount=5..... repeat=.2.... lock=3:gspray=0.25,4:gspray=1,6:gain=-40",
    };
    for (const auto* line : lines)
    {
        const auto reading = readPatternLine (line);
        ASSERT_TRUE (reading.pattern) << line << ": " << reading.error;
        EXPECT_EQ (patternLine (*reading.pattern), line);
        EXPECT_EQ (readPatternLine (patternLine (*reading.pattern)).pattern, reading.pattern);
    }

    const auto p = *readPatternLine ("steps=4 lane=S-G. amount=2.7. repeat=.8.. lock=2:pitch=7").pattern;
    EXPECT_EQ (p.lane[0].amount, 20);
    EXPECT_EQ (p.lane[1].amount, PatternStep::none); // a hold without a point
    EXPECT_EQ (p.lane[2].amount, 70);
    EXPECT_EQ (p.lane[1].repeat, 8); // a sweep point on the hold
    EXPECT_EQ (p.lane[0].repeat, PatternStep::none);
    EXPECT_EQ (p.locks[0].slot, slot::pitch);
    EXPECT_FLOAT_EQ (p.locks[0].values[1], 7.0f);
    EXPECT_FALSE (p.locks[0].has (0));
    EXPECT_EQ (p.locks[1].slot, -1);
    // A digit on a rest is not read, as chance's is not.
    EXPECT_EQ (readPatternLine ("lane=S.S. amount=5555").pattern, readPatternLine ("lane=S.S. amount=5.5.").pattern);
}

TEST (PatternLine, AWrongLineIsRefusedWithWhatAndWhere)
{
    const struct
    {
        const char* line;
        const char* why;
    } cases[] = {
        { "lane=S-.. repeat=9...", "repeat: step 1 is '9'" },
        { "lane=S-.. repeat=.0..", "repeat: step 2 is '0'" },
        { "lane=S-.. amount=12", "amount has 2 characters; the lane has 4 steps" },
        { "lane=S-.. lock=1:shimmer=3", "\"shimmer\" is not a host parameter's ID" },
        { "lane=S-.. lock=1:smooth=3", "\"smooth\" is not a host parameter's ID" }, // a slot without a host parameter
        { "lane=S-.. lock=1:mode=3", "\"mode\" cannot be locked" },
        { "lane=S-.. lock=2:freeze=1", "\"freeze\" cannot be locked" },
        { "lane=S-.. lock=1:reverse=1", "\"reverse\" cannot be locked" },
        { "lane=S-.. lock=1:patternchoice=3", "\"patternchoice\" cannot be locked" },
        { "lane=S-.. lock=1:amount=0.5", "\"amount\" cannot be locked: a hit's intensity is its AMOUNT" },
        { "lane=S-.. lock=5:pitch=1", "step \"5\" is not a step of the pattern's 4" },
        { "lane=S-.. lock=0:pitch=1", "step \"0\" is not a step of the pattern's 4" },
        { "lane=S-.. lock=3:pitch=1", "step 3 is a rest" },
        { "lane=S-.. lock=1:pitch=13", "pitch = 13 is outside -12 to 12" },
        { "lane=S-.. lock=1:pitch=", "has no value" },
        { "lane=S-.. lock=1:pitch=x", "\"x\" is not a number for pitch" },
        { "lane=S-.. lock=1:pitch=1,1:pitch=2", "pitch on step 1 is given twice" },
        { "lane=S-.. lock=1pitch=1", "is not STEP:ID=VALUE" },
        { "lane=S-.. repeat=1... repeat=2...", "repeat is given twice" },
        { "lane=S-.. lock=1:mres=1,1:rate=1,1:crush=1,1:pitch=1,1:gain=1,1:drywet=1,1:pan=1,1:gmix=1,1:gfb=0.5",
          "a ninth locked parameter" },
        { "lane=S-.. amount=....  lane=S...", "lane is given twice" }, // the pattern's own words, as before
    };
    for (const auto& c : cases)
    {
        const auto reading = readPatternLine (c.line);
        EXPECT_FALSE (reading.pattern) << c.line;
        EXPECT_NE (reading.error.find (c.why), std::string::npos) << c.line << ": " << reading.error;
    }
    // The longest line there can be reads: every step of eight locks.
    std::string line = "steps=32 size=/32 swing=50 lane=S" + std::string (31, '-') + " lock=";
    const char* ids[] = { "mdepth", "rate", "crush", "pitch", "gain", "drywet", "pan", "gspray" };
    for (const auto* id : ids)
        for (int step = 1; step <= 32; ++step)
            line += std::to_string (step) + ":" + id + "=-0.123456" + (std::string (id) == "gspray" && step == 32 ? "" : ",");
    EXPECT_EQ (std::count (line.begin(), line.end(), ':'), 256);
    const auto reading = readPatternLine (line);
    EXPECT_FALSE (reading.pattern); // DEPTH's range starts at 0
    EXPECT_NE (reading.error.find ("mdepth = -0.123456 is outside 0 to 1"), std::string::npos) << reading.error;
    std::replace (line.begin(), line.end(), '-', '+');
    std::replace (line.begin() + (std::ptrdiff_t) line.find ("lane=") + 6, line.begin() + (std::ptrdiff_t) line.find (" lock="),
                  '+', '-');
    const auto full = readPatternLine (line);
    ASSERT_TRUE (full.pattern) << full.error;
    EXPECT_EQ (readPatternLine (patternLine (*full.pattern)).pattern, full.pattern);
}

TEST (PatternLine, TheStateKeepsValuesBesideTheTextAnEarlierBuildReads)
{
    auto project = ProjectState::defaults();
    project.patterns.patterns[2] = *readPatternLine ("steps=4 lane=S-G. amount=2.7. repeat=.8.. lock=2:pitch=7").pattern;
    auto xml = writeProject (project, StateUse::project);
    const auto* child = xml->getChildByName (state::patternsTag)->getChildByName ("Pattern");
    ASSERT_NE (child, nullptr);
    // The text is the pattern's own, as an earlier build's reader takes it (without the values).
    const auto text = child->getStringAttribute ("text").toStdString();
    EXPECT_EQ (text, "steps=4 size=/16 swing=50 lane=S-G.");
    ASSERT_TRUE (readPattern (text).pattern);
    EXPECT_EQ (child->getStringAttribute ("values"), "amount=2.7. repeat=.8.. lock=2:pitch=7");

    const auto blob = state::wrap (*xml);
    const auto back =
        readProject (*state::unwrap (blob.getData(), (int) blob.getSize()), ProjectState::defaults(), StateUse::project);
    EXPECT_EQ (back.patterns.patterns[2], project.patterns.patterns[2]);

    // Values that do not read leave the pattern without them; nothing else is refused.
    xml->getChildByName (state::patternsTag)->getChildByName ("Pattern")->setAttribute ("values", "repeat=9...");
    const auto lenient = readProject (*xml, ProjectState::defaults(), StateUse::project);
    EXPECT_EQ (lenient.patterns.patterns[2], *readPattern (text).pattern);

    // Through a processor, as a host saves and restores it.
    auto p = test::makePrepared();
    p->applyProject (project, false);
    juce::MemoryBlock saved;
    p->getStateInformation (saved);
    auto q = test::makePrepared();
    q->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (q->getPattern (2), project.patterns.patterns[2]);
}
