/*
 * Exercises the plug-in window against a live processor with no screen or message loop: the tests
 * press controls through their callbacks or mouse handlers, then compare the processor's
 * parameters with what the knobs, pad, buttons and read-outs show. Edits travel from a control to
 * the processor at once. Changes made on the processor's side reach the window when a test calls
 * timerCallback, or refresh on the settings panel, so such a call stands between the change and
 * the check. The later tests turn displayed texts back into numbers, to prove that a knob and its
 * read-out never show different figures.
 */
#include "StateFormat.h"
#include "VexiloEditor.h"
#include "support/Gui.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace korrin;
using test::mouseAt;

namespace
{
// Gives each test a fresh processor and a window on it. Tests share nothing, so each may leave
// engines latched, switches on or a sample loaded.
struct Editor : ::testing::Test
{
    // The order of these members matters: the editor is built on a reference to the processor, so
    // the processor must be constructed first and destroyed last.
    std::unique_ptr<VexiloProcessor> processor = test::makePrepared();
    std::unique_ptr<VexiloEditor> editor = std::make_unique<VexiloEditor> (*processor);
    std::vector<juce::String> errors;

    // Load errors are collected in a list in place of the window's own way of showing them, so
    // FileDrops can check their number, order and wording.
    void SetUp() override
    {
        editor->showLoadError = [this] (const juce::String& m) { errors.push_back (m); };
    }
    // The editor goes before the fixture's members do. The hook set in SetUp writes to errors,
    // which is declared after the editor and would otherwise be destroyed while the editor still
    // held the hook.
    void TearDown() override { editor.reset(); }

    // Finds a knob by its label, so the tests don't depend on the order of creation. An unknown
    // label throws, which googletest reports as a failure with the name in it, where a null result
    // would crash the caller.
    RotaryKnob& knob (const juce::String& label)
    {
        for (auto* k : editor->getKnobs())
            if (k->getLabel() == label)
                return *k;
        throw std::runtime_error ("no knob " + label.toStdString());
    }

    /** What a click does to a clicking-toggles button: flip, then onClick. */
    static void click (juce::Button& b)
    {
        // The flip is silent so that the handler runs once, from the call below. A notification
        // here could run it a second time and undo or double the edit.
        if (b.getClickingTogglesState())
            b.setToggleState (!b.getToggleState(), juce::dontSendNotification);
        // Called without a null check: a button with no handler throws std::bad_function_call and
        // fails the test.
        b.onClick();
    }

    // A snapshot of the processor's parameters in which the position is the slot number, so two
    // snapshots can be compared slot by slot.
    std::vector<float> mirror() const
    {
        std::vector<float> v;
        for (int i = 0; i < kNumSlots; ++i)
            v.push_back (processor->getPluginParameter (i));
        return v;
    }

    // The index counts read-outs in the order they were created and is not a slot number: read-out
    // 5 is LOW W, whose slot is 8, and read-out 18 is Env, whose slot is 35. DefaultReadOuts lists
    // the order.
    juce::String readOut (int index) const { return editor->getValueLabels()[(size_t) index]->getText(); }
};
} // namespace

