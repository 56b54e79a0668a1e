#include "support/Signals.h"

#include <gtest/gtest.h>

using namespace korrin;

TEST (Parameters, HostSeesThirtyOneParametersInTableOrder)
{
    VexiloProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), kNumHostParameters);

    const auto& order = hostParameterOrder();
    for (int i = 0; i < kNumHostParameters; ++i)
    {
        const auto& spec = parameterTable()[(size_t) order[(size_t) i]];
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), juce::String (spec.id)) << i;
        EXPECT_EQ (ranged->getName (100), juce::String (spec.name)) << i;
        EXPECT_EQ (ranged->getVersionHint(), 0);
        EXPECT_FLOAT_EQ (ranged->getNormalisableRange().start, spec.minimum) << spec.id;
        EXPECT_FLOAT_EQ (ranged->getNormalisableRange().end, spec.maximum) << spec.id;
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), spec.defaultValue) << spec.id;
        EXPECT_EQ (p.getHostParameter (spec.slot), ranged);
        if (spec.kind == ParamKind::Float)
            EXPECT_FLOAT_EQ (ranged->getNormalisableRange().interval, 0.01f) << spec.id;
    }

    for (int slot : { 22, 31, 32, 33, 34 })
        EXPECT_EQ (p.getHostParameter (slot), nullptr);
}

TEST (Parameters, FreshMirrorHoldsTheDefaults)
{
    VexiloProcessor p;
    for (const auto& spec : parameterTable())
        EXPECT_FLOAT_EQ (p.getPluginParameter (spec.slot), spec.defaultValue) << spec.slot;
    EXPECT_FLOAT_EQ (p.getPluginParameter (31), 60.0f);
    EXPECT_FLOAT_EQ (p.getPluginParameter (13), 0.707f);
}
