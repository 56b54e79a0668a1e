/*
 * Shows the processor's chosen pattern and edits it through a step grid, a value lane, steppers
 * and command buttons. The processor owns the patterns: an edit here changes a copy from shown()
 * and hands it to editShown, which stores it and calls refresh to bring the views up to date.
 * Gestures in the grid and the lane come in through editFromView, which first checks that the
 * pattern is still the one they started from. Choosing another pattern is an edit of the project
 * instead. The playhead and changes from outside appear when refresh runs again.
 */
#include "PatternEditor.h"
#include "LaneValues.h"
#include "ParameterTable.h"
#include "PatternLine.h"
#include "Theme.h"
#include "VexiloProcessor.h"

namespace
{
namespace edits = korrin::pattern_edits;

// The layout on the design grid, inside the editor's 330 x 440: 16 columns of 16 units
// beside the rows' names.
constexpr int rowHeight = 18, gap = 4, namesWidth = 66, gridHeight = korrin::numEngines * 28, laneHeight = 90, pageRowHeight = 14;
const juce::Colour panel (0xff120a22), frame (0xffffcc55);

juce::String percent (int v)
{
    return juce::String (v) + "%";
}

/** An engine's letter, as the lane writes it. */
juce::String letterOf (int engine)
{
    // Going through unsigned char keeps a negative char from turning into a huge character code.
    return juce::String::charToString ((juce::juce_wchar) (unsigned char) korrin::engineLetters[(size_t) engine]);
}
} // namespace

PatternEditor::PatternEditor (VexiloProcessor& p) : processor (p)
{
    // Copy and paste reach the clipboard only through these two functions, so replacing them
    // redirects both commands.
    copyText = [] (const juce::String& text) { juce::SystemClipboard::copyTextToClipboard (text); };
    pasteText = [] { return juce::SystemClipboard::getTextFromClipboard(); };

    picker.onPick = [this] (int i)
    {
        // The chosen index and its slot change in one edit and must agree: the fifth pattern is 4
        // in the bank and 5 in the slot.
        processor.editProject ("pattern " + juce::String (i + 1),
                               [i] (korrin::ProjectState& project)
                               {
                                   project.patterns.chosen = i;
                                   project.slots[(size_t) korrin::slot::patternChoice] = (float) (i + 1);
                               });
        refresh();
    };
    picker.setTooltip ("The twelve patterns: click one to edit it and play it (notes C3 to B3 pick them too; an "
                       "outlined one waits for its switch).");
    addAndMakeVisible (picker);
    grid.onEdit = [this] (const auto& before, const auto& after, const auto& name, bool continues)
    { editFromView (before, after, name, continues); };
    grid.setTooltip ("Click a step to set or clear a hit, drag along its row to hold it longer; Shift+drag up or "
                     "down, or the wheel, sets its chance. Keys: arrows, Space, Shift+arrows, + and -, Delete.");
    addAndMakeVisible (grid);
    makeSettings();
    makeCommands();
    makeLimits();
    makeLane();
    makePages();
    message.setFont (korrin::theme::plainFont (9.5f));
    message.setColour (juce::Label::textColourId, juce::Colour (0xffcc99ff));
    message.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (message);
    // Has to come last, as it uses children that the make functions create or fill, such as
    // patternSwitch and the list of lockable slots.
    refresh();
}

