// What a project is, in one value: written to the state format and read back whole, a
// preset's rules against a host's restore, what earlier builds saved, and RATE saved as set
// while tempo sync runs.
#include "PresetLibrary.h"
#include "ProjectState.h"
#include "VexiloProcessor.h"
#include "support/HostTimeline.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

using namespace korrin;

namespace
{
// Text that does not read fails the test and gives an empty pattern, so no caller takes a value
// from an empty result.
GlitchPattern pattern (const char* text)
{
    auto reading = readPattern (text);
    EXPECT_TRUE (reading.pattern) << text << ": " << reading.error;
    return reading.pattern.value_or (GlitchPattern{});
}

/** A project with every part away from its default. */
ProjectState fullProject()
{
    // Starts from the defaults, so slots not set below still hold valid values.
    auto p = ProjectState::defaults();
    p.slots[slot::amount] = 0.8f;
    p.slots[slot::mode] = 4.0f;
    p.slots[slot::smooth] = 6.5f;
    p.slots[slot::pattern] = 1.0f;
    p.tempoDivision = 2;
    // The largest 64-bit number. A seed passed through a double or a signed integer on its way
    // would not come back the same.
    p.seed = 18446744073709551615ull;
    p.patterns.patterns[0] = pattern ("steps=8 size=/16 swing=50 lane=S-..C.G.");
    // Stored at index 11, away from the first, so its position has to survive too. It has its own
    // length, step size, triplets and a chance lane, where the first has none.
    p.patterns.patterns[11] = pattern ("steps=3 size=1/4T swing=50 lane=X.T chance=5..");
    p.patterns.chosen = 11;
    p.patterns.switchesAtPatternEnd = true;
    // Only the path, length and rate are compared, so no such file has to exist.
    p.sample = { juce::File::getCurrentWorkingDirectory().getChildFile ("loop.wav").getFullPathName(), 48000, 48000.0 };
    // Quotes, an ampersand and angle brackets have to be escaped in XML, and come back as they
    // were.
    p.apiKey = "a \"key\" & <more>";
    return p;
}

// Writes the project into the binary form a host stores and opens that again, so the wrapping is
// tested along with the XML. Null when the blob does not open, which callers must expect.
std::unique_ptr<juce::XmlElement> roundTrip (const ProjectState& project, StateUse use)
{
    const auto blob = state::wrap (*writeProject (project, use));
    return state::unwrap (blob.getData(), (int) blob.getSize());
}
} // namespace

TEST (ProjectState, AProjectWrittenAndReadIsTheSameProject)
{
    const auto project = fullProject();
    const auto xml = roundTrip (project, StateUse::project);
    ASSERT_NE (xml, nullptr);
    // Read over the defaults and not over the project itself: a part that was not written would
    // come back as its default and show as a difference.
    EXPECT_TRUE (readProject (*xml, ProjectState::defaults(), StateUse::project).sameAs (project));

    // Through the processor as a host saves and restores it (the sample left out: no file).
    auto withoutSample = project;
    withoutSample.sample = {};
    auto first = test::makePrepared();
    first->applyProject (withoutSample, false);
    EXPECT_TRUE (first->currentProject().sameAs (withoutSample));
    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    auto second = test::makePrepared();
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (second->currentProject().sameAs (withoutSample));
    juce::MemoryBlock again;
    second->getStateInformation (again);
    // The same bytes and not just equal values, so a project saved and opened over and over does
    // not drift.
    EXPECT_EQ (again, saved);
}

