// The window's one undo history, driven by mouse and key events on the window's own
// controls: every edit a step, undone and redone in order with the keys, a step whose parts
// moved since skipped with a notice while the rest of the history stays, and what is no
// window edit (automation, a host's restore, controllers) never a step.
#include "VexiloEditor.h"
#include "VexiloProcessor.h"
#include "support/Gui.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <set>

using namespace korrin;

namespace
{
// Gives each test its own processor, window and preset folder. The helpers send events straight to
// the controls, so no test needs a visible window or a running message loop. Member order matters:
// the window is built from the processor, so the processor has to be declared first.
struct UndoHistory : ::testing::Test
{
    // A unique temporary path, so presets come from here and not from the user's own folder.
    juce::TemporaryFile folder;
    std::unique_ptr<VexiloProcessor> processor = test::makePrepared();
    std::unique_ptr<VexiloEditor> window = std::make_unique<VexiloEditor> (*processor);

    void SetUp() override
    {
        window->usePresetFolder (folder.getFile());
        window->setSize (800, 990);
    }
    // The window refers to the processor, so it goes first, while the processor is still alive.
    void TearDown() override { window.reset(); }

    // Hands the key to the window's key mappings directly, without needing focus. The command
    // modifier (Ctrl, or Cmd on macOS) is always added, so callers pass only the extra ones. The
    // result tells whether the key was taken.
    bool keys (int code, int mods = 0)
    {
        return window->getUndoKeys().keyPressed (
            juce::KeyPress (code, juce::ModifierKeys (mods | juce::ModifierKeys::commandModifier), 0), window.get());
    }
    bool undo() { return keys ('z'); }
    bool redo() { return keys ('z', juce::ModifierKeys::shiftModifier); }

    /** A block played and the window refreshed, as between a musician's actions. */
    void settle()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        // Called by hand, as no timer fires while a test runs.
        window->timerCallback();
    }

    // One whole gesture from press to release, in moves of 4 pixels; y shrinks because up is
    // negative. Use a multiple of 4, or the last move stops short of the release point. The slot
    // must have a knob, since neither pointer is checked.
    void dragKnob (int slot, int pixelsUp)
    {
        auto& knob = *window->findControl (slot)->getKnob();
        knob.mouseDown (test::mouseAt (knob, 20.0f, 40.0f));
        for (int moved = 4; moved <= pixelsUp; moved += 4)
            knob.mouseDrag (test::mouseAt (knob, 20.0f, 40.0f - (float) moved));
        knob.mouseUp (test::mouseAt (knob, 20.0f, 40.0f - (float) pixelsUp));
    }
    static void click (juce::Button& b)
    {
        // Calling onClick directly skips the toggling a real click does, so the state is flipped
        // first. It is flipped without a notification, so that the handler runs once and not
        // twice.
        if (b.getClickingTogglesState())
            b.setToggleState (!b.getToggleState(), juce::dontSendNotification);
        b.onClick();
    }
    void clickGrid (int step, int engine)
    {
        auto& grid = window->getPatternEditor().getGrid();
        const auto at = grid.cellBounds (step, engine).toFloat().getCentre();
        grid.mouseDown (test::mouseAt (grid, at.x, at.y));
        grid.mouseUp (test::mouseAt (grid, at.x, at.y));
    }
    void dragPad()
    {
        auto& pad = window->getXYPad();
        pad.mouseDown (test::mouseAt (pad, 10.0f, 10.0f));
        // Ten moves of 8 across and 5 down lead from (10, 10) to the release at (90, 60), so both
        // axes change.
        for (int i = 1; i <= 10; ++i)
            pad.mouseDrag (test::mouseAt (pad, 10.0f + 8.0f * (float) i, 10.0f + 5.0f * (float) i));
        pad.mouseUp (test::mouseAt (pad, 90.0f, 60.0f));
    }
    void clickTempo (int division)
    {
        auto& bar = window->getTempoBar();
        // Five segments with four one-pixel gaps; the value is a segment plus its gap. For a width
        // of 504 it is 101, so division 2 is pressed at 252.5, its middle.
        const auto segment = ((float) bar.getWidth() - 4.0f) / 5.0f + 1.0f;
        bar.mouseDown (test::mouseAt (bar, segment * ((float) division + 0.5f), 5.0f));
    }
    void nextPreset()
    {
        auto& bar = window->getPresetBar();
        bar.mouseDown (test::mouseAt (bar, (float) bar.getWidth() - 5.0f, 10.0f));
    }
};
} // namespace