TEST_F (Editor, ChildrenStackInCreationOrderAtTheirDesignRectangles)
{
    // JUCE paints children in list order and offers the mouse to the last one first, so a position
    // in this list decides both what covers what and what gets a click. A control inserted in the
    // middle shifts each index after it.
    const auto& children = editor->getChildren();
    ASSERT_EQ (children.size(), 74);

    // A few landmarks of the stacking order, bottom to top.
    EXPECT_EQ (children[0], &editor->getSpectrum());
    EXPECT_EQ (children[1], &knob ("AMOUNT"));
    EXPECT_EQ (children[5], &knob ("LOW FREQ"));
    EXPECT_EQ (children[6], &knob ("LOW WIDTH"));
    EXPECT_EQ (children[19], &editor->findControl (korrin::slot::lfoSync)->getControl()); // after the filter's knobs
    EXPECT_EQ (children[20], &editor->getFilterButton());
    EXPECT_EQ (children[21], &knob ("MASTER"));
    // The read-outs start here and the pad follows at 41, which leaves positions 22 to 40 for the
    // 19 texts that DefaultReadOuts checks.
    EXPECT_EQ (children[22], editor->getValueLabels()[0].get());
    EXPECT_EQ (children[41], &editor->getXYPad());
    EXPECT_EQ (children[42], &editor->getModeButton (0));
    EXPECT_EQ (children[48], &editor->getPatternEditor()); // over the pad and the engine buttons while open
    EXPECT_EQ (children[49], &editor->getPatternButton());
    EXPECT_EQ (children[50], &editor->getLoadSampleButton());
    EXPECT_EQ (children[51], &editor->getScope());
    EXPECT_EQ (children[52], &editor->getLatchButton (0));
    EXPECT_EQ (children[54], &editor->getRandomizeButton());
    EXPECT_EQ (children[55], &knob ("DRY/WET"));
    EXPECT_EQ (children[56], &editor->getTempoBar());
    EXPECT_EQ (children[58], &knob ("GRAIN MIX"));
    EXPECT_EQ (children[65], &knob ("AUTO DEPTH"));
    EXPECT_EQ (children[66], &editor->findControl (korrin::slot::panSync)->getControl());
    EXPECT_EQ (children[67], &editor->getAutoTriggerButton());
    EXPECT_EQ (children[68], &editor->getSettingsPanel());
    EXPECT_EQ (children[70], &editor->getPresetBar()); // CLEAN's switch before it
    EXPECT_EQ (children[71], &editor->getNoticeLabel());
    EXPECT_EQ (children[72], &editor->getAboutOverlay());
    // The resize corner comes last, above even the About overlay at 72, so the window can still be
    // resized while the overlay covers it.
    EXPECT_NE (dynamic_cast<juce::ResizableCornerComponent*> (children[73]), nullptr);

    // These rectangles are in the 800 by 990 design space. getBounds leaves out a component's
    // transform, so the numbers hold at whatever size the window is shown.
    const std::pair<juce::Component*, juce::Rectangle<int>> bounds[] = {
        { &editor->getSpectrum(), { 24, 72, 384, 78 } },
        { &knob ("RATE"), { 122, 182, 80, 100 } },
        { &knob ("AIR WIDTH"), { 318, 447, 80, 100 } },
        { &knob ("ENV FOLLOW"), { 220, 717, 80, 100 } },
        { &editor->getFilterButton(), { 318, 631, 80, 28 } },
        { &knob ("MASTER"), { 619, 748, 80, 80 } },
        { &editor->getXYPad(), { 434, 68, 330, 276 } },
        { &editor->getPatternEditor(), { 434, 68, 330, 440 } },
        { &editor->getPatternButton(), { 682, 55, 82, 12 } },
        { &editor->getModeButton (5), { 434, 487, 330, 23 } },
        { &editor->getScope(), { 434, 530, 330, 114 } },
        { &editor->getLatchButton (1), { 602, 664, 162, 34 } },
        { &editor->getRandomizeButton(), { 434, 706, 330, 34 } },
        { &knob ("DRY/WET"), { 499, 748, 80, 80 } },
        { &editor->getTempoBar(), { 122, 298, 80, 14 } },
        { &editor->getTransportBar(), { 150, 56, 256, 13 } },
        { &editor->getLoadSampleButton(), { 586, 55, 90, 12 } },
        { &editor->getAutoTriggerButton(), { 318, 164, 80, 16 } },
        { &editor->getSettingsPanel(), { 318, 668, 80, 162 } },
        { &editor->getPresetBar(), { 340, 12, 300, 21 } },
        { &knob ("AUTO DEPTH"), { 684, 872, 80, 100 } },
        { &editor->findControl (korrin::slot::lfoSync)->getControl(), { 226, 678, 68, 14 } },
        { &editor->findControl (korrin::slot::panSync)->getControl(), { 598, 953, 68, 14 } },
        { editor->getValueLabels()[7].get(), { 122, 547, 80, 14 } },
        { editor->getValueLabels()[17].get(), { 619, 828, 80, 14 } },
        { editor->getValueLabels()[18].get(), { 220, 817, 80, 14 } },
        { &editor->getAboutOverlay(), { 0, 0, 800, 990 } },
    };
    for (auto [child, rect] : bounds)
        EXPECT_EQ (child->getBounds(), rect) << child->getName();
    // Hidden components are laid out as well: the overlay has its full rectangle in the table
    // above and the transport bar its own, though neither is visible yet.
    EXPECT_FALSE (editor->getAboutOverlay().isVisible());
    EXPECT_FALSE (editor->getTransportBar().isVisible()); // a host has the transport
}

TEST_F (Editor, ScalesUniformlyAndKeepsTheResizeCornerSmall)
{
    // Half, full and double size, each in the design's proportions. The first and last are also
    // the limits the constrainer is checked for below.
    for (auto [w, h] : { std::pair{ 400, 495 }, { 800, 990 }, { 1600, 1980 } })
    {
        editor->setSize (w, h);
        const auto s = (float) w / 800.0f;
        // getLocalArea applies the child's transform, which getBounds would not, so this is where
        // the pad really lies in the window. At a width of 400 the scale is 0.5, and the pad
        // starts at 217 and is 165 wide.
        const auto area = editor->getLocalArea (&editor->getXYPad(), editor->getXYPad().getLocalBounds().toFloat());
        EXPECT_NEAR (area.getX(), 434.0f * s, 1e-3f) << w;
        EXPECT_NEAR (area.getWidth(), 330.0f * s, 1e-3f) << w;
        // The corner is placed in real window pixels and carries no transform: at 400 by 495 it
        // sits at 384, 479 and is still 16 pixels square. Scaled with the rest, it would shrink to
        // 8 there and be hard to grab.
        auto* corner = editor->getChildren().getLast();
        EXPECT_EQ (corner->getBounds(), juce::Rectangle<int> (w - 16, h - 16, 16, 16)) << w;
        EXPECT_TRUE (corner->getTransform().isIdentity());
    }
    auto* constrainer = editor->getConstrainer();
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 800.0 / 990.0, 1e-9);
    EXPECT_EQ (constrainer->getMinimumWidth(), 400);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1980);
}

TEST_F (Editor, AboutBoxHitTest)
{
    // The first four presses pin the edges at full size: x 714 and 736 still open the box, 713 and
    // 737 do not. The other three repeat this at half size, where 714 becomes 357, so the hit test
    // has to scale with the window.
    const std::tuple<int, float, float, bool> presses[] = {
        { 800, 714, 13, true },   { 800, 736, 33, true },    { 800, 713, 20, false }, { 800, 737, 20, false },
        { 400, 357, 6.5f, true }, { 400, 368, 16.5f, true }, { 400, 356, 10, false },
    };
    for (auto [width, x, y, opens] : presses)
    {
        editor->setSize (width, width * 990 / 800);
        // Closed again before each press, or a press that should miss would find the overlay still
        // open from the one before.
        editor->getAboutOverlay().setVisible (false);
        editor->mouseDown (mouseAt (*editor, x, y));
        EXPECT_EQ (editor->getAboutOverlay().isVisible(), opens) << width << " " << x << "," << y;
    }
}

