/*
 * Draws one page of a pattern as engine rows and step columns, and turns mouse, wheel and key
 * input into changes of it. The handlers build a changed copy with the pattern_edits functions and
 * give it to edit, which stores it, repaints and reports both versions through onEdit. The flag
 * `edited` is cleared when a press, a wheel move or a key begins, so only the later changes of one
 * drag are reported as continuing. The cursor is shared by mouse and keys, and the page follows
 * it.
 */
#include "PatternGrid.h"

#include "PatternEdits.h"
#include "Theme.h"

#include <algorithm>
#include <utility>
#include <cmath>

namespace
{
namespace edits = korrin::pattern_edits;

const juce::Colour background (0xff140c26), beatBackground (0xff1d1236), lineColour (0xff2e2050), barColour (0xff6a55a8),
    playingLight (0x26ffffff), cursorColour (0xccffffff);
constexpr float pixelsPerTenth = 6.0f; // a chance drag: 10 % per 6 units up or down

/** A rectangle's outline one unit wide, as four filled rectangles (a drawn rectangle builds
    a list of them on the heap). */
void outline (juce::Graphics& g, juce::Rectangle<int> r)
{
    g.fillRect (r.withHeight (1));
    g.fillRect (r.withTop (r.getBottom() - 1));
    g.fillRect (r.withWidth (1));
    g.fillRect (r.withLeft (r.getRight() - 1));
}
} // namespace

// Positions are in quarter notes, and the small tolerance keeps rounding from moving a step to the
// wrong beat: 2.9999999 still counts as beat 3. A bar is four beats, so position 8 is 0 away from
// a multiple of 4 and gets the wide bar line, while 6 is 2 away and gets the thin one.
void paintStepColumn (juce::Graphics& g, const korrin::GlitchPattern& p, int step, juce::Rectangle<int> column)
{
    const auto at = (double) step * p.stepPpq();
    const auto beat = (int) std::floor (at + 1.0e-6);
    g.setColour (beat % 2 == 0 ? background : beatBackground);
    g.fillRect (column);
    const auto startsBar = std::abs (at - 4.0 * std::round (at / 4.0)) < 1.0e-6;
    g.setColour (startsBar ? barColour : lineColour);
    g.fillRect (column.withWidth (startsBar ? 2 : 1));
}

PatternGrid::PatternGrid()
{
    // An opaque component tells JUCE not to draw what lies behind it, so paint has to cover the
    // grid with its columns.
    setOpaque (true);
    setWantsKeyboardFocus (true);
}

void PatternGrid::setPattern (const korrin::GlitchPattern& p)
{
    // edit has already stored its result, so an owner that hands the same pattern back ends here,
    // with no second repaint.
    if (p == pattern)
        return;
    pattern = p;
    cursor.step = std::min (cursor.step, pattern.steps - 1);
    // A shorter pattern can leave the shown page without steps; the page is compared before and
    // after setSteps so that the owner hears only of a real change.
    const auto page = pages.page;
    pages.setSteps (pattern.steps);
    if (pages.page != page && onPageChange != nullptr)
        onPageChange (pages.page);
    repaint();
}

void PatternGrid::setPlayingStep (int step)
{
    if (step == playing)
        return;
    // The old column has to be marked before `playing` is overwritten, or its light would stay on
    // the screen.
    if (pages.shows (playing))
        repaint (columnBounds (playing));
    playing = step;
    if (pages.shows (playing))
        repaint (columnBounds (playing));
}

void PatternGrid::setPage (int page)
{
    page = std::clamp (page, 0, pages.count() - 1);
    if (page == pages.page)
        return;
    endGesture(); // a drag's steps were on the page before
    pages.page = page;
    // Turning the page by itself brings the cursor along to the first step shown, so that the keys
    // never act on a step out of sight.
    if (!pages.shows (cursor.step))
        cursor.step = pages.first();
    repaint();
    if (onPageChange != nullptr)
        onPageChange (page);
}

juce::String PatternGrid::getTooltip()
{
    const auto row = hoveredRow;
    const auto tip = SettableTooltipClient::getTooltip();
    return row < 0 ? tip : juce::String (korrin::engineNames[(size_t) row]) + " row. " + tip;
}

juce::Rectangle<int> PatternGrid::columnBounds (int step) const noexcept
{
    const auto x0 = pages.left (step, getWidth()), x1 = pages.right (step, getWidth());
    return { x0, 0, x1 - x0, getHeight() };
}

juce::Rectangle<int> PatternGrid::cellBounds (int step, int engine) const noexcept
{
    const auto column = columnBounds (step);
    // Multiplying before dividing spreads the leftover units and makes each row end where the next
    // begins: three rows in a height of 100 would run 0 to 33, 33 to 66 and 66 to 100.
    const auto y0 = engine * getHeight() / korrin::numEngines, y1 = (engine + 1) * getHeight() / korrin::numEngines;
    return { column.getX(), y0, column.getWidth(), y1 - y0 };
}

int PatternGrid::stepAtX (float x) const noexcept
{
    return pages.stepAt (x, getWidth());
}