void PatternEditor::makeSettings()
{
    using korrin::window::ControlKind;
    korrin::window::ControlRow row{ ControlKind::toggle, {}, korrin::slot::pattern };
    row.accent = frame.getARGB();
    patternSwitch = std::make_unique<ControlAttachment> (processor, row);
    addAndMakeVisible (patternSwitch->getControl());

    switchRule.setTooltip ("When a pattern picked by a note takes over: at the next bar, or at the end of the "
                           "pattern playing.");
    // Only the processor's rule is flipped here; refresh later sets the button's state and caption
    // from the bank.
    switchRule.onClick = [this] { processor.editSwitchRule (!processor.getPatterns().switchesAtPatternEnd); };
    size.textOf = [] (int i) { return juce::String (korrin::patternSizeNames[(size_t) i]); };
    swing.textOf = percent;
    steps.setTooltip ("How many steps the pattern has (1 to 32).");
    size.setTooltip ("How long a step is.");
    triplet.setTooltip ("Triplet steps: three in the time of two.");
    swing.setTooltip ("Swing: every second step is late by this share of a pair (50 % is straight).");
    steps.onChange = [this] (int n) { editShown (edits::withSteps (shown(), n), "Set the steps"); };
    size.onChange = [this] (int n)
    {
        // This is a copy, so the processor's pattern stays as it was until editShown; the swing
        // and triplet handlers work the same way.
        auto p = shown();
        p.size = n;
        editShown (p, "Set the step size");
    };
    swing.onChange = [this] (int n)
    {
        auto p = shown();
        p.swing = n;
        editShown (p, "Set the swing");
    };
    triplet.onClick = [this]
    {
        auto p = shown();
        p.triplet = !p.triplet;
        editShown (p, "Set triplets");
    };
    for (auto* c : std::initializer_list<juce::Component*>{ &switchRule, &steps, &size, &triplet, &swing })
        addAndMakeVisible (*c);
}

void PatternEditor::makeCommands()
{
    copyButton.setTooltip ("Copy the pattern as its line of text, to paste into another instance or a message.");
    pasteButton.setTooltip ("Paste a pattern's line of text over this pattern.");
    clearButton.setTooltip ("Clear every step.");
    shiftLeft.setTooltip ("Move every hit a step earlier (round the pattern).");
    shiftRight.setTooltip ("Move every hit a step later (round the pattern).");
    randomButton.setTooltip ("Draw a new pattern within the limits beside: the engines lit, the density, the chances.");
    copyButton.onClick = [this] { copy(); };
    pasteButton.onClick = [this] { paste(); };
    clearButton.onClick = [this] { clear(); };
    shiftLeft.onClick = [this] { shift (-1); };
    shiftRight.onClick = [this] { shift (1); };
    randomButton.onClick = [this] { randomize(); };
    for (auto* b : { &copyButton, &pasteButton, &clearButton, &shiftLeft, &shiftRight, &randomButton })
        addAndMakeVisible (*b);
}

void PatternEditor::makeLimits()
{
    for (int e = 0; e < korrin::numEngines; ++e)
    {
        auto& b = engineLimits[(size_t) e];
        b = std::make_unique<GlitchModeButton> (letterOf (e), korrin::theme::engineColour (e));
        b->setClickingTogglesState (true);
        // Bit e stands for engine e, so a mask of 5 lights engines 0 and 2.
        b->setToggleState ((limits.engines >> e) & 1u, juce::dontSendNotification);
        b->setTooltip (juce::String ("RANDOM may use ") + korrin::engineNames[(size_t) e]);
        // The button toggles itself on a click and this flips the matching bit. They start out
        // equal, so they stay in step.
        b->onClick = [this, e] { limits.engines ^= 1u << e; };
        addAndMakeVisible (*b);
    }
    density.textOf = chanceFrom.textOf = chanceTo.textOf = intensityFrom.textOf = intensityTo.textOf = percent;
    density.setTooltip ("RANDOM: the share of steps that start a hit.");
    chanceFrom.setTooltip ("RANDOM: the lowest chance a hit is given.");
    chanceTo.setTooltip ("RANDOM: the highest chance a hit is given.");
    intensityFrom.setTooltip ("RANDOM: the lowest intensity a hit is given.");
    intensityTo.setTooltip ("RANDOM: the highest intensity a hit is given.");
    repeatFrom.setTooltip ("RANDOM: the fewest slices or gate cycles a step a hit is given.");
    repeatTo.setTooltip ("RANDOM: the most slices or gate cycles a step a hit is given.");
    // Entry i is tied to randomSteppers[i], so both lists must keep the same order.
    const std::array<int*, 7> kept{ { &limits.densityPercent, &limits.minChance, &limits.maxChance, &limits.minIntensity,
                                      &limits.maxIntensity, &limits.minRepeat, &limits.maxRepeat } };
    for (size_t i = 0; i < kept.size(); ++i)
    {
        auto& stepper = *randomSteppers[i];
        // The limits guide RANDOM and are no part of a pattern, so a change goes straight into
        // them and not through editShown. The pointer is copied because the array is local, while
        // the number it points to belongs to the editor.
        stepper.onChange = [&stepper, limit = kept[i]] (int v) { stepper.setValue (*limit = v); };
        stepper.setValue (*kept[i]);
        addAndMakeVisible (stepper);
    }
}

