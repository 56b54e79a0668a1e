/*
 * Turns button clicks, stepper changes and keys into requests to the owner, and never applies one
 * itself. The display changes only through show(), which the owner calls with the transport's real
 * state. Each request is worked out from what is shown, so an owner that takes a request without
 * calling show() gets the same one again next time.
 */
#include "TransportBar.h"

TransportBar::TransportBar (int lowest, int highest, int longest)
    : lowestTempo (lowest), highestTempo (highest), longestLoop (longest), playButton ("PLAY", juce::Colour (0xff44ddcc)),
      tempo ("TEMPO", lowest, highest), loop ("LOOP", 1, longest)
{
    // A click must not flip the button by itself: JUCE would do so before onClick, and the
    // negation there would then ask for the state the transport is already in.
    playButton.setClickingTogglesState (false);
    playButton.setTooltip ("Play the part from the loop's start, or stop (key P).");
    playButton.onClick = [this]
    {
        if (onPlay)
            onPlay (!playButton.getToggleState());
    };
    tempo.textOf = [] (int bpm) { return juce::String (bpm) + " BPM"; };
    tempo.setTooltip ("The tempo patterns, GRID and the LFOs on the beat follow here (keys [ and ], with Shift by 10).");
    tempo.onChange = [this] (int bpm)
    {
        if (onTempo)
            onTempo (bpm);
    };
    loop.textOf = [] (int bars) { return juce::String (bars) + (bars == 1 ? " BAR" : " BARS"); };
    loop.setTooltip ("How many bars of four beats play before the transport goes round (keys , and .).");
    loop.onChange = [this] (int bars)
    {
        if (onLoop)
            onLoop (bars);
    };
    for (auto* child : std::initializer_list<juce::Component*>{ &playButton, &tempo, &loop })
        addAndMakeVisible (*child);
    show (false, lowest, 1);
}

void TransportBar::show (bool playing, int bpm, int bars)
{
    if (playing != playButton.getToggleState())
    {
        // Sends no notification, so showing the state cannot come back as a click.
        playButton.setToggleState (playing, juce::dontSendNotification);
        playButton.setButtonText (playing ? "STOP" : "PLAY");
    }
    tempo.setValue (bpm);
    loop.setValue (bars);
}

bool TransportBar::handleKey (const juce::KeyPress& key)
{
    const auto c = key.getTextCharacter();
    const auto code = key.getKeyCode();
    // Combinations with command or alt are left for other handlers.
    if (key.getModifiers().isCommandDown() || key.getModifiers().isAltDown())
        return false;
    if (c == 'p' || c == 'P')
    {
        if (onPlay)
            onPlay (!playButton.getToggleState());
        return true;
    }
    // A shifted bracket may arrive as a brace, so either sign of Shift gives the step of 10: at
    // 120 BPM, } asks for 130.
    const auto step = key.getModifiers().isShiftDown() || c == '{' || c == '}' ? 10 : 1;
    if (code == '[' || code == ']' || c == '{' || c == '}')
    {
        const auto up = code == ']' || c == '}';
        // At a limit this still sends the limiting tempo, and the key counts as handled even when
        // no callback is set.
        if (onTempo)
            onTempo (juce::jlimit (lowestTempo, highestTempo, tempo.getValue() + (up ? step : -step)));
        return true;
    }
    if (c == ',' || c == '.' || c == '<' || c == '>')
    {
        if (onLoop)
            onLoop (juce::jlimit (1, longestLoop, loop.getValue() + (c == '.' || c == '>' ? 1 : -1)));
        return true;
    }
    return false;
}

void TransportBar::resized()
{
    auto area = getLocalBounds();
    // The loop takes what is left, rounding included: at a width of 330 a unit is 20, giving 80,
    // 120 and 130 before the side gaps.
    const auto unit = getWidth() / 16;
    playButton.setBounds (area.removeFromLeft (unit * 4).reduced (1, 0));
    tempo.setBounds (area.removeFromLeft (unit * 6).reduced (1, 0));
    loop.setBounds (area.reduced (1, 0));
}
