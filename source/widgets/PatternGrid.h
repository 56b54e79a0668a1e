#pragma once

#include "GlitchPattern.h"
#include "StepPages.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A pattern's steps as a grid: one row per engine, one column per step. A click sets a hit
    (one engine a step: in another row it moves the hit there) or clears it, a drag along the
    row sets how many steps it holds, Shift and a vertical drag or the wheel set its chance,
    which fills the step from below. The keys do the same at a cursor: the arrows move it,
    Space sets or clears, Shift+Left and Shift+Right shorten and lengthen, + and - change the
    chance, Delete clears. The playing step is lit; moving it repaints two columns only.
    Past 16 steps it shows a page of 16 at a time; the cursor's moves turn the page. */
class PatternGrid : public juce::Component, public juce::SettableTooltipClient
{
public:
    PatternGrid();

    /** What the grid shows; repaints only when it differs. */
    void setPattern (const korrin::GlitchPattern& p);
    const korrin::GlitchPattern& getPattern() const noexcept { return pattern; }

    /** The lit step, -1 for none. */
    void setPlayingStep (int step);
    int getPlayingStep() const noexcept { return playing; }

    /** The page of steps shown (of StepPages' count); the one shown stays where the
        pattern still has it. A new page ends a drag under way. */
    void setPage (int page);
    const StepPages& getPages() const noexcept { return pages; }
    /** The shown page changed (the cursor moved off it, or the pattern lost its steps). */
    std::function<void (int page)> onPageChange;

    /** The row's engine named before the grid's own tooltip. */
    juce::String getTooltip() override;

    /** An edit: the pattern it was made on, the pattern after it, what it did, and whether it
        continues the edit before it (the moves of one drag, which undo takes back as one).
        The owner keeps the result and hands it back through setPattern; where its pattern is
        no longer `before` (a state loaded under a drag) it refuses, and calls endGesture. */
    std::function<void (const korrin::GlitchPattern& before, const korrin::GlitchPattern& after, const juce::String& name,
                        bool continues)>
        onEdit;

    /** Ends a drag under way: its further moves edit nothing. */
    void endGesture() noexcept;

    struct Cell
    {
        int step = -1, engine = -1;
        bool operator== (const Cell& o) const noexcept { return step == o.step && engine == o.engine; }
    };
    /** The step and engine under a point of the grid, or -1s outside it. */
    Cell cellAt (juce::Point<float> position) const noexcept;
    juce::Rectangle<int> cellBounds (int step, int engine) const noexcept;
    Cell getCursor() const noexcept { return cursor; }

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }

private:
    enum class Drag
    {
        none,
        length, // along the row: how many steps the hit at dragStep holds
        chance  // up and down: the chance of the hit at dragStep
    };

    void edit (const korrin::GlitchPattern& after, const juce::String& name);
    void paintStep (juce::Graphics& g, int step) const;
    juce::Rectangle<int> columnBounds (int step) const noexcept;
    int stepAtX (float x) const noexcept;
    bool moveCursor (int steps, int engines);

    korrin::GlitchPattern pattern;
    StepPages pages;
    int playing = -1;
    int hoveredRow = -1; // the row the tooltip names
    Cell cursor{ 0, 0 };

    // The gesture under way.
    Drag drag = Drag::none;
    int dragStep = -1, lastColumn = -1, chanceAtStart = 100;
    float startY = 0.0f;
    bool edited = false;     // the gesture has made an edit: its next one continues it
    bool clearsOnUp = false; // a press on a hit of its own row clears it unless it drags
};
