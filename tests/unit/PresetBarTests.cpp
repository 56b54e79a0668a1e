// The window's preset bar: the factory presets and the user's own, loaded through the state
// restore (the host hears every change), stepped through, saved, and refused with a message
// when a file does not read.
#include "FactoryPresets.h"
#include "VexiloEditor.h"
#include "support/Gui.h"
#include "support/HostTimeline.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

using namespace korrin;

namespace
{
// Each test gets a prepared processor, a window on it and an empty place for user presets. The
// members are built in the order they are declared, so the processor exists before the window
// takes a reference to it.
struct PresetBarTest : ::testing::Test
{
    // Gives a unique path and creates nothing there, so the preset folder does not exist until a
    // save or the test itself makes it.
    juce::TemporaryFile folder;
    std::unique_ptr<VexiloProcessor> processor = test::makePrepared();
    std::unique_ptr<VexiloEditor> editor = std::make_unique<VexiloEditor> (*processor);

    void SetUp() override { editor->usePresetFolder (folder.getFile()); }
    // The window goes first, while the processor it refers to is still alive. The folder may hold
    // saved presets by now, and TemporaryFile's own clean-up does not empty a folder, so it is
    // deleted with its contents here.
    void TearDown() override
    {
        editor.reset();
        folder.getFile().deleteRecursively();
    }

    // Position in the window's current list of factory and user presets, by exact name; the first
    // match wins. The list is searched afresh on each call, so an index is right after a save or a
    // refresh. Gives -1 when there is no such name, and the callers pass that on to loadPreset
    // unchecked.
    int indexOf (const juce::String& name) const
    {
        const auto& entries = editor->getPresets().entries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name)
                return (int) i;
        return -1;
    }
};

/** Counts host notifications, as a host's parameter listener sees them. */
struct HostLog : juce::AudioProcessorListener
{
    // A set keeps one entry however often a parameter is announced, so the log tells whether an
    // index was heard, not how many times.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.insert (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    std::set<int> changed;
};
} // namespace

TEST_F (PresetBarTest, FactoryPresetsLoadWholeAndTheHostHears)
{
    juce::String error;
    const auto factory = presets::factoryPresets (error);
    ASSERT_EQ (editor->getPresets().entries().size(), factory.size()); // no user presets yet

    processor->setPluginParameter (slot::pitch, 5.0f); // not named by "Bit Grinder": back to its default
    HostLog host;
    // Attached after pitch was set above, so whatever the log holds came from the load. It is a
    // local of this test and the processor outlives it, which is why it is taken off again
    // straight after.
    processor->addListener (&host);
    ASSERT_TRUE (editor->loadPreset (indexOf ("Bit Grinder")));
    processor->removeListener (&host);

    const auto* preset = presets::findPreset (factory, "Bit Grinder");
    for (auto [slot, value] : preset->values)
        EXPECT_FLOAT_EQ (processor->getPluginParameter (slot), value) << slot;
    // Pitch stood at 5, so 0 here shows that a load resets the slots a preset leaves out and does
    // not merge into the old settings.
    EXPECT_FLOAT_EQ (processor->getPluginParameter (slot::pitch), 0.0f);
    // The listener is told a host parameter index, which is a different numbering from the slots.
    EXPECT_TRUE (host.changed.count (3) == 1); // pitch's host index
    EXPECT_EQ (editor->getPresetBar().getShownText(), "Bit Grinder");

    // A control that moves marks it edited.
    processor->setPluginParameter (slot::crush, 0.1f);
    // The bar is brought up to date from the window's timer, called by hand here so the test need
    // not wait for it.
    editor->timerCallback();
    EXPECT_EQ (editor->getPresetBar().getShownText(), "Bit Grinder *");
}