TEST_F (Editor, EveryKnobDrivesItsSlot)
{
    struct Case
    {
        const char* label;
        int slot;
        float knobValue, parameter;
    };
    // Knob value and parameter differ in one row: RATE's knob turns through positions from 0 to 1,
    // and position 1 writes 10 Hz. The other knobs hold the parameter's own units.
    const Case cases[] = {
        { "AMOUNT", 0, 0.4f, 0.4f },          { "RATE", 1, 1.0f, 10.0f },          { "BIT CRUSH", 2, 0.3f, 0.3f },
        { "PITCH", 3, -5.0f, -5.0f },         { "LOW FREQ", 4, 300.0f, 300.0f },   { "MID FREQ", 5, 900.0f, 900.0f },
        { "HIGH FREQ", 6, 4000.0f, 4000.0f }, { "AIR FREQ", 7, 9000.0f, 9000.0f }, { "LOW WIDTH", 8, 0.1f, 0.1f },
        { "MID WIDTH", 9, 0.2f, 0.2f },       { "HIGH WIDTH", 10, 0.3f, 0.3f },    { "AIR WIDTH", 11, 0.9f, 0.9f },
        { "CUTOFF", 12, 500.0f, 500.0f },     { "RESONANCE", 13, 2.0f, 2.0f },     { "LFO FREQ", 14, 3.0f, 3.0f },
        { "DEPTH", 15, 0.6f, 0.6f },          { "MODE", 16, 0.5f, 0.5f },          { "ENV FOLLOW", 35, 0.7f, 0.7f },
        { "MASTER", 17, -6.0f, -6.0f },       { "DRY/WET", 19, 0.25f, 0.25f },     { "GRAIN MIX", 23, 0.5f, 0.5f },
        { "TIME", 24, 500.0f, 500.0f },       { "FEEDBACK", 25, 0.6f, 0.6f },      { "GR PITCH", 26, 7.0f, 7.0f },
        { "SPRAY", 27, 0.8f, 0.8f },          { "PAN", 28, -0.5f, -0.5f },         { "AUTO RATE", 29, 4.0f, 4.0f },
        { "AUTO DEPTH", 30, 0.9f, 0.9f },
    };
    // The counts must agree, so a knob added to the window without a row here fails the test and
    // doesn't go unchecked.
    ASSERT_EQ (editor->getKnobs().size(), std::size (cases));
    for (const auto& c : cases)
    {
        auto& k = knob (c.label);
        ASSERT_TRUE (k.onValueChange != nullptr) << c.label;
        // The callback is called directly, without a drag, so this checks the wiring from knob to
        // slot alone. The mouse path is covered by EveryControlEditsInsideGestures.
        k.onValueChange (c.knobValue);
        EXPECT_NEAR (processor->getPluginParameter (c.slot), c.parameter, 1e-4f) << c.label;
    }
    EXPECT_NEAR (editor->getXYPad().getX01(), 1.0f, 1e-6f); // RATE moved the pad
    EXPECT_NEAR (editor->getXYPad().getY01(), 0.4f, 1e-6f); // AMOUNT too
}

TEST_F (Editor, EveryControlEditsInsideGestures)
{
    // What a host sees, in order: gesture begins, edits and ends, by host parameter index.
    struct HostLog : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            events.push_back ({ 'e', index });
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            events.push_back ({ 'b', index });
        }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
        {
            events.push_back ({ 'x', index });
        }
        std::vector<std::pair<char, int>> events;
    };
    // Replays one control's events with a count of open gestures for each parameter. An edit or an
    // end needs a count above zero, and each count must be back at zero when the events run out.
    // It returns the number of edits, for the callers that require some.
    const auto check = [] (const std::vector<std::pair<char, int>>& events, const juce::String& control)
    {
        // A parameter not seen before starts at zero, since the map's index operator creates the
        // entry. An edit or an end that arrives before a begin is caught that way.
        std::map<int, int> open;
        int edits = 0, begun = 0;
        for (auto [kind, index] : events)
        {
            if (kind == 'b')
                ++open[index], ++begun;
            else if (kind == 'x')
                EXPECT_GT (open[index]--, 0) << control << ": an end without a begin";
            else
            {
                EXPECT_GT (open[index], 0) << control << ": an edit of parameter " << index << " outside a gesture";
                ++edits;
            }
        }
        for (auto [index, count] : open)
            EXPECT_EQ (count, 0) << control << ": gesture on " << index << " left open";
        EXPECT_GT (begun, 0) << control;
        return edits;
    };
    // Listens only while the action runs, so the log holds that action's events and no others. The
    // listener lives on the stack and has to be removed before the lambda returns, or the
    // processor would keep a pointer to a dead object.
    const auto logOf = [this] (const std::function<void()>& act)
    {
        HostLog log;
        processor->addListener (&log);
        act();
        processor->removeListener (&log);
        return log.events;
    };

    for (auto* k : editor->getKnobs())
    {
        const auto events = logOf (
            [k]
            {
                // Up, then further down: a knob at either end of its range still moves.
                k->mouseDown (mouseAt (*k, 40, 50));
                for (int y : { 45, 40, 35, 45, 55, 65 })
                    k->mouseDrag (mouseAt (*k, 40, y));
                k->mouseUp (mouseAt (*k, 40, 65));
            });
        EXPECT_GT (check (events, k->getLabel()), 0) << k->getLabel();
    }

    auto& pad = editor->getXYPad();
    const auto padEvents = logOf (
        [&pad]
        {
            pad.mouseDown (mouseAt (pad, 100, 100));
            pad.mouseDrag (mouseAt (pad, 150, 80));
            pad.mouseDrag (mouseAt (pad, 200, 60));
            pad.mouseUp (mouseAt (pad, 200, 60));
        });
    // The press and the two drags give three positions, and the pad drives both RATE and AMOUNT,
    // so four edits means that both followed the pointer at two positions or more.
    EXPECT_GE (check (padEvents, "pad"), 4);
    EXPECT_EQ (std::count (padEvents.begin(), padEvents.end(), std::pair<char, int> ('b', 0)), 1); // one gesture per drag

    std::vector<std::pair<juce::String, juce::Button*>> buttons{ { "freeze", &editor->getLatchButton (0) },
                                                                 { "reverse", &editor->getLatchButton (1) },
                                                                 { "randomize", &editor->getRandomizeButton() } };
    for (int i = 0; i < 6; ++i)
        buttons.emplace_back ("engine " + juce::String (i), &editor->getModeButton (i));
    // The returned count is not used here, so a click passes as long as it opens a gesture and
    // leaves it balanced. The button is copied by an init capture because a lambda cannot capture
    // a structured binding before C++20.
    for (auto [name, button] : buttons)
        check (logOf ([this, button = button] { click (*button); }), name);

    // RANDOMIZE: one gesture around all of its changes.
    const auto randomized = logOf ([this] { click (editor->getRandomizeButton()); });
    // Five begins, one for each parameter that RandomizeTouchesOnlyItsFiveParameters lists. With a
    // begin as the first event and an end as the last, no edit lies outside them.
    EXPECT_EQ (std::count_if (randomized.begin(), randomized.end(), [] (auto e) { return e.first == 'b'; }), 5);
    EXPECT_EQ (randomized.front().first, 'b');
    EXPECT_EQ (randomized.back().first, 'x');
}

