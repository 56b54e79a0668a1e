/*
 * Supplies the fonts, engine colours and small drawing helpers that widgets share, and paints the
 * editor's whole backdrop. The backdrop uses fixed design coordinates: one scale transform is set
 * on the graphics context, then the gradient and scanlines, the frame and header, and the panels
 * with their captions are laid over each other in that order. A drop highlight covers them all
 * during a drag. The helpers keep no state of their own but leave their last colour, gradient or
 * font set on the context, so callers set theirs before drawing on.
 */
#include "Theme.h"

#include "GlitchEngineList.h"

namespace korrin::theme
{

juce::Font boldFont (float height)
{
    return juce::Font (height, juce::Font::bold);
}

juce::Colour engineColour (int engine)
{
    static constexpr juce::uint32 colours[] = { 0xffff44aa, 0xffff8833, 0xffffcc55, 0xff22ff88, 0xff22aaff, 0xffbb66ff };
    // Ties the table to the engine count, so adding an engine without a colour here does not
    // compile.
    static_assert (std::size (colours) == (size_t) korrin::numEngines, "an engine without a colour");
    // An index outside the list takes the nearest end's colour: -1 gives the first, and one past
    // the end gives the last.
    return juce::Colour (colours[juce::jlimit (0, korrin::numEngines - 1, engine)]);
}

juce::Font plainFont (float height)
{
    return juce::Font (height, juce::Font::plain);
}

int runWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // The arguments mean from the first glyph to the last, white space included. The space that
    // ends "Korrin " therefore counts, which keeps the gap before the title's second run.
    return (int) glyphs.getBoundingBox (0, -1, true).getWidth();
}

void verticalGridLine (juce::Graphics& g, float x, float y1, float y2)
{
    if (y1 < y2)
        g.fillRect (juce::Rectangle<float> (x, y1, 1.0f, y2 - y1));
}

void horizontalGridLine (juce::Graphics& g, float y, float x1, float x2)
{
    if (x1 < x2)
        g.fillRect (juce::Rectangle<float> (x1, y, x2 - x1, 1.0f));
}

void fillDisplayBackground (juce::Graphics& g, float w, float h, juce::Colour top, juce::Colour bottom, float corner)
{
    // The gradient and the rectangle both start at the origin, so the context's origin must be the
    // display's top left corner.
    g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, corner);
}

namespace
{
using R = juce::Rectangle<float>;

void panel (juce::Graphics& g, R r, juce::uint32 accentRgb)
{
    // Callers give the accent as plain RGB. The alpha byte is filled in here, and each line below
    // then replaces it with its own.
    const juce::Colour accent (0xff000000 | accentRgb);
    g.setColour (juce::Colour (0xeb18123a));
    g.fillRoundedRectangle (r, 10.0f);
    g.setColour (juce::Colour (0xd91f1848));
    g.fillRoundedRectangle (r.reduced (3.0f), 8.0f);
    // The cast picks the overload that takes alpha from 0 to 255, where 0xb2 is about 70 percent;
    // the other takes a float from 0 to 1.
    g.setColour (accent.withAlpha ((juce::uint8) 0xb2));
    // Inset by the corner radius at both ends, so the line stays clear of the rounded corners.
    g.fillRect (R (r.getX() + 10.0f, r.getY() + 3.0f, r.getWidth() - 20.0f, 1.0f));
    g.setColour (accent.withAlpha ((juce::uint8) 0x4c));
    // A stroke is centred on its path, so moving it in by half a unit keeps the one-unit outline
    // inside the panel.
    g.drawRoundedRectangle (R (r.getX() + 0.5f, r.getY() + 0.5f, r.getWidth() - 1.0f, r.getHeight() - 1.0f), 10.0f, 1.0f);
}

void caption (juce::Graphics& g, juce::uint32 colour, float height, const juce::String& text, R area)
{
    g.setColour (juce::Colour (colour));
    g.setFont (boldFont (height));
    // Text too wide for its area is cut short with an ellipsis, so a longer caption needs a wider
    // rectangle.
    g.drawText (text, area, juce::Justification::left, true);
}

void frameAndHeader (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xa6aa44ff));
    g.drawRoundedRectangle (R (6, 6, 788, 978), 10.0f, 1.2f);
    g.setColour (juce::Colour (0x40aa44ff));
    g.drawRoundedRectangle (R (8, 8, 784, 974), 9.0f, 1.0f);

    g.setColour (juce::Colour (0x99cc55ff));
    // Each row is one line as x1, y1, x2, y2; two rows share a corner and run 18 units from it
    // along the two sides.
    const float brackets[8][4] = { { 10, 10, 28, 10 },   { 10, 10, 10, 28 },   { 790, 10, 772, 10 },   { 790, 10, 790, 28 },
                                   { 10, 980, 28, 980 }, { 10, 980, 10, 962 }, { 790, 980, 772, 980 }, { 790, 980, 790, 962 } };
    for (const auto& b : brackets)
        g.drawLine (b[0], b[1], b[2], b[3], 2.0f);

    g.setColour (juce::Colour (0xf71c1040));
    g.fillRoundedRectangle (R (12, 8, 776, 36), 8.0f);
    g.setColour (juce::Colour (0xa6aa44ff));
    g.fillRect (R (12, 44, 776, 1));

    // Must match the font that caption() uses for the title, because its measured width places the
    // second run: a width of 80 would start "Drift" at x = 100.
    const auto titleFont = boldFont (24.0f);
    caption (g, 0xffdd66ff, 24.0f, "Korrin ", R (20, 10, 200, 32));
    caption (g, 0xffff44aa, 24.0f, "Drift", R ((float) (20 + runWidth (titleFont, "Korrin ")), 10, 120, 32));
    // Up to the preset bar, which starts at x = 340.
    caption (g, 0xf2aa88cc, 9.0f, juce::String::fromUTF8 ("v" KORRIN_VERSION_TEXT " \xe2\x96\xb6 GLITCH AUDIO PROCESSOR"),
             R (168, 20, 170, 13));

    g.setColour (juce::Colour (0xe69933ff));
    g.fillEllipse (770, 20, 7, 7);
    g.setColour (juce::Colour (0x339933ff));
    for (float x : { 758.0f, 746.0f, 734.0f })
        g.fillEllipse (x, 20, 7, 7);

    // The fill, outline and mark all take their place from the shared aboutBox, so moving it there
    // moves all three together.
    g.setColour (juce::Colour (0x409933ff));
    g.fillRoundedRectangle (aboutBox, 4.0f);
    g.setColour (juce::Colour (0x999933ff));
    g.drawRoundedRectangle (aboutBox, 4.0f, 0.5f);
    g.setColour (juce::Colour (0xffcc44ff));
    g.setFont (boldFont (12.0f));
    g.drawText ("?", aboutBox, juce::Justification::centred, true);
}

