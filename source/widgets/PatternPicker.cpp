/*
 * Draws a row of numbered boxes and reports which one the user picks by mouse or arrow key. A pick
 * changes nothing here: pick only calls onPick, and the lit box moves when the owner answers
 * through show.
 */
#include "PatternPicker.h"

#include "Theme.h"

namespace
{
const juce::Colour accent (0xffffcc55), idleText (0xffaa88cc), idleOutline (0xff664499), fill (0xff1a1230);
constexpr float gap = 2.0f;
} // namespace

PatternPicker::PatternPicker()
{
    setWantsKeyboardFocus (true);
}

void PatternPicker::show (int newChosen, int newWaiting, unsigned withHits)
{
    if (newChosen == chosen && newWaiting == waiting && withHits == hits)
        return;
    chosen = newChosen;
    waiting = newWaiting;
    hits = withHits;
    repaint();
}

juce::Rectangle<float> PatternPicker::boxOf (int pattern) const noexcept
{
    // One extra gap is added to the width because the last box has none after it. At a width of
    // 238 the boxes are 240 / 12 = 20 apart and 18 wide, and the last ends at 220 + 18 = 238.
    const auto w = ((float) getWidth() + gap) / (float) numPatterns;
    return { (float) pattern * w, 0.0f, w - gap, (float) getHeight() };
}

int PatternPicker::patternAt (juce::Point<float> position) const noexcept
{
    for (int i = 0; i < numPatterns; ++i)
        if (boxOf (i).contains (position))
            return i;
    // A point in the gap between two boxes ends here as well, and pick ignores the -1.
    return -1;
}

void PatternPicker::paint (juce::Graphics& g)
{
    g.setFont (korrin::theme::boldFont (10.0f));
    for (int i = 0; i < numPatterns; ++i)
    {
        const auto box = boxOf (i);
        const auto lit = i == chosen;
        g.setColour (lit ? accent.withAlpha (0.22f) : fill);
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (lit ? accent : (i == waiting ? accent.withAlpha (0.8f) : idleOutline));
        g.drawRoundedRectangle (box.reduced (0.75f), 4.0f, i == waiting ? 2.0f : 1.0f);
        g.setColour (lit || i == waiting ? accent : idleText);
        g.drawText (juce::String (i + 1), box, juce::Justification::centred, false);
        // Bit i belongs to the box numbered i + 1.
        if ((hits >> i) & 1u)
            g.fillEllipse (box.getRight() - 5.0f, box.getY() + 3.0f, 2.5f, 2.5f);
    }
    if (hasKeyboardFocus (false))
    {
        g.setColour (juce::Colours::white.withAlpha (0.6f));
        g.drawRoundedRectangle (boxOf (chosen).reduced (2.0f), 3.0f, 1.0f);
    }
}

void PatternPicker::pick (int pattern)
{
    if (pattern >= 0 && pattern < numPatterns && onPick != nullptr)
        onPick (pattern);
}

void PatternPicker::mouseDown (const juce::MouseEvent& e)
{
    pick (patternAt (e.position));
}

bool PatternPicker::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::leftKey || key == juce::KeyPress::rightKey)
    {
        // Adding 11 steps back by one without going negative: Left from 0 gives 11, and Right from
        // 11 gives 12 % 12 = 0.
        pick ((chosen + (key == juce::KeyPress::rightKey ? 1 : numPatterns - 1)) % numPatterns);
        return true;
    }
    return false;
}