TEST_F (Editor, EngineButtonsLatchAndTrigger)
{
    click (editor->getModeButton (2));
    EXPECT_FLOAT_EQ (processor->getPluginParameter (slot::mode), 2.0f);
    EXPECT_TRUE (processor->engineLatched.load());
    EXPECT_TRUE (processor->triggerRequest.load());

    // No audio block runs in this test to take up the request, so the flag is cleared by hand.
    // Found set again below, it can only have come from the second click.
    processor->triggerRequest = false;
    click (editor->getModeButton (4));
    EXPECT_FALSE (editor->getModeButton (2).getToggleState());
    EXPECT_TRUE (editor->getModeButton (4).getToggleState());
    EXPECT_TRUE (processor->triggerRequest.load());

    processor->triggerRequest = false;
    // A click on the engine that is already lit releases it: the latch drops and no new trigger is
    // asked for, but the mode stays at 4, so the choice of engine outlives the latch.
    click (editor->getModeButton (4));
    EXPECT_FALSE (processor->engineLatched.load());
    EXPECT_FALSE (processor->triggerRequest.load());
    EXPECT_FLOAT_EQ (processor->getPluginParameter (slot::mode), 4.0f);
}

TEST_F (Editor, SettingsPanelWritesAndFollowsTheSixSettings)
{
    auto& panel = editor->getSettingsPanel();
    panel.getSmoothKnob().onValueChange (5.0f);
    EXPECT_FLOAT_EQ (processor->getPluginParameter (slot::smooth), 5.0f);
    panel.refresh();
    EXPECT_EQ (panel.getSmoothKnob().getValueText(), "5 ms");
    // Listed in the order of the panel's switches, since the loop uses one index for both. The
    // assertion below stops the build if the panel gains or loses a switch and this list does not.
    // With SMOOTH they make the six settings.
    const int slots[] = { slot::exact, slot::keys, slot::grid, slot::repeat, slot::pattern };
    static_assert (std::size (slots) == GlitchSettingsPanel::numSwitches);
    for (int i = 0; i < GlitchSettingsPanel::numSwitches; ++i)
    {
        auto& button = panel.getSwitch (i);
        EXPECT_EQ (button.getButtonText(), parameterTable()[(size_t) slots[i]].knobLabel);
        EXPECT_TRUE (button.getTooltip().isNotEmpty());
        click (button);
        EXPECT_FLOAT_EQ (processor->getPluginParameter (slots[i]), 1.0f) << i;
    }

    // A restored state (or a preset) moves them; the panel follows without writing back.
    processor->setPluginParameter (slot::smooth, 12.0f);
    processor->setPluginParameter (slot::keys, 0.0f);
    panel.refresh();
    EXPECT_FLOAT_EQ (panel.getSmoothKnob().getValue(), 12.0f);
    // Switch 1 is KEYS, just turned off on the processor. Switch 2 is GRID, still on from the loop
    // above, which shows that the refresh reads each switch's own slot.
    EXPECT_FALSE (panel.getSwitch (1).getToggleState());
    EXPECT_TRUE (panel.getSwitch (2).getToggleState());

    // The chosen pattern's number follows the processor (a note may pick another).
    EXPECT_EQ (panel.getPatternNumberText(), "1");
    // Patterns are counted from 0 in the processor and from 1 on the panel, so choosing 6 shows
    // "7".
    processor->choosePattern (6);
    panel.refresh();
    EXPECT_EQ (panel.getPatternNumberText(), "7");
}

