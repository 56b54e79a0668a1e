#pragma once

#include "GlitchPattern.h"
#include "StepPages.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** One of a pattern's values as the lane draws it: where each step's point is, how a
    height gives a value and a value reads, and the edit that sets or clears a point. */
struct LaneValue
{
    juce::String name; // "INTENSITY", "REPEAT", "LOCK PITCH"
    /** The point on a step, NaN for none. */
    std::function<float (const korrin::GlitchPattern&, int step)> pointOf;
    /** The pattern with the point on a step set, or cleared for a NaN. */
    std::function<korrin::GlitchPattern (const korrin::GlitchPattern&, int step, float value)> withPoint;
    /** What a hit's first step plays without a point. */
    float firstDefault = 1.0f;
    /** The value drawn at a height (0 at the bottom, 1 at the top), as the text keeps it. */
    std::function<float (float height)> valueAt;
    /** Where a value stands (0 to 1). */
    std::function<float (float value)> heightOf;
    std::function<juce::String (float value)> text;
};

/** A pattern's hits' values under the grid, a column a step (the grid's page of them): a
    bar on each step with a point, a hit's first step without one at its default (dimmed),
    and the sweep each hit plays as a line from point to point. A press or a drag draws the
    value at the pointer's height on every step it crosses (rests take none); a right click
    or a right drag clears points; each gesture is one edit. */
class PatternValueLane : public juce::Component, public juce::SettableTooltipClient
{
public:
    PatternValueLane();

    /** What the lane shows; repaints only on a change. */
    void setPattern (const korrin::GlitchPattern& p);
    void setValue (LaneValue v);
    void setPage (int page);
    const LaneValue& getValue() const noexcept { return value; }
    const StepPages& getPages() const noexcept { return pages; }

    /** An edit, as the grid's: the pattern before, after, the edit's name, and whether it
        continues the one before (the moves of one drag). */
    std::function<void (const korrin::GlitchPattern& before, const korrin::GlitchPattern& after, const juce::String& name,
                        bool continues)>
        onEdit;
    void endGesture() noexcept { drawing = false; }

    /** The step under x, clamped to the page; and the height (0 to 1) at y, clamped. */
    int stepAt (float x) const noexcept { return pages.stepAt (x, getWidth()); }
    float heightAt (float y) const noexcept;
    juce::Rectangle<int> columnBounds (int step) const noexcept;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    void drawAt (juce::Point<float> position, bool clears);
    void paintSweeps (juce::Graphics&) const;
    float yOf (float v) const noexcept;

    korrin::GlitchPattern pattern;
    LaneValue value;
    StepPages pages;

    bool drawing = false, clearing = false, edited = false;
    int lastStep = -1, hovered = -1;
};