TEST_F (PresetBarTest, ArrowsStepRoundTheList)
{
    const auto count = (int) editor->getPresets().entries().size();
    auto& bar = editor->getPresetBar();
    // Five pixels in from the right edge lands on the next arrow, and five from the left edge on
    // the previous one, so these clicks rely on the bar's layout as well as on its list.
    bar.mouseDown (test::mouseAt (bar, bar.getWidth() - 5, 10)); // next from none: the first
    EXPECT_EQ (bar.getShownText(), editor->getPresets().entries()[0].name);
    bar.mouseDown (test::mouseAt (bar, 5, 10)); // previous from the first: the last
    EXPECT_EQ (bar.getShownText(), editor->getPresets().entries()[(size_t) count - 1].name);
}

TEST_F (PresetBarTest, SavedPresetsComeBackAndReadAsPresets)
{
    processor->setPluginParameter (slot::gain, -7.5f);
    processor->setPluginParameter (slot::mode, 3.0f);
    // The result is the error text, empty on success. The folder does not exist yet at this point,
    // so the save has to make it.
    ASSERT_EQ (editor->savePresetNow ("My Gate"), "");
    EXPECT_EQ (editor->getPresetBar().getShownText(), "My Gate");
    const auto file = folder.getFile().getChildFile ("My Gate.xml");
    ASSERT_TRUE (file.existsAsFile());

    // The presets' own XML form: the factory reader takes it as it stands.
    juce::String error;
    // parsePreset refuses attributes it does not know, so this also shows that a saved file holds
    // nothing beyond the preset form.
    EXPECT_TRUE (presets::parsePreset (file.loadFileAsString(), file.getFileName(), error).has_value()) << error;

    // Both values are overwritten, so the ones checked below can only come from the file.
    processor->setPluginParameter (slot::gain, 0.0f);
    processor->setPluginParameter (slot::mode, 0.0f);
    ASSERT_TRUE (editor->loadPreset (indexOf ("My Gate")));
    EXPECT_FLOAT_EQ (processor->getPluginParameter (slot::gain), -7.5f);
    EXPECT_FLOAT_EQ (processor->getPluginParameter (slot::mode), 3.0f);
}

TEST_F (PresetBarTest, NamesThatCannotBeFilesAreRefused)
{
    // Empty, blank, both path separators, the parent folder, characters some file systems refuse,
    // and a leading space.
    for (const auto* name : { "", "  ", "a/b", "a\\b", "..", "what?", "x:y", " lead" })
    {
        // checkName gives the reason as text, empty when the name is fine. The save is tried as
        // well, so that it cannot skip the check.
        EXPECT_NE (PresetLibrary::checkName (name), "") << name;
        EXPECT_NE (editor->savePresetNow (name), "") << name;
    }
    EXPECT_EQ (PresetLibrary::checkName ("Lead 2 (wide)"), "");
    // Zero holds whether the folder was never made or stands empty.
    EXPECT_EQ (folder.getFile().findChildFiles (juce::File::findFiles, false).size(), 0);
}

TEST_F (PresetBarTest, BadFilesChangeNothing)
{
    // These files are written by hand and not through a save, so the folder has to be made first.
    ASSERT_TRUE (folder.getFile().createDirectory());
    folder.getFile().getChildFile ("Broken.xml").replaceWithText ("p17=3, not XML");
    folder.getFile().getChildFile ("Other.xml").replaceWithText ("<Something p17=\"3\"/>");
    // A later version's preset: what is known is read, the rest ignored.
    folder.getFile().getChildFile ("Later.xml").replaceWithText ("<VexiloState name=\"Later\" p17=\"-3\" shimmer=\"0.5\"/>");
    // The library was given this folder before it existed. Without reading it again, indexOf would
    // not find the three files.
    editor->getPresets().refresh();

    // Slot 17 is the gain: 2 must survive both refused files, and only the readable one below may
    // turn it into -3.
    processor->setPluginParameter (slot::gain, 2.0f);
    for (const auto* name : { "Broken", "Other" })
    {
        EXPECT_FALSE (editor->loadPreset (indexOf (name))) << name;
        EXPECT_FLOAT_EQ (processor->getPluginParameter (slot::gain), 2.0f) << name;
        EXPECT_TRUE (editor->getNoticeLabel().isVisible()) << name;
    }
    EXPECT_TRUE (editor->loadPreset (indexOf ("Later")));
    EXPECT_FLOAT_EQ (processor->getPluginParameter (slot::gain), -3.0f);

    // A folder that cannot be made (a file stands in its place): a message, no preset.
    const auto blocked = folder.getFile().getChildFile ("blocked");
    ASSERT_TRUE (blocked.replaceWithText ("not a folder"));
    editor->usePresetFolder (blocked);
    EXPECT_TRUE (editor->savePresetNow ("Kept").startsWith ("Cannot write"));
}