TEST_F (Editor, ANewSeedIsOneEditThatCtrlZTakesBack)
{
    auto& button = editor->getSettingsPanel().getNewSeedButton();
    EXPECT_TRUE (button.getTooltip().isNotEmpty());
    const auto first = processor->getSeed();
    click (button);
    const auto second = processor->getSeed();
    EXPECT_NE (second, first);
    // Hands the key straight to the window's key listener. The result says whether the key was
    // consumed; false lets it go on to other listeners, which is why a plain z must return false.
    const auto press = [this] (const juce::KeyPress& key) { return editor->getUndoKeys().keyPressed (key, editor.get()); };
    // JUCE's commandModifier is Ctrl on Windows and Linux and Command on macOS, so one test covers
    // both habits.
    EXPECT_TRUE (press (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (processor->getSeed(), first);
    EXPECT_TRUE (press (juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (processor->getSeed(), second);
    EXPECT_FALSE (press (juce::KeyPress ('z', juce::ModifierKeys(), 0))); // a plain z is not an undo
    EXPECT_EQ (processor->getSeed(), second);
}

TEST_F (Editor, AHeldKeyLightsItsEngine)
{
    // KEYS is switched on first, so that the processor takes the note below as an engine key. An
    // engine's key is the first key plus the engine's index, the same index its button has.
    processor->setPluginParameter (slot::keys, 1.0f);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, kFirstEngineKey + gaterEngine, (juce::uint8) 100), 10);
    processor->processBlock (buffer, midi);
    editor->timerCallback();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (editor->getModeButton (i).getToggleState(), i == gaterEngine) << i;

    // The note-on has to leave the buffer before the note-off goes in. Left there at sample 10, it
    // would follow the note-off at sample 0 and press the key again within the same block.
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOff (1, kFirstEngineKey + gaterEngine), 0);
    processor->processBlock (buffer, midi);
    editor->timerCallback();
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE (editor->getModeButton (i).getToggleState()) << i;
}

TEST_F (Editor, AboutCardListsTheEngineKeys)
{
    const auto& keys = editor->getAboutOverlay().keyMap;
    ASSERT_EQ (keys.size(), 6);
    // The names follow the convention in which note 60 is C3, so 36 is C1 and three semitones up,
    // 39, is D#1.
    EXPECT_EQ (keys[0], "36 C1  STUTTER");
    EXPECT_EQ (keys[3], "39 D#1  GATER");
    EXPECT_EQ (keys[5], "41 F1  SCATTER");
}

TEST_F (Editor, TheLfoNoteLengthsStepByMouseWheelAndKeysAndStandInForTheirKnobs)
{
    auto& lfoKnob = knob ("LFO FREQ");
    for (auto [syncSlot, knobLabel] : { std::pair{ slot::lfoSync, "LFO FREQ" }, { slot::panSync, "AUTO RATE" } })
    {
        auto& stepper = *editor->findControl (syncSlot)->getChoice();
        auto& stoodFor = knob (knobLabel);
        EXPECT_TRUE (stepper.getTooltip().isNotEmpty());
        // The stepper is 68 wide, so x 60 lies in its right half and x 3, used further down, in
        // its left. One press takes it from 0, no sync, to 1.
        stepper.mouseDown (mouseAt (stepper, 60.0f, 7.0f)); // the right half: the next length
        EXPECT_EQ (processor->getPluginParameter (syncSlot), 1.0f) << knobLabel;
        EXPECT_EQ (stepper.textOf (stepper.getValue()), "4/1");
        EXPECT_LT (stoodFor.getAlpha(), 1.0f);
        EXPECT_EQ (processor->getUndoManager().getUndoDescription(), juce::String (knobLabel) + " SYNC");

        // Twelve steps on from 1 reach 13, which is "1/4". The wheel turned down then goes back
        // one, to 12, "1/2D".
        for (int i = 0; i < 12; ++i)
            stepper.keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
        EXPECT_EQ (stepper.textOf ((int) processor->getPluginParameter (syncSlot)), "1/4");
        stepper.mouseWheelMove (mouseAt (stepper, 30.0f, 7.0f), { 0.0f, -1.0f, false, false, false });
        EXPECT_EQ (stepper.textOf ((int) processor->getPluginParameter (syncSlot)), "1/2D");
        // Twelve presses are enough to get from 12 to 0. The remaining 28 check that the value
        // stops there and does not wrap round to the longest list entry.
        for (int i = 0; i < 40; ++i) // held at the ends
            stepper.mouseDown (mouseAt (stepper, 3.0f, 7.0f));
        EXPECT_EQ (processor->getPluginParameter (syncSlot), 0.0f);
        EXPECT_EQ (stoodFor.getAlpha(), 1.0f);
    }

    // A length from a state shows, and the filter's read-out names it in place of the hertz.
    processor->setPluginParameter (slot::lfoSync, (float) BeatLfo::choiceFromText ("1/8T"));
    editor->timerCallback();
    EXPECT_EQ (readOut (14), "LFO: 1/8T");
    EXPECT_EQ (editor->findControl (slot::lfoSync)->getChoice()->getValue(), BeatLfo::choiceFromText ("1/8T"));
    EXPECT_LT (lfoKnob.getAlpha(), 1.0f);
    // Back at 0 the read-out shows the 0.50 Hz of the defaults again: choosing a note length
    // stands in for the knob's value without overwriting it.
    processor->setPluginParameter (slot::lfoSync, 0.0f);
    editor->timerCallback();
    EXPECT_EQ (readOut (14), "LFO: 0.50 Hz");
    EXPECT_EQ (lfoKnob.getAlpha(), 1.0f);
}

TEST_F (Editor, FilterFreezeAndReverseButtons)
{
    auto& filter = editor->getFilterButton();
    EXPECT_EQ (filter.getButtonText(), "FILTER OFF");
    click (filter);
    EXPECT_EQ (filter.getButtonText(), "FILTER ON");
    EXPECT_EQ (processor->getPluginParameter (slot::filterOn), 1.0f);
    click (filter);
    EXPECT_EQ (filter.getButtonText(), "FILTER OFF");
    EXPECT_EQ (processor->getPluginParameter (slot::filterOn), 0.0f);

    click (editor->getLatchButton (0));
    click (editor->getLatchButton (1));
    EXPECT_EQ (processor->getPluginParameter (slot::freeze), 1.0f);
    EXPECT_EQ (processor->getPluginParameter (slot::reverse), 1.0f);

    processor->setPluginParameter (slot::filterOn, 1.0f);
    // A second window opened on the same processor must show the switch as it is from its
    // construction on; no refresh is called before the checks.
    VexiloEditor second (*processor);
    EXPECT_EQ (second.getFilterButton().getButtonText(), "FILTER ON");
    EXPECT_TRUE (second.getFilterButton().getToggleState());
}

TEST_F (Editor, EverySwitchFollowsAStateLoadedUnderIt)
{
    // A preset or a host's restore changes the switches while the window is open: each shows
    // it at the next refresh, FILTER's text included.
    juce::MemoryBlock state;
    // The state is made on a separate processor, so the one under test changes through
    // setStateInformation alone, as it would when a host restores a project.
    auto other = test::makePrepared();
    for (const int slot : { slot::filterOn, slot::autoTrigger, slot::freeze, slot::reverse })
        other->setPluginParameter (slot, 1.0f);
    other->getStateInformation (state);
    processor->setStateInformation (state.getData(), (int) state.getSize());
    editor->timerCallback();
    for (auto* button : { &editor->getFilterButton(), &editor->getAutoTriggerButton(), &editor->getLatchButton (0),
                          &editor->getLatchButton (1) })
        EXPECT_TRUE (button->getToggleState()) << button->getButtonText();
    EXPECT_EQ (editor->getFilterButton().getButtonText(), "FILTER ON");
}

TEST_F (Editor, RandomizeTouchesOnlyItsFiveParameters)
{
    // The values are random, so several rounds make a stray write or a BIT CRUSH above its ceiling
    // of 0.7 more likely to show.
    for (int round = 0; round < 5; ++round)
    {
        const auto before = mirror();
        const auto latched = processor->engineLatched.load();
        click (editor->getRandomizeButton());
        const auto after = mirror();
        for (int i = 0; i < kNumSlots; ++i)
        {
            if (i != 0 && i != 1 && i != 2 && i != 3 && i != 18)
            {
                EXPECT_EQ (after[(size_t) i], before[(size_t) i]) << i;
            }
        }
        EXPECT_LE (after[2], 0.7f);
        EXPECT_EQ (processor->engineLatched.load(), latched);
        EXPECT_NEAR (editor->getXYPad().getY01(), after[0], 1e-6f);
        EXPECT_NEAR (knob ("AMOUNT").getValue(), after[0], 1e-6f);
        // Checked straight after the click. With no engine latched, a timerCallback would put the
        // button out again, as RefreshFollowsTheMirrorWithoutWritingBack shows, so none may come
        // in between.
        EXPECT_TRUE (editor->getModeButton ((int) after[18]).getToggleState());
    }
}

TEST_F (Editor, PadAndTempoBar)
{
    // The pad's x is RATE's position and its y is AMOUNT, so the top corner gives 10 Hz and full
    // amount, and the two knobs and the read-out follow without a refresh.
    editor->getXYPad().onChange (1.0f, 1.0f);
    EXPECT_NEAR (processor->getPluginParameter (slot::rate), 10.0f, 1e-4f);
    EXPECT_EQ (processor->getPluginParameter (slot::amount), 1.0f);
    EXPECT_EQ (knob ("RATE").getValue(), 1.0f);
    EXPECT_EQ (knob ("AMOUNT").getValue(), 1.0f);
    EXPECT_EQ (readOut (1), "Speed: 10 Hz");

    auto& bar = editor->getTempoBar();
    // The first press picks a division and dims the RATE knob it overrides. The same press again
    // clears it, with -1 for no division.
    bar.mouseDown (mouseAt (bar, 20, 5));
    EXPECT_EQ (processor->tempoSyncIndex.load(), 1);
    // JUCE keeps alpha in 255 steps: 0.45 is 114.75 of them and comes back as 114 or 115, that is
    // 0.447 or 0.451, both inside the tolerance.
    EXPECT_NEAR (knob ("RATE").getAlpha(), 0.45f, 0.005f); // stored as a byte
    bar.mouseDown (mouseAt (bar, 20, 5));
    EXPECT_EQ (processor->tempoSyncIndex.load(), -1);
    EXPECT_FLOAT_EQ (knob ("RATE").getAlpha(), 1.0f);
}

TEST_F (Editor, KnobTextsFromTheTableMatchTheLabelRules)
{
    // Each knob's text comes from its parameter's row; it says what the knob's label alone
    // would (the RATE knob turns through positions and writes the rate they give).
    for (auto* k : editor->getKnobs())
        if (k->getLabel() != "RATE")
            for (const auto v : { k->getMinimum(), 0.37f * k->getMinimum() + 0.63f * k->getMaximum(), k->getMaximum() })
            {
                k->setValue (v);
                EXPECT_EQ (k->getValueText(), RotaryKnob::formatValue (k->getLabel(), v)) << k->getLabel();
            }
}

TEST_F (Editor, RestoredProjectShowsItsDivisionAndRecallNotices)
{
    auto xml = state::makeElement ({});
    xml->setAttribute (state::tempoDivisionAttribute, 2);
    xml->setAttribute (state::sampleFileAttribute, "/nonexistent/korrin/loop.wav");
    xml->setAttribute (state::sampleLengthAttribute, 10);
    xml->setAttribute (state::sampleRateAttribute, 44100.0);
    const auto blob = state::wrap (*xml);
    processor->setStateInformation (blob.getData(), (int) blob.getSize());
    // The order counts: the state names a file that does not exist, the recall tries to load it,
    // and the refresh then brings the result into the notice label.
    processor->recallSampleNow();
    editor->timerCallback();
    EXPECT_EQ (editor->getTempoBar().selectedIndex, 2);
    EXPECT_TRUE (editor->getNoticeLabel().isVisible());
    EXPECT_TRUE (editor->getNoticeLabel().getText().contains ("missing"));
}

TEST_F (Editor, RateTexts)
{
    // Position and rate are related by ratio, not by difference: each half of the knob's travel
    // multiplies the rate by ten, so the middle of 0.1 to 10 Hz is 1 Hz.
    EXPECT_EQ (window::rateText (0.0f), "0.10 Hz");
    EXPECT_EQ (window::rateText (0.5f), "1.0 Hz");
    EXPECT_EQ (window::rateText (1.0f), "10 Hz");
    // Rates outside 0.1 to 10 Hz are held at the ends of the travel, so a state with such a rate
    // still gives the knob a valid position.
    EXPECT_EQ (positionForRate (0.05f), 0.0f);
    EXPECT_EQ (positionForRate (20.0f), 1.0f);
    EXPECT_NEAR (positionForRate (1.0f), 0.5f, 1e-6f);
}

TEST_F (Editor, DefaultReadOuts)
{
    const char* expected[19] = { "Intensity: 0%", "Speed: 1.0 Hz", "Crush: 0%",      "Pitch: 0.0 st", "LOW F: 200",
                                 "LOW W: 0.50",   "MID F: 800",    "MID W: 0.50",    "HIGH F: 3.0k",  "HIGH W: 0.50",
                                 "AIR F: 8.0k",   "AIR W: 0.50",   "Cutoff: 1.0k",   "Res: 0.71",     "LFO: 0.50 Hz",
                                 "Depth: 0%",     "Mode: LPF",     "Master: 0.0 dB", "Env: 0%" };
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ (readOut (i), expected[i]) << i;
    const auto font = editor->getValueLabels()[0]->getFont();
    EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    EXPECT_FALSE (font.isBold());
}

TEST_F (Editor, RefreshFollowsTheMirrorWithoutWritingBack)
{
    struct Notifications : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++count; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        int count = 0;
    } host;

    test::setHost (*processor, slot::mfreq, 2000.0f);
    test::setHost (*processor, slot::pitch, -12.0f);
    test::setHost (*processor, slot::gain, -40.0f);
    // Values set from the host's side reach the processor's own copy when a block is processed, so
    // one silent block runs before the window is refreshed.
    test::process (*processor, { test::constant (64, 0.0f), test::constant (64, 0.0f) });
    processor->setPluginParameter (slot::mtype, 0.66f); // the mirror holds 0.66 exactly until the next block
    // The listener is added after the edits above and removed right after the refresh, so anything
    // it counts was written by the refresh itself.
    processor->addListener (&host);
    editor->timerCallback();
    processor->removeListener (&host);

    EXPECT_EQ (host.count, 0);
    EXPECT_EQ (knob ("CUTOFF").getValue(), 2000.0f);
    EXPECT_EQ (readOut (12), "Cutoff: 2.0k");
    EXPECT_EQ (readOut (3), "Pitch: -12.0 st");
    EXPECT_EQ (readOut (17), "Master: -40.0 dB");
    EXPECT_EQ (readOut (16), "Mode: BPF");

    // Choosing a mode does not light its button. It lights once the engine is latched as well, two
    // steps further down.
    processor->setPluginParameter (slot::mode, 2.0f);
    editor->timerCallback();
    EXPECT_FALSE (editor->getModeButton (2).getToggleState());
    processor->engineLatched = true;
    editor->timerCallback();
    EXPECT_TRUE (editor->getModeButton (2).getToggleState());
    // There is no button for mode 7. The refresh must leave all six dark, with the engine still
    // latched, and not index past the last one.
    processor->setPluginParameter (slot::mode, 7.0f);
    editor->timerCallback();
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE (editor->getModeButton (i).getToggleState());

    processor->setPluginParameter (slot::rate, 0.05f);
    editor->timerCallback();
    EXPECT_EQ (knob ("RATE").getValue(), 0.0f);
    EXPECT_EQ (editor->getXYPad().getX01(), 0.0f);
}

