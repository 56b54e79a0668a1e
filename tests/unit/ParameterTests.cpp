/*
 * Follows a parameter value between three places: the processor's mirror, read by slot; the host's
 * parameter objects; and the filter designs worked out from the values. A push through
 * setPluginParameter puts the raw value in the mirror at once and gives the host a converted one.
 * The next processBlock copies the host's value back over the mirror, so the order of push, read
 * and block decides what a test sees. Expected values come mostly from parameterTable, with a few
 * literals to pin the table itself. The remaining tests cover the processor's identity, its bus
 * layouts and the conversions of single hand-made parameters.
 */
#include <limits>
#include "HostParameters.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

using namespace korrin;

TEST (Parameters, HostSeesThirtyOneParametersInTableOrder)
{
    VexiloProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), kNumHostParameters);

    // The order lists table rows by host position, so the parameter at host index i must match row
    // order[i], not row i. Reordering it moves the indices a host sees.
    const auto& order = hostParameterOrder();
    for (int i = 0; i < kNumHostParameters; ++i)
    {
        const auto& entry = parameterTable()[(size_t) order[(size_t) i]];
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), juce::String (entry.id)) << i;
        EXPECT_EQ (ranged->getName (100), juce::String (entry.name)) << i;
        EXPECT_EQ (ranged->getVersionHint(), 0);
        EXPECT_FLOAT_EQ (ranged->getNormalisableRange().start, entry.minimum) << entry.id;
        EXPECT_FLOAT_EQ (ranged->getNormalisableRange().end, entry.maximum) << entry.id;
        // A float parameter gives its current value in plain units through get(), which allows an
        // exact comparison. The other kinds offer their default only as a fraction from 0 to 1, so
        // it is converted back to the range first.
        if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (ranged))
            EXPECT_EQ (f->get(), entry.defaultValue) << entry.id;
        else
            EXPECT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), entry.defaultValue) << entry.id;
        EXPECT_EQ (p.getHostParameter (entry.slot), ranged);
        if (entry.kind == ParamKind::Float)
        {
            EXPECT_FLOAT_EQ (ranged->getNormalisableRange().interval, 0.01f) << entry.id;
        }
    }

    // These slots have no host parameter behind them, so the lookup gives null and callers have to
    // allow for that.
    for (int slot : { 22, 31, 32, 33, 34 })
        EXPECT_EQ (p.getHostParameter (slot), nullptr);
}

TEST (Parameters, FreshMirrorHoldsTheDefaults)
{
    VexiloProcessor p;
    // The reference is freshValue, not the row's defaultValue. The literals below do not depend on
    // the table, so a wrong edit there still fails.
    for (const auto& entry : parameterTable())
        EXPECT_FLOAT_EQ (p.getPluginParameter (entry.slot), freshValue (entry)) << entry.slot;
    EXPECT_FLOAT_EQ (p.getPluginParameter (31), 60.0f);
    EXPECT_FLOAT_EQ (p.getPluginParameter (13), 0.707f);
    EXPECT_FLOAT_EQ (p.getPluginParameter (slot::clean), 1.0f); // a new instance plays CLEAN
}

namespace
{
/** Counts host notifications, as a host's parameter listener would see them. */
struct HostNotifications : juce::AudioProcessorListener
{
    // The index is the parameter's position in the host's list, not its slot; the tests use only
    // how many arrived.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.push_back (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    std::vector<int> changed;
};

// The host parameter's value in its own units instead of the stored fraction from 0 to 1. The slot
// must have a host parameter, because the pointer is used unchecked.
float hostValue (VexiloProcessor& p, int slot)
{
    auto* param = p.getHostParameter (slot);
    return param->convertFrom0to1 (param->getValue());
}

// A block of no samples still takes the host's values into the mirror and picks up posted designs,
// so a test can trigger both without any audio.
void processEmptyBlock (VexiloProcessor& p)
{
    juce::AudioBuffer<float> buffer (2, 0);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}
} // namespace

