#pragma once

#include "ControlAttachment.h"
#include "GlitchButtons.h"
#include "PatternEdits.h"
#include "PatternGrid.h"
#include "PatternPicker.h"
#include "ValueStepper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class VexiloProcessor;

/** The pattern editor: the twelve patterns to pick from, PATTERN and the switch rule, the
    chosen pattern's steps, step size, triplets and swing, its grid, copy and paste of its line
    of text, clear, shift, and a randomize within limits. It shows the processor's chosen
    pattern and writes every edit to the processor as one step of its undo manager, then
    shows the processor's result, so what it shows is always what the project holds. */
class PatternEditor : public juce::Component
{
public:
    explicit PatternEditor (VexiloProcessor& processor);

    /** Follows the processor: the chosen pattern, the step playing, the one waiting. */
    void refresh();

    // The editor's commands, as its buttons run them.
    void copy();
    /** Replaces the pattern with the clipboard's line; a line that does not read changes
        nothing and says why. */
    void paste();
    void clear();
    void shift (int by);
    void randomize();

    /** The clipboard; replaceable (tests, and hosts without one). */
    std::function<void (const juce::String&)> copyText;
    std::function<juce::String()> pasteText;

    /** The last command's message ("Copied", or why a paste was refused). */
    juce::String getMessage() const { return message.getText(); }
    korrin::pattern_edits::RandomLimits& getRandomLimits() noexcept { return limits; }

    // Children, for tests.
    PatternGrid& getGrid() noexcept { return grid; }
    PatternPicker& getPicker() noexcept { return picker; }
    ValueStepper& getStepsStepper() noexcept { return steps; }
    ValueStepper& getSizeStepper() noexcept { return size; }
    ValueStepper& getSwingStepper() noexcept { return swing; }
    GlitchModeButton& getTripletButton() noexcept { return triplet; }
    GlitchModeButton& getSwitchRuleButton() noexcept { return switchRule; }
    GlitchModeButton& getPatternSwitch() const noexcept { return *patternSwitch->getSwitch(); }
    GlitchModeButton& getEngineLimit (int engine) noexcept { return *engineLimits[(size_t) engine]; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    korrin::GlitchPattern shown() const;
    void editShown (const korrin::GlitchPattern& after, const juce::String& name, bool continues = false);
    void say (const juce::String& text);
    void makeSettings();
    void makeCommands();
    void makeLimits();

    VexiloProcessor& processor;
    int shownIndex = 0;
    korrin::pattern_edits::RandomLimits limits;
    juce::Random random;

    PatternPicker picker;
    std::unique_ptr<ControlAttachment> patternSwitch;
    GlitchModeButton switchRule{ "AT BAR", juce::Colour (0xffffcc55) };
    ValueStepper steps{ "STEPS", 1, korrin::GlitchPattern::maxSteps };
    ValueStepper size{ "", 0, (int) korrin::patternSizeNames.size() - 1 };
    GlitchModeButton triplet{ "T", juce::Colour (0xffffcc55) };
    ValueStepper swing{ "SWING", korrin::GlitchPattern::minSwing, korrin::GlitchPattern::maxSwing };
    PatternGrid grid;
    GlitchActionButton copyButton{ "COPY", juce::Colour (0xffaa88cc) }, pasteButton{ "PASTE", juce::Colour (0xffaa88cc) },
        clearButton{ "CLEAR", juce::Colour (0xffaa88cc) },
        shiftLeft{ juce::String::fromUTF8 ("\xe2\x97\x80"), juce::Colour (0xffaa88cc) },
        shiftRight{ juce::String::fromUTF8 ("\xe2\x96\xb6"), juce::Colour (0xffaa88cc) },
        randomButton{ "RANDOM", juce::Colour (0xffbb44ff) };
    std::array<std::unique_ptr<GlitchModeButton>, korrin::numEngines> engineLimits;
    ValueStepper density{ "DENSITY", 0, 100, 10 };
    ValueStepper chanceFrom{ "CHANCE", 0, 100, 10 }, chanceTo{ "TO", 0, 100, 10 };
    juce::Label message;
};