TEST_F (Editor, FileDrops)
{
    juce::TemporaryFile wavName (".wav");
    const auto wav = wavName.getFile();
    {
        // The inner scope ends the writer before the file is used: its destructor completes the
        // WAV header and closes the file.
        juce::WavAudioFormat format;
        auto stream = wav.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), 48000, 1, 16, {}, 0));
        // The writer has taken over the stream and will delete it, so the pointer gives it up
        // here. Kept, the stream would be deleted twice.
        stream.release();
        juce::AudioBuffer<float> audio (1, 100);
        audio.clear();
        writer->writeFromAudioSampleBuffer (audio, 0, 100);
    }
    juce::TemporaryFile textName (".wav");
    // The name ends in .wav but the content is plain text, so it has to be refused for what is in
    // it and not for its extension.
    textName.getFile().replaceWithText ("words");
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);

    editor->fileDragEnter ({ wav.getFullPathName() }, 1, 1);
    EXPECT_TRUE (editor->isDragOver());
    // Only the first of several dropped files is loaded. The second is the unreadable one, and the
    // empty error list shows that it was not tried.
    editor->filesDropped ({ wav.getFullPathName(), textName.getFile().getFullPathName() }, 1, 1);
    EXPECT_FALSE (editor->isDragOver());
    EXPECT_TRUE (errors.empty());
    EXPECT_TRUE (processor->getSampleSlot().sampleLoaded.load());
    EXPECT_EQ (processor->getSampleSlot().sampleBuffer.getNumSamples(), 100);

    editor->fileDragEnter ({}, 1, 1);
    editor->filesDropped ({ textName.getFile().getFullPathName() }, 1, 1);
    EXPECT_FALSE (editor->isDragOver());
    // A folder exists but is not a file, and is reported as not found. Neither failed drop may
    // disturb the sample already loaded.
    editor->filesDropped ({ folder.getFullPathName() }, 1, 1);
    ASSERT_EQ (errors.size(), 2u);
    EXPECT_EQ (errors[0], "Unsupported format: " + textName.getFile().getFileName());
    EXPECT_EQ (errors[1], "File not found: " + folder.getFullPathName());
    EXPECT_EQ (processor->getSampleSlot().sampleBuffer.getNumSamples(), 100); // still the first sample
}

