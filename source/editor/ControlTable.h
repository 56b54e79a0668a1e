#pragma once

#include "ParameterTable.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace korrin::window
{

/** What a row of the window is. */
enum class ControlKind
{
    knob,         // a RotaryKnob on its slot, in the host's gesture while held
    readOut,      // a line of text under a knob, written from that knob's value
    toggle,       // a latching switch on its slot (on above 0.5)
    choice,       // one of its slot's step names, stepped by click, wheel and arrow keys
    engineButton, // lights and latches one engine (`index`)
    randomize,    // RANDOMIZE
    view          // a display or a panel of its own (`view`)
};

/** The children of the window that are not controls of one slot. */
enum class View
{
    spectrum,
    xyPad,
    scope,
    tempoBar,
    settings,
    patternEditor, // over the pad while open
    patternButton, // opens and closes it
    presetBar,
    notice,
    about,
    transport, // the Standalone's own transport (hidden in a host)
    loadSample // opens a file for the sample slot, as a drop on the window does
};

/** How a read-out writes its knob's value after its caption. */
enum class ReadOutStyle
{
    percent,      // "35%"
    ratePosition, // the RATE knob's position, as the rate it gives: "1.0 Hz"
    decimals,     // `decimals` places and `unit`: "-7.0 st"
    frequency,    // "800", "3.0k"
    filterMode    // "LPF", "HPF", "BPF"
};

/** One child of the window: what it is, where it sits on the 800 x 990 design grid, and
    what it shows. The table's order is the order the children are made and stacked in.
    A knob's range, centre text and tooltip, and whether an edit is a host gesture, come
    from its slot's row in the parameter table. */
struct ControlRow
{
    ControlKind kind;
    juce::Rectangle<int> bounds;
    int slot = -1;  // knob, read-out, toggle: the slot it shows
    int index = -1; // engineButton: the engine
    View view = View::spectrum;
    const char* caption = nullptr; // a read-out's name, a toggle's text (the slot's caption when null)
    ReadOutStyle readOut = ReadOutStyle::decimals;
    int decimals = 0;
    const char* unit = "";
    juce::uint32 accent = 0xff9933ff; // a toggle's or button's colour
    bool showsState = false;          // a toggle that says "ON" or "OFF" after its caption
    int standsIn = -1;                // a choice: the knob it takes the place of while not at its first step
};

/** Every child of the window but the resize corner, bottom to top. */
const std::vector<ControlRow>& controlTable();

/** The text of a read-out row for its knob's value, caption included. */
juce::String readOutText (const ControlRow& row, float knobValue);

/** A knob's centre text for a value, in a parameter's style. */
juce::String knobText (ValueText style, float value);

/** The RATE knob's position (0..1) written as the rate it gives: "0.10 Hz", "1.0 Hz", "10 Hz". */
juce::String rateText (float position);

} // namespace korrin::window