TEST (SetPluginParameter, IgnoresIndicesOutsideTheTable)
{
    auto p = test::makePrepared();
    HostNotifications host;
    p->addListener (&host);
    // kNumSlots and -1 are the nearest indices outside the valid range on either side; the other
    // two are far outside it.
    for (int index : { kNumSlots, -1, 1000, std::numeric_limits<int>::min() })
        p->setPluginParameter (index, 1.0f);
    EXPECT_TRUE (host.changed.empty());
    for (const auto& entry : parameterTable())
        EXPECT_FLOAT_EQ (p->getPluginParameter (entry.slot), freshValue (entry));
    // The listener is declared after the processor and so destroyed before it; without this call
    // the processor would be left holding a dangling pointer.
    p->removeListener (&host);
}

TEST (SetPluginParameter, IgnoresValuesThatAreNotFinite)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    auto p = test::makePrepared();
    HostNotifications host;
    p->addListener (&host);
    for (const auto& entry : parameterTable())
        for (const auto value : { nan, inf, -inf })
            p->setPluginParameter (entry.slot, value);
    EXPECT_TRUE (host.changed.empty());
    // A refused value must not post a design either, since a NaN in the input would spread through
    // the filter coefficients.
    EXPECT_FALSE (p->sideEQDesignPending());
    for (const auto& entry : parameterTable())
        EXPECT_FLOAT_EQ (p->getPluginParameter (entry.slot), freshValue (entry)) << entry.slot;
    p->removeListener (&host);
}

TEST (SetPluginParameter, MirrorOnlySlotsNotifyNobody)
{
    auto p = test::makePrepared();
    HostNotifications host;
    p->addListener (&host);
    // Slot 22 lives in the mirror alone: the value is stored as given and there is no host
    // parameter to notify.
    p->setPluginParameter (22, 1.0f);
    EXPECT_FLOAT_EQ (p->getPluginParameter (22), 1.0f);
    EXPECT_TRUE (host.changed.empty());
    p->removeListener (&host);
}

TEST (SetPluginParameter, PushesToTheHostWithItsConversions)
{
    struct Case
    {
        int slot;
        float value;
        float mirror;    // right after the call
        float host;      // the host parameter's value
        float nextBlock; // the mirror after the next block's snapshot
    };
    // For the first row, pushing 2.7 leaves 2.7 in the mirror, the host truncates it to 2, and the
    // next block brings that 2 back into the mirror.
    const Case cases[] = {
        { 18, 2.7f, 2.7f, 2.0f, 2.0f }, // mode truncates
        { 18, 9.0f, 9.0f, 5.0f, 5.0f }, // and is limited by the host range
        { 18, -1.0f, -1.0f, 0.0f, 0.0f },
        { 18, 1.0e30f, 1.0e30f, 5.0f, 5.0f }, // beyond int: limited before truncation
        { 18, -1.0e30f, -1.0e30f, 0.0f, 0.0f },
        { 20, 0.5f, 0.5f, 0.0f, 0.0f }, // 0.5 is not above 0.5
        { 20, 0.51f, 0.51f, 1.0f, 1.0f },
        { 21, 1.0f, 1.0f, 1.0f, 1.0f },
        { 13, 0.3333f, 0.3333f, 0.33f, 0.33f }, // pushed values land on the 0.01 grid
        { 12, 30000.0f, 30000.0f, 20000.0f, 20000.0f },
        { 0, 0.25f, 0.25f, 0.25f, 0.25f },
    };

    for (const auto& c : cases)
    {
        // A new processor for each case, so no value left by an earlier row can make a push look
        // unchanged.
        auto p = test::makePrepared();
        p->setPluginParameter (c.slot, c.value);
        // This has to be read before the block below, which replaces the raw value with the
        // host's.
        EXPECT_FLOAT_EQ (p->getPluginParameter (c.slot), c.mirror) << c.slot << " " << c.value;
        EXPECT_NEAR (hostValue (*p, c.slot), c.host, 1e-4) << c.slot << " " << c.value;
        processEmptyBlock (*p);
        EXPECT_NEAR (p->getPluginParameter (c.slot), c.nextBlock, 1e-4) << c.slot << " " << c.value;
    }
}