namespace
{
/** The number a knob's or read-out's text shows, in the knob's units ("Intensity: 88%" is
    0.88, "Cutoff: 1.2k" 1200), or nothing for a name such as "Mode: LPF". */
std::optional<double> shownNumber (juce::String text)
{
    // Drops a read-out's name up to the colon. A knob's text has no name in front and is used
    // whole, so one function reads both.
    text = text.fromFirstOccurrenceOf (": ", false, false).isEmpty() ? text : text.fromFirstOccurrenceOf (": ", false, false);
    const auto number = text.initialSectionContainingOnly ("-0123456789.");
    if (number.isEmpty())
        return {};
    const auto rest = text.substring (number.length());
    // What follows the digits sets the scale: "1.2k" leaves "k" and gives 1200, "88%" gives 0.88,
    // and a unit after a space, as in "0.50 Hz", leaves the number as it is.
    return number.getDoubleValue() * (rest.startsWith ("k") ? 1000.0 : rest.startsWith ("%") ? 0.01 : 1.0);
}

/** At most two decimals in every figure of `text`. */
bool roundedText (const juce::String& text)
{
    // Counts the digits after the first point. A text without one, such as "Intensity: 88%",
    // passes.
    const auto dot = text.indexOfChar ('.');
    return dot < 0 || text.substring (dot + 1).initialSectionContainingOnly ("0123456789").length() <= 2;
}
} // namespace