PatternGrid::Cell PatternGrid::cellAt (juce::Point<float> position) const noexcept
{
    if (!getLocalBounds().toFloat().contains (position))
        return {};
    const auto step = stepAtX (position.x);
    const auto engine = (int) std::floor (position.y * (float) korrin::numEngines / (float) std::max (1, getHeight()));
    return { step, std::clamp (engine, 0, korrin::numEngines - 1) };
}

void PatternGrid::paint (juce::Graphics& g)
{
    // Only columns that meet the clip are drawn, which is what makes the two-column repaint of
    // setPlayingStep cheap.
    const auto clip = g.getClipBounds();
    for (int step = pages.first(); step < pages.first() + pages.shown(); ++step)
        if (columnBounds (step).intersects (clip))
            paintStep (g, step);
}

void PatternGrid::paintStep (juce::Graphics& g, int step) const
{
    // Integer rectangles only: a step paints without allocating.
    const auto column = columnBounds (step);
    paintStepColumn (g, pattern, step, column);
    g.setColour (lineColour);
    for (int engine = 1; engine < korrin::numEngines; ++engine)
        g.fillRect (cellBounds (step, engine).withHeight (1));

    // A held step carries no engine of its own, so row, colour and chance all come from the step
    // where its hit starts.
    const auto start = edits::hitStartOf (pattern, step);
    if (start >= 0)
    {
        const auto& hit = pattern.lane[(size_t) start];
        const auto colour = korrin::theme::engineColour (hit.engine);
        auto cell = cellBounds (step, hit.engine).reduced (0, 2);
        // The first step stays clear of the column line, which is up to 2 wide, and the last
        // leaves 1 unit free at its right. Held steps in between keep their full width, so that
        // the hit reads as one block.
        cell = start == step ? cell.withTrimmedLeft (2) : cell; // a hold joins the step before
        cell = step + 1 < pattern.steps && pattern.lane[(size_t) step + 1].engine == korrin::PatternStep::hold
                   ? cell
                   : cell.withTrimmedRight (1);
        g.setColour (colour.withAlpha (start == step ? 0.3f : 0.45f));
        g.fillRect (cell);
        if (start == step)
        {
            // The chance fills the step from below; its outline is the hit's colour.
            const auto filled = cell.getHeight() * hit.chance / 100;
            g.setColour (colour);
            g.fillRect (cell.withTop (cell.getBottom() - filled));
            outline (g, cell);
        }
    }
    if (step == playing)
    {
        g.setColour (playingLight);
        g.fillRect (column);
    }
    if (hasKeyboardFocus (false) && step == cursor.step)
    {
        g.setColour (cursorColour);
        outline (g, cellBounds (step, cursor.engine));
    }
}

// An unchanged result returns before `edited` is set, so the first real change of a gesture still
// counts as a new edit. The pattern is replaced before onEdit runs, because the owner may call
// setPattern or endGesture from inside it.
void PatternGrid::edit (const korrin::GlitchPattern& after, const juce::String& name)
{
    if (after == pattern)
        return;
    const auto continues = edited;
    edited = true;
    const auto before = std::exchange (pattern, after);
    repaint();
    if (onEdit != nullptr)
        onEdit (before, after, name, continues);
}

void PatternGrid::endGesture() noexcept
{
    // With no drag set, mouseDrag matches neither of its branches, and without clearsOnUp the
    // release does not clear the hit either.
    drag = Drag::none;
    clearsOnUp = false;
}

void PatternGrid::mouseMove (const juce::MouseEvent& e)
{
    hoveredRow = cellAt (e.position).engine;
}

void PatternGrid::mouseExit (const juce::MouseEvent&)
{
    hoveredRow = -1;
}

// The popup button clears at once, Shift prepares a chance drag, and a plain press either draws a
// hit at once or, on a hit in its own row, waits to see whether it becomes a click or a drag.
void PatternGrid::mouseDown (const juce::MouseEvent& e)
{
    drag = Drag::none;
    edited = clearsOnUp = false;
    const auto c = cellAt (e.position);
    if (c.step < 0)
        return;
    cursor = c;
    repaint();
    const auto start = edits::hitStartOf (pattern, c.step);
    if (e.mods.isPopupMenu())
    {
        edit (edits::withoutHit (pattern, c.step), "Clear a hit");
        return;
    }
    if (e.mods.isShiftDown())
    {
        if (start >= 0)
        {
            drag = Drag::chance;
            dragStep = start;
            chanceAtStart = pattern.lane[(size_t) start].chance;
            startY = e.position.y;
        }
        return;
    }
    drag = Drag::length;
    lastColumn = c.step;
    // Any step of the hit will do, not just its first. Pressing step 6 of a hit that starts at 4
    // sets dragStep to 4, and dragging on to 8 then asks for 5 steps.
    if (start >= 0 && pattern.lane[(size_t) start].engine == c.engine)
    {
        dragStep = start; // its own hit: a drag sets its length, a click clears it
        clearsOnUp = true;
        return;
    }
    dragStep = c.step;
    edit (edits::withHit (pattern, c.step, c.engine), "Draw a hit");
}

