/*
 * Drives the editor's widgets without a window: mouseAt makes the mouse events, which go straight
 * to the handlers, and the results are read from getters, callbacks and images painted off screen.
 * The first background test checks pixels against colours blended by hand, and the cache is then
 * held to the same direct painting. The two display tests push audio through a prepared processor
 * first, because the scope and the spectrum read its taps and stay empty until refreshed. Tests
 * share no state, so their order doesn't matter.
 */
#include "support/Gui.h"
#include "support/Signals.h"
#include "AboutOverlay.h"
#include "BackgroundCache.h"
#include "GlitchButtons.h"
#include "GlitchOscilloscope.h"
#include "GlitchXYPad.h"
#include "RotaryKnob.h"
#include "SpectrumAnalyzer.h"
#include "TempoSyncBar.h"
#include "Theme.h"

#include <gtest/gtest.h>

using namespace korrin;
using test::mouseAt;
using test::near;

namespace
{
// Paints with no cache between, so the cache test can take this as its reference. The casts drop
// fractions; the scales used below give whole sizes, such as 1200 by 1485 at 1.5.
juce::Image background (float scale, bool drop)
{
    juce::Image image (juce::Image::ARGB, (int) (800 * scale), (int) (990 * scale), true);
    juce::Graphics g (image);
    theme::paintEditorBackground (g, 800.0f * scale, drop);
    return image;
}
} // namespace

TEST (Background, GradientScanlinesPanelsAndDropHighlight)
{
    const auto image = background (1.0f, false);
    // Scan is black at alpha 26 of 255, about a tenth. Rows 0 and 987 = 3 * 329 are expected to
    // carry a scanline and rows 1, 988 and 989 not, which fits a line on each third row.
    const juce::Colour top (0xff0e0a22), bottom (0xff07051a), scan (0x1a000000);
    EXPECT_TRUE (near (image.getPixelAt (2, 1), top)) << image.getPixelAt (2, 1).toString();
    EXPECT_TRUE (near (image.getPixelAt (2, 0), test::over (scan, top))) << image.getPixelAt (2, 0).toString();
    EXPECT_TRUE (near (image.getPixelAt (2, 988), bottom)) << image.getPixelAt (2, 988).toString();
    EXPECT_TRUE (near (image.getPixelAt (2, 987), test::over (scan, bottom)));
    EXPECT_TRUE (near (image.getPixelAt (2, 989), bottom)); // no scanline at 990 - 1

    // Glitch panel: inner fill over outer fill, then the violet accent line at y = 163.
    const auto body = image.getPixelAt (200, 250);
    // The gradient at row 250, a quarter of the way down. The fills over it have alpha 0xeb (92%)
    // and 0xd9 (85%), so about 1% of it, 0.08 * 0.15, still shows.
    const auto mid = juce::Colour (0xff0e0a22).interpolatedWith (juce::Colour (0xff07051a), 250.0f / 990.0f);
    EXPECT_TRUE (near (body, test::over (juce::Colour (0xd91f1848), test::over (juce::Colour (0xeb18123a), mid)), 4))
        << body.toString();
    const auto accent = image.getPixelAt (200, 163);
    EXPECT_GT (accent.getRed(), 100);
    EXPECT_GT (accent.getBlue(), 180);
    const auto pink = image.getPixelAt (600, 53); // the engine panel's accent line
    EXPECT_GT (pink.getRed(), 180) << pink.toString();
    EXPECT_LT (pink.getGreen(), 110) << pink.toString();
    const auto teal = image.getPixelAt (200, 308);
    EXPECT_GT (teal.getGreen(), 150);
    EXPECT_LT (teal.getRed(), 80);

    const auto dropped = background (1.0f, true);
    EXPECT_FALSE (near (dropped.getPixelAt (100, 300), image.getPixelAt (100, 300), 1));
    EXPECT_TRUE (near (dropped.getPixelAt (2, 500), image.getPixelAt (2, 500), 0)); // outside the highlight
}