TEST (SetPluginParameter, UnchangedValuesSendNothing)
{
    auto p = test::makePrepared();
    HostNotifications host;
    p->addListener (&host);
    // The comparison is with the converted value: 0.9 becomes mode 0 and 0.2 becomes off, both
    // what the host already holds, so neither counts as a change.
    p->setPluginParameter (1, 1.0f);  // rate already 1
    p->setPluginParameter (18, 0.9f); // mode truncates to 0, already 0
    p->setPluginParameter (20, 0.2f); // freeze already off
    EXPECT_TRUE (host.changed.empty());
    p->setPluginParameter (1, 2.0f);
    EXPECT_EQ (host.changed.size(), 1u);
    p->removeListener (&host);
}

TEST (SetPluginParameter, RecomputesOnlyTheDesignsItsSlotFeeds)
{
    struct Case
    {
        int slot;
        bool side;
    };
    const Case cases[] = { { 14, false }, { 15, false }, { 13, false }, { 12, false }, { 16, false },
                           { 9, true },   { 4, true },   { 11, true },  { 33, false }, { 0, false } };
    // The flag is read with no block in between, because a block would take up the posted design.
    // The rows with false also show that a prepared processor starts with none pending.
    for (const auto& c : cases)
    {
        auto p = test::makePrepared();
        p->setPluginParameter (c.slot, 0.6f);
        EXPECT_EQ (p->sideEQDesignPending(), c.side) << c.slot;
    }
}

TEST (SetPluginParameter, PostedDesignReachesTheFiltersAtTheNextBlock)
{
    auto p = test::makePrepared();
    // Slot 12 is the meta filter's frequency and slot 10 feeds the side band at index 2, centred
    // on 3000 Hz. The 0.707 in the expected design is slot 13's fresh value, which this test
    // leaves alone.
    p->setPluginParameter (12, 500.0f);
    p->setPluginParameter (10, 1.0f);
    processEmptyBlock (*p);
    const auto meta = designMetaFilter (48000.0f, 500.0f, 0.707f, MetaFilterMode::lowPass);
    const auto side = designSidePeak (48000.0f, 3000.0f, 1.0f);
    EXPECT_FLOAT_EQ (p->getMetaFilterDesign().b0, meta.b0);
    EXPECT_FLOAT_EQ (p->getMetaFilterDesign().a2, meta.a2);
    EXPECT_FLOAT_EQ (p->getSideEQCoefficients (2).b0, side.b0);
    EXPECT_FLOAT_EQ (p->getSideEQCoefficients (0).b0, 1.0f); // untouched bands stay flat
}

TEST (SetPluginParameter, WhileReleasedOnlyValuesChange)
{
    auto p = test::makePrepared();
    p->releaseResources();
    // Taken after the release, so the comparison shows the effect of the push alone: the host's
    // value moves and the design stays.
    const auto before = p->getMetaFilterDesign();
    p->setPluginParameter (12, 500.0f);
    EXPECT_FLOAT_EQ (p->getMetaFilterDesign().b0, before.b0);
    EXPECT_NEAR (hostValue (*p, 12), 500.0f, 1e-3);

    // Preparing again builds the design from the values held by then, so the 500 pushed while
    // released takes effect here without a block.
    p->prepareToPlay (48000.0, 512);
    const auto expected = designMetaFilter (48000.0f, 500.0f, 0.707f, MetaFilterMode::lowPass);
    EXPECT_NEAR (p->getMetaFilterDesign().b0, expected.b0, 1e-7);
}

TEST (Shell, IdentityProgramsAndTail)
{
    VexiloProcessor p;
    EXPECT_EQ (p.getName(), "Korrin Drift");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getNumPrograms(), 1);
    // With a single program, choosing number 3 leaves the current one at 0.
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default"); // VST3 program lists need named programs
    EXPECT_EQ (p.getProgramName (7), "");
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
}

TEST (Shell, BusLayoutRule)
{
    using S = juce::AudioChannelSet;
    VexiloProcessor p;
    // Asks about a layout of one input and one output bus. A disabled set stands for a bus that is
    // switched off.
    const auto supported = [&p] (S in, S out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return p.checkBusesLayoutSupported (layout);
    };
    // Input and output must have the same width, mono or stereo, except that the input may be off.
    // The output may not.
    EXPECT_TRUE (supported (S::stereo(), S::stereo()));
    EXPECT_TRUE (supported (S::mono(), S::mono()));
    EXPECT_TRUE (supported (S::disabled(), S::stereo()));
    EXPECT_TRUE (supported (S::disabled(), S::mono()));
    EXPECT_FALSE (supported (S::stereo(), S::mono()));
    EXPECT_FALSE (supported (S::mono(), S::stereo()));
    EXPECT_FALSE (supported (S::create5point1(), S::create5point1()));
    EXPECT_FALSE (supported (S::stereo(), S::disabled()));
}

