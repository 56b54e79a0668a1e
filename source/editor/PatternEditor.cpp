#include "PatternEditor.h"
#include "ParameterTable.h"
#include "PatternLine.h"
#include "Theme.h"
#include "VexiloProcessor.h"

namespace
{
namespace edits = korrin::pattern_edits;

// The layout on the design grid, inside the editor's 330 x 276.
constexpr int rowHeight = 18, gap = 4, lettersWidth = 14, gridHeight = korrin::numEngines * 26; // a row per engine
const juce::Colour panel (0xf0120a22), frame (0xffffcc55);

juce::String percent (int v)
{
    return juce::String (v) + "%";
}

/** An engine's letter, as the lane writes it. */
juce::String letterOf (int engine)
{
    return juce::String::charToString ((juce::juce_wchar) (unsigned char) korrin::engineLetters[(size_t) engine]);
}
} // namespace

PatternEditor::PatternEditor (VexiloProcessor& p) : processor (p)
{
    copyText = [] (const juce::String& text) { juce::SystemClipboard::copyTextToClipboard (text); };
    pasteText = [] { return juce::SystemClipboard::getTextFromClipboard(); };

    picker.onPick = [this] (int i)
    {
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
    grid.onEdit =
        [this] (const korrin::GlitchPattern& before, const korrin::GlitchPattern& after, const juce::String& name, bool continues)
    {
        if (shown() != before) // changed under the gesture (a state, a preset, a note's pick): it stands
        {
            grid.endGesture();
            refresh();
            return;
        }
        editShown (after, name, continues);
    };
    grid.setTooltip ("Click a step to set or clear a hit, drag along its row to hold it longer; Shift+drag up or "
                     "down, or the wheel, sets its chance. Keys: arrows, Space, Shift+arrows, + and -, Delete.");
    addAndMakeVisible (grid);
    makeSettings();
    makeCommands();
    makeLimits();
    message.setFont (korrin::theme::plainFont (9.5f));
    message.setColour (juce::Label::textColourId, juce::Colour (0xffcc99ff));
    message.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (message);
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
        b->setToggleState ((limits.engines >> e) & 1u, juce::dontSendNotification);
        b->setTooltip (juce::String ("RANDOM may use ") + korrin::engineNames[(size_t) e]);
        b->onClick = [this, e] { limits.engines ^= 1u << e; };
        addAndMakeVisible (*b);
    }
    density.textOf = chanceFrom.textOf = chanceTo.textOf = percent;
    density.setTooltip ("RANDOM: the share of steps that start a hit.");
    chanceFrom.setTooltip ("RANDOM: the lowest chance a hit is given.");
    chanceTo.setTooltip ("RANDOM: the highest chance a hit is given.");
    density.onChange = [this] (int v) { density.setValue (limits.densityPercent = v); };
    chanceFrom.onChange = [this] (int v) { chanceFrom.setValue (limits.minChance = v); };
    chanceTo.onChange = [this] (int v) { chanceTo.setValue (limits.maxChance = v); };
    density.setValue (limits.densityPercent);
    chanceFrom.setValue (limits.minChance);
    chanceTo.setValue (limits.maxChance);
    for (auto* c : { &density, &chanceFrom, &chanceTo })
        addAndMakeVisible (*c);
}

korrin::GlitchPattern PatternEditor::shown() const
{
    return processor.getPattern (shownIndex);
}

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
    shownIndex = processor.getChosenPattern();
    const auto& bank = processor.getPatterns();
    const auto& p = shown();
    auto withHits = 0u;
    for (int i = 0; i < korrin::PatternBank::numPatterns; ++i)
        withHits |= bank.patterns[(size_t) i].isEmpty() ? 0u : 1u << i;
    picker.show (shownIndex, processor.getWaitingPattern(), withHits);
    grid.setPattern (p);
    grid.setPlayingStep (processor.getPatternStep());
    steps.setValue (p.steps);
    size.setValue (p.size);
    swing.setValue (p.swing);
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
    if (!reading.pattern)
    {
        say ("Not pasted: " + juce::String (reading.error));
        return;
    }
    editShown (*reading.pattern, "Paste a pattern");
    say ("Pasted");
}

void PatternEditor::clear()
{
    editShown (edits::cleared (shown()), "Clear the pattern");
}

void PatternEditor::shift (int by)
{
    editShown (edits::shifted (shown(), by), by < 0 ? "Shift the pattern earlier" : "Shift the pattern later");
}

void PatternEditor::randomize()
{
    editShown (edits::randomized (shown(), limits, (std::uint64_t) random.nextInt64()), "Randomize the pattern");
}

void PatternEditor::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (panel);
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (frame.withAlpha (0.5f));
    g.drawRoundedRectangle (area.reduced (0.5f), 6.0f, 1.0f);
    // The rows' letters, in their engine's colour.
    g.setFont (korrin::theme::boldFont (10.0f));
    for (int e = 0; e < korrin::numEngines; ++e)
    {
        const auto cell = grid.cellBounds (0, e).translated (grid.getX(), grid.getY());
        g.setColour (korrin::theme::engineColour (e));
        g.drawText (letterOf (e), juce::Rectangle<int> (4, cell.getY(), lettersWidth - 2, cell.getHeight()),
                    juce::Justification::centred, false);
    }
}

void PatternEditor::resized()
{
    auto area = getLocalBounds().reduced (4, 4);
    picker.setBounds (area.removeFromTop (rowHeight));
    area.removeFromTop (gap);
    auto settings = area.removeFromTop (rowHeight);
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
    swing.setBounds (settings);
    area.removeFromTop (gap + 2);
    grid.setBounds (area.removeFromTop (gridHeight).withTrimmedLeft (lettersWidth));
    area.removeFromTop (gap + 2);
    auto commands = area.removeFromTop (rowHeight);
    for (auto* b : { &copyButton, &pasteButton, &clearButton })
        place (commands, *b, 48);
    place (commands, shiftLeft, 22);
    place (commands, shiftRight, 22);
    randomButton.setBounds (commands);
    area.removeFromTop (gap);
    auto limitsRow = area.removeFromTop (rowHeight);
    for (auto& b : engineLimits)
        place (limitsRow, *b, 14);
    place (limitsRow, density, 78);
    place (limitsRow, chanceFrom, 74);
    chanceTo.setBounds (limitsRow);
    message.setBounds (area.removeFromTop (16));
}
