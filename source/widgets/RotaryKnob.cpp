/*
 * Paints a round knob and turns vertical drags and wheel steps into changes of one float within a
 * range. Both kinds of input pass through turnBy, which works in degrees on a 270-degree scale,
 * stores the limited result, repaints and then reports it, with the gesture callbacks before and
 * after. Painting starts from the stored value: its share of the range places the dots, arc and
 * pointer, and its text goes in the centre. The picture is buffered, so a change of visible state
 * that does not call repaint() leaves the old image on screen.
 */
#include "RotaryKnob.h"

#include "Theme.h"
#include "ValueTexts.h"

namespace
{
constexpr float degreesToRadians (float degrees)
{
    return degrees * juce::MathConstants<float>::pi / 180.0f;
}

// Angles run clockwise from straight up, as in JUCE's arcs, so sine goes with x and cosine is
// subtracted from y, which grows downwards. With radius 10, 0 degrees is 10 above the centre, 90
// is 10 to its right and -135 is at the lower left, where the scale starts.
juce::Point<float> onCircle (float cx, float cy, float radius, float degrees)
{
    const auto a = degreesToRadians (degrees);
    return { cx + radius * std::sin (a), cy - radius * std::cos (a) };
}

void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float fromDegrees, float toDegrees, float thickness)
{
    juce::Path arc;
    // The last argument starts a new sub-path. Without it the empty path would first run a line
    // from the origin to the arc.
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, degreesToRadians (fromDegrees), degreesToRadians (toDegrees), true);
    g.strokePath (arc, juce::PathStrokeType (thickness));
}
} // namespace

const char* const RotaryKnob::names[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

// The maximum must differ from the minimum, since normalised() divides by their difference.
RotaryKnob::RotaryKnob (const juce::String& labelText, float minimumValue, float maximumValue, float initialValue)
    : label (labelText), minimum (minimumValue), maximum (maximumValue), value (initialValue)
{
    // Gradients, 21 dots, arcs and two texts: 28 knobs are a quarter of a window repaint.
    // Each is rendered again only when it changes.
    setBufferedToImage (true);
    setSize (80, 100);
}

float RotaryKnob::limit (float v) const noexcept
{
    return v < minimum ? minimum : std::min (v, maximum);
}

void RotaryKnob::setValue (float newValue)
{
    // Limiting comes before the comparison, so a knob already at a maximum of 1 that is given 1.5
    // sees no change and is not rendered again.
    const auto v = limit (newValue);
    if (v != value)
    {
        value = v;
        repaint();
    }
}

void RotaryKnob::turnBy (float degrees)
{
    // The value becomes an angle, is moved, and is turned back into a value. On a range of 0 to
    // 10, value 5 stands at 0 degrees; turning by 27 gives (27 + 135) / 270 = 0.6, so the value
    // becomes 6.
    const auto angle = -135.0f + 270.0f * normalised() + degrees;
    const auto n = angle < -135.0f ? 0.0f : (std::min (angle, 135.0f) + 135.0f) / 270.0f;
    const auto v = limit (minimum + n * (maximum - minimum));
    // Turning further against an end stop reports nothing, though the gesture callbacks around it
    // still run.
    if (v == value)
        return;
    value = v;
    repaint();
    // The new value is stored before the callback, so a listener that reads getValue() sees it,
    // and one that passes the same value back to setValue changes nothing.
    if (onValueChange)
        onValueChange (v);
}

void RotaryKnob::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void RotaryKnob::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void RotaryKnob::mouseDown (const juce::MouseEvent& e)
{
    lastX = e.x;
    // The first drag event measures from here, so a press alone never moves the value.
    lastY = e.y;
    if (onGestureStart)
        onGestureStart();
}

void RotaryKnob::mouseDrag (const juce::MouseEvent& e)
{
    const auto dy = lastY - e.y; // up is positive; horizontal motion is ignored
    lastX = e.x;
    lastY = e.y;
    // Each pixel is worth 2 degrees, so the whole range takes 135 pixels. Movement is measured
    // from the previous event, not from the press, so after overshooting an end the knob answers
    // as soon as the drag turns back.
    turnBy (2.0f * (float) dy);
}

void RotaryKnob::mouseUp (const juce::MouseEvent&)
{
    if (onGestureEnd)
        onGestureEnd();
}

void RotaryKnob::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Each wheel step is a move of its own: the host records and undoes it as one.
    if (onGestureStart)
        onGestureStart();
    // Only the direction of the wheel counts, not how far it moved: each event turns 2.5 degrees,
    // 1/108 of the range.
    turnBy (wheel.deltaY > 0.0f ? 2.5f : -2.5f);
    if (onGestureEnd)
        onGestureEnd();
}