void PatternEditor::makeLane()
{
    lane.onEdit = [this] (const auto& before, const auto& after, const auto& name, bool continues)
    { editFromView (before, after, name, continues); };
    lane.setTooltip ("Draw the chosen value on a hit's steps (a drag draws across them); on a hold it is a point the "
                     "hit sweeps to. A right click clears a point. The list above picks intensity, repeat, or a "
                     "parameter to lock.");
    // A slot's place in this list is its lane index less firstLockLane, and also its bit in the
    // ticked mask, so the list must be filled before the first refreshLane.
    lockSlots = korrin::lanes::lockableSlots();
    laneChooser.setTooltip ("Which value the lane draws: a hit's intensity, its repeats, or a parameter it locks "
                            "(ticked: locked by this pattern). Click the middle for the list.");
    laneChooser.onChange = [this] (int i) { showLane (i); };
    addAndMakeVisible (lane);
    addAndMakeVisible (laneChooser);
}

void PatternEditor::makePages()
{
    for (int page = 0; page < 2; ++page)
    {
        auto& b = pageButtons[(size_t) page];
        b.setTooltip (page == 0 ? "Show steps 1 to 16 (the page follows the playhead)."
                                : "Show steps 17 to 32 (the page follows the playhead).");
        b.onClick = [this, page] { grid.setPage (page); };
        // Added hidden; refresh shows the buttons once a pattern needs a second page.
        addChildComponent (b);
    }
    // The grid leads: a page button or the playhead turns the grid's page, and this carries the
    // turn on to the lane and the buttons.
    grid.onPageChange = [this] (int page)
    {
        lane.setPage (page);
        for (int i = 0; i < 2; ++i)
            pageButtons[(size_t) i].setToggleState (i == page, juce::dontSendNotification);
    };
    // No page change has been reported yet, so the first button is lit by hand.
    pageButtons[0].setToggleState (true, juce::dontSendNotification);
}

void PatternEditor::showLane (int index)
{
    // Intensity and repeat come before the locks, so the last valid index is firstLockLane plus
    // the number of lockable slots, less one.
    laneIndex = juce::jlimit (0, firstLockLane + (int) lockSlots.size() - 1, index);
    laneChooser.setValue (laneIndex);
    // All bits set matches no real mask, because a pattern holds at most eight locks, so the
    // comparison in refreshLane is sure to fail.
    lanesTicked = ~0ull; // the lane is made again at the next refresh
    refreshLane (shown());
}