void panelsAndCaptions (juce::Graphics& g)
{
    // The panels go first: their fills are nearly opaque and would hide captions drawn before
    // them.
    panel (g, R (12, 50, 776, 102), 0xaa44ff);
    panel (g, R (12, 160, 400, 135), 0xaa44ff);
    panel (g, R (12, 305, 400, 260), 0x22ddcc);
    panel (g, R (12, 575, 400, 260), 0xffaa33);
    panel (g, R (424, 50, 350, 785), 0xff44aa);
    panel (g, R (12, 848, 776, 130), 0xff44aa);

    caption (g, 0xffcc55ff, 12.0f, "SPECTRUM", R (22, 56, 120, 16));
    caption (g, 0xffcc55ff, 12.0f, "GLITCH", R (22, 166, 120, 16));
    caption (g, 0xff33eedd, 12.0f, "SPATIAL BANDS", R (22, 311, 160, 16));
    caption (g, 0xffffbb44, 12.0f, "METAFILTER", R (22, 581, 200, 16));
    caption (g, 0xffff55bb, 12.0f, "GLITCH ENGINE", R (434, 56, 200, 16));

    caption (g, 0xf2aa88cc, 10.0f, "MODE", R (434, 337, 60, 12));
    caption (g, 0xf2aa88cc, 10.0f, "OSCILLOSCOPE", R (434, 516, 100, 12));
    g.setColour (juce::Colour (0x8caa44ff));
    g.fillRect (R (434, 650, 330, 1));
    caption (g, 0xf2dd66ff, 10.0f, "PERFORMANCE", R (434, 652, 130, 12));

    // A divider in the gap between the left panels, which end at x = 412, and the right one, which
    // starts at 424.
    g.setColour (juce::Colour (0x59aa44ff));
    g.fillRect (R (419, 50, 1, 790));
    caption (g, 0xffff55bb, 12.0f, "GRAIN DELAY", R (22, 854, 160, 16));
    caption (g, 0xffff55bb, 12.0f, "PANNER", R (500, 854, 120, 16));
    g.setColour (juce::Colour (0x59ff44aa));
    g.fillRect (R (480, 858, 1, 112));
}
} // namespace

void paintEditorBackground (juce::Graphics& g, float width, bool dragOver)
{
    // One factor serves both axes, so the editor has to keep the 800 to 990 proportion: a width of
    // 1200 gives 1.5 and fills a height of 1485.
    const auto s = width / designWidth;
    // The transform is still in force on return, so a caller that goes on drawing in pixels with
    // the same context must save and restore its state around this call.
    g.addTransform (juce::AffineTransform::scale (s, s));

    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xff0e0a22), 0.0f, 0.0f, juce::Colour (0xff07051a), 0.0f, designHeight, false));
    g.fillRect (R (0, 0, designWidth, designHeight));
    g.setColour (juce::Colour (0x1a000000));
    // One line every 3 units, the last at 987, the final multiple of 3 inside the 990-unit height.
    for (int y = 0; y <= 987; y += 3)
        g.fillRect (R (0, (float) y, designWidth, 1));

    frameAndHeader (g);
    panelsAndCaptions (g);

    // Comes last so that the translucent tint covers the panels too. The text's rectangle is
    // centred on y = 495, half the design height.
    if (dragOver)
    {
        g.setColour (juce::Colour (0x2e9933ff));
        g.fillRoundedRectangle (R (6, 6, 788, 978), 10.0f);
        g.setColour (juce::Colour (0xd99933ff));
        g.drawRoundedRectangle (R (6, 6, 788, 978), 10.0f, 2.5f);
        g.setColour (juce::Colour (0xffcc55ff));
        g.setFont (boldFont (20.0f));
        g.drawText ("DROP SAMPLE", R (0, 481, 800, 28), juce::Justification::centred, true);
    }
}

} // namespace korrin::theme
