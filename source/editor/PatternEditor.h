#pragma once

#include "ControlAttachment.h"
#include "GlitchButtons.h"
#include "LaneChooser.h"
#include "PatternEdits.h"
#include "PatternGrid.h"
#include "PatternPicker.h"
#include "PatternValueLane.h"
#include "ValueStepper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class VexiloProcessor;

/** The pattern editor: the twelve patterns to pick from, PATTERN and the switch rule, the
    chosen pattern's steps, step size, triplets and swing, its grid (its rows named, a page of
    16 steps at a time past 16, the page following the playhead), the lane of one of its hits'
    values under it, copy and paste of its line of text, clear, shift, and a randomize within
    limits. It shows the processor's chosen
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
    PatternValueLane& getLane() noexcept { return lane; }
    LaneChooser& getLaneChooser() noexcept { return laneChooser; }
    GlitchModeButton& getPageButton (int page) noexcept { return pageButtons[(size_t) page]; }
    ValueStepper& getRandomLimit (int which) noexcept { return *randomSteppers[(size_t) which]; }
    /** The lane's choices: intensity, repeat, then a lock on each lockable slot in order. */
    static constexpr int intensityLane = 0, repeatLane = 1, firstLockLane = 2;
    /** Shows lane `index` (of the chooser's list). */
    void showLane (int index);
    int getLaneIndex() const noexcept { return laneIndex; }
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
    void makeLane();
    void makePages();
    void refreshLane (const korrin::GlitchPattern& p);
    void followPlayhead (int step);
    /** An edit from the grid or the lane, unless the pattern changed under its gesture. */
    void editFromView (const korrin::GlitchPattern& before, const korrin::GlitchPattern& after, const juce::String& name,
                       bool continues);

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
    PatternValueLane lane;
    LaneChooser laneChooser;
    std::vector<int> lockSlots; // the lane's lock choices, in the chooser's order
    int laneIndex = intensityLane;
    unsigned long long lanesTicked = ~0ull; // the chooser's ticks as last shown: the slots locked
    float laneDefault = 0.0f;               // the shown lock's own value, as the lane last drew it
    std::array<GlitchModeButton, 2> pageButtons{ { { "1-16", juce::Colour (0xffffcc55) },
                                                   { "17-32", juce::Colour (0xffffcc55) } } };
    int lastPlayingPage = -1;
    GlitchActionButton copyButton{ "COPY", juce::Colour (0xffaa88cc) }, pasteButton{ "PASTE", juce::Colour (0xffaa88cc) },
        clearButton{ "CLEAR", juce::Colour (0xffaa88cc) },
        shiftLeft{ juce::String::fromUTF8 ("\xe2\x97\x80"), juce::Colour (0xffaa88cc) },
        shiftRight{ juce::String::fromUTF8 ("\xe2\x96\xb6"), juce::Colour (0xffaa88cc) },
        randomButton{ "RANDOM", juce::Colour (0xffbb44ff) };
    std::array<std::unique_ptr<GlitchModeButton>, korrin::numEngines> engineLimits;
    ValueStepper density{ "DENSITY", 0, 100, 10 };
    ValueStepper chanceFrom{ "CHANCE", 0, 100, 10 }, chanceTo{ "TO", 0, 100, 10 };
    ValueStepper intensityFrom{ "INTENSITY", 10, 100, 10 }, intensityTo{ "TO", 10, 100, 10 };
    ValueStepper repeatFrom{ "REPEAT", 1, korrin::PatternStep::maxRepeat }, repeatTo{ "TO", 1, korrin::PatternStep::maxRepeat };
    std::array<ValueStepper*, 7> randomSteppers{ { &density, &chanceFrom, &chanceTo, &intensityFrom, &intensityTo, &repeatFrom,
                                                   &repeatTo } };
    juce::Label message;
};
