// The window's preset bar: the factory presets and the user's own, loaded through the state
// restore (the host hears every change), stepped through, saved, and refused with a message
// when a file does not read.
#include "FactoryPresets.h"
#include "VexiloEditor.h"
#include "support/Gui.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

using namespace korrin;

namespace
{
struct PresetBarTest : ::testing::Test
{
    juce::TemporaryFile folder;
    std::unique_ptr<VexiloProcessor> processor = test::makePrepared();
    std::unique_ptr<VexiloEditor> editor = std::make_unique<VexiloEditor> (*processor);

    void SetUp() override { editor->usePresetFolder (folder.getFile()); }
    void TearDown() override
    {
        editor.reset();
        folder.getFile().deleteRecursively();
    }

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
    processor->addListener (&host);
    ASSERT_TRUE (editor->loadPreset (indexOf ("Bit Grinder")));
    processor->removeListener (&host);

    const auto* preset = presets::findPreset (factory, "Bit Grinder");
    for (auto [slot, value] : preset->values)
        EXPECT_FLOAT_EQ (processor->getPluginParameter (slot), value) << slot;
    EXPECT_FLOAT_EQ (processor->getPluginParameter (slot::pitch), 0.0f);
    EXPECT_TRUE (host.changed.count (3) == 1); // pitch's host index
    EXPECT_EQ (editor->getPresetBar().getShownText(), "Bit Grinder");

    // A control that moves marks it edited.
    processor->setPluginParameter (slot::crush, 0.1f);
    editor->timerCallback();
    EXPECT_EQ (editor->getPresetBar().getShownText(), "Bit Grinder *");
}

TEST_F (PresetBarTest, ArrowsStepRoundTheList)
{
    const auto count = (int) editor->getPresets().entries().size();
    auto& bar = editor->getPresetBar();
    bar.mouseDown (test::mouseAt (bar, bar.getWidth() - 5, 10)); // next from none: the first
    EXPECT_EQ (bar.getShownText(), editor->getPresets().entries()[0].name);
    bar.mouseDown (test::mouseAt (bar, 5, 10)); // previous from the first: the last
    EXPECT_EQ (bar.getShownText(), editor->getPresets().entries()[(size_t) count - 1].name);
}

TEST_F (PresetBarTest, SavedPresetsComeBackAndReadAsPresets)
{
    processor->setPluginParameter (slot::gain, -7.5f);
    processor->setPluginParameter (slot::mode, 3.0f);
    ASSERT_EQ (editor->savePresetNow ("My Gate"), "");
    EXPECT_EQ (editor->getPresetBar().getShownText(), "My Gate");
    const auto file = folder.getFile().getChildFile ("My Gate.xml");
    ASSERT_TRUE (file.existsAsFile());

    // The presets' own XML form: the factory reader takes it as it stands.
    juce::String error;
    EXPECT_TRUE (presets::parsePreset (file.loadFileAsString(), file.getFileName(), error).has_value()) << error;

    processor->setPluginParameter (slot::gain, 0.0f);
    processor->setPluginParameter (slot::mode, 0.0f);
    ASSERT_TRUE (editor->loadPreset (indexOf ("My Gate")));
    EXPECT_FLOAT_EQ (processor->getPluginParameter (slot::gain), -7.5f);
    EXPECT_FLOAT_EQ (processor->getPluginParameter (slot::mode), 3.0f);
}

TEST_F (PresetBarTest, NamesThatCannotBeFilesAreRefused)
{
    for (const auto* name : { "", "  ", "a/b", "a\\b", "..", "what?", "x:y", " lead" })
    {
        EXPECT_NE (PresetLibrary::checkName (name), "") << name;
        EXPECT_NE (editor->savePresetNow (name), "") << name;
    }
    EXPECT_EQ (PresetLibrary::checkName ("Lead 2 (wide)"), "");
    EXPECT_EQ (folder.getFile().findChildFiles (juce::File::findFiles, false).size(), 0);
}

TEST_F (PresetBarTest, BadFilesChangeNothing)
{
    ASSERT_TRUE (folder.getFile().createDirectory());
    folder.getFile().getChildFile ("Broken.xml").replaceWithText ("p17=3, not XML");
    folder.getFile().getChildFile ("Other.xml").replaceWithText ("<Something p17=\"3\"/>");
    // A later version's preset: what is known is read, the rest ignored.
    folder.getFile().getChildFile ("Later.xml").replaceWithText ("<VexiloState name=\"Later\" p17=\"-3\" shimmer=\"0.5\"/>");
    editor->getPresets().refresh();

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