namespace
{
/** Four seconds of seeded noise through `p` on a host playing at 120 BPM from bar 1. */
std::vector<float> playOnHost (VexiloProcessor& p)
{
    test::HostTimeline host;
    // The processor is handed the address of a local, so it has to be taken back before this
    // function returns.
    p.setPlayHead (&host);
    // Fixed length, seed and level, so each call plays the same input and two processors can be
    // compared sample by sample.
    const auto input = test::noise (48000 * 4, 7, 0.3f);
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // The loop counter is the host's own position, which keeps the transport in step with the
    // audio. 192000 samples make exactly 375 blocks of 512; a shorter tail would be dropped.
    for (host.sample = 0; host.sample + 512 <= (std::int64_t) input.size(); host.sample += 512)
    {
        // Both channels get the same noise. processBlock writes over the buffer, so it is filled
        // again for each block.
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data() + host.sample, 512);
        p.processBlock (buffer, midi);
        // Only the left channel is kept.
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }
    p.setPlayHead (nullptr);
    return out;
}
} // namespace

TEST_F (PresetBarTest, PatternPresetsFromTheBarPlayTheirPatternsAsTheRendererDoes)
{
    juce::String error;
    const auto factory = presets::factoryPresets (error);
    auto& bar = editor->getPresetBar();
    const auto count = (int) editor->getPresets().entries().size();
    for (const auto* name : { "Pattern Breaks", "Swung Chops", "Triplet Stutter" })
    {
        SCOPED_TRACE (name);
        // At most one trip round the list, so a name that is not in it ends the loop and fails the
        // check below instead of clicking for ever. Each name is sought from where the last one
        // was found.
        for (int i = 0; i < count && bar.getShownText() != name; ++i)
            bar.mouseDown (test::mouseAt (bar, (float) bar.getWidth() - 5.0f, 10.0f)); // the next arrow
        ASSERT_EQ (bar.getShownText(), name);
        const auto* preset = presets::findPreset (factory, name);
        ASSERT_TRUE (preset != nullptr && preset->patterns);

        // The pattern editor shows its pattern; the division and the seed are its own.
        editor->showPatternEditor (true);
        editor->timerCallback();
        EXPECT_EQ (editor->getPatternEditor().getGrid().getPattern(), preset->patterns->chosenPattern());
        // -1 stands for no division, so a preset without one must leave none selected.
        EXPECT_EQ (editor->getTempoBar().selectedIndex, preset->tempoDivision.value_or (-1));
        // A preset without a seed keeps the one the processor had, so there is no fixed number to
        // compare with.
        if (preset->seed)
        {
            EXPECT_EQ (processor->getSeed(), *preset->seed);
        }

        // It plays what the renderer plays from the same preset (korrin-render --preset
        // restores the preset's state), and the pattern is heard.
        auto rendered = test::makePrepared();
        const auto blob = preset->stateBlob();
        rendered->setStateInformation (blob.getData(), (int) blob.getSize());
        auto fromBar = test::makePrepared();
        fromBar->setStateInformation (nullptr, 0);
        juce::MemoryBlock state;
        // The window's processor is not played itself. Its state goes into a fresh one, so both
        // sides of the comparison start without any audio behind them and differ only in how the
        // preset reached them.
        processor->getStateInformation (state);
        fromBar->setStateInformation (state.getData(), (int) state.getSize());
        const auto heard = playOnHost (*fromBar);
        // Compared for exact equality, which works because the input, the seed and the host's
        // timeline are the same on both sides.
        EXPECT_EQ (heard, playOnHost (*rendered));
        EXPECT_GT (test::rms (heard), 0.0f);
        // The same arguments as in playOnHost, so dry[i] is the very input sample behind heard[i].
        const auto dry = test::noise (48000 * 4, 7, 0.3f);
        auto differing = 0;
        for (size_t i = 0; i < heard.size(); ++i)
            differing += heard[i] != dry[i] ? 1 : 0;
        // More than a quarter of the 192000 samples must differ from the input; a pattern that
        // loaded but never fired would leave them alone.
        EXPECT_GT (differing, 48000) << "the pattern's hits are heard";
    }
}