TEST_F (UndoHistory, EveryEditIsAStepUndoneAndRedoneInOrder)
{
    // Starts with the untouched project, so it is always one longer than names: states[i] is the
    // project after the edit names[i - 1].
    std::vector<ProjectState> states{ processor->currentProject() };
    std::vector<juce::String> names;
    // Makes one edit, lets it settle, and records the result. The ASSERT matters for the loops
    // below: an edit that changed nothing would let a broken undo pass. When it fails it leaves
    // only this lambda, and the next edits still run.
    const auto step = [&] (const juce::String& name, const std::function<void()>& edit)
    {
        edit();
        settle();
        states.push_back (processor->currentProject());
        names.push_back (name);
        ASSERT_FALSE (states.back().sameAs (states[states.size() - 2])) << name << " changed nothing";
        EXPECT_EQ (processor->getUndoManager().getUndoDescription(), name);
    };
    step ("AMOUNT", [&] { dragKnob (slot::amount, 40); });
    window->showPatternEditor (true);
    step ("Draw a hit", [&] { clickGrid (2, 0); });
    step ("FILTER", [&] { click (*window->findControl (slot::filterOn)->getSwitch()); });
    step ("RANDOMIZE", [&] { window->getRandomizeButton().onClick(); });
    step ("Draw a hit", [&] { clickGrid (5, 1); });
    // From here the arrow is expected to land on the first entry of the list, so the step carries
    // that preset's name.
    step ("preset " + window->getPresets().entries()[0].name, [&] { nextPreset(); });
    step ("PITCH", [&] { dragKnob (slot::pitch, 24); });
    window->showPatternEditor (false);
    step ("RATE", [&] { dragPad(); }); // the pad's drag: one step for both of its knobs
    step ("Tempo sync 1/8", [&] { clickTempo (2); });
    step ("GATER", [&] { click (window->getModeButton (3)); });
    step ("New seed", [&] { click (window->getSettingsPanel().getNewSeedButton()); });
    EXPECT_FALSE (states.back().sameAs (states.front()));

    // Walks back from the last state. The 11 edits leave 12 states, so the first undo must restore
    // states[10] and the last one states[0].
    for (auto i = states.size() - 1; i > 0; --i)
    {
        ASSERT_TRUE (undo()) << names[i - 1];
        settle();
        EXPECT_TRUE (processor->currentProject().sameAs (states[i - 1])) << "undo of " << names[i - 1];
    }
    // Holds only if each edit made exactly one step and the blocks and refreshes between them made
    // none.
    EXPECT_FALSE (processor->getUndoManager().canUndo());
    for (size_t i = 1; i < states.size(); ++i)
    {
        ASSERT_TRUE (redo()) << names[i - 1];
        settle();
        EXPECT_TRUE (processor->currentProject().sameAs (states[i])) << "redo of " << names[i - 1];
    }
    EXPECT_FALSE (processor->getUndoManager().canRedo());
    EXPECT_FALSE (keys ('y')); // nothing left to redo
}

TEST_F (UndoHistory, AStepWhosePartMovedSinceIsSkippedAndTheRestStays)
{
    click (*window->findControl (slot::filterOn)->getSwitch());
    dragKnob (slot::amount, 40);
    const auto amountSet = processor->getPluginParameter (slot::amount);
    // Makes sure the knob went clearly past 0.05, the value the automation sets next, so that this
    // really is a move.
    ASSERT_GT (amountSet, 0.1f);
    // The host's automation moves AMOUNT between two knob edits.
    test::setHost (*processor, slot::amount, 0.05f);
    settle();
    dragKnob (slot::pitch, 24);
    settle();
    const auto pitchSet = processor->getPluginParameter (slot::pitch);
    ASSERT_NE (pitchSet, 0.0f);

    ASSERT_TRUE (undo()); // PITCH back
    settle();
    EXPECT_FLOAT_EQ (processor->getPluginParameter (slot::pitch), 0.0f);
    // A skipped step still counts as a handled key, so undo returns true and the history moves on
    // by one.
    ASSERT_TRUE (undo()); // AMOUNT's step: its value moved since, so skipped with a notice
    settle();
    EXPECT_FLOAT_EQ (processor->getPluginParameter (slot::amount), 0.05f);
    EXPECT_TRUE (window->getNoticeLabel().isVisible());
    EXPECT_TRUE (window->getNoticeLabel().getText().contains ("AMOUNT")) << window->getNoticeLabel().getText();
    ASSERT_TRUE (undo()); // the switch before it is still there
    settle();
    EXPECT_FLOAT_EQ (processor->getPluginParameter (slot::filterOn), 0.0f);

    // The redos go forward in the original order. The skipped step kept its place, so AMOUNT comes
    // up again between FILTER and PITCH and three presses are needed, not two.
    ASSERT_TRUE (redo()); // FILTER
    ASSERT_TRUE (redo()); // AMOUNT: still moved, skipped again
    ASSERT_TRUE (redo()); // PITCH
    settle();
    EXPECT_FLOAT_EQ (processor->getPluginParameter (slot::filterOn), 1.0f);
    EXPECT_FLOAT_EQ (processor->getPluginParameter (slot::amount), 0.05f);
    EXPECT_FLOAT_EQ (processor->getPluginParameter (slot::pitch), pitchSet);
}