TEST (ProjectState, APresetSetsAWholePartAndNeverTheSampleOrKey)
{
    // Each part is away from its default, so a value that was kept can be told from one that was
    // reset.
    const auto current = fullProject();
    // What should follow from each text. A seed not named is kept, while a division not named
    // becomes -1, sync off, and patterns not named are emptied.
    const struct
    {
        const char* xml;
        std::optional<std::uint64_t> seed;
        int division;
        bool patterned;
    } cases[] = {
        { "<VexiloState p0=\"0.3\"/>", current.seed, -1, false },
        { "<VexiloState p0=\"0.3\" seed=\"9\" tempoDivision=\"4\"/>", 9u, 4, false },
        { "<VexiloState p0=\"0.3\"><Patterns version=\"1\" chosen=\"2\">"
          "<Pattern number=\"2\" text=\"steps=4 lane=S...\"/></Patterns></VexiloState>",
          current.seed, -1, true },
    };
    for (const auto& c : cases)
    {
        const auto preset = readProject (*juce::parseXML (c.xml), current, StateUse::preset);
        EXPECT_FLOAT_EQ (preset.slots[slot::amount], 0.3f) << c.xml;
        for (int s : { (int) slot::mode, (int) slot::smooth, (int) slot::pattern }) // not named: at their defaults
            EXPECT_EQ (preset.slots[(size_t) s], parameterTable()[(size_t) s].defaultValue) << c.xml << " slot " << s;
        EXPECT_EQ (preset.seed, c.seed) << c.xml;
        EXPECT_EQ (preset.tempoDivision, c.division) << c.xml;
        // Patterns are numbered from 1 in the file and from 0 in memory, so chosen="2" becomes
        // index 1. Without patterns the choice goes back to the first.
        EXPECT_EQ (preset.patterns.chosen, c.patterned ? 1 : 0) << c.xml;
        EXPECT_EQ (preset.patterns.patterns[1].isEmpty(), !c.patterned) << c.xml;
        // Pattern 1 was filled in the project before. It has to be empty even where the preset
        // brings only pattern 2, since patterns are replaced as a set and not one by one.
        EXPECT_TRUE (preset.patterns.patterns[0].isEmpty()) << c.xml;
        EXPECT_EQ (preset.sample.path, current.sample.path) << c.xml;
        EXPECT_EQ (preset.apiKey, current.apiKey) << c.xml;
    }

    // Written as a preset, neither the sample nor the key is in it; everything else is.
    const auto xml = roundTrip (current, StateUse::preset);
    EXPECT_FALSE (xml->hasAttribute (state::apiKeyAttribute));
    EXPECT_FALSE (xml->hasAttribute (state::sampleFileAttribute));
    auto other = ProjectState::defaults();
    // Unlike the seed in the preset, so the result shows that a named seed wins over the one
    // already there.
    other.seed = 1;
    other.apiKey = "mine";
    const auto back = readProject (*xml, other, StateUse::preset);
    // All of the written project except the sample and the key, which stay those of the project it
    // is loaded into.
    auto expected = current;
    expected.sample = other.sample;
    expected.apiKey = "mine";
    EXPECT_TRUE (back.sameAs (expected));
}

TEST (ProjectState, AHostsRestoreKeepsWhatTheStateDoesNotName)
{
    const auto current = fullProject();
    // The same text as the first preset case above, read by a host's rules: here mode and division
    // are kept, where a preset would reset them.
    const auto restored = readProject (*juce::parseXML ("<VexiloState p0=\"0.3\"/>"), current, StateUse::project);
    EXPECT_FLOAT_EQ (restored.slots[slot::amount], 0.3f);
    EXPECT_FLOAT_EQ (restored.slots[slot::mode], 4.0f);                                    // a slot it does not name
    EXPECT_EQ (restored.slots[slot::smooth], parameterTable()[slot::smooth].defaultValue); // an optional one: default
    EXPECT_EQ (restored.tempoDivision, 2);                                                 // kept
    EXPECT_EQ (restored.seed, current.seed);                                               // kept
    EXPECT_EQ (restored.sample.path, current.sample.path);                                 // kept
    EXPECT_TRUE (restored.patterns.patterns[11].isEmpty());                                // none named: empty
    EXPECT_EQ (restored.apiKey, "");                                                       // none named: empty
}