TEST_F (Editor, EveryReadOutShowsTheFiguresOfItsKnobAtEveryValue)
{
    // Over each knob's whole range, 2001 values and the ends: the read-out's number is the
    // knob's, at the knob's own rounding (a "1" over "Intensity: 100%", a "0.88" over "88%").
    const auto& table = window::controlTable();
    auto compared = 0;
    for (const auto& row : table)
    {
        if (row.kind != window::ControlKind::readOut || row.readOut == window::ReadOutStyle::filterMode)
            continue;
        const auto& entry = parameterTable()[(size_t) row.slot];
        // RATE's knob runs over positions, so its row is swept from 0 to 1. Swept over the
        // parameter's range in hertz, it would be fed values that are not positions.
        const auto positional = entry.text == ValueText::RatePosition;
        const auto lo = positional ? 0.0f : entry.minimum, hi = positional ? 1.0f : entry.maximum;
        for (int i = 0; i <= 2000; ++i)
        {
            const auto v = lo + (hi - lo) * (float) i / 2000.0f;
            const auto knobShows = window::knobText (entry.text, v), readOutShows = window::readOutText (row, v);
            const auto a = shownNumber (knobShows), b = shownNumber (readOutShows);
            ASSERT_TRUE (a && b) << knobShows << " / " << readOutShows;
            // Both numbers were read back from rounded texts, so they should be equal. The small
            // margin covers only the floating-point error of scaling by 1000 or 0.01.
            ASSERT_NEAR (*a, *b, 1e-9 * std::max (1.0, std::abs (*a))) << knobShows << " over " << readOutShows;
            ASSERT_TRUE (roundedText (knobShows) && roundedText (readOutShows)) << knobShows << " / " << readOutShows;
            ++compared;
        }
    }
    // Of the 19 read-outs, the filter's mode shows a name and is skipped, which leaves 18. The
    // exact total fails the test if the loop ever passes over a row unnoticed.
    EXPECT_EQ (compared, 18 * 2001);
}

TEST_F (Editor, AfterRandomizeAndAPadDragTheKnobsAndReadOutsAgree)
{
    // What the window shows once RANDOMIZE has set five values with every digit a float has,
    // and once the pad has been dragged: each read-out with its knob's figures, none with more
    // than two decimals.
    const auto check = [this] (const char* after)
    {
        editor->timerCallback();
        auto readOutIndex = 0;
        for (const auto& row : window::controlTable())
            if (row.kind == window::ControlKind::readOut)
            {
                // The counter moves on before the filter mode row is skipped below. Moved after
                // it, each later read-out would be compared with the wrong knob.
                const auto shown = readOut (readOutIndex++);
                EXPECT_TRUE (roundedText (shown)) << after << ": " << shown;
                if (row.readOut == window::ReadOutStyle::filterMode)
                    continue;
                const auto& k = knob (parameterTable()[(size_t) row.slot].knobLabel);
                const auto a = shownNumber (k.getValueText()), b = shownNumber (shown);
                // An assertion that fails here leaves this lambda only; the test goes on to its
                // next round.
                ASSERT_TRUE (a && b) << after << ": " << k.getValueText() << " over " << shown;
                EXPECT_TRUE (roundedText (k.getValueText())) << after << ": " << k.getValueText();
                EXPECT_NEAR (*a, *b, 1e-9 * std::max (1.0, std::abs (*a)))
                    << after << ": " << k.getValueText() << " over " << shown;
            }
    };
    for (int i = 0; i < 10; ++i)
    {
        click (editor->getRandomizeButton());
        check ("RANDOMIZE");
    }
    auto& pad = editor->getXYPad();
    pad.mouseDown (mouseAt (pad, 101, 97));
    pad.mouseDrag (mouseAt (pad, 173, 61));
    pad.mouseUp (mouseAt (pad, 173, 61));
    check ("a pad drag");
    // Proves that the drag had an effect; without it, the check above could pass on values the pad
    // never touched.
    EXPECT_NE (readOut (0), "Intensity: 0%") << "the pad moved AMOUNT";
}