// Runs on each refresh but rebuilds only what changed: the chooser's list when the set of locks
// differs, and the lane's value when that set or the parameter's current value differs. The
// pattern itself is passed on each time.
void PatternEditor::refreshLane (const korrin::GlitchPattern& p)
{
    // One bit for each lockable slot, so the list may hold at most 64 entries; a larger shift
    // would be undefined.
    auto ticked = 0ull;
    for (size_t i = 0; i < lockSlots.size(); ++i)
        ticked |= edits::lockOn (p, lockSlots[i]) != nullptr ? 1ull << i : 0ull;
    const auto lockIndex = laneIndex - firstLockLane;
    // Intensity and repeat give a negative lock index, which must not reach lockSlots; they use 0
    // here.
    const auto current = lockIndex >= 0 ? processor.getPluginParameter (lockSlots[(size_t) lockIndex]) : 0.0f;
    if (ticked != lanesTicked)
    {
        // Two fixed entries come before the locks, so firstLockLane has to be 2 for a choice to
        // pick the parameter it names.
        std::vector<LaneChooser::Choice> choices{ { "Intensity", {}, false }, { "Repeat", {}, false } };
        for (size_t i = 0; i < lockSlots.size(); ++i)
            choices.push_back ({ korrin::parameterTable()[(size_t) lockSlots[i]].name, "LOCK", ((ticked >> i) & 1ull) != 0 });
        laneChooser.setChoices (std::move (choices));
        laneChooser.setValue (laneIndex);
    }
    // The exchange stores the new mask and yields the old one. It stands first because the right
    // side of the "or" may be skipped, which would leave the old mask in place whenever the
    // current value had changed. The test above needs the old mask, so it must run before this.
    if (ticked != std::exchange (lanesTicked, ticked) || current != laneDefault)
    {
        laneDefault = current;
        auto value = laneIndex == intensityLane ? korrin::lanes::intensity()
                     : laneIndex == repeatLane  ? korrin::lanes::repeat()
                                                : korrin::lanes::lock (lockSlots[(size_t) lockIndex], current);
        if (lockIndex >= 0) // all eight taken: a ninth parameter draws nothing, and says why
            value.withPoint = [this, draw = value.withPoint, slot = lockSlots[(size_t) lockIndex]] (const auto& q, int i, float v)
            {
                auto after = draw (q, i, v);
                // An unchanged pattern alone proves nothing, since clearing a missing point or
                // drawing off a hit may also change nothing. The message appears only for a real
                // value, on a hit, for a parameter this pattern does not lock yet.
                if (after == q && !std::isnan (v) && edits::lockOn (q, slot) == nullptr && edits::hitStartOf (q, i) >= 0)
                    say ("A pattern locks at most " + juce::String (korrin::GlitchPattern::maxLocks) + " parameters");
                return after;
            };
        lane.setValue (std::move (value));
    }
    // Comes after setValue, so the lane reads the pattern through the functions of the value now
    // chosen.
    lane.setPattern (p);
}

void PatternEditor::followPlayhead (int step)
{
    // The page turns where the playhead crosses into another: a page picked by hand stays
    // until then.
    const auto page = step >= 0 ? StepPages::pageOf (step) : -1;
    // A stopped playhead gives -1, and the test then ends before lastPlayingPage is touched.
    // Moving from steps 1 to 16 into 17 to 32 turns the page once; further steps there leave a
    // page picked by hand alone.
    if (page >= 0 && page != std::exchange (lastPlayingPage, page))
        grid.setPage (page);
}

void PatternEditor::editFromView (const korrin::GlitchPattern& before, const korrin::GlitchPattern& after,
                                  const juce::String& name, bool continues)
{
    if (shown() != before) // changed under the gesture (a state, a preset, a note's pick): it stands
    {
        // Either view may have sent the edit, so both gestures end, and refresh then shows the
        // pattern that stands.
        grid.endGesture();
        lane.endGesture();
        refresh();
        return;
    }
    editShown (after, name, continues);
}

// Returns a copy of the pattern at shownIndex, the one last put on screen by refresh.
korrin::GlitchPattern PatternEditor::shown() const
{
    return processor.getPattern (shownIndex);
}

// Writes to shownIndex and not to the processor's present choice, so if a note has picked another
// pattern since the last refresh, the edit still lands in the one on screen.
void PatternEditor::editShown (const korrin::GlitchPattern& after, const juce::String& name, bool continues)
{
    processor.editPattern (shownIndex, after, name, continues);
    refresh();
}

void PatternEditor::say (const juce::String& text)
{
    message.setText (text, juce::dontSendNotification);
}