TEST (ProjectState, WhatEarlierBuildsSavedLoadsAsTheyMeantAndWritesBackTheSame)
{
    // Each folder: a project and a user preset, saved by that commit's build (README.md there).
    const auto folders =
        juce::File (KORRIN_TEST_DATA).getChildFile ("old-states").findChildFiles (juce::File::findDirectories, false);
    // The count is fixed, because with the test data gone the loop below would run over nothing
    // and pass.
    ASSERT_EQ (folders.size(), 4);
    for (const auto& folder : folders)
    {
        SCOPED_TRACE (folder.getFileName().toStdString());
        juce::MemoryBlock blob;
        ASSERT_TRUE (folder.getChildFile ("project.state").loadFileAsData (blob));
        const auto xml = state::unwrap (blob.getData(), (int) blob.getSize());
        ASSERT_NE (xml, nullptr);
        // The folders differ in what their builds could save. An attribute p36 tells that
        // smoothing was known, and a seed tells that patterns were.
        const auto hasSmooth = xml->hasAttribute ("p36"), hasPatterns = xml->hasAttribute ("seed");

        // What the project and the user preset of a folder have in common; each gets its own
        // differences further down.
        auto expected = ProjectState::defaults();
        for (auto [s, v] : { std::pair{ slot::amount, 0.8f },
                             { slot::rate, 2.5f },
                             { slot::mode, 3.0f },
                             { slot::drywet, 0.6f },
                             { slot::gain, -4.5f },
                             { slot::filterOn, 1.0f } })
            expected.slots[(size_t) s] = v;
        // A state without p36 has to read as no smoothing, so it sounds as it did when it was
        // saved.
        expected.slots[slot::smooth] = hasSmooth ? 4.0f : 0.0f;
        if (hasPatterns)
        {
            expected.slots[slot::repeat] = expected.slots[slot::pattern] = 1.0f;
            expected.seed = 20261231u;
            expected.patterns.patterns[0] = pattern ("steps=8 size=/16 swing=50 lane=S-..C.G.");
            expected.patterns.patterns[4] = pattern ("steps=6 size=1/8T swing=60 lane=X..T-- chance=.5....");
            expected.patterns.chosen = 4;
            expected.patterns.switchesAtPatternEnd = true;
        }

        // The project, as a host restores it.
        auto p = test::makePrepared();
        p->setStateInformation (blob.getData(), (int) blob.getSize());
        // The division and the key are only in the project, as the preset of these folders has
        // neither.
        auto project = expected;
        project.tempoDivision = 3;
        project.apiKey = "key-123";
        project.seed = hasPatterns ? expected.seed : p->getSeed(); // without one, a fresh seed
        EXPECT_TRUE (p->currentProject().sameAs (project));
        juce::MemoryBlock saved;
        p->getStateInformation (saved);
        auto q = test::makePrepared();
        q->setStateInformation (saved.getData(), (int) saved.getSize());
        // Saved once more by the current code and opened in another instance, nothing may change:
        // the old form is converted once and stays as it is.
        EXPECT_TRUE (q->currentProject().sameAs (project));

        // The user preset, as the preset bar loads it over a project (those builds saved only
        // the slots in it: no division, which turns sync off, no seed and no patterns).
        const PresetLibrary library (folder);
        const auto index = library.indexOf ("User Part", false);
        ASSERT_GE (index, 0);
        juce::String error;
        auto current = ProjectState::defaults();
        // A seed and a key found nowhere in the saved files, so it shows when the current ones are
        // kept.
        current.seed = 5;
        current.apiKey = "mine";
        const auto preset = library.projectFor (library.entries()[(size_t) index], current, error);
        ASSERT_TRUE (preset) << error;
        // The seed and the key come from the current project and the patterns are emptied. The
        // division stays at its default, which expected still holds.
        auto part = expected;
        part.seed = current.seed;
        part.patterns = {};
        part.apiKey = "mine";
        EXPECT_TRUE (preset->sameAs (part));
        // Written by the current code and read again, an old preset gives the same part.
        EXPECT_TRUE (readProject (*writeProject (*preset, StateUse::preset), current, StateUse::preset).sameAs (part));
    }
}

TEST (ProjectState, RateIsSavedAsSetWhileTempoSyncRuns)
{
    auto p = test::makePrepared();
    test::HostTimeline host;
    p->setPlayHead (&host);
    // Set as a host would set it, and away from the 8 that sync works out, so the two cannot be
    // mistaken for each other.
    test::setHost (*p, slot::rate, 1.0f);
    p->tempoSyncIndex = 3; // /16 at 120 BPM: 8 events a second
    // Four blocks of 512, since the rate in use is worked out while blocks are processed.
    test::process (*p, { test::noise (2048, 1), test::noise (2048, 2) }, 512);
    EXPECT_FLOAT_EQ (p->blockRate(), 8.0f);
    juce::MemoryBlock saved;
    p->getStateInformation (saved);
    // The timeline was declared after the processor and is destroyed before it, so the processor
    // must let go of it first.
    p->setPlayHead (nullptr);
    // p1 is RATE. It must hold the 1 that was set and not the 8 in use, or each save under sync
    // would overwrite the user's setting.
    EXPECT_DOUBLE_EQ (state::unwrap (saved.getData(), (int) saved.getSize())->getDoubleAttribute ("p1"), 1.0);

    auto restored = test::makePrepared();
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FLOAT_EQ (static_cast<juce::AudioParameterFloat*> (restored->getHostParameter (slot::rate))->get(), 1.0f);
    // The division was restored along with the rate and would still govern it, so it is switched
    // off before the block that shows the rate underneath.
    restored->tempoSyncIndex = -1; // sync off: the rate that was set
    test::process (*restored, { test::noise (512, 1), test::noise (512, 2) }, 512);
    EXPECT_FLOAT_EQ (restored->blockRate(), 1.0f);
}