TEST_F (PresetBarTest, APartWrittenInTheWindowComesBackWholeFromItsPreset)
{
    // A pattern drawn on the grid, a division from the tempo bar, a new seed.
    editor->setSize (800, 990);
    editor->showPatternEditor (true);
    auto& grid = editor->getPatternEditor().getGrid();
    // Step and engine of three cells, each pressed and released at its centre. The first pair is
    // spelled out so that the type of the list can be deduced.
    for (const auto& [step, engine] : { std::pair{ 0, 0 }, { 3, 2 }, { 6, 5 } })
    {
        const auto at = grid.cellBounds (step, engine).toFloat().getCentre();
        grid.mouseDown (test::mouseAt (grid, at.x, at.y));
        grid.mouseUp (test::mouseAt (grid, at.x, at.y));
    }
    auto& tempo = editor->getTempoBar();
    // The bar less four pixels is five equal cells, and 3.5 cells along is the middle of the
    // fourth, index 3. A width of 104 gives 100 / 5 * 3.5 = 70, between that cell's edges at 60
    // and 80.
    tempo.mouseDown (test::mouseAt (tempo, ((float) tempo.getWidth() - 4.0f) / 5.0f * 3.5f, 5.0f)); // /16
    processor->rerollSeed();
    processor->setPluginParameter (slot::gain, -3.0f);
    // Taken before the save, as the reference for what has to come back.
    const auto written = processor->currentProject();
    // Had the clicks missed, the rest would compare one empty part with another, so the drawing
    // and the division are made sure of first.
    ASSERT_FALSE (written.patterns.chosenPattern().isEmpty());
    ASSERT_EQ (written.tempoDivision, 3);

    ASSERT_EQ (editor->savePresetNow ("My Part"), "");
    ASSERT_TRUE (editor->loadPreset (indexOf ("Bit Grinder")));
    // Another preset has replaced the whole part: the drawn pattern is gone and tempo sync is off.
    EXPECT_NE (processor->getPattern (0), written.patterns.patterns[0]);
    EXPECT_EQ (processor->tempoSyncIndex.load(), -1);

    // Into a fresh instance with its own window, from the same folder.
    auto fresh = test::makePrepared();
    VexiloEditor window (*fresh);
    window.usePresetFolder (folder.getFile());
    // The fixture's indexOf searches the first window's list, so the new window's library is asked
    // here.
    const auto index = window.getPresets().indexOf ("My Part", false);
    ASSERT_GE (index, 0);
    ASSERT_TRUE (window.loadPreset (index));
    // A preset carries neither the sample nor the key, so those two are taken from the fresh
    // instance and everything else must match what was written.
    auto expected = written;
    expected.sample = fresh->currentProject().sample;
    expected.apiKey = fresh->currentProject().apiKey;
    EXPECT_TRUE (fresh->currentProject().sameAs (expected));
    EXPECT_EQ (fresh->getSeed(), *written.seed);
    EXPECT_EQ (window.getPresetBar().getShownText(), "My Part");

    // Renamed and deleted: the file follows, and the part stays as it is.
    ASSERT_EQ (window.renamePresetNow ("Our Part"), "");
    // Both names are looked for, as a rename must move the file and not leave a copy behind.
    EXPECT_TRUE (folder.getFile().getChildFile ("Our Part.xml").existsAsFile());
    EXPECT_FALSE (folder.getFile().getChildFile ("My Part.xml").existsAsFile());
    EXPECT_EQ (window.getPresetBar().getShownText(), "Our Part");
    // Takes no name: it deletes the preset the bar shows, which is "Our Part" since the rename.
    ASSERT_EQ (window.deletePresetNow(), "");
    EXPECT_FALSE (folder.getFile().getChildFile ("Our Part.xml").existsAsFile());
    EXPECT_TRUE (fresh->currentProject().sameAs (expected));
}