TEST (Background, CacheGivesThePixelsOfPaintingDirectly)
{
    theme::BackgroundCache cache;
    // Holds the cache by reference, so the steps below share one cache and its count of renders
    // runs on from step to step.
    const auto viaCache = [&cache] (float scale, bool drop)
    {
        juce::Image image (juce::Image::ARGB, (int) (800 * scale), (int) (990 * scale), true);
        juce::Graphics g (image);
        cache.paint (g, image.getWidth(), image.getHeight(), drop);
        return image;
    };
    const auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    // Each change of size or drop state renders it again; repeats copy the same image.
    struct Step
    {
        float scale;
        bool drop;
        // The total after the step, not the renders of that step. The last step asks for 1.0
        // without drop, which the first had already rendered, and still counts a fifth: one image
        // is kept, not one per state.
        int renders;
    };
    for (auto [scale, drop, renders] :
         { Step{ 1.0f, false, 1 }, Step{ 1.0f, false, 1 }, Step{ 1.0f, true, 2 }, Step{ 1.5f, true, 3 }, Step{ 1.5f, true, 3 },
           Step{ 1.5f, false, 4 }, Step{ 1.0f, false, 5 } })
    {
        EXPECT_TRUE (same (viaCache (scale, drop), background (scale, drop))) << scale << " " << drop;
        EXPECT_EQ (cache.renderCount(), renders) << scale << " " << drop;
    }
}

TEST (Background, ScalesUniformly)
{
    const auto half = background (0.5f, false), full = background (1.0f, false), twice = background (2.0f, false);
    for (auto [x, y] : { std::pair{ 200, 250 }, { 600, 600 }, { 100, 900 } })
    {
        EXPECT_TRUE (near (half.getPixelAt (x / 2, y / 2), full.getPixelAt (x, y), 12)) << x << "," << y;
        EXPECT_TRUE (near (twice.getPixelAt (x * 2, y * 2), full.getPixelAt (x, y), 12)) << x << "," << y;
    }
}

TEST (Background, SecondTitleRunStartsWhereTheFirstEnds)
{
    const auto font = theme::boldFont (24.0f);
    const auto width = theme::runWidth (font, "Korrin ");
    EXPECT_GT (width, theme::runWidth (font, "Korrin"));
    EXPECT_GT (theme::runWidth (theme::boldFont (48.0f), "Korrin "), width);
}

TEST (RotaryKnob, DragTurnsTwoDegreesPerUnitWithLimitsAndNoDeadZone)
{
    // The range of 0 to 1 spans 270 degrees: at 2 degrees a unit, the 27 units of the first drag
    // give 54 / 270 = 0.2.
    RotaryKnob knob ("AMOUNT", 0, 1, 0);
    std::vector<float> reported;
    int starts = 0, ends = 0;
    knob.onValueChange = [&] (float v) { reported.push_back (v); };
    knob.onGestureStart = [&] { ++starts; };
    knob.onGestureEnd = [&] { ++ends; };

    knob.mouseDown (mouseAt (knob, 40, 50));
    knob.mouseDrag (mouseAt (knob, 90, 23)); // 27 units up: 54 degrees; horizontal motion ignored
    EXPECT_NEAR (knob.getValue(), 0.2f, 1e-6f);
    // From y = 23 to -300 is 323 units, or 646 degrees, far more than is left. The excess is
    // dropped, not stored, so the later move back of 5 units, 10 degrees, counts from the limit: 1
    // - 10 / 270 = 0.963.
    knob.mouseDrag (mouseAt (knob, 40, -300)); // far past the end
    EXPECT_EQ (knob.getValue(), 1.0f);
    const auto calls = reported.size();
    knob.mouseDrag (mouseAt (knob, 40, -350)); // further up: nothing
    EXPECT_EQ (reported.size(), calls);
    knob.mouseDrag (mouseAt (knob, 40, -345)); // back down 5 units: moves at once
    EXPECT_NEAR (knob.getValue(), 1.0f - 10.0f / 270.0f, 1e-6f);
    knob.mouseUp (mouseAt (knob, 40, -345));
    EXPECT_EQ (starts, 1);
    EXPECT_EQ (ends, 1);
    EXPECT_EQ (reported.back(), knob.getValue());

    reported.clear();
    knob.mouseDown (mouseAt (knob, 10, 10));
    knob.mouseUp (mouseAt (knob, 10, 10));
    EXPECT_TRUE (reported.empty());
    EXPECT_EQ (starts, 2);
    EXPECT_EQ (ends, 2);
}