void PatternEditor::refresh()
{
    // Must come first, because shown() reads this index.
    shownIndex = processor.getChosenPattern();
    const auto& bank = processor.getPatterns();
    // shown() returns by value; binding the result to a const reference keeps it alive to the end
    // of the method.
    const auto& p = shown();
    auto withHits = 0u;
    // Bit i is set when pattern i has something in it: hits in the first and third alone give 5.
    for (int i = 0; i < korrin::PatternBank::numPatterns; ++i)
        withHits |= bank.patterns[(size_t) i].isEmpty() ? 0u : 1u << i;
    picker.show (shownIndex, processor.getWaitingPattern(), withHits);
    // The grid gets its pattern before the page and the playing step, so those act on the steps
    // now shown.
    grid.setPattern (p);
    followPlayhead (processor.getPatternStep());
    grid.setPlayingStep (processor.getPatternStep());
    refreshLane (p);
    // With 16 steps to a page, a pattern of 16 hides both buttons and one of 17 shows them.
    for (auto& b : pageButtons)
        b.setVisible (p.steps > StepPages::perPage);
    steps.setValue (p.steps);
    size.setValue (p.size);
    swing.setValue (p.swing);
    // Copying a state in must not count as a click, which would edit the pattern again.
    triplet.setToggleState (p.triplet, juce::dontSendNotification);
    switchRule.setToggleState (bank.switchesAtPatternEnd, juce::dontSendNotification);
    switchRule.setButtonText (bank.switchesAtPatternEnd ? "AT END" : "AT BAR");
    patternSwitch->refresh();
}

void PatternEditor::copy()
{
    const auto line = juce::String (korrin::patternLine (shown()));
    copyText (line);
    say ("Copied: " + line);
}

void PatternEditor::paste()
{
    // The reader refuses a line too long before it reads a word of it.
    const auto reading = korrin::readPatternLine (pasteText().trim().toStdString());
    // A line that cannot be read leaves the pattern untouched and puts the reader's reason in the
    // message line.
    if (!reading.pattern)
    {
        say ("Not pasted: " + juce::String (reading.error));
        return;
    }
    // Replaces the whole shown pattern in one edit.
    editShown (*reading.pattern, "Paste a pattern");
    say ("Pasted");
}

void PatternEditor::clear()
{
    editShown (edits::cleared (shown()), "Clear the pattern");
}

void PatternEditor::shift (int by)
{
    // A negative amount moves the hits earlier, and the edit's name follows the sign.
    editShown (edits::shifted (shown(), by), by < 0 ? "Shift the pattern earlier" : "Shift the pattern later");
}

void PatternEditor::randomize()
{
    // Each click draws a fresh seed. The cast keeps the 64 bits as they are, so a negative draw
    // serves as well as a positive one.
    editShown (edits::randomized (shown(), limits, (std::uint64_t) random.nextInt64()), "Randomize the pattern");
}

void PatternEditor::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (panel);
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (frame.withAlpha (0.5f));
    g.drawRoundedRectangle (area.reduced (0.5f), 6.0f, 1.0f);
    // The rows' letters and names, in their engine's colour.
    for (int e = 0; e < korrin::numEngines; ++e)
    {
        // Only the cell's y and height are used, so any column would do. The grid answers in its
        // own coordinates, hence the shift into the editor's.
        const auto cell = grid.cellBounds (grid.getPages().first(), e).translated (grid.getX(), grid.getY());
        juce::Rectangle<int> name (6, cell.getY(), namesWidth - 6, cell.getHeight());
        if (!g.clipRegionIntersects (name)) // the playhead's repaints lie beside the names: no text to lay out
            continue;
        g.setColour (korrin::theme::engineColour (e));
        g.setFont (korrin::theme::boldFont (10.0f));
        // Cutting off 10 units for the letter also moves the rectangle's left edge, so the full
        // name below starts beside it.
        g.drawText (letterOf (e), name.removeFromLeft (10), juce::Justification::centredLeft, false);
        g.setFont (korrin::theme::boldFont (8.0f));
        g.drawText (korrin::engineNames[(size_t) e], name, juce::Justification::centredLeft, false);
    }
    // The lane's scale: its value at the top and the bottom.
    if (const auto& value = lane.getValue(); value.text != nullptr && value.valueAt != nullptr &&
                                             g.clipRegionIntersects ({ 6, lane.getY(), namesWidth - 10, lane.getHeight() }))
    {
        g.setFont (korrin::theme::plainFont (8.5f));
        g.setColour (juce::Colour (0xffaa88cc));
        const juce::Rectangle<int> scale (6, lane.getY(), namesWidth - 10, lane.getHeight());
        // Asks the lane's own functions for the ends of its scale: the intensity lane writes
        // "100%" at the top and "0%" at the bottom.
        g.drawText (value.text (value.valueAt (1.0f)), scale, juce::Justification::topRight, false);
        g.drawText (value.text (value.valueAt (0.0f)), scale, juce::Justification::bottomRight, false);
    }
}