juce::String RotaryKnob::formatValue (const juce::String& labelText, float v)
{
    using namespace korrin;
    const auto upper = labelText.toUpperCase();

    // The first match wins and most tests look for a part of the label, so their order matters:
    // "CRUSH RATE" reads in Hz because RATE is tested before CRUSH. A new test has to go above any
    // broader one that would catch its labels.
    if (upper.contains ("RATE") || upper.contains ("LFO"))
        return texts::fixed (v, 2) + " Hz";
    if (upper.contains ("PITCH"))
        return texts::fixed (v, 1) + " st";
    if (upper.contains ("MASTER"))
        return texts::fixed (v, 1) + " dB";
    if (upper.contains ("CRUSH") || upper.contains ("DEPTH") || upper.contains ("DRY"))
        return texts::percent (v);
    if (upper.contains ("TIME"))
        return texts::milliseconds (v);
    if (upper.contains ("MIX") || upper.contains ("FEEDBACK") || upper.contains ("SPRAY"))
        return texts::percent (v);
    if (upper.contains ("FREQ") || upper.contains ("CUTOFF"))
        return texts::frequency (v);
    // Compared whole, since a search for these letters would also match longer words that contain
    // them.
    if (upper == "PAN")
        return texts::pan (v);
    if (upper == "ROOT")
    {
        // The fraction is dropped and the limits keep the table index valid. 60 gives names[0] and
        // 60 / 12 - 1 = 4, so "C4"; 69 gives "A4".
        const auto k = juce::jlimit (0, 127, (int) v);
        return juce::String (names[k % 12]) + juce::String (k / 12 - 1);
    }
    return texts::plain (v);
}

juce::String RotaryKnob::getValueText() const
{
    return valueToText ? valueToText (value) : formatValue (label, value);
}

void RotaryKnob::paintDots (juce::Graphics& g, float cx, float cy, float ringRadius) const
{
    const auto n = normalised();
    // Rounds to the nearest of the 14 gaps between dots, within 0 to 14 even for a value outside
    // the range. Half way gives 7.5, cut to 7, which is the dot at the very top.
    const auto lit = n < 0.0f ? 0 : (int) (std::min (n, 1.0f) * 14.0f + 0.5f);
    const auto dot = [&g] (juce::Point<float> p, float diameter)
    { g.fillEllipse (p.x - diameter * 0.5f, p.y - diameter * 0.5f, diameter, diameter); };

    for (int i = 0; i < 15; ++i)
    {
        const auto p = onCircle (cx, cy, ringRadius, -135.0f + (float) i * 270.0f / 14.0f);
        if (i == lit)
        {
            // The translucent halo goes down first so that the small bright dot stays crisp on top
            // of it.
            g.setColour (juce::Colour (0x40ff44aa));
            dot (p, 11.0f);
            g.setColour (juce::Colour (0xffff44aa));
            dot (p, 4.4f);
        }
        else if (i < lit)
        {
            g.setColour (juce::Colour (hover ? 0xd9aa44ff : 0xa6aa44ff));
            dot (p, 3.3f);
        }
        else
        {
            g.setColour (juce::Colour (0xe62e1e58));
            dot (p, 2.86f);
        }
    }
}