void PatternGrid::mouseDrag (const juce::MouseEvent& e)
{
    if (drag == Drag::length)
    {
        const auto column = stepAtX (e.position.x);
        // Movement inside one column is ignored, so a slightly unsteady click still clears the hit
        // on release. Once another column is reached, clearsOnUp is off for good, even if the drag
        // comes back.
        if (column == lastColumn)
            return;
        lastColumn = column;
        clearsOnUp = false;
        // Both end columns count: from step 4 to 7 is 7 - 4 + 1 = 4 steps. Left of the start the
        // number drops to zero or below.
        edit (edits::withHitLength (pattern, dragStep, column - dragStep + 1), "Hold a hit");
    }
    else if (drag == Drag::chance)
    {
        // The distance is measured from the press and added to the chance held then, so moves
        // don't add up and going back restores it. From 70, a drag 14 units up gives 14 / 6 =
        // 2.33, rounded to 2, and asks for 90.
        const auto tenths = (int) std::lround ((startY - e.position.y) / pixelsPerTenth);
        edit (edits::withChance (pattern, dragStep, chanceAtStart + 10 * tenths), "Set a chance");
    }
}

void PatternGrid::mouseUp (const juce::MouseEvent&)
{
    if (clearsOnUp)
        edit (edits::withoutHit (pattern, dragStep), "Clear a hit");
    drag = Drag::none;
    clearsOnUp = false;
}

void PatternGrid::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto start = edits::hitStartOf (pattern, cellAt (e.position).step);
    // Where there is no hit to change, the base class gets the event, which lets a parent that
    // scrolls use it.
    if (start < 0 || wheel.deltaY == 0.0f)
    {
        Component::mouseWheelMove (e, wheel);
        return;
    }
    edited = false;
    // The comparison undoes a reversed wheel setting: a positive delta gives +10 normally and -10
    // when reversed. The size of the delta doesn't matter.
    const auto by = (wheel.deltaY > 0.0f) != wheel.isReversed ? 10 : -10;
    edit (edits::withChance (pattern, start, pattern.lane[(size_t) start].chance + by), "Set a chance");
}

// Returns true even when the clamp leaves the cursor where it was, so an arrow key at the edge is
// still used up here. The step is kept in `at` and written back because setPage can move the
// cursor and can run the owner's onPageChange.
bool PatternGrid::moveCursor (int steps, int engines)
{
    cursor = { std::clamp (cursor.step + steps, 0, pattern.steps - 1),
               std::clamp (cursor.engine + engines, 0, korrin::numEngines - 1) };
    const auto at = cursor.step;
    setPage (StepPages::pageOf (at)); // the page follows the cursor
    cursor.step = at;
    repaint();
    return true;
}

bool PatternGrid::keyPressed (const juce::KeyPress& key)
{
    using K = juce::KeyPress;
    const auto code = key.getKeyCode();
    const auto shift = key.getModifiers().isShiftDown();
    // Combinations with Command or Alt are left unused, so that they can serve as shortcuts
    // elsewhere.
    if (key.getModifiers().isCommandDown() || key.getModifiers().isAltDown())
        return false;
    edited = false;
    const auto start = edits::hitStartOf (pattern, cursor.step);
    // This must come before the plain arrows, which don't look at Shift and would move the cursor
    // instead.
    if ((code == K::leftKey || code == K::rightKey) && shift)
    {
        if (start >= 0)
            edit (edits::withHitLength (pattern, start, pattern.hitLength (start) + (code == K::rightKey ? 1 : -1)),
                  "Hold a hit");
        return true;
    }
    if (code == K::leftKey || code == K::rightKey)
        return moveCursor (code == K::rightKey ? 1 : -1, 0);
    if (code == K::upKey || code == K::downKey)
        return moveCursor (0, code == K::downKey ? 1 : -1);
    if (code == K::spaceKey || code == K::returnKey)
    {
        // A held step in the hit's row counts as its own too, so Space there clears the whole hit
        // instead of drawing a new one.
        const auto own = start >= 0 && pattern.lane[(size_t) start].engine == cursor.engine;
        edit (own ? edits::withoutHit (pattern, cursor.step) : edits::withHit (pattern, cursor.step, cursor.engine),
              own ? "Clear a hit" : "Draw a hit");
        return true;
    }
    if (code == K::deleteKey || code == K::backspaceKey)
    {
        edit (edits::withoutHit (pattern, cursor.step), "Clear a hit");
        return true;
    }
    const auto c = key.getTextCharacter();
    // '=' is accepted because it shares a key with '+' on many keyboards and needs no Shift.
    // Without a hit under the cursor the key is passed on.
    if ((c == '+' || c == '=' || c == '-') && start >= 0)
    {
        edit (edits::withChance (pattern, start, pattern.lane[(size_t) start].chance + (c == '-' ? -10 : 10)), "Set a chance");
        return true;
    }
    return false;
}