TEST (RotaryKnob, WheelStepsAndSetValue)
{
    RotaryKnob knob ("TIME", 10, 1000, 250);
    int calls = 0;
    knob.onValueChange = [&] (float) { ++calls; };
    juce::MouseWheelDetails wheel{};
    // This turns the knob 2.5 degrees up, 990 * 2.5 / 270 = 9.17 of the range. The zero below
    // turns it as far down, so the step doesn't shrink with deltaY: one step up and two down end
    // one step below 250.
    wheel.deltaY = 0.5f;
    knob.mouseWheelMove (mouseAt (knob, 1, 1), wheel);
    EXPECT_NEAR (knob.getValue(), 250.0f + 990.0f * 2.5f / 270.0f, 1e-3f);
    wheel.deltaY = 0.0f; // a pure horizontal wheel turns it down
    knob.mouseWheelMove (mouseAt (knob, 1, 1), wheel);
    knob.mouseWheelMove (mouseAt (knob, 1, 1), wheel);
    EXPECT_NEAR (knob.getValue(), 250.0f - 990.0f * 2.5f / 270.0f, 1e-3f);
    EXPECT_EQ (calls, 3);

    knob.setValue (5000.0f);
    EXPECT_EQ (knob.getValue(), 1000.0f);
    knob.setValue (-5.0f);
    EXPECT_EQ (knob.getValue(), 10.0f);
    EXPECT_EQ (calls, 3); // setValue never calls back
}