// Layers go from back to front: shadow, opaque base, darkening towards the bottom, highlight, then
// rims. The base hides whatever lies beneath the body, so anything meant to show there must be
// drawn after it.
void RotaryKnob::paintBody (juce::Graphics& g, float cx, float cy, float r) const
{
    const juce::Rectangle<float> body (cx - r, cy - r, 2.0f * r, 2.0f * r);
    g.setColour (juce::Colour (0x8c000000));
    g.fillEllipse (cx - r + 2.0f, cy - r + 2.5f, 2.0f * r, 2.0f * r);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3e1c78), cx - 0.35f * r, cy - 0.4f * r, juce::Colour (0xff0c0620),
                                             cx + 0.6f * r, cy + 0.7f * r, true));
    g.fillEllipse (body);
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0x00000000), cx, cy - 0.2f * r, juce::Colour (0x80000000), cx, cy + r, false));
    g.fillEllipse (body);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x2effffff), cx - 0.28f * r, cy - 0.5f * r, juce::Colour (0x00ffffff),
                                             cx + 0.05f * r, cy - 0.05f * r, true));
    g.fillEllipse (cx - 0.72f * r, cy - 0.88f * r, 0.95f * r, 0.72f * r);

    g.setColour (juce::Colour (0x38aa44ff));
    g.drawEllipse (body, 1.5f);
    g.setColour (juce::Colour (0x40ddaaff));
    strokeArc (g, cx, cy, r, 200.0f, 340.0f, 1.2f);
    // The ring's outer edge is r + 4.75 and the marked dot's halo begins at r + 5.5, so the two do
    // not touch. Widening either needs the ring radius in paint() changed too.
    if (hover)
    {
        g.setColour (juce::Colour (0x38aa44ff));
        g.drawEllipse (cx - r - 3.5f, cy - r - 3.5f, 2.0f * r + 7.0f, 2.0f * r + 7.0f, 2.5f);
    }
}

void RotaryKnob::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto cx = 0.5f * w, cy = 0.45f * h;
    // The shorter side sets the size: at 80 by 100 the radius is 25.6 and the dots sit 36.6 from
    // the centre, just inside the 40 available on each side.
    const auto r = 0.32f * std::min (w, h);
    const auto angle = -135.0f + 270.0f * normalised();

    paintDots (g, cx, cy, r + 11.0f);
    paintBody (g, cx, cy, r);

    if (normalised() > 0.0f)
    {
        g.setColour (juce::Colour (0x8caa44ff));
        strokeArc (g, cx, cy, r - 4.0f, -135.0f, angle, 2.0f);
    }
    g.setColour (juce::Colour (0xffff44aa));
    const auto tip = onCircle (cx, cy, r - 10.0f, angle);
    g.drawLine (cx, cy, tip.x, tip.y, 2.0f);
    g.setColour (juce::Colour (0xffaa44ff));
    g.fillEllipse (cx - 3.0f, cy - 3.0f, 6.0f, 6.0f);
    g.setColour (juce::Colour (0x8cff44aa));
    g.fillEllipse (cx - 1.5f, cy - 1.5f, 3.0f, 3.0f);

    // The texts come last because the value shares the centre with the pointer and hub, which
    // would otherwise cover it.
    g.setColour (juce::Colour (0xffeeccff));
    g.setFont (korrin::theme::boldFont (10.0f));
    g.drawFittedText (getValueText(), juce::Rectangle<int> (0, (int) (cy - 10.0f), (int) w, 16), juce::Justification::centred, 1);
    g.setColour (juce::Colour (0xf2cc99ff));
    g.setFont (9.5f);
    g.drawFittedText (label, juce::Rectangle<int> (0, 4, (int) w, 12), juce::Justification::centred, 1);
}