TEST (HostParameters, EachKindReadsAndPushesInItsSlotsUnits)
{
    // One row of each kind a host parameter can have, the choice counted from a minimum of 2.
    static const char* const sizes[] = { "small", "medium", "large" };
    // A choice parameter counts its entries from 0, so the row's minimum is the offset between
    // index and slot value: the default 3 is index 1, "medium", and a pushed 4 is index 2,
    // "large".
    const ParameterEntry rows[] = {
        { 0, 0, "f", "F", ParamKind::Float, -2.0f, 6.0f, 1.0f, nullptr, nullptr, ValueText::Plain, nullptr },
        { 1, 1, "i", "I", ParamKind::Int, -3.0f, 3.0f, 1.0f, nullptr, nullptr, ValueText::Plain, nullptr },
        { 2, 2, "b", "B", ParamKind::Bool, 0.0f, 1.0f, 1.0f, switchNames.data(), nullptr, ValueText::Plain, nullptr },
        { 3, 3, "c", "C", ParamKind::Choice, 2.0f, 4.0f, 3.0f, sizes, nullptr, ValueText::Plain, nullptr },
    };
    struct Push
    {
        int row;
        float pushed, read;
    };
    // Int and choice values are cut towards zero, not rounded: 2.9 reads back as 2 and -2.9 as -2.
    // Values outside the range read back as its nearest end, and a switch turns on only above 0.5.
    const Push pushes[] = {
        { 0, 2.5f, 2.5f }, { 0, 9.0f, 6.0f },  { 0, -7.0f, -2.0f }, { 1, 2.9f, 2.0f }, { 1, -2.9f, -2.0f }, { 1, 50.0f, 3.0f },
        { 2, 0.5f, 0.0f }, { 2, 0.51f, 1.0f }, { 3, 4.0f, 4.0f },   { 3, 2.7f, 2.0f }, { 3, 0.0f, 2.0f },   { 3, 99.0f, 4.0f },
    };
    for (const auto& row : rows)
    {
        const auto parameter = makeHostParameter (row);
        ASSERT_NE (parameter, nullptr) << row.id;
        EXPECT_EQ (readHostParameter (row, *parameter), row.defaultValue) << row.id;
    }
    EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (makeHostParameter (rows[3]).get()), nullptr);
    for (const auto& push : pushes)
    {
        const auto& row = rows[push.row];
        // A new parameter for each push, so the value read back cannot come from the row before.
        const auto parameter = makeHostParameter (row);
        pushToHostParameter (row, *parameter, push.pushed);
        EXPECT_EQ (readHostParameter (row, *parameter), push.read) << row.id << " pushed " << push.pushed;
    }
    // Only the kind differs from a row that did yield a parameter, so the null result is down to
    // the kind.
    ParameterEntry none = rows[0];
    none.kind = ParamKind::None;
    EXPECT_EQ (makeHostParameter (none), nullptr);
}

TEST (HostParameters, EveryHostParameterReachesItsSlotAtTheNextBlock)
{
    // The host moves each parameter to the top of its range, as automation would; the next
    // block's mirror holds it, whatever its kind.
    auto p = test::makePrepared();
    // This goes round setPluginParameter, so the mirror can learn the new values only from the
    // block that follows.
    for (const int slot : hostParameterOrder())
        p->getHostParameter (slot)->setValueNotifyingHost (1.0f);
    processEmptyBlock (*p);
    // The order's entries serve both as slots and as indices into the table, which relies on the
    // table being sorted by slot without gaps.
    for (const int slot : hostParameterOrder())
        EXPECT_EQ (p->getPluginParameter (slot), parameterTable()[(size_t) slot].maximum) << parameterTable()[(size_t) slot].id;
}
