/*
 * Shows one value of a pattern's hits as bars with lines across them, and lets the mouse draw or
 * clear its points. The functions held in `value` read, scale and write the points, and NaN stands
 * for a step without one. drawAt changes a copy of the pattern, stores it and then reports both
 * versions through onEdit. The fields `lastStep` and `edited` tie the moves of one drag together,
 * and mouseDown resets both.
 */
#include "PatternValueLane.h"

#include "PatternEdits.h"
#include "Theme.h"

#include <cmath>
#include <utility>

namespace
{
namespace edits = korrin::pattern_edits;
constexpr int pad = 3; // above the top and below the bottom value
} // namespace

PatternValueLane::PatternValueLane()
{
    setOpaque (true);
}

void PatternValueLane::setPattern (const korrin::GlitchPattern& p)
{
    if (p == pattern)
        return;
    pattern = p;
    pages.setSteps (p.steps);
    repaint();
}

void PatternValueLane::setValue (LaneValue v)
{
    value = std::move (v);
    endGesture();
    repaint();
}

void PatternValueLane::setPage (int page)
{
    page = juce::jlimit (0, pages.count() - 1, page);
    if (page == pages.page)
        return;
    endGesture();
    pages.page = page;
    repaint();
}

// Turns a y position into 0 at the bottom and 1 at the top, inside the padding. In a lane 46 high
// the span is 40, so y = 43 gives 0, y = 23 gives 0.5 and y = 3 gives 1; the padding itself gives
// the nearest end. The lower limit of 1 avoids dividing by zero in a very low lane.
float PatternValueLane::heightAt (float y) const noexcept
{
    const auto span = (float) std::max (1, getHeight() - 2 * pad);
    return juce::jlimit (0.0f, 1.0f, ((float) (getHeight() - pad) - y) / span);
}

// The way back from heightAt: a value becomes a height through heightOf, then a y position.
// Without a heightOf it sits on the bottom line.
float PatternValueLane::yOf (float v) const noexcept
{
    const auto h = value.heightOf != nullptr ? juce::jlimit (0.0f, 1.0f, value.heightOf (v)) : 0.0f;
    return (float) (getHeight() - pad) - h * (float) (getHeight() - 2 * pad);
}

juce::Rectangle<int> PatternValueLane::columnBounds (int step) const noexcept
{
    const auto x0 = pages.left (step, getWidth());
    return { x0, 0, pages.right (step, getWidth()) - x0, getHeight() };
}

void PatternValueLane::paint (juce::Graphics& g)
{
    for (int step = pages.first(); step < pages.first() + pages.shown(); ++step)
    {
        const auto column = columnBounds (step);
        paintStepColumn (g, pattern, step, column);
        const auto start = edits::hitStartOf (pattern, step);
        if (start < 0 || value.pointOf == nullptr)
            continue;
        const auto point = value.pointOf (pattern, step);
        if (std::isnan (point) && start != step)
            continue; // a hold without a point: the sweep's line crosses it
        const auto colour = korrin::theme::engineColour (pattern.lane[(size_t) start].engine);
        // Only the first step of a hit gets here without a point; it shows the default, drawn
        // fainter than a value that was set.
        const auto shown = std::isnan (point) ? value.firstDefault : point;
        const auto top = juce::roundToInt (yOf (shown));
        const auto bar = column.reduced (2, 0).withTop (top).withBottom (getHeight() - pad);
        g.setColour (colour.withAlpha (std::isnan (point) ? 0.25f : 0.6f));
        g.fillRect (bar);
        g.setColour (std::isnan (point) ? colour.withAlpha (0.5f) : colour);
        // The cap is 2 units high whatever the bar's height, so a value at the very bottom, whose
        // bar is empty, can still be seen.
        g.fillRect (bar.withHeight (2));
    }
    paintSweeps (g);
    if (pages.shows (hovered) && value.text != nullptr && value.pointOf != nullptr && edits::hitStartOf (pattern, hovered) >= 0)
    {
        const auto point = value.pointOf (pattern, hovered);
        const auto first = edits::hitStartOf (pattern, hovered) == hovered;
        const auto says = std::isnan (point) ? (first ? value.text (value.firstDefault) + " (default)" : juce::String ("sweep"))
                                             : value.text (point);
        g.setColour (juce::Colours::white.withAlpha (0.85f));
        g.setFont (korrin::theme::plainFont (9.0f));
        g.drawText (value.name + "  step " + juce::String (hovered + 1) + ": " + says, getLocalBounds().reduced (4, 2),
                    juce::Justification::topRight, false);
    }
    g.setColour (juce::Colour (0xff2e2050));
    g.drawRect (getLocalBounds());
}

