// Patterns: a step sequence of engines, read from and written as its one line of text.
#include "GlitchEngines.h"
#include "GlitchPattern.h"

#include <gtest/gtest.h>

using namespace korrin;

TEST (PatternText, ReadsTheLineAndWritesItBack)
{
    const auto r = readPattern ("steps=16 size=/16 swing=50 lane=S---....C---..G. chance=.........5......");
    ASSERT_TRUE (r.pattern) << r.error;
    const auto& p = *r.pattern;
    EXPECT_EQ (p.steps, 16);
    EXPECT_DOUBLE_EQ (p.stepPpq(), 0.25);
    EXPECT_EQ (p.lane[0].engine, stutterEngine);
    EXPECT_EQ (p.hitLength (0), 4);
    EXPECT_EQ (p.lane[4].engine, PatternStep::rest);
    EXPECT_EQ (p.lane[8].engine, crushEngine);
    EXPECT_EQ (p.lane[8].chance, 100); // a digit only counts on a hit's step: step 10 is a hold
    EXPECT_EQ (p.lane[14].engine, gaterEngine);
    EXPECT_EQ (p.toText(), "steps=16 size=/16 swing=50 lane=S---....C---..G.");

    const auto chance = readPattern ("lane=X.T-M. chance=5.0.x. size=1/8T swing=66");
    ASSERT_TRUE (chance.pattern) << chance.error;
    EXPECT_EQ (chance.pattern->lane[0].chance, 50);
    EXPECT_EQ (chance.pattern->lane[2].chance, 0);
    EXPECT_EQ (chance.pattern->lane[4].chance, 100);
    EXPECT_DOUBLE_EQ (chance.pattern->stepPpq(), 0.5 * 2.0 / 3.0);
    EXPECT_EQ (chance.pattern->toText(), "steps=6 size=1/8T swing=66 lane=X.T-M. chance=5.0...");
    EXPECT_EQ (readPattern (chance.pattern->toText()).pattern, chance.pattern); // its own text reads back the same

    for (size_t i = 0; i < patternSizeNames.size(); ++i)
        for (const char* triplet : { "", "T" })
        {
            const auto sized = readPattern (std::string ("lane=S size=") + patternSizeNames[i] + triplet);
            ASSERT_TRUE (sized.pattern) << sized.error;
            EXPECT_DOUBLE_EQ (sized.pattern->stepPpq(), 4.0 / (1 << i) * (*triplet != 0 ? 2.0 / 3.0 : 1.0));
        }
}

TEST (PatternText, AWrongLineSaysWhatAndWhere)
{
    const std::string longLane (33, 'S');
    const struct
    {
        std::string text;
        const char* says;
    } cases[] = {
        { "", "the line is empty" },
        { "   ", "the line is empty" },
        { std::string (161, 'S'), "at most 160" },
        { "steps=16 size=/16", "there is no lane" },
        { "lane=S.Q.", "step 3 is 'Q'; a step is S, C, M, G, T or X (an engine's hit), '-' (held) or '.' (a rest)" },
        { "lane=-S..", "step 1 is '-'; a '-' holds the hit before it, and there is none" },
        { "lane=S.-.", "step 3 is '-'" },
        { "lane=" + longLane, "33 steps" },
        { "lane=", "0 steps" },
        { "steps=0 lane=S", "steps: \"0\" is not a number of steps from 1 to 32" },
        { "steps=33 lane=S", "from 1 to 32" },
        { "steps=4 lane=S.", "steps=4 but the lane has 2 steps" },
        { "lane=S. swing=49", "swing: \"49\" is not a percentage from 50" },
        { "lane=S. swing=76", "from 50 (straight) to 75" },
        { "lane=S. swing=fast", "swing: \"fast\"" },
        { "lane=S. size=/64", "size: \"/64\" is not" },
        { "lane=S. chance=5", "chance has 1 characters; the lane has 2 steps" },
        { "lane=S. tempo=120", "at character 9: unknown key \"tempo\"" },
        { "lane=S. lane=C.", "at character 9: lane is given twice" },
        { "lane=S. loud", "at character 9: \"loud\" is not key=value" },
    };
    for (const auto& c : cases)
    {
        const auto r = readPattern (c.text);
        EXPECT_FALSE (r.pattern) << c.text;
        EXPECT_NE (r.error.find (c.says), std::string::npos) << c.text << ": " << r.error;
    }
}

TEST (PatternText, SwingDelaysEverySecondStepByItsShareOfAPair)
{
    auto p = *readPattern ("lane=SSSS size=/16 swing=66").pattern;
    EXPECT_DOUBLE_EQ (p.stepStartPpq (0), 0.0);
    EXPECT_DOUBLE_EQ (p.stepStartPpq (1), 0.25 * 1.32);
    EXPECT_DOUBLE_EQ (p.stepStartPpq (2), 0.5);
    EXPECT_DOUBLE_EQ (p.stepStartPpq (-1), -0.5 + 0.25 * 1.32); // before the song's start too
    EXPECT_EQ (&p.at (5), &p.lane[1]);
    EXPECT_EQ (&p.at (-1), &p.lane[3]);
    p.swing = 50;
    EXPECT_DOUBLE_EQ (p.stepStartPpq (3), 0.75);
}