TEST_F (UndoHistory, WhatIsNoWindowEditIsNoStep)
{
    dragKnob (slot::amount, 40);
    // The count is kept along with the name: an action slipped into the step already open would
    // leave the name as it is and show only here.
    const auto steps = processor->getUndoManager().getNumActionsInCurrentTransaction();
    const auto description = processor->getUndoManager().getUndoDescription();

    // Automation, a host's restore, a controller and a sample load.
    test::setHost (*processor, slot::gain, -6.0f);
    juce::MemoryBlock state;
    // Saved after the gain change and loaded straight back, so the restore itself is what might
    // leave a step.
    processor->getStateInformation (state);
    processor->setStateInformation (state.getData(), (int) state.getSize());
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 0);
    processor->processBlock (buffer, midi);
    processor->pushControllerMoves();
    settle();

    EXPECT_EQ (processor->getUndoManager().getUndoDescription(), description);
    EXPECT_EQ (processor->getUndoManager().getNumActionsInCurrentTransaction(), steps);
    // The one knob edit is all there is to take back: a single undo must leave the history empty.
    ASSERT_TRUE (undo());
    EXPECT_FALSE (processor->getUndoManager().canUndo());
}

TEST_F (UndoHistory, ThePresetMenuNamesTheStepsAndTakesThem)
{
    // Builds a new menu on each call, because an item's text and its on or off state are those of
    // the moment it was made. A disabled item gets " (off)" added, so one string comparison checks
    // both.
    const auto itemText = [this] (int id)
    {
        const auto menu = window->makePresetMenu();
        for (juce::PopupMenu::MenuItemIterator i (menu); i.next();)
            if (i.getItem().itemID == id)
                return i.getItem().text + (i.getItem().isEnabled ? "" : " (off)");
        return juce::String ("(none)");
    };
    EXPECT_EQ (itemText (VexiloEditor::undoItem), "Undo (off)");
    const auto before = processor->currentProject();
    window->getRandomizeButton().onClick();
    const auto randomized = processor->currentProject();
    EXPECT_EQ (itemText (VexiloEditor::undoItem), "Undo RANDOMIZE");
    EXPECT_EQ (itemText (VexiloEditor::redoItem), "Redo (off)");
    // Takes the item's action without opening the menu, and the project must be back at once, with
    // no settle in between.
    window->choosePresetMenuItem (VexiloEditor::undoItem);
    EXPECT_TRUE (processor->currentProject().sameAs (before));
    EXPECT_EQ (itemText (VexiloEditor::redoItem), "Redo RANDOMIZE");
    window->choosePresetMenuItem (VexiloEditor::redoItem);
    EXPECT_TRUE (processor->currentProject().sameAs (randomized));
    // The three escaped bytes are the UTF-8 form of the ellipsis. A hex escape runs on through any
    // hex digits after it, so the space behind it also ends it.
    EXPECT_EQ (itemText (VexiloEditor::renameItem),
               juce::String::fromUTF8 ("Rename preset\xe2\x80\xa6 (off)")); // a factory or no preset
}

TEST_F (UndoHistory, UndoAndRedoTellTheHostInsideGesturesAndTheWindowShowsControllers)
{
    // What a host hears: every parameter an undo or redo moves, inside a gesture.
    struct Host : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            changes += 1;
            outside += open.count (index) == 0 ? 1 : 0;
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { open.insert (index); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { open.erase (index); }
        std::set<int> open;
        int changes = 0, outside = 0;
    } host;
    dragKnob (slot::amount, 40);
    window->getRandomizeButton().onClick();
    // Added only after the two edits, so that just the undos and the redo are counted.
    processor->addListener (&host);
    ASSERT_TRUE (undo());
    ASSERT_TRUE (undo());
    ASSERT_TRUE (redo());
    // The listener is a local and the processor outlives it, so it has to be taken off again.
    processor->removeListener (&host);
    EXPECT_GT (host.changes, 5);
    EXPECT_EQ (host.outside, 0);
    // An index left in the set would be a gesture that began and never ended.
    EXPECT_TRUE (host.open.empty());

    // A controller's move is shown in the window as a turn of its knob is.
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 0);
    processor->processBlock (buffer, midi);
    // The controller's full value of 127 must reach the knob as 1.0 through the ordinary block and
    // refresh alone.
    settle();
    EXPECT_FLOAT_EQ (window->findControl (slot::amount)->getKnob()->getValue(), 1.0f);
}
