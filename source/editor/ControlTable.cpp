/*
 * Lists the window's children as rows and turns knob values into text. Small makers fill a
 * ControlRow for one kind of child, four functions append their part of the layout, and
 * controlTable runs them once, in the order that becomes the stacking order. Rows hold slots,
 * places and looks but no values, so readOutText is given the value along with the row. Both text
 * functions send a rate position through rateText, so a knob and its read-out write it alike.
 */
#include "ControlTable.h"

#include "FilterDesign.h"
#include "ValueTexts.h"

namespace korrin::window
{
namespace
{
using R = juce::Rectangle<int>;
using K = ControlKind;
using S = ReadOutStyle;

// The engine buttons stack under the pad, one a row, and must end above the scope.
constexpr int engineButtonTop = 352, engineButtonPitch = 27, engineButtonHeight = 23, scopeTop = 530;
// Six engines end at 352 + 27 * 5 + 23 = 510; a seventh would end at 537, past the scope's top at
// 530, and stop the build.
static_assert (engineButtonTop + engineButtonPitch * (numEngines - 1) + engineButtonHeight <= scopeTop,
               "the engine buttons no longer fit between the pad and the scope");

// The braces fill the row by position (kind, bounds, slot), so reordering ControlRow's first
// members would break these makers; the members after them keep their defaults.
ControlRow knob (int slot, R bounds)
{
    return { K::knob, bounds, slot };
}

ControlRow readOut (int slot, R bounds, const char* caption, S style, int decimals = 0, const char* unit = "")
{
    ControlRow row{ K::readOut, bounds, slot };
    // The row keeps the bare pointer, as it does for the unit, so both must outlive the table; the
    // callers pass string literals.
    row.caption = caption;
    row.readOut = style;
    row.decimals = decimals;
    row.unit = unit;
    return row;
}

ControlRow toggle (int slot, R bounds, const char* caption, juce::uint32 accent, bool showsState = false)
{
    ControlRow row{ K::toggle, bounds, slot };
    row.caption = caption;
    row.accent = accent;
    row.showsState = showsState;
    return row;
}

ControlRow choice (int slot, R bounds, int standsIn)
{
    ControlRow row{ K::choice, bounds, slot };
    row.standsIn = standsIn;
    return row;
}

ControlRow view (View which, R bounds)
{
    ControlRow row{ K::view, bounds };
    row.view = which;
    return row;
}

void addKnobs (std::vector<ControlRow>& rows)
{
    using namespace slot;
    // The first entry names std::pair and so fixes the element type; the bare braces after it
    // convert to that type.
    for (auto [s, x] : { std::pair{ amount, 24 }, { rate, 122 }, { crush, 220 }, { pitch, 318 } })
        rows.push_back (knob (s, { x, 182, 80, 100 }));
    // Counts on the four frequency slots being consecutive, and the four width slots too. Band 2
    // gives sfreq1 + 2 at x = 24 + 196 = 220.
    for (int band = 0; band < 4; ++band)
    {
        rows.push_back (knob (sfreq1 + band, { 24 + 98 * band, 325, 80, 100 }));
        rows.push_back (knob (swid1 + band, { 24 + 98 * band, 447, 80, 100 }));
    }
    for (auto [s, x, y] : { std::tuple{ mfreq, 24, 595 },
                            { mres, 122, 595 },
                            { mlfo, 220, 595 },
                            { mdepth, 24, 717 },
                            { mtype, 122, 717 },
                            { menv, 220, 717 } })
        rows.push_back (knob (s, { x, y, 80, 100 }));
    // Lies over the foot of the mlfo knob (y 678 to 692, the knob ending at 695), so it has to be
    // added after that knob to be stacked above it.
    rows.push_back (choice (lfoSync, { 226, 678, 68, 14 }, mlfo));
    rows.push_back (toggle (filterOn, { 318, 631, 80, 28 }, "FILTER", 0xff9933ff, true));
    rows.push_back (knob (gain, { 619, 748, 80, 80 }));
}

void addReadOuts (std::vector<ControlRow>& rows)
{
    using namespace slot;
    static const char* const bandCaptions[4][2] = {
        { "LOW F", "LOW W" }, { "MID F", "MID W" }, { "HIGH F", "HIGH W" }, { "AIR F", "AIR W" }
    };
    // Each read-out starts where its knob ends, here 182 + 100 = 282 and for gain 748 + 80 = 828.
    // A knob that moves needs its read-out moved too.
    rows.push_back (readOut (amount, { 24, 282, 80, 14 }, "Intensity", S::percent));
    rows.push_back (readOut (rate, { 122, 282, 80, 14 }, "Speed", S::ratePosition));
    rows.push_back (readOut (crush, { 220, 282, 80, 14 }, "Crush", S::percent));
    rows.push_back (readOut (pitch, { 318, 282, 80, 14 }, "Pitch", S::decimals, 1, " st"));
    for (int band = 0; band < 4; ++band)
    {
        rows.push_back (readOut (sfreq1 + band, { 24 + 98 * band, 425, 80, 14 }, bandCaptions[band][0], S::frequency));
        rows.push_back (readOut (swid1 + band, { 24 + 98 * band, 547, 80, 14 }, bandCaptions[band][1], S::decimals, 2));
    }
    rows.push_back (readOut (mfreq, { 24, 695, 80, 14 }, "Cutoff", S::frequency));
    rows.push_back (readOut (mres, { 122, 695, 80, 14 }, "Res", S::decimals, 2));
    rows.push_back (readOut (mlfo, { 220, 695, 80, 14 }, "LFO", S::decimals, 2, " Hz"));
    rows.push_back (readOut (mdepth, { 24, 817, 80, 14 }, "Depth", S::percent));
    rows.push_back (readOut (mtype, { 122, 817, 80, 14 }, "Mode", S::filterMode));
    rows.push_back (readOut (gain, { 619, 828, 80, 14 }, "Master", S::decimals, 1, " dB"));
    rows.push_back (readOut (menv, { 220, 817, 80, 14 }, "Env", S::percent));
}

void addRightColumn (std::vector<ControlRow>& rows)
{
    using namespace slot;
    // The pattern editor reuses this box with a height of 440, which takes it to y = 508, still
    // above the scope.
    const R padBounds{ 434, 68, 330, 276 };
    rows.push_back (view (View::xyPad, padBounds));
    for (int engine = 0; engine < numEngines; ++engine)
    {
        ControlRow row{ K::engineButton, { 434, engineButtonTop + engineButtonPitch * engine, 330, engineButtonHeight } };
        row.index = engine;
        rows.push_back (row);
    }
    // Open, the pattern editor takes the pad's place and the engine buttons' over them
    // (its grid picks the engines there).
    rows.push_back (view (View::patternEditor, padBounds.withHeight (440)));
    // This and the next button end at y = 67, just above the pad's top at 68, so the open pattern
    // editor leaves them uncovered.
    rows.push_back (view (View::patternButton, { 682, 55, 82, 12 }));
    rows.push_back (view (View::loadSample, { 586, 55, 90, 12 }));
    rows.push_back (view (View::scope, { 434, scopeTop, 330, 114 }));
    rows.push_back (toggle (freeze, { 434, 664, 162, 34 }, "FREEZE", 0xff22aaff));
    rows.push_back (toggle (reverse, { 602, 664, 162, 34 }, "REVERSE", 0xff22ff88));
    ControlRow randomizeRow{ K::randomize, { 434, 706, 330, 34 } };
    randomizeRow.caption = "RANDOMIZE";
    randomizeRow.accent = 0xffbb44ff;
    rows.push_back (randomizeRow);
    rows.push_back (knob (drywet, { 499, 748, 80, 80 }));
}

void addBottomRowAndPanels (std::vector<ControlRow>& rows)
{
    using namespace slot;
    rows.push_back (view (View::tempoBar, { 122, 298, 80, 14 }));
    rows.push_back (view (View::transport, { 150, 56, 256, 13 }));
    for (auto [s, x] : { std::pair{ gmix, 20 },
                         { gtime, 112 },
                         { gfb, 204 },
                         { gpitch, 296 },
                         { gspray, 388 },
                         { pan, 500 },
                         { panrate, 592 },
                         { pandep, 684 } })
        rows.push_back (knob (s, { x, 872, 80, 100 }));
    // Overlaps the foot of the panrate knob, so it too must follow the knob it stands in for.
    rows.push_back (choice (panSync, { 598, 953, 68, 14 }, panrate));
    rows.push_back (toggle (autoTrigger, { 318, 164, 80, 16 }, "AUTO", 0xffff44aa));
    rows.push_back (view (View::settings, { 318, 668, 80, 162 }));
    rows.push_back (toggle (clean, { 648, 14, 56, 17 }, "CLEAN", 0xff44ddcc)); // the whole sound's quality, by the presets
    rows.push_back (view (View::presetBar, { 340, 12, 300, 21 }));
    rows.push_back (view (View::notice, { 330, 34, 370, 12 }));
    // Covers the whole design grid and comes last, so that it is stacked above all the other rows.
    rows.push_back (view (View::about, { 0, 0, 800, 990 }));
}

} // namespace

// The table is built on the first call and then kept, so the reference stays valid and later calls
// cost nothing.
const std::vector<ControlRow>& controlTable()
{
    static const auto rows = []
    {
        std::vector<ControlRow> table;
        table.push_back (view (View::spectrum, { 24, 72, 384, 78 }));
        addKnobs (table);
        addReadOuts (table);
        addRightColumn (table);
        addBottomRowAndPanels (table);
        return table;
    }();
    return rows;
}

// Fewer decimals as the rate grows: 0.5 reads "0.50 Hz" and 2.5 reads "2.5 Hz", while from 10 on
// the cast drops the fraction, so 12.7 reads "12 Hz".
juce::String rateText (float position)
{
    const auto x = rateForPosition (position);
    const auto number = x < 1.0f ? juce::String (x, 2) : (x < 10.0f ? juce::String (x, 1) : juce::String ((int) x));
    return number + " Hz";
}

// The inner function picks the text by style, and the caption goes before it in one place: -7 on
// the Pitch row gives "Pitch: -7.0 st".
juce::String readOutText (const ControlRow& row, float v)
{
    const auto body = [&]() -> juce::String
    {
        switch (row.readOut)
        {
            case S::percent: return texts::percent (v);
            case S::ratePosition: return rateText (v);
            case S::frequency: return texts::frequency (v);
            case S::filterMode:
                // The three modes return from here; the empty text after the switch serves a value
                // outside the enum.
                switch (metaFilterModeFor (v))
                {
                    case MetaFilterMode::lowPass: return "LPF";
                    case MetaFilterMode::highPass: return "HPF";
                    case MetaFilterMode::bandPass: return "BPF";
                }
                return {};
            case S::decimals: break;
        }
        return texts::fixed (v, row.decimals) + row.unit;
    };
    return juce::String (row.caption) + ": " + body();
}

// A RatePosition style expects the knob's position, not hertz, so a caller that holds a rate must
// convert it first, as the pattern lane's lock does.
juce::String knobText (ValueText style, float v)
{
    using T = ValueText;
    switch (style)
    {
        case T::Percent: return texts::percent (v);
        case T::Hertz: return texts::fixed (v, 2) + " Hz";
        case T::Semitones: return texts::fixed (v, 1) + " st";
        case T::Decibels: return texts::fixed (v, 1) + " dB";
        case T::Milliseconds: return texts::milliseconds (v);
        case T::Pan: return texts::pan (v);
        case T::Frequency: return texts::frequency (v);
        case T::RatePosition: return rateText (v);
        case T::Plain: break;
    }
    return texts::plain (v);
}

} // namespace korrin::window