void PatternEditor::resized()
{
    // The width of 330 less 4 on each side leaves 322, and less the 66 for the names it is 256,
    // which is 16 columns of 16.
    auto area = getLocalBounds().reduced (4, 4);
    picker.setBounds (area.removeFromTop (rowHeight));
    area.removeFromTop (gap);
    auto settings = area.removeFromTop (rowHeight);
    // Cuts the component's width and a gap of 3 off the row it is given, so the order of the calls
    // is the order from left to right.
    const auto place = [] (juce::Rectangle<int>& row, juce::Component& c, int width)
    {
        c.setBounds (row.removeFromLeft (width));
        row.removeFromLeft (3);
    };
    place (settings, patternSwitch->getControl(), 62);
    place (settings, switchRule, 50);
    place (settings, steps, 66);
    place (settings, size, 42);
    place (settings, triplet, 18);
    // Takes what the others leave: 322 - 238 - 5 * 3 = 69 units, so widening one of them narrows
    // this.
    swing.setBounds (settings);
    area.removeFromTop (gap);
    auto pageRow = area.removeFromTop (pageRowHeight);
    // Placed from the right edge inward, so the second page's button goes first.
    pageButtons[1].setBounds (pageRow.removeFromRight (44));
    pageRow.removeFromRight (3);
    pageButtons[0].setBounds (pageRow.removeFromRight (44));
    area.removeFromTop (2);
    // The same left trim on the grid and the lane keeps their steps in line and leaves room for
    // the names and the scale that paint draws.
    grid.setBounds (area.removeFromTop (gridHeight).withTrimmedLeft (namesWidth));
    area.removeFromTop (gap + 2);
    laneChooser.setBounds (area.removeFromTop (rowHeight).withTrimmedLeft (namesWidth).withWidth (160));
    area.removeFromTop (3);
    lane.setBounds (area.removeFromTop (laneHeight).withTrimmedLeft (namesWidth));
    area.removeFromTop (gap + 2);
    auto commands = area.removeFromTop (rowHeight);
    for (auto* b : { &copyButton, &pasteButton, &clearButton })
        place (commands, *b, 48);
    place (commands, shiftLeft, 22);
    place (commands, shiftRight, 22);
    randomButton.setBounds (commands);
    area.removeFromTop (gap);
    auto limitsRow = area.removeFromTop (rowHeight);
    // An engine takes 14 + 3 = 17 units, so another engine would narrow chanceTo, which gets the
    // rest of the row.
    for (auto& b : engineLimits)
        place (limitsRow, *b, 14);
    place (limitsRow, density, 78);
    place (limitsRow, chanceFrom, 74);
    chanceTo.setBounds (limitsRow);
    area.removeFromTop (gap);
    auto valuesRow = area.removeFromTop (rowHeight);
    place (valuesRow, intensityFrom, 90);
    place (valuesRow, intensityTo, 60);
    place (valuesRow, repeatFrom, 80);
    repeatTo.setBounds (valuesRow);
    area.removeFromTop (gap);
    // Last in line: removeFromTop gives no more than is left, so this is the first to shrink when
    // a row above grows.
    message.setBounds (area.removeFromTop (16));
}