/** Each hit's values as it plays them: from point to point in a straight line (a point at
    its step's start), level after the last to the hit's end. */
void PatternValueLane::paintSweeps (juce::Graphics& g) const
{
    if (value.pointOf == nullptr)
        return;
    // The search covers the whole pattern and not just the page, since a hit that starts on an
    // earlier page may reach into this one.
    for (int start = 0; start < pattern.steps; ++start)
    {
        if (!pattern.lane[(size_t) start].startsHit())
            continue;
        const auto length = pattern.hitLength (start);
        if (length < 2 || start + length <= pages.first() || start >= pages.first() + pages.shown())
            continue;
        juce::Path line;
        const auto first = value.pointOf (pattern, start);
        auto last = std::isnan (first) ? value.firstDefault : first;
        const auto x = [this] (int step) { return (float) pages.left (step, getWidth()); };
        line.startNewSubPath (x (start), yOf (last));
        // Steps without a point add no corner. A hit of four steps with points on its first and
        // third gets one slope across the second, then a level line from the third to its end.
        for (int i = start + 1; i < start + length && i < pattern.steps; ++i)
            if (const auto v = value.pointOf (pattern, i); !std::isnan (v))
                line.lineTo (x (i), yOf (last = v));
        line.lineTo (x (std::min (start + length, pattern.steps)), yOf (last));
        g.setColour (korrin::theme::engineColour (pattern.lane[(size_t) start].engine).brighter (0.4f));
        g.strokePath (line, juce::PathStrokeType (1.5f));
    }
}

void PatternValueLane::drawAt (juce::Point<float> position, bool clears)
{
    if (value.withPoint == nullptr || value.valueAt == nullptr)
        return;
    const auto to = stepAt (position.x);
    // Clearing is drawing with NaN, so both take the same path through withPoint.
    const auto v = clears ? std::numeric_limits<float>::quiet_NaN() : value.valueAt (heightAt (position.y));
    // Every step between the last one drawn and this one, so that a quick drag leaves none out.
    const auto from = lastStep < 0 ? to : lastStep;
    auto after = pattern;
    // All steps passed get the value under the pointer now: after step 3, a move to 6 writes it to
    // 3, 4, 5 and 6. The first call of a press has no last step and writes just one.
    for (int step = std::min (from, to); step <= std::max (from, to); ++step)
        after = value.withPoint (after, step, v);
    // Updated before the early return, so that a move that changes nothing still counts as the
    // start of the next stretch.
    lastStep = to;
    if (after == pattern)
        return;
    const auto continues = std::exchange (edited, true);
    // The new pattern is in place before onEdit runs, so a setPattern with the same result from
    // inside it returns at once.
    const auto before = std::exchange (pattern, after);
    repaint();
    if (onEdit != nullptr)
        onEdit (before, after, clears ? "Clear " + value.name.toLowerCase() : "Draw " + value.name.toLowerCase(), continues);
}

void PatternValueLane::mouseDown (const juce::MouseEvent& e)
{
    edited = false;
    lastStep = -1;
    // A press that begins outside the lane draws nothing, even if it is dragged in. The button is
    // read here once, so a drag clears or draws from start to end.
    drawing = getLocalBounds().toFloat().contains (e.position);
    clearing = e.mods.isPopupMenu();
    if (drawing)
        drawAt (e.position, clearing);
}

void PatternValueLane::mouseDrag (const juce::MouseEvent& e)
{
    hovered = stepAt (e.position.x);
    if (drawing)
        drawAt (e.position, clearing);
}

void PatternValueLane::mouseUp (const juce::MouseEvent&)
{
    drawing = false;
}

void PatternValueLane::mouseMove (const juce::MouseEvent& e)
{
    const auto step = stepAt (e.position.x);
    // The exchange stores the new step and compares the old one, so that moves within a column
    // cost no repaint.
    if (step != std::exchange (hovered, step))
        repaint();
}

void PatternValueLane::mouseExit (const juce::MouseEvent&)
{
    hovered = -1;
    repaint();
}