TEST (RotaryKnob, ValueTexts)
{
    struct Case
    {
        const char* label;
        float value;
        const char* text;
    };
    // The label picks the unit and format, whatever its case (pan). The edges covered: -0.04 dB
    // loses its minus sign, 61.7 is cut to note 61, notes outside 0 to 127 are held to C-1 and G9,
    // 999.6 already reads 1.0k, a half rounds up (3.25 to 3.3), and AMOUNT drops trailing zeros.
    const Case cases[] = {
        { "RATE", 4.0f, "4.00 Hz" },     { "LFO FREQ", 0.5f, "0.50 Hz" },   { "AUTO RATE", 0.0f, "0.00 Hz" },
        { "PITCH", -12.0f, "-12.0 st" }, { "GR PITCH", 3.25f, "3.3 st" },   { "MASTER", 6.0f, "6.0 dB" },
        { "MASTER", -0.04f, "0.0 dB" },  { "BIT CRUSH", 0.25f, "25%" },     { "DEPTH", 1.0f / 3.0f, "33%" },
        { "DRY/WET", 1.0f, "100%" },     { "TIME", 250.0f, "250 ms" },      { "TIME", 347.6f, "348 ms" },
        { "GRAIN MIX", 0.5f, "50%" },    { "FEEDBACK", 0.3f, "30%" },       { "SPRAY", 0.2f, "20%" },
        { "PAN", 0.005f, "C" },          { "pan", -0.5f, "L50" },           { "PAN", 1.0f, "R100" },
        { "PAN", 0.333f, "R33" },        { "ROOT", 61.7f, "C#4" },          { "ROOT", -3.0f, "C-1" },
        { "ROOT", 200.0f, "G9" },        { "CUTOFF", 1000.0f, "1.0k" },     { "CUTOFF", 999.6f, "1.0k" },
        { "LOW FREQ", 212.4f, "212" },   { "AIR FREQ", 12345.0f, "12.3k" }, { "RESONANCE", 0.707f, "0.71" },
        { "AMOUNT", 0.884058f, "0.88" }, { "AMOUNT", 1.0f, "1" },           { "AMOUNT", 0.5f, "0.5" },
        { "AMOUNT", 0.0f, "0" },         { "AMOUNT", 0.125f, "0.13" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (RotaryKnob::formatValue (c.label, c.value), juce::String (c.text)) << c.label << " " << c.value;
}

TEST (RotaryKnob, PaintsPointerAndLitDot)
{
    RotaryKnob knob ("AMOUNT", 0, 1, 1);
    knob.setSize (80, 100);
    const auto image = test::paintOf (knob);
    // At the maximum the lit dot sits at +135 degrees on the ring (radius 0.32 * 80 + 11).
    const auto ring = 0.32f * 80.0f + 11.0f;
    // Angles run clockwise from straight up, so x takes the sine and y the negated cosine. With a
    // ring of 36.6 the offset is 25.9 right and 25.9 down from (40, 45): pixel (66, 71).
    const auto a = juce::MathConstants<float>::pi * 0.75f;
    const auto lit =
        image.getPixelAt ((int) std::round (40.0f + ring * std::sin (a)), (int) std::round (45.0f - ring * std::cos (a)));
    EXPECT_TRUE (near (lit, juce::Colour (0xffff44aa), 40)) << lit.toString();
    // The pointer runs to +135 degrees too, in pink.
    const auto tip = image.getPixelAt ((int) (40.0f + 12.0f * std::sin (a)), (int) (45.0f - 12.0f * std::cos (a)));
    EXPECT_GT (tip.getRed(), 200);
}

namespace
{
// Calls the button's painting directly, so the hover state is an argument and needs no mouse; lit
// or not still comes from the toggle state. Set a size first, as the image takes its own from the
// button.
struct PaintableModeButton : GlitchModeButton
{
    using GlitchModeButton::GlitchModeButton;
    juce::Image paintWith (bool highlighted)
    {
        juce::Image image (juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics g (image);
        paintButton (g, highlighted, false);
        return image;
    }
};

struct PaintableActionButton : GlitchActionButton
{
    using GlitchActionButton::GlitchActionButton;
    juce::Image paintWith (bool highlighted, bool down)
    {
        juce::Image image (juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics g (image);
        paintButton (g, highlighted, down);
        return image;
    }
};
} // namespace

TEST (Buttons, ModeButtonFills)
{
    PaintableModeButton button ("STUTTER", juce::Colour (0xff9933ff));
    button.setSize (330, 23);
    EXPECT_TRUE (near (button.paintWith (false).getPixelAt (8, 11), juce::Colour (0xff1a1230), 1));
    EXPECT_TRUE (near (button.paintWith (true).getPixelAt (8, 11), juce::Colour (0xff1a1230).brighter (0.25f), 1));
    button.setToggleState (true, juce::dontSendNotification);
    // Lit, the sampled pixel isn't the plain fill: the accent at alpha 0x12, about 7%, lies over
    // it and takes red from 34 to about 42.
    const auto glow = test::over (juce::Colour (0x129933ff), juce::Colour (0xff220e3c));
    EXPECT_TRUE (near (button.paintWith (false).getPixelAt (8, 11), glow, 1))
        << button.paintWith (false).getPixelAt (8, 11).toString();
    // These three pin JUCE's brighter, which divides the distance to 255 by 1 + amount: red 0x22 =
    // 34 is 221 short, 221 / 1.25 = 176.8, and 255 - 176.8 is cut to 78 = 0x4e. They don't depend
    // on what the button paints.
    EXPECT_EQ (juce::Colour (0xff220e3c).brighter (0.25f).getARGB(), 0xff4e3e63u);
    EXPECT_EQ (juce::Colour (0xff9933ff).brighter (0.2f).getARGB(), 0xffaa55ffu);
    EXPECT_EQ (juce::Colour (0xff9933ff).brighter (0.3f).getARGB(), 0xffb062ffu);
    // The outline is the accent when lit.
    const auto outline = button.paintWith (false).getPixelAt (165, 1);
    EXPECT_GT (outline.getBlue(), 150) << outline.toString();
    EXPECT_GT (outline.getRed(), 90) << outline.toString();
}

TEST (Buttons, ActionButtonFills)
{
    PaintableActionButton button ("RANDOMIZE", juce::Colour (0xffbb44ff));
    button.setSize (330, 34);
    EXPECT_TRUE (near (button.paintWith (false, false).getPixelAt (8, 17), juce::Colour (0xff18122e), 1));
    EXPECT_TRUE (near (button.paintWith (true, false).getPixelAt (8, 17), juce::Colour (0xff1e1038), 1));
    EXPECT_TRUE (near (button.paintWith (true, true).getPixelAt (8, 17), juce::Colour (0xff2a0e48), 1));
}

TEST (XYPad, CoordinatesLimitsAndCallbacks)
{
    GlitchXYPad pad;
    pad.setSize (330, 276);
    std::vector<std::pair<float, float>> reported;
    pad.onChange = [&] (float x, float y) { reported.emplace_back (x, y); };

    // y runs upwards, so the top left corner is (0, 1). Points outside the 330 by 276 pad are held
    // to its edges, each axis by itself: (500, 400) gives the bottom right, (1, 0).
    pad.mouseDown (mouseAt (pad, 0, 0));
    EXPECT_EQ (reported.back(), std::make_pair (0.0f, 1.0f));
    pad.mouseDrag (mouseAt (pad, 500, 400));
    EXPECT_EQ (reported.back(), std::make_pair (1.0f, 0.0f));
    pad.mouseDrag (mouseAt (pad, -20, -20));
    EXPECT_EQ (reported.back(), std::make_pair (0.0f, 1.0f));
    pad.mouseDrag (mouseAt (pad, -20, -20)); // no motion still reports
    EXPECT_EQ (reported.size(), 4u);
    pad.mouseDrag (mouseAt (pad, 165, 69));
    EXPECT_NEAR (reported.back().first, 0.5f, 1e-6f);
    EXPECT_NEAR (reported.back().second, 0.75f, 1e-6f);

    // NaN becomes 0. It needs care of its own because its comparisons are false, so a limit made
    // of comparisons can let it through.
    pad.setPosition (2.0f, std::nanf (""));
    EXPECT_EQ (pad.getX01(), 1.0f);
    EXPECT_EQ (pad.getY01(), 0.0f);
    EXPECT_EQ (reported.size(), 5u); // setPosition calls nothing back
}

TEST (XYPad, PaintsTheDotAndTheLevelBar)
{
    GlitchXYPad pad;
    pad.setSize (330, 276);
    pad.setPosition (0.5f, 0.5f);
    auto image = test::paintOf (pad);
    EXPECT_TRUE (near (image.getPixelAt (165, 138), juce::Colour (0xffffbbdd), 10)) << image.getPixelAt (165, 138).toString();

    // Inside the 3-unit bar, well below the dot's glow: the level bar is there
    // only while y is above 0.02.
    const auto withBar = image.getPixelAt (164, 215);
    // Exactly 0.02 must already hide the bar, so the limit is strict. The dot moves to 276 * 0.98
    // = 270.5, where the last check finds it.
    pad.setPosition (0.5f, 0.02f);
    image = test::paintOf (pad);
    const auto withoutBar = image.getPixelAt (164, 215);
    EXPECT_TRUE (near (withBar, test::over (juce::Colour (0x1a9933ff), withoutBar), 2)) << withBar.toString();
    EXPECT_FALSE (near (withBar, withoutBar, 0));
    EXPECT_TRUE (near (image.getPixelAt (165, 270), juce::Colour (0xffffbbdd), 10)); // the dot at the bottom
}

TEST (TempoSyncBar, SegmentsAndDeselect)
{
    TempoSyncBar bar;
    bar.setSize (80, 14);
    std::vector<int> reported;
    bar.onSelect = [&] (int k) { reported.push_back (k); };
    // Five segments of 15.2 units and four gaps of 1 fill the 80 units, so one starts each 16.2:
    // 16 / 16.2 is cut to 0, 17 / 16.2 to 1 and 80 / 16.2 = 4.94 to 4.
    const std::pair<int, int> clicks[] = {
        { 0, 0 }, { 16, 0 }, { 17, 1 }, { 79, 4 }, { 80, 4 }
    }; // the gap after a segment is its own
    for (auto [x, expected] : clicks)
    {
        // A click on the chosen segment clears it, so without this reset the second click, also on
        // segment 0, would give -1.
        bar.selectedIndex = -1;
        bar.mouseDown (mouseAt (bar, (float) x, 5));
        EXPECT_EQ (bar.selectedIndex, expected) << x;
    }
    bar.mouseDown (mouseAt (bar, 85, 5)); // 85 / 16.2 = 5: outside
    EXPECT_EQ (bar.selectedIndex, 4);
    bar.mouseDown (mouseAt (bar, 70, 5));
    EXPECT_EQ (bar.selectedIndex, -1);
    EXPECT_EQ (reported.back(), -1);
    EXPECT_EQ (reported.size(), 6u);

    bar.selectedIndex = 2;
    const auto image = test::paintOf (bar);
    const auto x2 = (int) (2 * (15.2f + 1.0f));
    EXPECT_TRUE (near (image.getPixelAt (x2 + 2, 2), test::over (juce::Colour (0x1f9933ff), juce::Colour (0xff220e3c)), 2));
    EXPECT_TRUE (near (image.getPixelAt (2, 2), juce::Colour (0xff1a1230), 2));
}

TEST (Displays, ScopeTraceOfASquareWave)
{
    auto p = test::makePrepared();
    std::vector<float> square (512);
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 64) % 2 == 0 ? 1.0f : -1.0f;
    test::process (*p, { square, square });

    // The levels +1 and -1 of the square wave land 6% inside the top and bottom, at 6.84 and
    // 107.16 of the 114 units of height.
    GlitchOscilloscope scope (p->getTaps());
    scope.setSize (330, 114);
    EXPECT_TRUE (scope.getTrace().isEmpty());
    scope.refresh();
    const auto bounds = scope.getTrace().getBounds();
    EXPECT_NEAR (bounds.getY(), 0.06f * 114.0f, 1e-3f);
    EXPECT_NEAR (bounds.getBottom(), 0.94f * 114.0f, 1e-3f);
    EXPECT_NEAR (bounds.getWidth(), 330.0f, 1e-3f);
    const auto image = test::paintOf (scope);
    const auto plateau = image.getPixelAt (10, (int) std::round (0.06f * 114.0f)); // the pink trace, anti-aliased
    EXPECT_GT (plateau.getRed(), 150) << plateau.toString();
    EXPECT_GT (plateau.getRed(), plateau.getGreen() + 40) << plateau.toString();
    const auto empty = image.getPixelAt (10, 30);
    EXPECT_LT (empty.getRed(), 60) << empty.toString();
}

TEST (Displays, SpectrumPicksBinsOnALogAxis)
{
    auto p = test::makePrepared (44100.0);
    SpectrumAnalyzer display (p->getTaps());
    display.setSize (384, 78);
    display.updateSpectrum();
    EXPECT_TRUE (display.getCurve().isEmpty()); // nothing ready yet

    // A tone at exactly bin 100 of the 1024-point analysis.
    const auto tone = test::sine (44100.0 / 1024.0 * 100.0, 44100.0, 1024, 1.0f);
    test::process (*p, { tone, tone });
    display.updateSpectrum();
    ASSERT_FALSE (display.getCurve().isEmpty());
    const auto& shown = display.getDisplayBins();
    const auto& bins = p->getTaps().spectrumBins;
    // The display points run from 20 Hz to 20 kHz as 20 * 1000 ^ (i / 255). The last gives 20000 /
    // 22050 * 512 = 464.4, cut to 464; the first gives 0.46, cut to 0.
    EXPECT_EQ (shown[255], bins[464].load());
    EXPECT_EQ (shown[0], bins[0].load());
    const auto peak = std::max_element (shown.begin(), shown.end()) - shown.begin();
    // The points skip bins this high up: point 198 is 4270 Hz, bin 99, and point 199 is 4387 Hz,
    // bin 101. Neither takes bin 100 itself, hence the tolerance of 1.
    const auto f = 20.0f * std::pow (1000.0f, (float) peak / 255.0f);
    EXPECT_NEAR ((int) (f / 22050.0f * 512.0f), 100, 1); // the picked bin nearest the tone
    EXPECT_FALSE (p->getTaps().spectrumReady.load());

    const auto top = display.getCurve().getBounds().getY();
    EXPECT_NEAR (top, 78.0f - 0.88f * 78.0f * shown[(size_t) peak], 1e-3f);
}

TEST (AboutOverlay, HidesOnAnyClick)
{
    AboutOverlay about;
    about.setSize (800, 990);
    about.setVisible (true);
    about.mouseDown (mouseAt (about, 400, 500));
    EXPECT_FALSE (about.isVisible());
    const auto image = test::paintOf (about);
    EXPECT_TRUE (near (image.getPixelAt (5, 5), juce::Colour (0x99000000), 2));
    EXPECT_TRUE (near (image.getPixelAt (400, 600), juce::Colour (0xff18122e), 2));
}

TEST (Fonts, DefaultTypefacesResolveToInstalledFonts)
{
    // The scripts install a font package; text must not fall back to nothing.
    for (const auto& name : { juce::Font::getDefaultSansSerifFontName(), juce::Font::getDefaultMonospacedFontName() })
    {
        const juce::Font font (name, 12.0f, juce::Font::bold);
        const auto typeface = font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr);
        EXPECT_TRUE (typeface->getName().isNotEmpty()) << name;
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        // A typeface object alone proves little; a glyph with a filled outline shows that letters
        // can be drawn. The count is asserted before glyphs[0] is read.
        typeface->getGlyphPositions ("K", glyphs, offsets);
        ASSERT_EQ (glyphs.size(), 1);
        juce::Path outline;
        typeface->getOutlineForGlyph (glyphs[0], outline);
        EXPECT_FALSE (outline.isEmpty()) << name << " -> " << typeface->getName();
    }
    EXPECT_GT (theme::runWidth (theme::boldFont (24.0f), "Korrin "), 60);
}