TEST_F (PresetBarTest, UserPresetsThatDoNotReadChangeNothingAndSayWhy)
{
    ASSERT_TRUE (folder.getFile().createDirectory());
    // Ends in the middle of an attribute's name, as a file does whose writing was cut short.
    const auto cutPatterns = juce::String ("<VexiloState p0=\"1\"><Patterns version=\"1\" chosen=\"1\"><Pattern number=\"1\" te");
    juce::String deep;
    // A hundred thousand elements opened and none closed. A reader that went one call deeper for
    // each could run out of stack, so this has to be turned down before that.
    for (int i = 0; i < 100000; ++i)
        deep << "<a>";
    // The name serves as file name and as list entry; the last member is a piece of the message
    // expected. "Huge" is ten characters a million times over, about 10 MB of harmless comments,
    // and is refused for its size.
    const struct
    {
        const char* name;
        juce::String text;
        const char* why;
    } cases[] = {
        { "Empty", "", "not a saved state" },
        { "Huge", juce::String::repeatedString ("<!-- x -->", 1000000), "far more than a preset" },
        { "Deep", "<VexiloState>" + deep, "not a saved state" },
        { "Tag", "<Something p17=\"3\"/>", "not a saved state" },
        { "Cut", cutPatterns, "not a saved state" },
        { "Seed", "<VexiloState p0=\"1\" seed=\"twelve\"/>", "seed is \"twelve\"" },
        { "Range", "<VexiloState p17=\"50\"/>", "outside -40 to 40" },
        { "NaN", "<VexiloState p0=\"nan\"/>", "not a number" },
        { "Pattern", "<VexiloState><Patterns version=\"1\"><Pattern number=\"1\" text=\"lane=-S\"/></Patterns></VexiloState>",
          "pattern 1" },
    };
    for (const auto& c : cases)
        ASSERT_TRUE (folder.getFile().getChildFile (juce::String (c.name) + ".xml").replaceWithText (c.text));
    // Files that do not read are still listed under their file names; that is how the loads below
    // can find them and name them in the message.
    editor->getPresets().refresh();

    processor->setPluginParameter (slot::gain, 2.0f);
    // A pattern besides the gain, so that a load which cleared or replaced only part of the
    // project would show.
    processor->setPattern (0, *readPattern ("lane=S.C.").pattern);
    const auto before = processor->currentProject();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FALSE (editor->loadPreset (indexOf (c.name)));
        // Some cases put a good value beside the bad one, as "Seed" does with p0, so this also
        // shows that nothing is applied before the whole file has been read.
        EXPECT_TRUE (processor->currentProject().sameAs (before));
        EXPECT_TRUE (editor->getNoticeLabel().isVisible());
        const auto notice = editor->getNoticeLabel().getText();
        // The notice may still be visible from the case before, so its text has to name this
        // preset and give this reason.
        EXPECT_TRUE (notice.contains (juce::String ("\"") + c.name + "\"") && notice.contains (c.why)) << notice;
    }

    // Names: too long is refused as the others are.
    EXPECT_NE (PresetLibrary::checkName (juce::String::repeatedString ("x", 65)), "");
    // The limit itself: 64 characters pass, and the 65 above are one too many.
    EXPECT_EQ (PresetLibrary::checkName (juce::String::repeatedString ("x", 64)), "");
}
